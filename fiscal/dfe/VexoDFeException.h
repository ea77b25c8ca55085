// The exception classes of the fiscal-document layer.
#pragma once

#include <string>

#include "fiscal/base/VexoBase.h"

class EVexoDFeException : public EVexoException {
public:
  explicit EVexoDFeException(const std::string& Msg);
  // The code is not used; kept for the callers that pass one.
  EVexoDFeException(const std::string& Msg, int ErrorCode);
};

// A certificate that does not let its private key be exported.
class EVexoDFeExceptionNoPrivateKey : public EVexoDFeException {
public:
  using EVexoDFeException::EVexoDFeException;
};
