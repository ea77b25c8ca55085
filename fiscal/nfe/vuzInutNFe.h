// vuzInutNFe: the request to void a range of NF-e / NFC-e numbers
// (inutNFe: writer and reader of a stored request or processed voiding) and
// the reader of the authority's answer (retInutNFe).
#pragma once

#include <string>

#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzGerador.h"
#include "fiscal/dfe/vuzLeitor.h"
#include "fiscal/dfe/vuzSignature.h"
#include "platform/DateUtils.h"

class TRetInutNFe {
public:
  std::string versao;
  std::string Id;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  std::string verAplic;
  TLeitor Leitor;  // the caller puts the text in Leitor.Arquivo
  int cStat = 0;
  std::string xMotivo;
  std::string xJust;
  int cUF = 0;
  int ano = 0;
  std::string CNPJ;
  int Modelo = 0;
  int Serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  TDateTime dhRecbto = 0;
  std::string nProt;

  // False when neither retInutNFe nor infInut is there or reading failed.
  bool LerXml();
  // Every field but the reader.
  void Assign(const TRetInutNFe& Source);
};

class TinutNFe {
public:
  TGerador Gerador;
  TLeitor Leitor;
  TvuzTipoAmbiente tpAmb = taHomologacao;
  int cUF = 0;
  int ano = 0;        // four or two digits
  std::string CNPJ;   // a CPF is accepted in Mato Grosso (51)
  int modelo = 0;
  int serie = 0;
  int nNFIni = 0;
  int nNFFin = 0;
  std::string xJust;
  std::string ID;      // built by the writer: 43 characters
  std::string Versao;  // "4.00"
  TRetInutNFe RetInutNFe;
  TSignature signature;
  std::string XML;     // the text it was read from

  TinutNFe() = default;
  TinutNFe(const TinutNFe&) = delete;
  TinutNFe& operator=(const TinutNFe&) = delete;

  // Writes inutNFe into Gerador.ArquivoFormatoXML; true without alerts.
  // Problems with the data are alerts: the request is written all the same.
  bool GerarXML();
  // The request (and its answer, for a processed voiding) read back.
  bool LerXML(const std::string& CaminhoArquivo);
  bool LerXMLFromString(const std::string& AXML);
  // The Id's digits + "-ped-inu.xml".
  std::string ObterNomeArquivo() const;

private:
  void GerarID();
  // CNPJ (or, in Mato Grosso, CPF) of the request as it is read.
  std::string LerCNPJCPF(int UF);
};
