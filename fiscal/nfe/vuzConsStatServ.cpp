/*
 * Writes the service-status request and reads its answer, each with a tag suffix that must agree
 * between the two objects. LerXml keeps the fields it had already filled when an exception stops
 * it, so callers should rely on them only after true.
 */
#include "fiscal/nfe/vuzConsStatServ.h"

#include "fiscal/base/VexoUtil.h"

bool TConsStatServ::GerarXML() {
  Gerador.ArquivoFormatoXML.clear();
  Gerador.ListaDeAlertas.Clear();
  Gerador.wGrupo("consStatServ" + SufixoGrupo + " " + NameSpace + " versao=\"" + Versao + "\"");
  Gerador.wCampo(tcStr, "FP03", "tpAmb", 1, 1, 1, TpAmbToStr(tpAmb));
  // The state code is written only on demand, as not every user of this class sends it.
  if (GerarcUF) Gerador.wCampo(tcInt, "FP04", "cUF", 2, 2, 1, cUF);
  Gerador.wCampo(tcStr, "FP05", "xServ", 6, 6, 1, "STATUS");
  Gerador.wGrupo("/consStatServ" + SufixoGrupo);
  return Gerador.ListaDeAlertas.Count() == 0;
}

// In this format mm is the month and nn the minutes. Two requests within the same second get the
// same name.
std::string TConsStatServ::ObterNomeArquivo() const { return FormatDateTime("yyyymmddhhnnss", Now()) + "-ped-sta.xml"; }

bool TRetConsStatServ::LerXml() {
  try {
    if (Leitor.rExtrai(1, "retConsStatServ" + FSufixoGrupo).empty()) return false;
    bool ok;
    versao = Leitor.rAtributo("versao").AsString();
    tpAmb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
    verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
    cStat = Leitor.rCodigo("cStat");
    xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
    cUF = Leitor.rCampo(tcInt, "cUF").AsInteger();
    dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").AsDateTime();
    TMed = Leitor.rCampo(tcInt, "tMed").AsInteger();
    dhRetorno = Leitor.rCampo(tcDatHor, "dhRetorno").AsDateTime();
    xObs = Leitor.rCampo(tcStr, "xObs").AsString();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
