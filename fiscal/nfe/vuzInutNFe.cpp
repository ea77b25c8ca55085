/*
 * Turns a number range to be voided into the inutNFe message and reads such messages and their
 * answers back. Writing builds the Id from the fields first, then emits the group in layout order
 * while collecting alerts, and the alert count decides the result. Reading fills the request from
 * its own groups, then gives the same text to a separate answer reader and copies what that found.
 * Mato Grosso is treated apart throughout, since a CPF may stand there in place of the CNPJ.
 */
#include "fiscal/nfe/vuzInutNFe.h"

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/vuzAuxiliar.h"

namespace {
constexpr const char* CNameSpace = "http://www.portalfiscal.inf.br/nfe";
constexpr int CUFMatoGrosso = 51;
}  // namespace

// ============================================================ TRetInutNFe
bool TRetInutNFe::LerXml() {
  try {
    // The Id is taken from the request part, before the next extraction makes another group the
    // current one.
    if (!Leitor.rExtrai(1, "inutNFe").empty()) Id = Leitor.rAtributo("Id=").AsString();
    // The second extraction runs only when the first finds nothing, so retInutNFe stays the
    // current group when present. A request without an answer passes through infInut.
    if (Leitor.rExtrai(1, "retInutNFe").empty() && Leitor.rExtrai(1, "infInut").empty()) return false;
    bool ok;
    versao = Leitor.rAtributo("versao").AsString();
    tpAmb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
    verAplic = Leitor.rCampo(tcStr, "verAplic").AsString();
    cStat = Leitor.rCodigo("cStat");
    xMotivo = Leitor.rCampo(tcStr, "xMotivo").AsString();
    cUF = Leitor.rCampo(tcInt, "cUF").AsInteger();
    ano = Leitor.rCampo(tcInt, "ano").AsInteger();
    // Depends on cUF, so it must come after the line that reads it.
    CNPJ = cUF == CUFMatoGrosso ? Leitor.rCampoCNPJCPF() : Leitor.rCampo(tcStr, "CNPJ").AsString();
    Modelo = Leitor.rCampo(tcInt, "mod").AsInteger();
    Serie = Leitor.rCampo(tcInt, "serie").AsInteger();
    nNFIni = Leitor.rCampo(tcInt, "nNFIni").AsInteger();
    nNFFin = Leitor.rCampo(tcInt, "nNFFin").AsInteger();
    dhRecbto = Leitor.rCampo(tcDatHor, "dhRecbto").AsDateTime();
    nProt = Leitor.rCampo(tcStr, "nProt").AsString();
    // The request's justification, when the text is a processed voiding.
    if (!Leitor.rExtrai(1, "infInut").empty()) xJust = Leitor.rCampo(tcStr, "xJust").AsString();
    return true;
  } catch (const std::exception&) {
    // Fields read before the failure keep their new values.
    return false;
  }
}

// LerXMLFromString hands its result over through this copy, so a field missing here would never
// reach RetInutNFe.
void TRetInutNFe::Assign(const TRetInutNFe& Source) {
  versao = Source.versao;
  Id = Source.Id;
  tpAmb = Source.tpAmb;
  verAplic = Source.verAplic;
  cStat = Source.cStat;
  xMotivo = Source.xMotivo;
  xJust = Source.xJust;
  cUF = Source.cUF;
  ano = Source.ano;
  CNPJ = Source.CNPJ;
  Modelo = Source.Modelo;
  Serie = Source.Serie;
  nNFIni = Source.nNFIni;
  nNFFin = Source.nNFFin;
  dhRecbto = Source.dhRecbto;
  nProt = Source.nProt;
}

// ============================================================ TinutNFe
void TinutNFe::GerarID() {
  std::string documento = OnlyNumber(CNPJ);
  // A CPF is padded to the 14 places of a CNPJ, which keeps the Id at its fixed length.
  if (cUF == CUFMatoGrosso && documento.size() == 11) documento = "000" + documento;
  // The year takes two places whether given as 2024 or 24: "2024" and "0024" both end in "24". The
  // lengths add up to 2+2+2+14+2+3+9+9 = 43.
  ID = "ID" + vuzAuxiliar::IntToStrZero(cUF, 2) + vuzAuxiliar::IntToStrZero(ano, 4).substr(2) + documento +
       vuzAuxiliar::IntToStrZero(modelo, 2) + vuzAuxiliar::IntToStrZero(serie, 3) +
       vuzAuxiliar::IntToStrZero(nNFIni, 9) + vuzAuxiliar::IntToStrZero(nNFFin, 9);
}

bool TinutNFe::GerarXML() {
  GerarID();
  Gerador.ArquivoFormatoXML.clear();
  // Emptied before the first check, so the result speaks for this run alone.
  Gerador.ListaDeAlertas.Clear();
  Gerador.wGrupo("inutNFe xmlns=\"" + std::string(CNameSpace) + "\" versao=\"" + Versao + "\"");
  Gerador.wGrupo("infInut Id=\"" + ID + "\"");
  // A missing CNPJ, for instance, leaves 29 characters. The group has already been opened with
  // this Id and is still written.
  if (ID.size() < 43) Gerador.wAlerta("DP04", "ID", "", "ID de inutilização inválido");
  Gerador.wCampo(tcStr, "DP05", "tpAmb", 1, 1, 1, TpAmbToStr(tpAmb), "Identificação do Ambiente");
  Gerador.wCampo(tcStr, "DP06", "xServ", 10, 10, 1, "INUTILIZAR", "Descrição do serviço");
  Gerador.wCampo(tcInt, "DP07", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
  if (!ValidarCodigoUF(cUF))
    Gerador.wAlerta("DP07", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
  // Changes the member itself, 2024 becoming 24. GerarID yields the same Id from either form, so
  // writing again is consistent.
  if (ano > 2000) ano -= 2000;
  Gerador.wCampo(tcInt, "DP08", "ano", 2, 2, 1, ano, "Ano");
  const std::string documento = OnlyNumber(CNPJ);
  if (cUF == CUFMatoGrosso) {
    // Here a CPF goes out with its own 11 digits; the zeros added by GerarID belong to the Id
    // alone.
    Gerador.wCampoCNPJCPF("DP09", "DP09", documento);
  } else {
    Gerador.wCampo(tcStr, "DP09", "CNPJ", 14, 14, 1, documento, "CNPJ(MF)");
    if (!vuzAuxiliar::ValidarCNPJ(documento)) Gerador.wAlerta("DP09", "CNPJ", "CNPJ(MF)", "Conteúdo inválido");
  }
  Gerador.wCampo(tcInt, "DP10", "mod", 2, 2, 1, modelo, "Modelo");
  Gerador.wCampo(tcInt, "DP11", "serie", 1, 3, 1, serie, "Série do Documento Fiscal");
  Gerador.wCampo(tcInt, "DP12", "nNFIni", 1, 9, 1, nNFIni, "Numero inicial");
  Gerador.wCampo(tcInt, "DP13", "nNFFin", 1, 9, 1, nNFFin, "Numero final");
  // Equal numbers are accepted and void a single number.
  if (nNFFin < nNFIni)
    Gerador.wAlerta("DP13", "nNFFin", "Numero final", "O numero final não pode ser menor que o inicial");
  const TGeradorOpcoes& opcoes = Gerador.Opcoes;
  Gerador.wCampo(tcStr, "DP14", "xJust", 15, 255, 1,
                 FiltrarTextoXML(opcoes.RetirarEspacos, xJust, opcoes.RetirarAcentos, true, ";"), "Justificativa");
  Gerador.wGrupo("/infInut");
  // A signature is written only when its URI is set, as after reading a signed request. It stands
  // beside infInut, inside inutNFe, and its generator's alerts are not counted in the result
  // below.
  if (!signature.URI.empty()) {
    signature.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    signature.GerarXML();
    Gerador.wTexto(signature.Gerador.ArquivoFormatoXML);
  }
  Gerador.wGrupo("/inutNFe");
  return Gerador.ListaDeAlertas.Count() == 0;
}

// Needs an Id from GerarXML or from a read; with an empty one the name is just "-ped-inu.xml".
std::string TinutNFe::ObterNomeArquivo() const { return OnlyNumber(ID) + "-ped-inu.xml"; }

bool TinutNFe::LerXML(const std::string& CaminhoArquivo) {
  TStringList linhas;
  linhas.LoadFromFile(CaminhoArquivo);
  return LerXMLFromString(linhas.Text());
}

std::string TinutNFe::LerCNPJCPF(int UF) {
  return UF == CUFMatoGrosso ? Leitor.rCampoCNPJCPF() : Leitor.rCampo(tcStr, "CNPJ").AsString();
}

bool TinutNFe::LerXMLFromString(const std::string& AXML) {
  // Both readers work on the decoded text, while XML keeps the text as it was passed in.
  const std::string texto = DecodeToString(AXML, true);
  Leitor.Arquivo = texto;
  if (!Leitor.rExtrai(1, "inutNFe").empty()) Versao = Leitor.rAtributo("versao").AsString();
  if (!Leitor.rExtrai(1, "infInut").empty()) {
    XML = AXML;
    bool ok;
    ID = Leitor.rAtributo("Id=").AsString();
    tpAmb = StrToTpAmb(ok, Leitor.rCampo(tcStr, "tpAmb").AsString());
    cUF = Leitor.rCampo(tcInt, "cUF").AsInteger();
    ano = Leitor.rCampo(tcInt, "ano").AsInteger();
    CNPJ = LerCNPJCPF(cUF);
    modelo = Leitor.rCampo(tcInt, "mod").AsInteger();
    serie = Leitor.rCampo(tcInt, "serie").AsInteger();
    nNFIni = Leitor.rCampo(tcInt, "nNFIni").AsInteger();
    nNFFin = Leitor.rCampo(tcInt, "nNFFin").AsInteger();
    xJust = Leitor.rCampo(tcStr, "xJust").AsString();
  }
  if (!Leitor.rExtrai(1, "Signature").empty()) {
    // Setting the URI is what makes a later GerarXML write this signature again.
    signature.URI = Leitor.rAtributo("Reference URI=").AsString();
    signature.DigestValue = Leitor.rCampo(tcStr, "DigestValue").AsString();
    signature.SignatureValue = Leitor.rCampo(tcStr, "SignatureValue").AsString();
    signature.X509Certificate = Leitor.rCampo(tcStr, "X509Certificate").AsString();
  }
  TRetInutNFe retorno;
  retorno.Leitor.Arquivo = texto;
  // The result comes from this reader alone: request fields already filled stay even when it is
  // false, and a request with no answer still gives true.
  const bool resultado = retorno.LerXml();
  // An Id already held wins; the environment is replaced only together with a missing Id.
  if (ID.empty()) {
    ID = retorno.Id;
    tpAmb = retorno.tpAmb;
  }
  RetInutNFe.Assign(retorno);
  return resultado;
}
