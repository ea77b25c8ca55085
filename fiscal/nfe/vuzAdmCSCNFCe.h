// vuzAdmCSCNFCe: the request of the CSC administration (admCscNFCe): query
// the taxpayer's active codes of the NFC-e QR code, ask for a new one or
// revoke one.
#pragma once

#include <string>

#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzGerador.h"

class TAdmCSCNFCe {
public:
  TGerador Gerador;
  std::string Versao;  // "1.00"
  TvuzTipoAmbiente tpAmb = taHomologacao;
  TvuzIndOperacao indOP = ioConsultaCSC;
  std::string raizCNPJ;   // the first 8 digits of the CNPJ
  int idCsc = 0;          // revocation only
  std::string codigoCsc;  // revocation only: the 16-character code

  // Writes admCscNFCe (not signed) into Gerador.ArquivoFormatoXML; true
  // without alerts. A revocation with a malformed code is an alert and is
  // written all the same.
  bool GerarXML();
  // The current date-time as 14 digits + "-ped-csc.xml".
  std::string ObterNomeArquivo() const;
};
