// vuzRetEnvNFe: the reader of the authority's answer to a batch sent for
// asynchronous authorisation (retEnviNFe): its status and, for a received
// batch, the receipt number to query.
#pragma once

#include <string>

#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzLeitor.h"
#include "platform/DateUtils.h"

class TInfRec {
public:
  std::string nRec;
  TDateTime dhRecbto = 0;
  int tMed = 0;
};

class TretEnvNFe {
public:
  TLeitor Leitor;
  std::string versao;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  int cStat = 0;
  int cUF = 0;
  std::string verAplic;
  std::string xMotivo;
  TInfRec infRec;

  // False when the group is missing or reading failed.
  bool LerXml();
};
