// vuzConsReciDFe: the batch-receipt query (consReci + "NFe") and the
// reader of its answer (retConsReci + "NFe") with one protocol per document.
#pragma once

#include <string>

#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzGerador.h"
#include "fiscal/dfe/vuzLeitor.h"
#include "fiscal/nfe/model/vuzNFe.h"
#include "platform/DateUtils.h"

class TConsReciDFe {
public:
  explicit TConsReciDFe(std::string ASufixoGrupo = "NFe") : SufixoGrupo(std::move(ASufixoGrupo)) {}

  TGerador Gerador;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  std::string nRec;
  std::string Versao;
  std::string NameSpace;  // the xmlns attribute, written as given
  std::string SufixoGrupo;

  bool GerarXML();
  // The receipt's digits + "-ped-rec.xml".
  std::string ObterNomeArquivo() const;
};

// One document's protocol in a receipt answer.
class TProtDFeCollectionItem {
public:
  std::string Id;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  std::string verAplic;
  std::string chDFe;
  TDateTime dhRecbto = 0;
  std::string dhRecbtoUTC;  // the offset dhRecbto was written with
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  int cMsg = 0;
  std::string xMsg;
  std::string XMLprotDFe;  // the whole protocol element

  void Assign(const TProtDFeCollectionItem& Source) { *this = Source; }
  // The protocol's fields into a document's protocol holder.
  void CopiarPara(TProcNFe& Destino) const;
};
using TProtDFeCollection = TNFeCollection<TProtDFeCollectionItem>;

class TRetConsReciDFe {
public:
  explicit TRetConsReciDFe(std::string ASufixoGrupo = "NFe") : FSufixoGrupo(std::move(ASufixoGrupo)) {}

  TLeitor Leitor;
  std::string versao;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  std::string verAplic;
  std::string nRec;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  int cMsg = 0;
  std::string xMsg;
  TProtDFeCollection ProtDFe;  // filled only for status 104

  bool LerXML();

private:
  std::string FSufixoGrupo;
};
