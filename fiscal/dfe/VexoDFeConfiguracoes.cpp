/*
 * Holds the settings of a fiscal document component and moves them between memory, an INI file and
 * the facade that signs and transmits. TConfiguracoes creates the parts and passes Assign,
 * GravarIni and LerIni on to them in turn; through it the parts reach the facade, the owner,
 * SessaoIni and ChaveCryptINI. Values the facade also uses have setters that push them there, so
 * they must not be changed by writing the field. Some values go to the fixed sections "DFe" and
 * "Proxy", the rest to the section named by SessaoIni, skipped while that name is empty. Folder
 * methods build and create the paths for saved documents.
 */
#include "fiscal/dfe/VexoDFeConfiguracoes.h"

#include <algorithm>
#include <type_traits>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/VexoDFeRecursos.h"
#include "fiscal/dfe/VexoDFeUtil.h"

namespace {

constexpr const char* CFormatoAlertaPadrao = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
constexpr const char* CSessaoDFe = "DFe";
constexpr const char* CSessaoProxy = "Proxy";

// The back-ends each SSLLib stands for; any other combination is libCustom.
struct TLinhaSSLLib {
  TSSLLib Lib;
  TSSLCryptLib Crypt;
  TSSLHttpLib Http;
  TSSLXmlSignLib XmlSign;
};
// No two rows hold the same three back-ends, so CalcularSSLLib can go from the back-ends to one
// SSLLib; libCapicom and libCapicomDelphiSoap differ only in the HTTP one. A new row must keep
// this, or the later of two equal rows would win there.
constexpr TLinhaSSLLib CLinhasSSLLib[] = {
    {libNone, cryNone, httpNone, xsNone},
    {libOpenSSL, cryOpenSSL, httpOpenSSL, xsLibXml2},
    {libCapicom, cryCapicom, httpWinINet, xsMsXmlCapicom},
    {libCapicomDelphiSoap, cryCapicom, httpIndy, xsMsXmlCapicom},
    {libWinCrypt, cryWinCrypt, httpWinHttp, xsLibXml2},
};

// Passwords of the INI form: Base64 of the scrambling with the key (none
// scrambles nothing), as existing files hold them.
std::string SenhaParaIni(const AnsiString& Senha, const AnsiString& Chave) {
  // Base64 comes last because scrambled bytes need not be printable text that fits on an INI line.
  // SenhaDoIni undoes the steps in reverse order and gets the password back only with the same
  // key.
  return EncodeBase64(StrCrypt(Senha, Chave));
}

AnsiString SenhaDoIni(const std::string& Valor, const AnsiString& Chave) { return StrCrypt(DeBase64(Valor), Chave); }

// A setting shared with the owner's facade: kept here and, when it changes,
// pushed into the facade (one of its members, or its setter).
template <class T, class DoFacade>
void Propagar(const TConfiguracoes& AConfiguracoes, T& Campo, const T& Valor, DoFacade Destino) {
  // An unchanged value is not pushed again. This also means that a facade holding other values is
  // not brought up to date by setting the same value here; handing over the whole configuration is
  // the job of TVexoDFe::CriarConfiguracoes.
  if (Valor == Campo) return;
  Campo = Valor;
  TDFeSSL* ssl = AConfiguracoes.SSL();
  // Without a facade the configuration still works as a plain store of values.
  if (ssl == nullptr) return;
  // The choice is made at compile time because only one of the two forms compiles for a given kind
  // of pointer: a call for a setter, an assignment for a data member.
  if constexpr (std::is_member_function_pointer_v<DoFacade>)
    (ssl->*Destino)(Valor);
  else
    ssl->*Destino = Valor;
}

}  // namespace

// A missing resource raises EResNotFound instead of giving back empty text, so a caller cannot
// mistake it for an empty services table.
std::string LerRecursoRCDATA(const std::string& Nome) {
  std::string conteudo;
  if (!LerRecurso(Nome, conteudo)) throw EResNotFound("Resource " + Nome + " not found");
  return conteudo;
}

// ============================================================ TGeralConf
TGeralConf::TGeralConf(TConfiguracoes& AConfiguracoes)
    : TVexoComponent(&AConfiguracoes), fpConfiguracoes(AConfiguracoes) {}

void TGeralConf::SetSSLLib(TSSLLib AValue) {
  // Keeps the three setters below from recalculating FSSLLib while only some of the back-ends are
  // changed. The flag has to be true again on both ways out, or later changes of a single back-end
  // would no longer update FSSLLib.
  FCalcSSLLib = false;
  try {
    // libCustom has no row, so choosing it leaves the three back-ends as they are and only changes
    // the name kept in FSSLLib.
    for (const TLinhaSSLLib& linha : CLinhasSSLLib) {
      if (linha.Lib != AValue) continue;
      SetSSLCryptLib(linha.Crypt);
      SetSSLHttpLib(linha.Http);
      SetSSLXmlSignLib(linha.XmlSign);
    }
  } catch (...) {
    FCalcSSLLib = true;
    throw;
  }
  FCalcSSLLib = true;
  FSSLLib = AValue;
}

void TGeralConf::CalcularSSLLib() {
  if (!FCalcSSLLib) return;
  // Starts from libCustom and replaces it only when all three back-ends match a row. With
  // cryOpenSSL, httpWinHttp and xsLibXml2 the result is libCustom; changing the HTTP one to
  // httpOpenSSL then gives libOpenSSL.
  FSSLLib = libCustom;
  for (const TLinhaSSLLib& linha : CLinhasSSLLib)
    if (linha.Crypt == FSSLCryptLib && linha.Http == FSSLHttpLib && linha.XmlSign == FSSLXmlSignLib)
      FSSLLib = linha.Lib;
}

void TGeralConf::SetSSLCryptLib(TSSLCryptLib AValue) {
  // The facade is changed before the field, here and in the two setters below. If it throws, the
  // field and FSSLLib keep the old choice.
  if (TDFeSSL* ssl = fpConfiguracoes.SSL()) ssl->SetSSLCryptLib(AValue);
  FSSLCryptLib = AValue;
  CalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib AValue) {
  if (TDFeSSL* ssl = fpConfiguracoes.SSL()) ssl->SetSSLHttpLib(AValue);
  FSSLHttpLib = AValue;
  CalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib AValue) {
  if (TDFeSSL* ssl = fpConfiguracoes.SSL()) ssl->SetSSLXmlSignLib(AValue);
  FSSLXmlSignLib = AValue;
  CalcularSSLLib();
}

// Turns the textual code of the emission form into a number, with 0 when the text is not a number.
int TGeralConf::FormaEmissaoCodigo() const { return StrToIntDef(TpEmisToStr(FormaEmissao), 0); }

// The configured format counts only if it holds at least one of the markers; otherwise the message
// would carry nothing of the error. "Erro: %MSG%" is used as it stands, while "Erro" or an empty
// text gives the default format.
std::string TGeralConf::FormatoAlerta() const {
  for (const char* marcador : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"})
    if (FFormatoAlerta.find(marcador) != std::string::npos) return FFormatoAlerta;
  return CFormatoAlertaPadrao;
}

void TGeralConf::Assign(const TGeralConf& Source) {
  // For a named SSLLib this already sets the three back-ends and the next three calls repeat them.
  // For libCustom it sets none, so those calls are what copies the combination.
  SetSSLLib(Source.SSLLib());
  SetSSLCryptLib(Source.SSLCryptLib());
  SetSSLHttpLib(Source.SSLHttpLib());
  SetSSLXmlSignLib(Source.SSLXmlSignLib());
  FormaEmissao = Source.FormaEmissao;
  Salvar = Source.Salvar;
  ExibirErroSchema = Source.ExibirErroSchema;
  // Copies the format in effect, so a source without a usable format hands over the default text.
  FFormatoAlerta = Source.FormatoAlerta();
  RetirarAcentos = Source.RetirarAcentos;
  RetirarEspacos = Source.RetirarEspacos;
  IdentarXML = Source.IdentarXML;
  ValidarDigest = Source.ValidarDigest;
}

void TGeralConf::GravarIni(TCustomIniFile& AIni) {
  // SSLLib itself is not written: LerIni sets the three back-ends and their setters work it out
  // again. A new back-end setting therefore needs its own key here.
  AIni.WriteInteger(CSessaoDFe, "SSLCryptLib", FSSLCryptLib);
  AIni.WriteInteger(CSessaoDFe, "SSLHttpLib", FSSLHttpLib);
  AIni.WriteInteger(CSessaoDFe, "SSLXmlSignLib", FSSLXmlSignLib);
  const std::string& s = fpConfiguracoes.SessaoIni;
  if (s.empty()) return;
  AIni.WriteInteger(s, "FormaEmissao", FormaEmissao);
  AIni.WriteBool(s, "SalvarGer", Salvar);
  AIni.WriteBool(s, "ExibirErroSchema", ExibirErroSchema);
  AIni.WriteString(s, "FormatoAlerta", FormatoAlerta());
  AIni.WriteBool(s, "RetirarAcentos", RetirarAcentos);
  AIni.WriteBool(s, "RetirarEspacos", RetirarEspacos);
  AIni.WriteBool(s, "IdentarXML", IdentarXML);
  AIni.WriteBool(s, "ValidarDigest", ValidarDigest);
}

void TGeralConf::LerIni(const TCustomIniFile& AIni) {
  // Each setter recalculates FSSLLib, which may pass through libCustom on the way; it is right for
  // the values read once the third call is done.
  SetSSLCryptLib(LerEnumeracao(AIni, CSessaoDFe, "SSLCryptLib", FSSLCryptLib, cryWinCrypt));
  SetSSLHttpLib(LerEnumeracao(AIni, CSessaoDFe, "SSLHttpLib", FSSLHttpLib, httpIndy));
  SetSSLXmlSignLib(LerEnumeracao(AIni, CSessaoDFe, "SSLXmlSignLib", FSSLXmlSignLib, xsLibXml2));
  const std::string& s = fpConfiguracoes.SessaoIni;
  if (s.empty()) return;
  FormaEmissao = LerEnumeracao(AIni, s, "FormaEmissao", FormaEmissao, teOffLine);
  Salvar = AIni.ReadBool(s, "SalvarGer", Salvar);
  ExibirErroSchema = AIni.ReadBool(s, "ExibirErroSchema", ExibirErroSchema);
  // The fallback is the format in effect, so reading a section without this key stores the default
  // text in the field when none was configured.
  FFormatoAlerta = AIni.ReadString(s, "FormatoAlerta", FormatoAlerta());
  RetirarAcentos = AIni.ReadBool(s, "RetirarAcentos", RetirarAcentos);
  RetirarEspacos = AIni.ReadBool(s, "RetirarEspacos", RetirarEspacos);
  IdentarXML = AIni.ReadBool(s, "IdentarXML", IdentarXML);
  ValidarDigest = AIni.ReadBool(s, "ValidarDigest", ValidarDigest);
}

// ============================================================ TWebServicesConf
TWebServicesConf::TWebServicesConf(TConfiguracoes& AConfiguracoes)
    : TVexoComponent(&AConfiguracoes), fpConfiguracoes(AConfiguracoes) {}

void TWebServicesConf::SetSSLType(TSSLType AValue) { Propagar(fpConfiguracoes, FSSLType, AValue, &TDFeSSL::SSLType); }

void TWebServicesConf::SetTimeOut(int AValue) { Propagar(fpConfiguracoes, FTimeOut, AValue, &TDFeSSL::TimeOut); }

void TWebServicesConf::SetTimeOutPorThread(bool AValue) {
  Propagar(fpConfiguracoes, FTimeOutPorThread, AValue, &TDFeSSL::TimeOutPorThread);
}

void TWebServicesConf::SetProxyHost(const std::string& AValue) {
  Propagar(fpConfiguracoes, FProxyHost, AValue, &TDFeSSL::ProxyHost);
}

void TWebServicesConf::SetProxyPort(const std::string& AValue) {
  Propagar(fpConfiguracoes, FProxyPort, AValue, &TDFeSSL::ProxyPort);
}

void TWebServicesConf::SetProxyUser(const std::string& AValue) {
  Propagar(fpConfiguracoes, FProxyUser, AValue, &TDFeSSL::ProxyUser);
}

void TWebServicesConf::SetProxyPass(const std::string& AValue) {
  Propagar(fpConfiguracoes, FProxyPass, AValue, &TDFeSSL::ProxyPass);
}

void TWebServicesConf::SetArquivoCA(const std::string& AValue) {
  Propagar(fpConfiguracoes, FArquivoCA, AValue, &TDFeSSL::ArquivoCA);
}

void TWebServicesConf::SetVerificarCertificadoServidor(bool AValue) {
  Propagar(fpConfiguracoes, FVerificarCertificadoServidor, AValue, &TDFeSSL::VerificarCertificadoServidor);
}

// DFeUF and DFeUFCodigo are parallel tables: the same index gives the state's abbreviation and its
// numeric code, so FUF and FUFCodigo change together. A text not in the table, including one in
// another letter case, is ignored without an error and the previous state stays.
void TWebServicesConf::SetUF(const std::string& AValue) {
  for (size_t i = 0; i < std::size(DFeUF); ++i) {
    if (DFeUF[i] != AValue) continue;
    FUF = AValue;
    FUFCodigo = DFeUFCodigo[i];
    return;
  }
}

int TWebServicesConf::AmbienteCodigo() const { return StrToIntDef(TpAmbToStr(Ambiente), 0); }

// Zero or a negative count becomes 5, so there is at least one attempt; 3 stays 3.
void TWebServicesConf::SetTentativas(int AValue) { FTentativas = AValue > 0 ? AValue : 5; }

// Values below 1000 are raised to 1000, so 0 cannot remove the pause between attempts; 2500 stays
// 2500.
void TWebServicesConf::SetIntervaloTentativas(uint32_t AValue) {
  FIntervaloTentativas = std::max<uint32_t>(AValue, 1000);
}

std::string TWebServicesConf::LerParamsIniServicos() {
  return ReadFileBytes(Trim(fpConfiguracoes.Arquivos().IniServicos()));
}

std::string TWebServicesConf::LerParamsInterno() { return LerRecursoRCDATA(ResourceName); }

// Replaces the whole services table: the file wins when it exists, else the built-in resource
// named ResourceName is used. Asking for IniServicos may fill in its default path, so a file with
// that name in the application's folder is picked up without being configured.
void TWebServicesConf::LerParams() {
  const bool temArquivo = FileExists(Trim(fpConfiguracoes.Arquivos().IniServicos()));
  FParams.SetText(temArquivo ? LerParamsIniServicos() : LerParamsInterno());
}

// Shared values go through the setters so that this object's facade follows the copy. The services
// table is copied too, along with the resource name it may have come from.
void TWebServicesConf::Assign(const TWebServicesConf& Source) {
  ResourceName = Source.ResourceName;
  Visualizar = Source.Visualizar;
  SetUF(Source.UF());
  Ambiente = Source.Ambiente;
  SetProxyHost(Source.ProxyHost());
  SetProxyPort(Source.ProxyPort());
  SetProxyUser(Source.ProxyUser());
  SetProxyPass(Source.ProxyPass());
  AguardarConsultaRet = Source.AguardarConsultaRet;
  SetTentativas(Source.Tentativas());
  SetIntervaloTentativas(Source.IntervaloTentativas());
  AjustaAguardaConsultaRet = Source.AjustaAguardaConsultaRet;
  Salvar = Source.Salvar;
  QuebradeLinha = Source.QuebradeLinha;
  SetSSLType(Source.SSLType());
  SetTimeOut(Source.TimeOut());
  SetTimeOutPorThread(Source.TimeOutPorThread());
  SetArquivoCA(Source.ArquivoCA());
  SetVerificarCertificadoServidor(Source.VerificarCertificadoServidor());
  FParams.Assign(Source.FParams);
  TimeZoneConf.Assign(Source.TimeZoneConf);
}

void TWebServicesConf::GravarIni(TCustomIniFile& AIni) {
  AIni.WriteString(CSessaoDFe, "UF", FUF);
  AIni.WriteInteger(CSessaoDFe, "TimeZone.Modo", TimeZoneConf.ModoDeteccao());
  AIni.WriteString(CSessaoDFe, "TimeZone.Str", TimeZoneConf.TimeZoneStr());

  AIni.WriteString(CSessaoProxy, "Servidor", FProxyHost);
  AIni.WriteString(CSessaoProxy, "Porta", FProxyPort);
  AIni.WriteString(CSessaoProxy, "Usuario", FProxyUser);
  // The proxy password is scrambled with ChaveCryptINI or, when that is empty, with the proxy
  // host. LerIni must derive the key in the same way, so a change here has to be made there too.
  AIni.WriteString(CSessaoProxy, "Senha",
                   SenhaParaIni(FProxyPass, IfEmptyThen(fpConfiguracoes.ChaveCryptINI, FProxyHost, true)));

  const std::string& s = fpConfiguracoes.SessaoIni;
  if (s.empty()) return;
  AIni.WriteInteger(s, "Ambiente", Ambiente);
  AIni.WriteBool(s, "SalvarWS", Salvar);
  AIni.WriteInteger(s, "Timeout", FTimeOut);
  AIni.WriteBool(s, "TimeoutPorThread", FTimeOutPorThread);
  AIni.WriteBool(s, "Visualizar", Visualizar);
  AIni.WriteBool(s, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
  // Written as a 64-bit number because this value is an unsigned 32-bit one, and its upper half
  // does not fit in a signed int.
  AIni.WriteInt64(s, "AguardarConsultaRet", AguardarConsultaRet);
  AIni.WriteInt64(s, "IntervaloTentativas", FIntervaloTentativas);
  AIni.WriteInteger(s, "Tentativas", FTentativas);
  AIni.WriteInteger(s, "SSLType", FSSLType);
  AIni.WriteString(s, "QuebradeLinha", QuebradeLinha);
  AIni.WriteString(s, "ArquivoCA", FArquivoCA);
  AIni.WriteBool(s, "VerificarCertificadoServidor", FVerificarCertificadoServidor);
}

void TWebServicesConf::LerIni(const TCustomIniFile& AIni) {
  SetUF(AIni.ReadString(CSessaoDFe, "UF", FUF));
  TimeZoneConf.SetModoDeteccao(
      LerEnumeracao(AIni, CSessaoDFe, "TimeZone.Modo", TimeZoneConf.ModoDeteccao(), tzManual));
  TimeZoneConf.SetTimeZoneStr(AIni.ReadString(CSessaoDFe, "TimeZone.Str", TimeZoneConf.TimeZoneStr()));

  // The host has to be read before the password, since it may be the key that unscrambles it. Read
  // later, the password would be decoded with the host that was in memory before.
  SetProxyHost(AIni.ReadString(CSessaoProxy, "Servidor", FProxyHost));
  SetProxyPort(AIni.ReadString(CSessaoProxy, "Porta", FProxyPort));
  SetProxyUser(AIni.ReadString(CSessaoProxy, "Usuario", FProxyUser));
  // Unlike its neighbours, this read does not fall back to the value in memory: that is the plain
  // password, and SenhaDoIni would garble it.
  SetProxyPass(SenhaDoIni(AIni.ReadString(CSessaoProxy, "Senha", ""),
                          IfEmptyThen(fpConfiguracoes.ChaveCryptINI, FProxyHost, true)));

  const std::string& s = fpConfiguracoes.SessaoIni;
  if (s.empty()) return;
  Ambiente = LerEnumeracao(AIni, s, "Ambiente", Ambiente, taHomologacao);
  Salvar = AIni.ReadBool(s, "SalvarWS", Salvar);
  SetTimeOut(AIni.ReadInteger(s, "Timeout", FTimeOut));
  SetTimeOutPorThread(AIni.ReadBool(s, "TimeoutPorThread", FTimeOutPorThread));
  Visualizar = AIni.ReadBool(s, "Visualizar", Visualizar);
  AjustaAguardaConsultaRet = AIni.ReadBool(s, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
  AguardarConsultaRet = static_cast<uint32_t>(AIni.ReadInt64(s, "AguardarConsultaRet", AguardarConsultaRet));
  // Read through the setters, so the limits hold for hand-edited files too: an interval of 200
  // becomes 1000, and a count of 0 in the next line becomes 5.
  SetIntervaloTentativas(static_cast<uint32_t>(AIni.ReadInt64(s, "IntervaloTentativas", FIntervaloTentativas)));
  SetTentativas(AIni.ReadInteger(s, "Tentativas", FTentativas));
  SetSSLType(LerEnumeracao(AIni, s, "SSLType", FSSLType, LT_SSHv2));
  QuebradeLinha = AIni.ReadString(s, "QuebradeLinha", QuebradeLinha);
  SetArquivoCA(AIni.ReadString(s, "ArquivoCA", FArquivoCA));
  SetVerificarCertificadoServidor(AIni.ReadBool(s, "VerificarCertificadoServidor", FVerificarCertificadoServidor));
}

// ============================================================ TCertificadosConf
TCertificadosConf::TCertificadosConf(TConfiguracoes& AConfiguracoes)
    : TVexoComponent(&AConfiguracoes), fpConfiguracoes(AConfiguracoes) {}

void TCertificadosConf::SetDadosPFX(const AnsiString& AValue) {
  // The facade is reached through its setter here, as for the password, PFX file and URL, and not
  // by writing a member, so that it can react to the new certificate source.
  Propagar(fpConfiguracoes, FDadosPFX, AValue, &TDFeSSL::SetDadosPFX);
}

void TCertificadosConf::SetSenha(const AnsiString& AValue) {
  Propagar(fpConfiguracoes, FSenha, AValue, &TDFeSSL::SetSenha);
}

// The text given is compared before it is cleaned up: "5a3c" after "5A3C"
// is pushed again (and makes the facade take the serial number back).
void TCertificadosConf::SetNumeroSerie(const std::string& AValue) {
  if (AValue == FNumeroSerie) return;
  // Both the field and the facade get the cleaned-up form: "5a 3c" is kept and pushed as "5A3C".
  FNumeroSerie = Trim(UpperCase(RemoveString(" ", AValue)));
  if (TDFeSSL* ssl = fpConfiguracoes.SSL()) ssl->SetNumeroSerie(FNumeroSerie);
}

void TCertificadosConf::SetArquivoPFX(const std::string& AValue) {
  Propagar(fpConfiguracoes, FArquivoPFX, AValue, &TDFeSSL::SetArquivoPFX);
}

void TCertificadosConf::SetURLPFX(const std::string& AValue) {
  Propagar(fpConfiguracoes, FURLPFX, AValue, &TDFeSSL::SetURLPFX);
}

void TCertificadosConf::SetStorePath(const std::string& AValue) {
  Propagar(fpConfiguracoes, FStorePath, AValue, &TDFeSSL::StorePath);
}

void TCertificadosConf::Assign(const TCertificadosConf& Source) {
  SetDadosPFX(Source.DadosPFX());
  SetSenha(Source.Senha());
  SetNumeroSerie(Source.NumeroSerie());
  SetArquivoPFX(Source.ArquivoPFX());
  SetURLPFX(Source.URLPFX());
  SetStorePath(Source.StorePath());
  VerificarValidade = Source.VerificarValidade;
}

void TCertificadosConf::GravarIni(TCustomIniFile& AIni) {
  AIni.WriteString(CSessaoDFe, "URLPFX", FURLPFX);
  AIni.WriteString(CSessaoDFe, "ArquivoPFX", FArquivoPFX);
  // The PFX content is binary, so it is stored as Base64 to fit on one INI line.
  AIni.WriteString(CSessaoDFe, "DadosPFX", EncodeBase64(FDadosPFX));
  // The key is ChaveCryptINI alone, without the host fallback that the proxy password has; LerIni
  // uses the same rule.
  AIni.WriteString(CSessaoDFe, "Senha", SenhaParaIni(FSenha, fpConfiguracoes.ChaveCryptINI));
  AIni.WriteString(CSessaoDFe, "NumeroSerie", FNumeroSerie);
  AIni.WriteBool(CSessaoDFe, "VerificarValidade", VerificarValidade);
  AIni.WriteString(CSessaoDFe, "StorePath", FStorePath);
}

void TCertificadosConf::LerIni(const TCustomIniFile& AIni) {
  SetURLPFX(AIni.ReadString(CSessaoDFe, "URLPFX", FURLPFX));
  SetArquivoPFX(AIni.ReadString(CSessaoDFe, "ArquivoPFX", FArquivoPFX));
  // The PFX content in memory is not Base64 and so cannot serve as the fallback for a missing key.
  // The same goes for the password below, which is held unscrambled.
  SetDadosPFX(DeBase64(AIni.ReadString(CSessaoDFe, "DadosPFX", "")));
  SetSenha(SenhaDoIni(AIni.ReadString(CSessaoDFe, "Senha", ""), fpConfiguracoes.ChaveCryptINI));
  SetNumeroSerie(AIni.ReadString(CSessaoDFe, "NumeroSerie", FNumeroSerie));
  VerificarValidade = AIni.ReadBool(CSessaoDFe, "VerificarValidade", VerificarValidade);
  SetStorePath(AIni.ReadString(CSessaoDFe, "StorePath", FStorePath));
}

// ============================================================ files
std::string TOrdenacaoPathItem::GetDisplayName() const {
  switch (Item) {
    case opCNPJ: return "CNPJ";
    case opModelo: return "Modelo";
    case opData: return "Data";
    case opLiteral: return "Literal";
    case opIE: return "IE";
    default: return "(nenhum)";
  }
}

// Creates the item, puts it in the list and returns it, so that the caller can set its Item at
// once.
TOrdenacaoPathItem* TOrdenacaoPath::Add() {
  auto* item = new TOrdenacaoPathItem();
  // The base method has to be named in full, because the Add without parameters hides it.
  TVexoObjectList<TOrdenacaoPathItem>::Add(item);
  return item;
}

void TDownloadConf::Assign(const TDownloadConf& Source) {
  PathDownload = Source.PathDownload;
  SepararPorNome = Source.SepararPorNome;
}

TArquivosConf::TArquivosConf(TConfiguracoes& AConfiguracoes)
    : TVexoComponent(&AConfiguracoes), fpConfiguracoes(AConfiguracoes) {}

// Settles a folder setting on first use: an empty one becomes a folder under the application's,
// and the result, with its closing delimiter, is stored back in the setting. With the application
// in /app/, an empty PathSalvar becomes /app/Docs/. Without an owner no default is filled in.
std::string TArquivosConf::Pasta(std::string& AValor, const std::string& APadrao) {
  if (AValor.empty() && fpConfiguracoes.DFeOwner() != nullptr) AValor = ApplicationPath() + APadrao;
  AValor = PathWithDelim(AValor);
  return AValor;
}

std::string TArquivosConf::PathSalvar() { return Pasta(FPathSalvar, "Docs"); }

std::string TArquivosConf::PathSchemas() { return Pasta(FPathSchemas, "Schemas"); }

// The default path is built from ResourceName on the first call and then kept, so ResourceName has
// to be set before anything asks for the path; a later change does not move it.
std::string TArquivosConf::IniServicos() {
  if (FIniServicos.empty() && fpConfiguracoes.DFeOwner() != nullptr)
    FIniServicos = ApplicationPath() + fpConfiguracoes.WebServices().ResourceName + ".ini";
  return FIniServicos;
}

// Together with SetSepararPorDia this keeps one rule: separation by day implies separation by
// month. Turning the month off drops the day, and turning the day on brings the month with it.
// GetPath relies on this, as it adds the day only inside the month.
void TArquivosConf::SetSepararPorMes(bool AValue) {
  FSepararPorMes = AValue;
  if (!AValue) FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool AValue) {
  FSepararPorDia = AValue;
  if (AValue) FSepararPorMes = true;
}

// Source is not const because its path getters may fill in and store their defaults. What is
// copied is therefore the path in effect, not an empty setting.
void TArquivosConf::Assign(TArquivosConf& Source) {
  FPathSalvar = Source.PathSalvar();
  FPathSchemas = Source.PathSchemas();
  FIniServicos = Source.IniServicos();
  Salvar = Source.Salvar;
  AdicionarLiteral = Source.AdicionarLiteral;
  SepararPorCNPJ = Source.SepararPorCNPJ;
  SepararPorIE = Source.SepararPorIE;
  SepararPorModelo = Source.SepararPorModelo;
  SepararPorAno = Source.SepararPorAno;
  SetSepararPorMes(Source.SepararPorMes());
  SetSepararPorDia(Source.SepararPorDia());
  DownloadDFe.Assign(Source.DownloadDFe);
  OrdenacaoPath.Clear();
  // Each item is created anew, so the two lists share no items and can be changed separately.
  for (const TOrdenacaoPathItem* item : Source.OrdenacaoPath) OrdenacaoPath.Add()->Assign(*item);
}

void TArquivosConf::GravarIni(TCustomIniFile& AIni) {
  const std::string& s = fpConfiguracoes.SessaoIni;
  if (s.empty()) return;
  // The getters are used instead of the fields, so the file shows the folders in effect even when
  // none was configured. The order in OrdenacaoPath is not stored, only the flags from which
  // GetPath can build one.
  AIni.WriteString(s, "PathSalvar", PathSalvar());
  AIni.WriteString(s, "PathSchemas", PathSchemas());
  AIni.WriteString(s, "IniServicos", IniServicos());
  AIni.WriteBool(s, "SalvarArq", Salvar);
  AIni.WriteBool(s, "AdicionarLiteral", AdicionarLiteral);
  AIni.WriteBool(s, "SepararPorCNPJ", SepararPorCNPJ);
  AIni.WriteBool(s, "SepararPorIE", SepararPorIE);
  AIni.WriteBool(s, "SepararPorModelo", SepararPorModelo);
  AIni.WriteBool(s, "SepararPorAno", SepararPorAno);
  AIni.WriteBool(s, "SepararPorMes", FSepararPorMes);
  AIni.WriteBool(s, "SepararPorDia", FSepararPorDia);
  AIni.WriteString(s, "Download.PathDownload", DownloadDFe.PathDownload);
  AIni.WriteBool(s, "Download.SepararPorNome", DownloadDFe.SepararPorNome);
}

void TArquivosConf::LerIni(const TCustomIniFile& AIni) {
  const std::string& s = fpConfiguracoes.SessaoIni;
  if (s.empty()) return;
  FPathSalvar = AIni.ReadString(s, "PathSalvar", PathSalvar());
  FPathSchemas = AIni.ReadString(s, "PathSchemas", PathSchemas());
  FIniServicos = AIni.ReadString(s, "IniServicos", IniServicos());
  Salvar = AIni.ReadBool(s, "SalvarArq", Salvar);
  AdicionarLiteral = AIni.ReadBool(s, "AdicionarLiteral", AdicionarLiteral);
  SepararPorCNPJ = AIni.ReadBool(s, "SepararPorCNPJ", SepararPorCNPJ);
  SepararPorIE = AIni.ReadBool(s, "SepararPorIE", SepararPorIE);
  SepararPorModelo = AIni.ReadBool(s, "SepararPorModelo", SepararPorModelo);
  SepararPorAno = AIni.ReadBool(s, "SepararPorAno", SepararPorAno);
  // The month comes before the day so that the day has the last word. A file with SepararPorMes=0
  // and SepararPorDia=1 ends with both on; in the other order the month would switch the day off
  // again.
  SetSepararPorMes(AIni.ReadBool(s, "SepararPorMes", FSepararPorMes));
  SetSepararPorDia(AIni.ReadBool(s, "SepararPorDia", FSepararPorDia));
  DownloadDFe.PathDownload = AIni.ReadString(s, "Download.PathDownload", DownloadDFe.PathDownload);
  DownloadDFe.SepararPorNome = AIni.ReadBool(s, "Download.SepararPorNome", DownloadDFe.SepararPorNome);
}

// Adds one folder level per item of OrdenacaoPath to the base folder, creates the result on disk
// and returns it. An item whose value is missing adds no level.
std::string TArquivosConf::GetPath(const std::string& APath, const std::string& ALiteral, const std::string& CNPJ,
                                   const std::string& IE, TDateTime Data, const std::string& ModeloDescr) {
  std::string pasta = APath.empty() ? PathSalvar() : APath;
  // The flags shape the order only while the list is empty. Once filled, by the application or by
  // this block, the list is kept: later changes to the CNPJ, IE, model or literal flags have no
  // effect until it is cleared, while the date flags are still read below.
  if (OrdenacaoPath.Count() == 0) {
    if (SepararPorCNPJ) OrdenacaoPath.Add()->Item = opCNPJ;
    if (SepararPorIE) OrdenacaoPath.Add()->Item = opIE;
    if (SepararPorModelo) OrdenacaoPath.Add()->Item = opModelo;
    if (SepararPorAno || FSepararPorMes || FSepararPorDia) OrdenacaoPath.Add()->Item = opData;
    if (AdicionarLiteral) OrdenacaoPath.Add()->Item = opLiteral;
  }
  // The delimiter goes before each name, so the path ends without one after a level has been
  // added.
  auto nivel = [&pasta](const std::string& Nome) { pasta = PathWithDelim(pasta) + Nome; };

  for (const TOrdenacaoPathItem* item : OrdenacaoPath) {
    switch (item->Item) {
      case opCNPJ: {
        std::string digitos = OnlyNumber(CNPJ);
        // Without digits in the argument, the CNPJ of the certificate is used. If that gives none
        // either, the level is left out.
        if (digitos.empty())
          if (TDFeSSL* ssl = fpConfiguracoes.SSL()) digitos = OnlyNumber(ssl->CertCNPJ());
        if (!digitos.empty()) nivel(digitos);
        break;
      }
      case opModelo: {
        IVexoDFeOwner* dono = fpConfiguracoes.DFeOwner();
        // The caller's description wins, then the owner's model name. An empty name only leaves a
        // closing delimiter on the path and adds no folder.
        nivel(!ModeloDescr.empty() || dono == nullptr ? ModeloDescr : dono->GetNomeModeloDFe());
        break;
      }
      case opData: {
        // A date of 0 means none was given, and the current day is used.
        const TDateTime dia = Data == 0 ? Now() : Data;
        if (SepararPorAno) nivel(FormatDateTime("yyyy", dia));
        if (FSepararPorMes) {
          // Without a year level the month carries the year, so that the same month of two years
          // does not share a folder. The levels are yyyy, mm, dd with SepararPorAno and yyyymm, dd
          // without it.
          nivel(FormatDateTime(SepararPorAno ? "mm" : "yyyymm", dia));
          if (FSepararPorDia) nivel(FormatDateTime("dd", dia));
        }
        break;
      }
      case opLiteral:
        // Not added again when the path already ends with it: the base /docs/Down/ with the
        // literal "Down" stays as it is.
        if (!ALiteral.empty() && !EndsStr(ALiteral, PathWithoutDelim(pasta))) nivel(ALiteral);
        break;
      case opIE: {
        std::string digitos = OnlyNumber(IE);
        if (!digitos.empty()) nivel(digitos);
        break;
      }
      default:
        break;
    }
  }
  // Asking for a path has an effect on disk: the folder and its missing parents are created here,
  // even if nothing is saved there afterwards.
  if (!DirectoryExists(pasta)) ForceDirectories(pasta);
  return pasta;
}

std::string TArquivosConf::BaseDownload(const std::string& xNome) {
  // An empty download folder takes the value of PathSalvar on first use and keeps it, so a later
  // change of PathSalvar does not move the downloads.
  if (DownloadDFe.PathDownload.empty()) DownloadDFe.PathDownload = PathSalvar();
  std::string base = DownloadDFe.PathDownload;
  // The name is reduced to letters and digits so that it can serve as a folder name: "Loja 1 -
  // Sul" gives "Loja1Sul". An empty name adds no level.
  if (DownloadDFe.SepararPorNome && !xNome.empty()) base = PathWithDelim(base) + OnlyAlphaNum(xNome);
  return base;
}

std::string TArquivosConf::GetPathDownload(const std::string& xNome, const std::string& CNPJ, const std::string& IE,
                                           TDateTime Data) {
  return GetPath(BaseDownload(xNome), "Down", CNPJ, IE, Data);
}

std::string TArquivosConf::GetPathDownloadEvento(TvuzTpEvento tipoEvento, const std::string& xNome,
                                                 const std::string& CNPJ, const std::string& IE, TDateTime Data) {
  return PastaDoEvento(BaseDownload(xNome), tipoEvento, CNPJ, IE, Data);
}

// GetPath has already created the folder it returns; the second check is for the level with the
// event's description, which is added only with AdicionarLiteral and would otherwise be missing on
// disk.
std::string TArquivosConf::PastaDoEvento(const std::string& APath, TvuzTpEvento tipoEvento, const std::string& CNPJ,
                                         const std::string& IE, TDateTime Data) {
  std::string pasta = GetPath(APath, "Evento", CNPJ, IE, Data);
  if (AdicionarLiteral) pasta = PathWithDelim(pasta) + TpEventoToDescStr(tipoEvento);
  if (!DirectoryExists(pasta)) ForceDirectories(pasta);
  return pasta;
}

// ============================================================ TRespTecConf
TRespTecConf::TRespTecConf(TConfiguracoes& AConfiguracoes)
    : TVexoComponent(&AConfiguracoes), fpConfiguracoes(AConfiguracoes) {}

void TRespTecConf::Assign(const TRespTecConf& Source) {
  IdCSRT = Source.IdCSRT;
  CSRT = Source.CSRT;
}

void TRespTecConf::GravarIni(TCustomIniFile& AIni) {
  const std::string& s = fpConfiguracoes.SessaoIni;
  if (s.empty()) return;
  AIni.WriteInteger(s, "IdCSRT", IdCSRT);
  AIni.WriteString(s, "CSRT", CSRT);
}

void TRespTecConf::LerIni(const TCustomIniFile& AIni) {
  const std::string& s = fpConfiguracoes.SessaoIni;
  if (s.empty()) return;
  IdCSRT = AIni.ReadInteger(s, "IdCSRT", IdCSRT);
  CSRT = AIni.ReadString(s, "CSRT", CSRT);
}

// ============================================================ TConfiguracoes
namespace {
IVexoDFeOwner* DonoDFe(TVexoComponent* AOwner) {
  // No owner is allowed and gives a configuration without a facade or default paths. An owner of
  // another kind is refused, since the parts would have no facade to reach through it.
  if (AOwner == nullptr) return nullptr;
  auto* dono = dynamic_cast<IVexoDFeOwner*>(AOwner);
  if (dono == nullptr) throw EVexoDFeException("Owner de TConfiguracoes deve ser do tipo TVexoDFe");
  return dono;
}
}  // namespace

TConfiguracoes::TConfiguracoes(TVexoComponent* AOwner) : TVexoComponent(AOwner), FDFeOwner(DonoDFe(AOwner)) {
  // Inside this constructor the Create methods called are those of TConfiguracoes, even if a
  // derived class overrides them. A derived class with its own parts has to run CriarPartes again
  // from its own constructor.
  CriarPartes();
}

std::unique_ptr<TGeralConf> TConfiguracoes::CreateGeralConf() { return std::make_unique<TGeralConf>(*this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CreateWebServicesConf() {
  return std::make_unique<TWebServicesConf>(*this);
}
std::unique_ptr<TCertificadosConf> TConfiguracoes::CreateCertificadosConf() {
  return std::make_unique<TCertificadosConf>(*this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CreateArquivosConf() { return std::make_unique<TArquivosConf>(*this); }
std::unique_ptr<TRespTecConf> TConfiguracoes::CreateRespTecConf() { return std::make_unique<TRespTecConf>(*this); }

// Running this again replaces the parts with new ones, so settings already made are lost and
// references to the old parts become invalid.
void TConfiguracoes::CriarPartes() {
  FPGeral = CreateGeralConf();
  FPGeral->Name = "GeralConf";
  FPWebServices = CreateWebServicesConf();
  FPWebServices->Name = "WebServicesConf";
  FPCertificados = CreateCertificadosConf();
  FPCertificados->Name = "CertificadosConf";
  FPArquivos = CreateArquivosConf();
  FPArquivos->Name = "ArquivosConf";
  FPRespTec = CreateRespTecConf();
  FPRespTec->Name = "RespTecConf";
}

// SessaoIni and ChaveCryptINI are not copied, so this configuration keeps its own section and key
// for the INI file. Although Source is const, reading its paths may fill in their defaults.
void TConfiguracoes::Assign(const TConfiguracoes& Source) {
  FPGeral->Assign(Source.Geral());
  FPWebServices->Assign(Source.WebServices());
  FPCertificados->Assign(Source.Certificados());
  FPArquivos->Assign(Source.Arquivos());
  FPRespTec->Assign(Source.RespTec());
}

void TConfiguracoes::GravarIni(TCustomIniFile& AIni) {
  FPGeral->GravarIni(AIni);
  FPWebServices->GravarIni(AIni);
  FPCertificados->GravarIni(AIni);
  FPArquivos->GravarIni(AIni);
  FPRespTec->GravarIni(AIni);
}

void TConfiguracoes::LerIni(const TCustomIniFile& AIni) {
  FPGeral->LerIni(AIni);
  FPWebServices->LerIni(AIni);
  FPCertificados->LerIni(AIni);
  FPArquivos->LerIni(AIni);
  FPRespTec->LerIni(AIni);
}

void TConfiguracoes::GravarIni(const std::string& ArquivoINI) {
  // Starts from the file's present content, so that sections and keys not written here, such as
  // those of another SessaoIni, survive when the file is rewritten whole.
  TMemIniFile ini(ArquivoINI);
  GravarIni(ini);
  TStringList linhas;
  ini.GetStrings(linhas);
  // The file holds passwords: owner-only, an existing file too.
  WriteFileBytes(ArquivoINI, linhas.Text(), 0600);
}

void TConfiguracoes::LerIni(const std::string& ArquivoINI) {
  TMemIniFile ini(ArquivoINI);
  LerIni(ini);
}

void TConfiguracoes::LerParams(const std::string& NomeArquivo) {
  // LerIni does not check that the file exists, so the check is made here and a wrong name ends in
  // an error instead of a configuration that was not loaded.
  if (!FileExists(NomeArquivo)) throw EVexoDFeException("Arquivo de Parâmetro não encontrado: " + NomeArquivo);
  LerIni(NomeArquivo);
}
