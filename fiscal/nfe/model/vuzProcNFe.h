// vuzProcNFe: the authorisation protocol of one NF-e / NFC-e and the
// assembler of the distribution document nfeProc (the signed NFe element
// followed by its protNFe). Every document owns one; the web services that
// authorise or look up a note use their own to build the note's stored XML.
#pragma once

#include <string>

#include "fiscal/dfe/vuzConversao.h"
#include "fiscal/dfe/vuzGerador.h"
#include "platform/DateUtils.h"

class TProcNFe {
public:
  TGerador Gerador;  // ArquivoFormatoXML receives nfeProc, ListaDeAlertas the alerts
  std::string PathNFe;             // file holding the signed NF-e
  std::string PathRetConsReciNFe;  // file holding a receipt-query answer
  std::string PathRetConsSitNFe;   // file holding a situation-query answer
  TvuzTipoAmbiente tpAmb = taProducao;
  std::string verAplic;  // its first two letters name the state of the offset
  std::string chNFe;
  TDateTime dhRecbto = 0;   // local time
  std::string dhRecbtoUTC;  // the offset dhRecbto was read with; empty: computed
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string Versao;  // copied into the versao attributes ("4.00")
  int cMsg = 0;
  std::string xMsg;
  std::string XML_NFe;   // the signed NF-e (input, or read from PathNFe)
  std::string XML_prot;  // the protNFe element (input, or built)

  TProcNFe() = default;
  TProcNFe(const TProcNFe&) = delete;
  TProcNFe& operator=(const TProcNFe&) = delete;

  // Copies every field but the writer.
  void Assign(const TProcNFe& Source);

  // Builds nfeProc into Gerador.ArquivoFormatoXML from XML_NFe and XML_prot,
  // or, when both are empty, from the files and the own fields. True only
  // when nfeProc was written: a missing input is an alert, and a note or a
  // protocol that is still empty gives false with nothing written.
  bool GerarXML();

  // The fields of infProt from tpAmb to xMotivo, its texts escaped, with
  // DhRecbto as the written date-time of receipt.
  std::string CamposInfProt(const std::string& DhRecbto) const;

private:
  // Fills XML_NFe and XML_prot from the files and the own fields.
  void MontarTextos();
  std::string ProtocoloDoRecibo();
  std::string ProtocoloDaSituacao();
  std::string ProtocoloDosCampos() const;
};
