/*
 * Reads the CSC administration answer in one pass, header first and then one entry per dadosCsc
 * group, and turns exceptions into a false result.
 */
#include "fiscal/nfe/vuzRetAdmCSCNFCe.h"

bool TRetAdmCSCNFCe::LerXml() {
  try {
    if (Leitor.rExtrai(1, "retAdmCscNFCe").empty()) return false;
    bool ok;
    versao = Leitor.rAtributo("versao").AsString();
    tpAmb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
    indOP = StrToIndOperacao(ok, Leitor.rCampo(tcStr, "indOp").AsString());
    cStat = Leitor.rCodigo("cStat");
    xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
    dadosCsc.Clear();
    Leitor.rExtraiCada(2, "dadosCsc", "", [&](int) {
      TRetdadosCscCollectionItem& dados = *dadosCsc.New();
      dados.idCsc = Leitor.rCampo(tcInt, "idCsc").AsInteger();
      dados.codigoCsc = Leitor.rCampo(tcStr, "codigoCsc").AsString();
    });
    // Guarantees an entry, so callers can look at the first one without checking the count.
    if (dadosCsc.Count() == 0) dadosCsc.New();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
