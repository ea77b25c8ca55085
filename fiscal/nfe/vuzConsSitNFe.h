// vuzConsSitNFe: the protocol query of one document by its access key
// (consSitNFe) and the reader of its answer (retConsSitNFe), which also
// reads a synchronous authorisation's answer: the document's protocol, an
// old-style cancellation and the events registered for it.
#pragma once

#include <string>

#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzGerador.h"
#include "fiscal/dfe/vuzLeitor.h"
#include "fiscal/nfe/model/vuzNFe.h"
#include "fiscal/nfe/model/vuzProcNFe.h"
#include "fiscal/nfe/vuzRetEnvEventoNFe.h"
#include "platform/DateUtils.h"

class TConsSitNFe {
public:
  TGerador Gerador;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  std::string chNFe;
  std::string Versao;

  bool GerarXML();
  // The key's digits + "-ped-sit.xml".
  std::string ObterNomeArquivo() const;
};

// An old-style cancellation in a situation answer.
class TRetCancNFe {
public:
  std::string versao;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  TDateTime dhRecbto = 0;
  std::string dhRecbtoUTC;  // the offset dhRecbto came with
  int cStat = 0;
  int cUF = 0;
  std::string chNFE;
  std::string verAplic;
  std::string nProt;
  std::string xMotivo;

  void Assign(const TRetCancNFe& Source) { *this = Source; }
};

// One event of a situation answer.
class TRetEventoNFeCollectionItem {
public:
  TRetEventoNFe RetEventoNFe;
  std::string XML;  // the procEventoNFe element
};
using TRetEventoNFeCollection = TNFeCollection<TRetEventoNFeCollectionItem>;

class TRetConsSitNFe {
public:
  TLeitor Leitor;
  std::string versao;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  TDateTime dhRecbto = 0;
  std::string chNFe;
  TProcNFe protNFe;
  TRetCancNFe retCancNFe;
  TRetEventoNFeCollection procEventoNFe;
  std::string nRec;
  std::string XMLprotNFe;  // the whole protNFe element

  // False when the group is missing or reading failed.
  bool LerXml();

private:
  void LerProtocolo();
  void LerCancelamento();
};
