// vuzRetAdmCSCNFCe: the answer of the CSC administration (retAdmCscNFCe)
// with the taxpayer's codes (dadosCsc).
#pragma once

#include <string>

#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzLeitor.h"
#include "fiscal/nfe/model/vuzNFe.h"

class TRetdadosCscCollectionItem {
public:
  int idCsc = 0;
  std::string codigoCsc;  // the taxpayer's secret

  void Assign(const TRetdadosCscCollectionItem& Source) { *this = Source; }
};
class TRetdadosCscCollection : public TNFeCollection<TRetdadosCscCollectionItem> {};

class TRetAdmCSCNFCe {
public:
  TLeitor Leitor;  // the caller puts the text in Leitor.Arquivo
  std::string versao;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  TvuzIndOperacao indOP = ioConsultaCSC;
  int cStat = 0;
  std::string xMotivo;
  // Holds at least one entry after a successful read.
  TRetdadosCscCollection dadosCsc;

  // False without retAdmCscNFCe or when reading failed.
  bool LerXml();
};
