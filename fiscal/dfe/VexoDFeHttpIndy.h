// VexoDFeHttpIndy: the transport kind httpIndy. It names the Windows
// run-time SOAP client, a COM component with no counterpart here: the kind
// can be chosen, and every request through it is refused.
#pragma once

#include <string>

#include "fiscal/dfe/VexoDFeSSL.h"

class TDFeHttpIndy : public TDFeSSLHttpClass {
public:
  using TDFeSSLHttpClass::TDFeSSLHttpClass;

  std::string ClassName() const override { return "TDFeHttpIndy"; }
  // Raises EVexoDFeException "\"Execute\" não suportado em: TDFeHttpIndy".
  void Execute() override;
  // The refusal, so that a failed send names it.
  std::string GetLastErrorDesc() override;
};
