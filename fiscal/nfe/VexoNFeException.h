// The exceptions of the NF-e component.
#pragma once

#include <string>
#include <vector>

#include "fiscal/dfe/VexoDFeException.h"

class EVexoNFeException : public EVexoDFeException {
public:
  using EVexoDFeException::EVexoDFeException;
};

// The authority has not decided the documents of a batch: the request left
// but no answer was read (a time-out, a dropped connection, an answer that
// could not be read), or the batch was still in processing after the last
// receipt query. Nothing is known of the documents: before issuing them
// again, in contingency or otherwise, their protocol must be queried by
// key. A refusal is never reported with this exception.
class EVexoNFeSituacaoIndefinida : public EVexoNFeException {
public:
  EVexoNFeSituacaoIndefinida(const std::string& Msg, std::vector<std::string> AChaves, std::string ARecibo = "")
      : EVexoNFeException(Msg), Chaves(std::move(AChaves)), Recibo(std::move(ARecibo)) {}

  // The access key of the first document of the batch ("" for none).
  std::string Chave() const { return Chaves.empty() ? "" : Chaves.front(); }

  std::vector<std::string> Chaves;  // the 44-digit keys of the batch, in order
  std::string Recibo;               // the receipt number, when the batch got one
};
