/*
 * Execute runs the base class's step, then refuses the request with GetLastErrorDesc's text.
 */
#include "fiscal/dfe/VexoDFeHttpIndy.h"

#include "fiscal/dfe/VexoDFeException.h"

std::string TDFeHttpIndy::GetLastErrorDesc() { return "\"Execute\" não suportado em: " + ClassName(); }

void TDFeHttpIndy::Execute() {
  TDFeSSLHttpClass::Execute();
  throw EVexoDFeException(GetLastErrorDesc());
}
