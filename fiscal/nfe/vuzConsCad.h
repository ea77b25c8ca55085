// vuzConsCad: the taxpayer register query (ConsCad): a state's registration
// records of a taxpayer by state registration, CNPJ or CPF.
#pragma once

#include <string>

#include "fiscal/dfe/vuzGerador.h"

class TConsCad {
public:
  TGerador Gerador;
  std::string UF;
  // At most one identifier is written, in this order of priority.
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  std::string Versao;  // "2.00"

  // Writes ConsCad into Gerador.ArquivoFormatoXML; true without alerts.
  bool GerarXML();
};
