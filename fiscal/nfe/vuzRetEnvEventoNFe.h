// vuzRetEnvEventoNFe: the reader of the authority's answer to an event
// batch (retEnvEvento), of a bare retEvento and of a stored processed event
// (procEventoNFe, whose request and signature it reads too).
#pragma once

#include <cstdint>
#include <string>

#include "fiscal/dfe/vuzLeitor.h"
#include "fiscal/dfe/vuzSignature.h"
#include "fiscal/nfe/vuzEventoNFe.h"

class TRetEventoNFe {
public:
  int64_t idLote = 0;
  std::string versao;
  TvuzTipoAmbiente tpAmb = taProducao;
  std::string verAplic;
  TLeitor Leitor;  // the caller puts the text in Leitor.Arquivo
  int cStat = 0;
  int cOrgao = 0;
  std::string xMotivo;
  TRetInfEventoCollection retEvento;
  TInfEvento InfEvento;  // the request of a stored event
  TSignature signature;  // its signature

  TRetEventoNFe() = default;
  TRetEventoNFe(const TRetEventoNFe&) = delete;
  TRetEventoNFe& operator=(const TRetEventoNFe&) = delete;

  // Reads Leitor.Arquivo; false, with what was read so far, when it holds
  // neither an event nor an answer or reading failed. Never raises.
  bool LerXml();

private:
  bool LerEvento();
  bool LerRetorno();
};
