/*
 * Reads a taxpayer register answer: first the fields common to the query, then one record for each
 * infCad group inside infCons. Document numbers go through a helper that restores their full
 * length. The query's own CNPJ and CPF are overwritten as records are read, so their final values
 * depend on the order of the records.
 */
#include "fiscal/nfe/vuzRetConsCad.h"

#include "fiscal/base/VexoUtil.h"

namespace {

// A CNPJ or CPF as the answer gives it, trimmed and, when shorter, with the
// leading zeros the authority may have dropped.
std::string Documento(TLeitor& Leitor, const char* Tag, int Tamanho) {
  const std::string texto = Trim(Leitor.rCampo(tcStr, Tag).AsString());
  // An empty text is returned as it is; padding it would turn a missing number into a row of
  // zeros. A 13-digit CNPJ "1234567000195" becomes "01234567000195".
  if (texto.empty() || LengthNativeString(texto) >= Tamanho) return texto;
  return PadLeft(texto, Tamanho, U'0');
}

}  // namespace

bool TRetConsCad::LerXML() {
  try {
    // No group has been extracted yet, so the whole text is made the current one to reach the
    // version on the root element.
    Leitor.Grupo = Leitor.Arquivo;
    versao = Leitor.rAtributo("versao").AsString();
    if (Leitor.rExtrai(1, "infCons").empty()) return false;
    CNPJ = Documento(Leitor, "CNPJ", 14);
    CPF = Documento(Leitor, "CPF", 11);
    verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
    cStat = Leitor.rCodigo("cStat");
    xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
    UF = Leitor.rCampo(tcStr, "UF").AsString();
    IE = Leitor.rCampo(tcStr, "IE").AsString();
    dhCons = Leitor.rCampo(tcDatHor, "dhCons").AsDateTime();
    cUF = Leitor.rCampo(tcInt, "cUF").AsInteger();

    // Drops the records of an earlier read. It comes after the infCons check, so a text without
    // that group leaves them in place.
    InfCad.Clear();
    Leitor.rExtraiCada(2, "infCad", "", [&](int) {
      TInfCadCollectionItem& cadastro = *InfCad.New();
      // Record and query get the same value. A record identified by CPF alone therefore also
      // empties the query's CNPJ.
      cadastro.CNPJ = CNPJ = Documento(Leitor, "CNPJ", 14);
      cadastro.CPF = CPF = Documento(Leitor, "CPF", 11);
      cadastro.IE = Leitor.rCampo(tcStr, "IE").AsString();
      cadastro.UF = Leitor.rCampo(tcStr, "UF").AsString();
      cadastro.cSit = Leitor.rCampo(tcInt, "cSit").AsInteger();
      cadastro.indCredNFe = Leitor.rCampo(tcInt, "indCredNFe").AsInteger();
      cadastro.indCredCTe = Leitor.rCampo(tcInt, "indCredCTe").AsInteger();
      cadastro.xNome = Leitor.rCampo(tcStr, "xNome").AsString();
      cadastro.xFant = Leitor.rCampo(tcStr, "xFant").AsString();
      cadastro.xRegApur = Leitor.rCampo(tcStr, "xRegApur").AsString();
      cadastro.CNAE = Leitor.rCampo(tcInt, "CNAE").AsInteger();
      cadastro.dIniAtiv = Leitor.rCampo(tcDat, "dIniAtiv").AsDateTime();
      cadastro.dUltSit = Leitor.rCampo(tcDat, "dUltSit").AsDateTime();
      cadastro.dBaixa = Leitor.rCampo(tcDat, "dBaixa").AsDateTime();
      cadastro.IEUnica = Leitor.rCampo(tcStr, "IEUnica").AsString();
      cadastro.IEAtual = Leitor.rCampo(tcStr, "IEAtual").AsString();
      cadastro.xLgr = Leitor.rCampo(tcStr, "xLgr").AsString();
      cadastro.nro = Leitor.rCampo(tcStr, "nro").AsString();
      cadastro.xCpl = Leitor.rCampo(tcStr, "xCpl").AsString();
      cadastro.xBairro = Leitor.rCampo(tcStr, "xBairro").AsString();
      cadastro.cMun = Leitor.rCampo(tcInt, "cMun").AsInteger();
      cadastro.xMun = Leitor.rCampo(tcStr, "xMun").AsString();
      cadastro.CEP = Leitor.rCampo(tcInt, "CEP").AsInteger();
    });
    // An answer without records still gets one blank record, so the first can be used without a
    // check.
    if (InfCad.Count() == 0) InfCad.New();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
