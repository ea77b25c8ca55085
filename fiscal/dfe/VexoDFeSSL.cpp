/*
 * Puts certificate loading, XML signing, hashing and HTTP sending behind one facade, TDFeSSL,
 * which hands these jobs to replaceable back-end objects. Setting a certificate source or the
 * password records it and drops a certificate already read; the next need loads it again into one
 * cached record. A send runs directly under a shared mutex, or on its own thread with a deadline.
 * A thread that misses the deadline is aborted and parked, and must be collected before the
 * certificate, the crypto back-end or the facade goes away. Failed sends raise a fixed message
 * layout that DescricaoFalhaHTTP takes apart again.
 */
#include "fiscal/dfe/VexoDFeSSL.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cmath>
#include <map>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/base/VexoValidador.h"
#include "fiscal/dfe/VexoDFeCurl.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/VexoDFeHttpIndy.h"
#include "fiscal/dfe/VexoDFeHttpOpenSSL.h"
#include "fiscal/dfe/VexoDFeHttpWinApi.h"
#include "fiscal/dfe/VexoDFeOpenSSL.h"
#include "fiscal/dfe/VexoDFeWinCrypt.h"
#include "fiscal/dfe/VexoDFeXsLibXml2.h"
#include "fiscal/dfe/VexoDFeXsMsXml.h"

// ============================================================ enumeration names
std::string NomeSSLDgst(TSSLDgst AValue) {
  // Indexed by the enumerator's value, so the names must stay in the order of the enumeration. A
  // value past the end comes out as its number: 8 gives "8". The next two functions work the same
  // way.
  static const char* const Nomes[] = {"dgstMD2",  "dgstMD4",  "dgstMD5",    "dgstRMD160",
                                      "dgstSHA",  "dgstSHA1", "dgstSHA256", "dgstSHA512"};
  return AValue < std::size(Nomes) ? Nomes[AValue] : std::to_string(AValue);
}

std::string NomeSSLType(TSSLType AValue) {
  static const char* const Nomes[] = {"LT_all",     "LT_SSLv2",   "LT_SSLv3",   "LT_TLSv1",
                                      "LT_TLSv1_1", "LT_TLSv1_2", "LT_TLSv1_3", "LT_SSHv2"};
  return AValue < std::size(Nomes) ? Nomes[AValue] : std::to_string(AValue);
}

std::string NomeSSLHttpLib(TSSLHttpLib AValue) {
  static const char* const Nomes[] = {"httpNone", "httpWinINet", "httpWinHttp", "httpOpenSSL", "httpIndy"};
  return AValue < std::size(Nomes) ? Nomes[AValue] : std::to_string(AValue);
}

// SOAP 1.2 carries the action as a parameter of the media type, so "application/soap+xml;
// charset=utf-8" with the action "consulta" gains "; action="consulta"" at its end. Another type,
// such as text/xml, or one that already has an action parameter comes back as given.
std::string TipoMimeSOAP(const std::string& AMimeType, const std::string& ASoapAction) {
  const std::string tipo = AMimeType.empty() ? "application/soap+xml; charset=utf-8" : AMimeType;
  if (ASoapAction.empty()) return tipo;
  const std::vector<std::string> partes = Split(';', tipo);
  if (LowerCase(Trim(partes[0])) != "application/soap+xml") return tipo;
  for (size_t i = 1; i < partes.size(); ++i) {
    const std::string parametro = Trim(partes[i]);
    if (LowerCase(Trim(parametro.substr(0, parametro.find('=')))) == "action") return tipo;
  }
  return tipo + "; action=\"" + ASoapAction + "\"";
}

// Shortens the message raised by TDFeSSLHttpClass::Enviar to something like "HTTP 500: text". It
// relies on that message's layout: status line, URL line, description, then the body of the
// answer. The result is "" without a status line, with status 0 (no HTTP answer) and with 200 to
// 202, which Enviar accepts.
std::string DescricaoFalhaHTTP(const std::string& Mensagem) {
  const size_t inicio = Mensagem.find("Erro HTTP: ");
  if (inicio == std::string::npos) return "";
  const int status = StrToIntDef(Mensagem.substr(inicio + 11, Mensagem.find("\r\n", inicio) - inicio - 11), 0);
  if (status == 0 || (status >= 200 && status <= 202)) return "";
  // After the address's line and the transport's own description: the answer.
  std::string corpo;
  // Each search starts from the one before and passes npos on, so a message cut short leaves corpo
  // empty instead of taking a wrong line for the body. The + 2 steps over the line break just
  // found.
  const size_t url = Mensagem.find("\r\nURL: ", inicio);
  const size_t descricao = url == std::string::npos ? url : Mensagem.find("\r\n", url + 2);
  const size_t resposta = descricao == std::string::npos ? descricao : Mensagem.find("\r\n", descricao + 2);
  if (resposta != std::string::npos) corpo = Mensagem.substr(resposta + 2);
  // A SOAP 1.2 fault keeps its text in Reason/Text and a SOAP 1.1 fault in faultstring. An answer
  // with neither, such as a proxy's HTML page, is reduced to 200 characters of its text.
  std::string texto = SeparaDados(SeparaDados(corpo, "Reason"), "Text");
  if (texto.empty()) texto = SeparaDados(corpo, "faultstring");
  if (texto.empty()) texto = LeftStrNativeString(StripHTML(corpo), 200);
  texto = Trim(ParseText(StripHTML(texto)));
  return "HTTP " + IntToStr(status) + (texto.empty() ? "" : ": " + texto);
}

// ============================================================ TDadosCertificado
void TDadosCertificado::Clear() {
  ThumbPrint.clear();
  DataVenc = 0;
  NumeroSerie.clear();
  Tipo = tpcDesconhecido;
  DERBase64.clear();
  FSubjectName.clear();
  FIssuerName.clear();
  FRazaoSocial.clear();
  FCNPJ.clear();
  FCertificadora.clear();
}

// Derives the holder's name and document from the subject: "CN=LOJA:11222333000181, C=BR" gives
// the name "LOJA" and the number after the colon. Without a colon the name runs to the next comma,
// or to the end, and the document stays empty. Both are cleared first, so nothing of an earlier
// subject survives.
void TDadosCertificado::SetSubjectName(const std::string& AValue) {
  if (AValue == FSubjectName) return;
  FSubjectName = AValue;
  FRazaoSocial.clear();
  FCNPJ.clear();
  size_t cn = AValue.find("CN=");
  if (cn == std::string::npos) return;
  size_t doisPontos = AValue.find(':', cn);
  size_t fim = doisPontos != std::string::npos ? doisPontos : AValue.find(',', cn);
  FRazaoSocial = AValue.substr(cn + 3, fim == std::string::npos ? std::string::npos : fim - cn - 3);
  if (doisPontos == std::string::npos) return;
  // Fourteen characters hold a whole CNPJ. A CPF has 11 digits, so "52998224725, C" may be cut out
  // here, and OnlyNumber drops the tail. The validators return an error text, empty when the
  // number is valid; a number that fails both is not stored.
  std::string documento = OnlyNumber(AValue.substr(doisPontos + 1, 14));
  if (ValidarCNPJ(documento).empty() || ValidarCPF(documento).empty()) FCNPJ = documento;
}

void TDadosCertificado::SetIssuerName(const std::string& AValue) {
  if (AValue == FIssuerName) return;
  FIssuerName = AValue;
  FCertificadora.clear();
  size_t cn = AValue.find("CN=");
  if (cn == std::string::npos) return;
  // The authority's name ends before "RFB" when that appears, else at the comma: "CN=AC EXEMPLO
  // RFB v5" gives "AC EXEMPLO".
  size_t fim = AValue.find("RFB", cn);
  if (fim == std::string::npos) fim = AValue.find(',', cn);
  FCertificadora = Trim(AValue.substr(cn + 3, fim == std::string::npos ? std::string::npos : fim - cn - 3));
}

TDadosCertificado* TListaCertificados::New() {
  auto* dados = new TDadosCertificado();
  Add(dados);
  return dados;
}

// ============================================================ TDFeSSLCryptClass
TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}

void TDFeSSLCryptClass::NaoSuportado(std::string_view Operacao) const {
  throw EVexoDFeException("\"" + std::string(Operacao) + "\" não suportado em: " + ClassName());
}

AnsiString TDFeSSLCryptClass::GetCertPFXData() { return FpDFeSSL.DadosPFX(); }

// The path is copied because SetDadosPFX, given new bytes, clears the path, the address and the
// serial number in the facade. From then on the bytes themselves are the certificate's source.
void TDFeSSLCryptClass::CarregarCertificadoDeArquivoPFX() {
  const std::string arquivo = FpDFeSSL.ArquivoPFX();
  if (!FileExists(arquivo)) throw EVexoDFeException("Arquivo: " + arquivo + " não encontrado");
  FpDFeSSL.SetDadosPFX(ReadFileBytes(arquivo));
  CarregarCertificadoDeDadosPFX();
}

// Uses the local copy while it is far from expiry, and otherwise downloads a new PFX, checks it
// and replaces the copy. Path and address are copied first because loading the local file already
// clears both in the facade.
void TDFeSSLCryptClass::CarregarCertificadoDeURLPFX() {
  const std::string copiaLocal = FpDFeSSL.ArquivoPFX();
  const std::string url = FpDFeSSL.URLPFX();
  std::string cnpjAtual;
  if (!copiaLocal.empty() && FileExists(copiaLocal)) {
    CarregarCertificadoDeArquivoPFX();
    LerInfoCertificadoCarregado();
    // Whole days, with the time of day cut from both dates: 45000.9 less 44990.1 counts as 10.
    // With 10 days left, a copy written yesterday leads to a download and one written today is
    // kept.
    int64_t diasRestantes = static_cast<int64_t>(std::trunc(FpDadosCertificado.DataVenc)) -
                            static_cast<int64_t>(std::trunc(Now()));
    cnpjAtual = FpDadosCertificado.CNPJ();
    // Near the expiry, at most one download a day.
    if (diasRestantes > 15 || FileAgeDateTime(copiaLocal) >= Date()) return;
  }

  AnsiString dados;
  // The download must not depend on the very certificate it is fetching, so client certificate use
  // is switched off meanwhile. The caller's setting is put back on both the normal and the failing
  // path.
  const bool usarCertificado = FpDFeSSL.UseCertificateHTTP;
  FpDFeSSL.UseCertificateHTTP = false;
  try {
    dados = FpDFeSSL.HTTPGet(url);
  } catch (...) {
    FpDFeSSL.UseCertificateHTTP = usarCertificado;
    throw;
  }
  FpDFeSSL.UseCertificateHTTP = usarCertificado;
  const int status = FpDFeSSL.HTTPResultCode();
  if (status < 200 || status > 202)
    throw EVexoDFeException(Format("Http erro %d, baixando Certificado de %s", status, url));
  const std::string invalido = Format("Certificado obtido de %s é inválido", url);
  if (dados.empty()) throw EVexoDFeException(invalido);
  // SetDadosPFX unloads only a certificate already marked as read, and during a load that mark is
  // not yet set. The explicit unload therefore clears what the local copy left in the record
  // before the new data is read. Failures here surface as the one "inválido" message.
  try {
    FpDFeSSL.SetDadosPFX(dados);
    DescarregarCertificado();
    CarregarCertificadoDeDadosPFX();
    LerInfoCertificadoCarregado();
  } catch (const std::exception&) {
    throw EVexoDFeException(invalido);
  }
  // Checked before the disk is touched, so a certificate of another holder does not replace the
  // local copy. Without a local copy there is nothing to compare with and the check is skipped.
  if (!cnpjAtual.empty() && FpDadosCertificado.CNPJ() != cnpjAtual)
    throw EVexoDFeException(Format("CNPJ do Certificado obtido de %s é diferente do CNPJ atual", url));
  // Reached only after the new PFX has been opened and matched. The new file's date is what the
  // once-a-day test reads next time, and mode 0600 keeps a file holding a private key to its
  // owner.
  if (!copiaLocal.empty()) {
    DeleteFile(copiaLocal);
    ForceDirectories(ExtractFileDir(copiaLocal));
    WriteFileBytes(copiaLocal, dados, 0600);
  }
}

void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX() {
  throw EVexoDFeException("\"CarregarCertificadoDeDadosPFX\" não implementado em: " + ClassName());
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie() { NaoSuportado("CarregarCertificadoDeNumeroSerie"); }

void TDFeSSLCryptClass::Clear() {
  FpDadosCertificado.Clear();
  FpListaCertificados.Clear();
}

AnsiString TDFeSSLCryptClass::CalcHash(std::string_view, TSSLDgst, bool) { NaoSuportado("CalcHash"); }

bool TDFeSSLCryptClass::ValidarHash(std::string_view, TSSLDgst, std::string_view, bool) {
  NaoSuportado("ValidarHash");
}

void TDFeSSLCryptClass::DescarregarCertificado() {
  Clear();
  FpCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado() { NaoSuportado("SelecionarCertificado"); }

void TDFeSSLCryptClass::LerCertificadosStore() { NaoSuportado("LerCertificadosStore"); }

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string&) { NaoSuportado("CarregarCertificadoPublico"); }

// The address comes first because it may be set together with a file path, which then names its
// local copy; testing the path earlier would bypass the download. FpCertificadoLido is raised
// last, so a load that throws is tried again at the next need.
void TDFeSSLCryptClass::CarregarCertificado() {
  DescarregarCertificado();
  Clear();
  if (!FpDFeSSL.URLPFX().empty())
    CarregarCertificadoDeURLPFX();
  else if (!FpDFeSSL.DadosPFX().empty())
    CarregarCertificadoDeDadosPFX();
  else if (!FpDFeSSL.ArquivoPFX().empty())
    CarregarCertificadoDeArquivoPFX();
  else if (!FpDFeSSL.NumeroSerie().empty())
    CarregarCertificadoDeNumeroSerie();
  else
    throw EVexoDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
  LerInfoCertificadoCarregado();
  FpCertificadoLido = true;
}

void TDFeSSLCryptClass::CarregarCertificadoSeNecessario() {
  if (!FpCertificadoLido) CarregarCertificado();
}

// A record that already has a serial number is used as it stands, even if it was not filled by
// CarregarCertificado. If the record is empty but the certificate counts as read, nothing is
// loaded again.
void TDFeSSLCryptClass::CarregarCertificadoSeVazio() {
  if (FpDadosCertificado.NumeroSerie.empty()) CarregarCertificadoSeNecessario();
}

// Like the getters after it, this may load the certificate on first use, and so may throw whatever
// loading throws.
std::string TDFeSSLCryptClass::CertNumeroSerie() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.NumeroSerie;
}
std::string TDFeSSLCryptClass::CertIssuerName() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.IssuerName();
}
std::string TDFeSSLCryptClass::CertCertificadora() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.Certificadora();
}
TDateTime TDFeSSLCryptClass::CertDataVenc() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.DataVenc;
}
std::string TDFeSSLCryptClass::CertSubjectName() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.SubjectName();
}
std::string TDFeSSLCryptClass::CertRazaoSocial() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.RazaoSocial();
}
std::string TDFeSSLCryptClass::CertCNPJ() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.CNPJ();
}
TSSLTipoCertificado TDFeSSLCryptClass::CertTipo() {
  CarregarCertificadoSeVazio();
  return FpDadosCertificado.Tipo;
}

// ============================================================ TDFeSSLHttpClass
TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) { Clear(); }

// Resets only the answer's side; the request's headers and data were set before and must survive.
// The base Execute does nothing more, so with httpNone the status stays 0, which Enviar treats as
// a failure.
void TDFeSSLHttpClass::ConfigConnection() {
  DataResp.clear();
  HTTPResultCode = 0;
  InternalErrorCode = 0;
}

void TDFeSSLHttpClass::Execute() { ConfigConnection(); }

void TDFeSSLHttpClass::Clear() {
  DataResp.clear();
  DataReq.clear();
  HeaderReq.Clear();
  HeaderResp.Clear();
  HTTPResultCode = 0;
  InternalErrorCode = 0;
  URL.clear();
  Method.clear();
  SoapAction.clear();
  MimeType.clear();
}

void TDFeSSLHttpClass::HTTPMethod(const std::string& AMethod, const std::string& AURL) {
  Method = AMethod;
  URL = AURL;
  Execute();
}

// Sends a GET when there is no content and a POST otherwise. Transport exceptions and statuses
// outside 200 to 202 (even a 204) end in the same EVexoDFeException. The original exception's text
// is not passed on; the description comes from LastErrorDesc.
AnsiString TDFeSSLHttpClass::Enviar(const AnsiString& ConteudoXML, const std::string& AURL,
                                    const std::string& ASoapAction, const std::string& AMimeType,
                                    const std::string& AAuthorizationHeader) {
  DataReq = ConteudoXML;
  const std::string metodo = ConteudoXML.empty() ? "GET" : "POST";
  HeaderReq.Clear();
  if (!AAuthorizationHeader.empty()) HeaderReq.AddHeader("Authorization", AAuthorizationHeader);
  SoapAction = ASoapAction;
  MimeType = AMimeType;
  AnsiString resposta;
  bool falhou;
  try {
    HTTPMethod(metodo, AURL);
    resposta = DataResp;
    falhou = HTTPResultCode < 200 || HTTPResultCode > 202;
  } catch (const std::exception&) {
    resposta = DataResp;
    falhou = true;
  }
  // DescricaoFalhaHTTP finds its parts by these labels and by the order of the lines, so a change
  // here must be made there too.
  if (falhou)
    throw EVexoDFeException(Format("Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s", InternalErrorCode,
                                   HTTPResultCode, URL) +
                            "\r\n" + LastErrorDesc() + "\r\n" + resposta);
  return resposta;
}

// ============================================================ TDFeSSLXmlSignClass
AnsiString TDFeSSLXmlSignClass::Assinar(const AnsiString&, const std::string&, const std::string&,
                                        const std::string&, const std::string&, const std::string&,
                                        const std::string&) {
  throw EVexoDFeException(ClassName() + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const AnsiString&, const std::string&, std::string& MsgErro) {
  MsgErro.clear();
  throw EVexoDFeException("\"Validar\" não suportado em: " + ClassName());
}

// Checking a signature needs neither the shop's certificate nor a platform
// component: the signature carries its own certificate, and libxml2 is
// always at hand. Every signer checks as the libxml2 one does.
bool TDFeSSLXmlSignClass::VerificarAssinatura(const AnsiString& ConteudoXML, std::string& MsgErro,
                                              const std::string& infElement, const std::string& SignatureNode,
                                              const std::string& SelectionNamespaces, const std::string& IdSignature,
                                              const std::string& IdAttr) {
  // Relies on the libxml2 signer overriding this method; without that override the call would come
  // back here without end.
  return TDFeSSLXmlSignLibXml2(FpDFeSSL).VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode,
                                                             SelectionNamespaces, IdSignature, IdAttr);
}

// Searches the text without parsing it: the first SignatureMethod, then the first double-quoted
// Algorithm after it. What follows a known namespace names the algorithm, so a value ending in
// "#rsa-sha256" gives dgstSHA256. An unknown namespace or a missing attribute raises the "could
// not recover" error, an unknown name the "not supported" one.
TSSLDgst TDFeSSLXmlSignClass::GetSignDigestAlgorithm(std::string_view ConteudoXML) {
  static constexpr std::string_view CNamespaceDSig = "http://www.w3.org/2000/09/xmldsig#";
  static constexpr std::string_view CNamespaceDSigMore = "http://www.w3.org/2001/04/xmldsig-more#";
  std::string algoritmo;
  size_t metodo = ConteudoXML.find("SignatureMethod");
  size_t atributo = metodo == std::string_view::npos ? metodo : ConteudoXML.find("Algorithm=\"", metodo);
  if (atributo != std::string_view::npos) {
    atributo += 11;
    size_t fim = ConteudoXML.find('"', atributo);
    // Without a closing quote the value is taken as empty, which matches neither namespace and
    // ends in the exception below.
    std::string_view valor = ConteudoXML.substr(atributo, fim == std::string_view::npos ? 0 : fim - atributo);
    for (std::string_view ns : {CNamespaceDSig, CNamespaceDSigMore})
      if (valor.substr(0, ns.size()) == ns) algoritmo = LowerCase(valor.substr(ns.size()));
  }
  if (algoritmo.empty()) throw EVexoDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
  if (algoritmo == "rsa-sha1") return dgstSHA1;
  if (algoritmo == "rsa-sha256") return dgstSHA256;
  if (algoritmo == "rsa-sha512") return dgstSHA512;
  throw EVexoDFeException("Digest Algorithm, \"" + algoritmo + "\" não suportado");
}

// ============================================================ transports by kind
namespace {
std::mutex GTransportesMutex;
// The map is built at first use, and std::mutex needs no run-time initialisation, so a transport
// may be registered even while other units are still initialising their globals. Access to the map
// goes through GTransportesMutex.
std::map<TSSLHttpLib, TDFeSSLHttpClassFactory>& Transportes() {
  static std::map<TSSLHttpLib, TDFeSSLHttpClassFactory> transportes;
  return transportes;
}

TDFeSSLHttpClassFactory FabricaTransporte(TSSLHttpLib AHttpLib) {
  switch (AHttpLib) {
    case httpNone:
      return [](TDFeSSL& ssl) { return std::make_unique<TDFeSSLHttpClass>(ssl); };
    case httpIndy:
      return [](TDFeSSL& ssl) { return std::make_unique<TDFeHttpIndy>(ssl); };
    default: {
      std::lock_guard<std::mutex> trava(GTransportesMutex);
      auto it = Transportes().find(AHttpLib);
      // An entry with an empty factory marks a transport as unavailable, which differs from having
      // no entry: without one, the built-in transport is used.
      if (it != Transportes().end() && !it->second)
        throw EVexoDFeException("Suporte a \"" + NomeSSLHttpLib(AHttpLib) + "\" não disponível nesta compilação");
      if (it != Transportes().end()) return it->second;
      if (AHttpLib == httpOpenSSL) return [](TDFeSSL& ssl) { return std::make_unique<TDFeHttpOpenSSL>(ssl); };
      return [](TDFeSSL& ssl) { return std::make_unique<TDFeHttpWinHttp>(ssl); };
    }
  }
}
}  // namespace

// Replaces an earlier registration for the same kind. A facade that has already chosen its
// transport keeps the factory it copied, and httpNone and httpIndy are resolved without looking
// here.
void RegistrarSSLHttpClass(TSSLHttpLib AHttpLib, TDFeSSLHttpClassFactory AFactory) {
  std::lock_guard<std::mutex> trava(GTransportesMutex);
  Transportes()[AHttpLib] = std::move(AFactory);
}

// ============================================================ TDFeSendThread
namespace {
TDFeSSL& FacadeDoEnvio(TDFeSSL* ADFeSSL, const AnsiString& AConteudoXML, const std::string& AURL) {
  if (ADFeSSL == nullptr || AConteudoXML.empty() || AURL.empty())
    throw EVexoDFeException("TDFeSendThread, parâmetros inválidos");
  return *ADFeSSL;
}
}  // namespace

// FacadeDoEnvio checks the pointer and texts before the facade's mutex is bound, so an empty
// document is refused here. The send gets a transport of its own, which Abort can stop without
// touching the facade's. Execute starts as soon as FThread is built, so FThread must be declared
// after every member that Execute uses.
TDFeSendThread::TDFeSendThread(TDFeSSL* ADFeSSL, const TDFeSSLHttpClassFactory& AClasse,
                               const AnsiString& AConteudoXML, const std::string& AURL,
                               const std::string& ASoapAction, const std::string& AMimeType)
    : FHttpSendCriticalSection(FacadeDoEnvio(ADFeSSL, AConteudoXML, AURL).FHttpSendCriticalSection),
      FSSLHttp(AClasse(*ADFeSSL)),
      FConteudoXML(AConteudoXML),
      FURL(AURL),
      FSoapAction(ASoapAction),
      FMimeType(AMimeType),
      FThread(&TDFeSendThread::Execute, this) {}

// Joining makes destruction wait for the send to finish, which is how RecolherEnviosAbandonados
// waits for parked sends.
TDFeSendThread::~TDFeSendThread() {
  if (FThread.joinable()) FThread.join();
}

void TDFeSendThread::Execute() {
  {
    std::lock_guard<std::mutex> estado(FEstado);
    FHttpDone = false;
  }
  try {
    // Shared with the facade's direct sends, so requests under it go out one at a time. The wait
    // for this mutex counts against the deadline, which the facade sets before the thread starts.
    // FEstado is taken only after the send, so the state can be read meanwhile.
    std::lock_guard<std::mutex> envio(FHttpSendCriticalSection);
    AnsiString resposta = FSSLHttp->Enviar(FConteudoXML, FURL, FSoapAction, FMimeType);
    std::lock_guard<std::mutex> estado(FEstado);
    FResponse = std::move(resposta);
    FHttpDone = true;
  } catch (const std::exception& e) {
    std::lock_guard<std::mutex> estado(FEstado);
    FExceptMessage = e.what();
    FHttpDone = true;
  }
  // Set on both paths, and the only place that wakes EsperarAte. FTerminated also tells the
  // collector that joining this thread will be short.
  std::lock_guard<std::mutex> estado(FEstado);
  FTerminated = true;
  FMudou.notify_all();
}

// The caller must hold FEstado. FTerminated is part of the test because an empty answer, or an
// exception without text, would otherwise never look ready.
bool TDFeSendThread::Pronto() const { return FTerminated || !FResponse.empty() || !FExceptMessage.empty(); }

bool TDFeSendThread::Done() const {
  std::lock_guard<std::mutex> estado(FEstado);
  return Pronto();
}

bool TDFeSendThread::Terminated() const {
  std::lock_guard<std::mutex> estado(FEstado);
  return FTerminated;
}

AnsiString TDFeSendThread::Response() const {
  std::lock_guard<std::mutex> estado(FEstado);
  return FResponse;
}

std::string TDFeSendThread::ExceptMessage() const {
  std::lock_guard<std::mutex> estado(FEstado);
  return FExceptMessage;
}

bool TDFeSendThread::EsperarAte(std::chrono::steady_clock::time_point Limite) const {
  std::unique_lock<std::mutex> estado(FEstado);
  return FMudou.wait_until(estado, Limite, [this] { return Pronto(); });
}

// Asks the transport to stop and returns without waiting for the thread. A send already finished
// is left alone. FEstado is released before Abortar so that Execute can take it to record its
// outcome.
void TDFeSendThread::Abort() {
  {
    std::lock_guard<std::mutex> estado(FEstado);
    if (FHttpDone) return;
    FHttpDone = true;
  }
  FSSLHttp->Abortar();
}

// ============================================================ TDFeSSL
TDFeSSL::TDFeSSL() { Clear(); }

// Parked sends use the facade's mutex and transports built on this object, so they are joined
// before anything is torn down. The back-ends also refer to the facade and are released while its
// members still exist.
TDFeSSL::~TDFeSSL() {
  RecolherEnviosAbandonados(true);
  FSSLCryptClass.reset();
  FSSLXmlSignClass.reset();
  FSSLHttpClass.reset();
}

void TDFeSSL::Clear() {
  RecolherEnviosAbandonados(true);
  FURLPFX.clear();
  FArquivoPFX.clear();
  FDadosPFX.clear();
  FNumeroSerie.clear();
  FSenha.clear();
  NameSpaceURI.clear();
  ProxyHost.clear();
  ProxyPass.clear();
  ProxyPort.clear();
  ProxyUser.clear();
  SSLType = LT_all;
  TimeOut = 5000;
  TimeOutPorThread = false;
  UseCertificateHTTP = true;
  ArquivoCA.clear();
  VerificarCertificadoServidor = true;
  SSLDgst = dgstSHA1;
  StoreLocation = slCurrentUser;
  StoreName = "My";
  StorePath.clear();

  // The base classes stand in for "no back-end", so the pointers are not null and an unsupported
  // call raises a clear exception. They are installed directly because the setters return early
  // when the kind is already none.
  FSSLCryptClass.reset();
  FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
  FSSLCryptLib = cryNone;
  FSSLHttpFactory = FabricaTransporte(httpNone);
  FSSLHttpClass = FSSLHttpFactory(*this);
  FSSLHttpLib = httpNone;
  FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
  FSSLXmlSignLib = xsNone;
}

// ---- certificate source
void TDFeSSL::DescarregarSeLido() {
  if (CertificadoLido()) DescarregarCertificado();
}

// Keeps the certificate sources exclusive: new bytes or a new serial number clear the other three.
// Address and path do not clear each other, since the path may be the address's local copy. The
// setters call this only for a non-empty value, so emptying a source neither touches the others
// nor unloads the certificate.
void TDFeSSL::LimparOrigem(bool Arquivo, bool URL, bool Dados, bool Serie) {
  if (Arquivo) FArquivoPFX.clear();
  if (URL) FURLPFX.clear();
  if (Dados) FDadosPFX.clear();
  if (Serie) FNumeroSerie.clear();
  DescarregarSeLido();
}

void TDFeSSL::SetURLPFX(const std::string& AValue) {
  if (AValue == FURLPFX) return;
  FURLPFX = AValue;
  if (!AValue.empty()) LimparOrigem(false, false, true, true);
}

void TDFeSSL::SetArquivoPFX(const std::string& AValue) {
  if (AValue == FArquivoPFX) return;
  FArquivoPFX = AValue;
  if (!AValue.empty()) LimparOrigem(false, false, true, true);
}

void TDFeSSL::SetDadosPFX(const AnsiString& AValue) {
  if (AValue == FDadosPFX) return;
  FDadosPFX = AValue;
  if (!AValue.empty()) LimparOrigem(true, true, false, true);
}

void TDFeSSL::SetNumeroSerie(const std::string& AValue) {
  // Normalised before the comparison, so "0a 1b" and "0A1B" are the same number and do not unload
  // the certificate.
  std::string numero = Trim(UpperCase(RemoveString(" ", AValue)));
  if (numero == FNumeroSerie) return;
  FNumeroSerie = numero;
  if (!numero.empty()) LimparOrigem(true, true, true, false);
}

void TDFeSSL::SetSenha(const AnsiString& AValue) {
  if (AValue == FSenha) return;
  FSenha = AValue;
  // The loaded key was opened under the old password; unloading makes the next use open the source
  // with the new one.
  DescarregarSeLido();
}

// ---- back-ends
void TDFeSSL::SetSSLCryptLib(TSSLCryptLib AValue) {
  if (AValue == FSSLCryptLib) return;
  if (AValue == cryCapicom) throw EVexoDFeException("Suporte a libCapicom foi desativado nesta compilação");
  // Parked sends may still be using the old back-end, so they are joined before it is destroyed.
  // The sources and password stay in the facade, and the new back-end loads from them when first
  // needed.
  RecolherEnviosAbandonados(true);
  FSSLCryptClass.reset();
  switch (AValue) {
    case cryOpenSSL: FSSLCryptClass = std::make_unique<TDFeOpenSSL>(*this); break;
    case cryWinCrypt: FSSLCryptClass = std::make_unique<TDFeWinCrypt>(*this); break;
    default: FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this); break;
  }
  FSSLCryptLib = AValue;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib AValue) {
  if (AValue == FSSLHttpLib) return;
  // Throws for an unavailable transport before anything has changed, so the current one stays in
  // use.
  TDFeSSLHttpClassFactory fabrica = FabricaTransporte(AValue);
  // The new transport reads the kind (WinINet or WinHTTP engine).
  const TSSLHttpLib anterior = FSSLHttpLib;
  FSSLHttpLib = AValue;
  try {
    FSSLHttpClass = fabrica(*this);
  } catch (...) {
    FSSLHttpLib = anterior;
    throw;
  }
  // Kept for threaded sends, which build a transport of their own from it.
  FSSLHttpFactory = std::move(fabrica);
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib AValue) {
  if (AValue == FSSLXmlSignLib) return;
  switch (AValue) {
    case xsXmlSec: throw EVexoDFeException("Suporte a \"xsXmlSec\" foi desativado nesta compilação");
    case xsMsXmlCapicom: throw EVexoDFeException("Suporte a \"xsMsXmlCapicom\" disponível apenas em MSWINDOWS");
    case xsMsXml: FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignMsXml>(*this); break;
    case xsLibXml2: FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignLibXml2>(*this); break;
    default: FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this); break;
  }
  // The refused kinds throw before this point, so the recorded kind keeps matching the signer in
  // use.
  FSSLXmlSignLib = AValue;
}

// ---- certificate
const TDFeCertContext* TDFeSSL::CertContextWinApi() {
  CarregarCertificadoSeNecessario();
  return FSSLCryptClass->GetCertContextWinApi();
}

// A send given up at its deadline may still be reading the certificate:
// certificate changes wait for such sends first.
void TDFeSSL::DescarregarCertificado() {
  RecolherEnviosAbandonados(true);
  FSSLCryptClass->DescarregarCertificado();
}

std::string TDFeSSL::SelecionarCertificado() {
  std::string numeroSerie = FSSLCryptClass->SelecionarCertificado();
  if (!numeroSerie.empty()) CarregarCertificado();
  return numeroSerie;
}

bool TDFeSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
  // Unloads first, so empty data returns false and also leaves no certificate loaded.
  DescarregarCertificado();
  if (DadosX509Base64.empty()) return false;
  return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

// Compares only when both numbers have 14 digits; a CPF on either side, or a certificate without a
// document, passes without error. Reading the certificate's number may load it.
void TDFeSSL::ValidarCNPJCertificado(const std::string& CNPJDocumento) {
  std::string documento = OnlyNumber(CNPJDocumento);
  if (documento.size() != 14) return;
  std::string certificado = OnlyNumber(CertCNPJ());
  if (certificado.size() != 14) return;
  std::string erro = ValidarCNPJ(documento);
  if (!erro.empty()) throw EVexoDFeException("Erro CNPJ Documento: " + erro);
  // The first eight digits identify the company and the next four the establishment. A certificate
  // of 11222333000181 therefore serves a document of another branch starting with 11222333.
  if (documento.substr(0, 8) != certificado.substr(0, 8))
    throw EVexoDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

// ---- XML
AnsiString TDFeSSL::Assinar(const AnsiString& ConteudoXML, const std::string& docElement,
                            const std::string& infElement, const std::string& SignatureNode,
                            const std::string& SelectionNamespaces, const std::string& IdSignature,
                            const std::string& IdAttr) {
  // Remembered only for UTF-8 content, to be put back after signing in case the signer drops or
  // rewrites it.
  const std::string declaracao = XmlEhUTF8(ConteudoXML) ? ObtemDeclaracaoXML(ConteudoXML) : "";
  if (AntesDeAssinar) {
    AnsiString copia = ConteudoXML;
    AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
    // The hook works on a copy. If it changed the copy, that is taken as the finished result and
    // returned without calling the signer; if not, signing goes on with the original.
    if (copia != ConteudoXML) return copia;
  }
  AnsiString assinado = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                                  SelectionNamespaces, IdSignature, IdAttr);
  // A missing declaration is put in front, a different one replaced and an equal one left.
  // Canonical XML omits the declaration, so changing it after signing does not disturb the signed
  // digest.
  if (!declaracao.empty()) {
    const std::string atual = ObtemDeclaracaoXML(assinado);
    if (atual.empty())
      assinado = declaracao + assinado;
    else if (atual != declaracao)
      assinado.replace(assinado.find(atual), atual.size(), declaracao);
  }
  return assinado;
}

bool TDFeSSL::Validar(const AnsiString& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
  if (ArqSchema.empty()) throw EVexoDFeException("Arquivo de Schema não especificado");
  if (!FileExists(ArqSchema)) throw EVexoDFeException("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
  MsgErro.clear();
  return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

void TDFeSSL::PrepararSchema(const std::string& ArqSchema) {
  // A missing schema is passed over in silence here; Validar raises the error when the schema is
  // really needed.
  if (!ArqSchema.empty() && FileExists(ArqSchema)) FSSLXmlSignClass->PrepararSchema(ArqSchema);
}

bool TDFeSSL::VerificarAssinatura(const AnsiString& ConteudoXML, std::string& MsgErro, const std::string& infElement,
                                  const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                  const std::string& IdSignature, const std::string& IdAttr) {
  MsgErro.clear();
  return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode, SelectionNamespaces,
                                               IdSignature, IdAttr);
}

// ---- hashes
AnsiString TDFeSSL::CalcHash(std::string_view AStream, TSSLDgst Digest, TSSLHashOutput OutputType, bool Assina) {
  if (AStream.empty()) throw EVexoDFeException("Stream vazio");
  // The back-end returns raw bytes and only the text form is chosen here: a SHA-1 digest of 20
  // bytes becomes 40 hexadecimal or 28 Base64 characters.
  AnsiString hash = FSSLCryptClass->CalcHash(AStream, Digest, Assina);
  switch (OutputType) {
    case outHexa: return AsciiToHex(hash);
    case outBase64: return Trim(EncodeBase64(hash));
    default: return hash;
  }
}

AnsiString TDFeSSL::CalcHash(const TStringList& AStream, TSSLDgst Digest, TSSLHashOutput OutputType, bool Assina) {
  return CalcHash(AStream.Text(), Digest, OutputType, Assina);
}

AnsiString TDFeSSL::CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput OutputType,
                                   bool Assina) {
  // The whole file is held in memory, and an empty one raises "Stream vazio".
  return CalcHash(ReadFileBytes(NomeArquivo), Digest, OutputType, Assina);
}

bool TDFeSSL::ValidarHash(std::string_view AStream, TSSLDgst Digest, std::string_view Hash, bool Assinado) {
  if (AStream.empty()) throw EVexoDFeException("Stream vazio");
  if (Hash.empty()) throw EVexoDFeException("Hash vazio");
  return FSSLCryptClass->ValidarHash(AStream, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const TStringList& AStream, TSSLDgst Digest, std::string_view Hash, bool Assinado) {
  return ValidarHash(AStream.Text(), Digest, Hash, Assinado);
}

// Calls OpenSSL directly, so it works with any crypto back-end selected and needs no certificate.
AnsiString TDFeSSL::CalcHMAC(std::string_view BinaryString, std::string_view AKey, TSSLDgst Digest) {
  EVP_MDPtr md = CarregarDigest(Digest);
  // The name of the loaded digest is preferred because CarregarDigest takes dgstSHA as SHA-1,
  // while NomeDigestOpenSSL would give "sha", which OpenSSL 3 does not know.
  std::string nomeDigest = md ? EVP_MD_get0_name(md.get()) : NomeDigestOpenSSL(Digest);
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  EVP_MAC_CTX* ctx = mac == nullptr ? nullptr : EVP_MAC_CTX_new(mac);
  // The parameter only points at the text, so nomeDigest must outlive the calls below. Length 0
  // makes OpenSSL measure the string itself.
  OSSL_PARAM parametros[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, nomeDigest.data(), 0),
                             OSSL_PARAM_construct_end()};
  // For EVP_MAC_init a null key means that no key is being given, so an empty key needs a real
  // pointer with length 0. The byte itself is not read.
  static const unsigned char SemChave = 0;
  const auto* chave = AKey.empty() ? &SemChave : reinterpret_cast<const unsigned char*>(AKey.data());
  unsigned char resultado[EVP_MAX_MD_SIZE];
  size_t tamanho = 0;
  bool ok = ctx != nullptr && EVP_MAC_init(ctx, chave, AKey.size(), parametros) == 1 &&
            EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(BinaryString.data()), BinaryString.size()) ==
                1 &&
            EVP_MAC_final(ctx, resultado, &tamanho, sizeof resultado) == 1;
  // Both calls accept null, so one clean-up serves success and a failure at any step above.
  EVP_MAC_CTX_free(ctx);
  EVP_MAC_free(mac);
  if (!ok) throw EVexoDFeException("Erro ao calcular HMAC " + nomeDigest + ": " + ErroOpenSSL());
  return AnsiString(reinterpret_cast<const char*>(resultado), tamanho);
}

// ---- HTTP
void TDFeSSL::RecolherEnviosAbandonados(bool Esperar) {
  std::lock_guard<std::mutex> trava(FEnviosAbandonadosLock);
  std::erase_if(FEnviosAbandonados, [Esperar](const std::unique_ptr<TDFeSendThread>& envio) {
    return Esperar || envio->Terminated();
  });
}

AnsiString TDFeSSL::Enviar(const AnsiString& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                           const std::string& AMimeType, const std::string& AAuthorizationHeader) {
  // Both flags feed PedidoPodeTerChegado. They are reset before the certificate is loaded, so a
  // failure there reports that nothing can have reached the server.
  FEnvioIniciado = false;
  FEnvioPorThreadIncerto = false;
  // A certificate that cannot be loaded fails before any traffic.
  if (UseCertificateHTTP) CarregarCertificadoSeNecessario();
  FEnvioIniciado = true;
  const std::string mimeType = TipoMimeSOAP(AMimeType, ASoapAction);

  if (!TimeOutPorThread) {
    std::lock_guard<std::mutex> envio(FHttpSendCriticalSection);
    return FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mimeType, AAuthorizationHeader);
  }

  RecolherEnviosAbandonados(false);
  // One deadline covers the thread's start, its wait for the send mutex and the exchange: a
  // TimeOut of 5000 gives five seconds in all. A negative value counts as 0.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(TimeOut, 0));
  // A threaded send carries no Authorization header.
  auto envio = std::make_unique<TDFeSendThread>(this, FSSLHttpFactory, ConteudoXML, AURL, ASoapAction, mimeType);
  const bool pronto = envio->EsperarAte(limite);
  // Copied out before the object is destroyed or parked. An answer arriving after the wait has
  // failed is not returned: pronto stays false and the timeout is raised.
  AnsiString resposta = envio->Response();
  const std::string erro = envio->ExceptMessage();
  // Set before either exception below. The thread's own transport holds the error code, which the
  // facade's does not see, so a threaded failure counts as possibly delivered.
  FEnvioPorThreadIncerto = !pronto || !erro.empty();
  // A finished send is joined at once. One still running is aborted and parked, because destroying
  // it here would block the caller past the deadline.
  if (pronto) {
    envio.reset();
  } else {
    envio->Abort();
    std::lock_guard<std::mutex> trava(FEnviosAbandonadosLock);
    FEnviosAbandonados.push_back(std::move(envio));
  }
  if (!erro.empty()) throw EVexoDFeException("Erro na thread de envio: " + erro);
  if (!pronto) throw EVexoDFeException("Timeout - Não foi possível obter a resposta do servidor");
  return resposta;
}

// Tells a caller whether repeating the request could duplicate it. The answer is yes once sending
// has begun, unless the transport's error code shows a failure before the request left.
bool TDFeSSL::PedidoPodeTerChegado() const {
  return FEnvioIniciado && (FEnvioPorThreadIncerto || !FalhaAntesDoEnvio(FSSLHttpClass->InternalErrorCode));
}

void TDFeSSL::HTTPMethod(const std::string& AMethod, const std::string& AURL) {
  // Does not clear the transport first, so headers and data set beforehand go with the request,
  // unlike in HTTPGet and HTTPPost.
  FSSLHttpClass->HTTPMethod(AMethod, AURL);
}

AnsiString TDFeSSL::HTTPGet(const std::string& AURL) {
  // Drops the data, headers and SOAP action left by an earlier send. No status is checked here, so
  // callers test HTTPResultCode as CarregarCertificadoDeURLPFX does.
  FSSLHttpClass->Clear();
  FSSLHttpClass->HTTPMethod("GET", AURL);
  return FSSLHttpClass->DataResp;
}

AnsiString TDFeSSL::HTTPPost(const AnsiString& ADataToSend, const std::string& AURL) {
  FSSLHttpClass->Clear();
  // Must follow Clear, which empties DataReq.
  FSSLHttpClass->DataReq = ADataToSend;
  FSSLHttpClass->HTTPMethod("POST", AURL);
  return FSSLHttpClass->DataResp;
}
