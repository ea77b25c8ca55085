// vuzRedeW: the writer of the SAT network settings document.
#pragma once

#include "fiscal/dfe/vuzGerador.h"
#include "sat/vuzRede.h"

class TRedeW {
public:
  TGerador Gerador;
  const TRede& Rede;  // not owned

  explicit TRedeW(const TRede& ARede);
  TRedeW(const TRedeW&) = delete;
  TRedeW& operator=(const TRedeW&) = delete;

  // Writes the document into Gerador.ArquivoFormatoXML; true when no alert
  // was raised (the text is written all the same).
  bool GerarXml();
};
