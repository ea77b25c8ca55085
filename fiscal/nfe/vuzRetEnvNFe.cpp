/*
 * Fills the batch status and the receipt from one retEnviNFe group, turning an exception during
 * reading into false.
 */
#include "fiscal/nfe/vuzRetEnvNFe.h"

bool TretEnvNFe::LerXml() {
  try {
    // Checked before the first assignment, so a text without the group leaves versao, cStat and
    // infRec unchanged.
    if (Leitor.rExtrai(1, "retEnviNFe").empty()) return false;
    bool ok;
    versao = Leitor.rAtributo("versao").AsString();
    tpAmb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
    verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
    cStat = Leitor.rCodigo("cStat");
    xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
    cUF = Leitor.rCampo(tcInt, "cUF").AsInteger();
    infRec.nRec = Leitor.rCampo(tcStr, "nRec").AsString();
    infRec.dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").AsDateTime();
    infRec.tMed = Leitor.rCampo(tcInt, "tMed").AsInteger();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
