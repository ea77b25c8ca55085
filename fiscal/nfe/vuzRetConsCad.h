// vuzRetConsCad: the answer of the taxpayer register query (retConsCad)
// with its registration records (infCad).
#pragma once

#include <string>

#include "fiscal/dfe/vuzLeitor.h"
#include "fiscal/nfe/model/vuzNFe.h"
#include "platform/DateUtils.h"

// One registration record of the taxpayer.
class TInfCadCollectionItem {
public:
  std::string IE;
  std::string CNPJ;
  std::string CPF;
  std::string UF;
  int cSit = 0;        // situation
  int indCredNFe = 0;  // credential indicators for NF-e and CT-e
  int indCredCTe = 0;
  std::string xNome;
  std::string xFant;
  std::string xRegApur;  // tax regime
  int CNAE = 0;
  TDateTime dIniAtiv = 0;
  TDateTime dUltSit = 0;
  TDateTime dBaixa = 0;
  std::string IEUnica;
  std::string IEAtual;
  std::string xLgr;
  std::string nro;
  std::string xCpl;
  std::string xBairro;
  int cMun = 0;
  std::string xMun;
  int CEP = 0;

  void Assign(const TInfCadCollectionItem& Source) { *this = Source; }
};
class TInfCadCollection : public TNFeCollection<TInfCadCollectionItem> {};

class TRetConsCad {
public:
  TLeitor Leitor;  // the caller puts the text in Leitor.Arquivo
  std::string versao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  std::string UF;
  std::string IE;
  std::string CNPJ;  // the last record's, when the answer has records
  std::string CPF;
  TDateTime dhCons = 0;
  int cUF = 0;
  // Holds at least one record after a successful read.
  TInfCadCollection InfCad;

  // False without infCons or when reading failed; what was read so far
  // stays.
  bool LerXML();
};
