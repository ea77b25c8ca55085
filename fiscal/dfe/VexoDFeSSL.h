// VexoDFeSSL: the one object through which the fiscal components reach the
// shop's certificate, XML signatures, schema validation, hashing and HTTPS
// (TDFeSSL), the base classes of its three back-ends (certificate, HTTP
// transport, XML signer), the certificate record and the send thread.
//
// Byte strings (AnsiString) carry the XML that is signed or sent, digests,
// signatures and PFX data; they are never re-encoded.
#pragma once

#include <openssl/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fiscal/base/VexoBase.h"
#include "fiscal/dfe/VexoDFeUtil.h"
#include "platform/Classes.h"
#include "platform/DateUtils.h"

// ============================================================ enumerations
// Shorthand of the configuration for the three back-end kinds below.
enum TSSLLib : uint8_t { libNone, libOpenSSL, libCapicom, libCapicomDelphiSoap, libWinCrypt, libCustom };
enum TSSLCryptLib : uint8_t { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum TSSLHttpLib : uint8_t { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum TSSLXmlSignLib : uint8_t { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum TSSLTipoCertificado : uint8_t { tpcDesconhecido, tpcA1, tpcA3 };
enum TSSLHashOutput : uint8_t { outHexa, outBase64, outBinary };
enum TSSLStoreLocation : uint8_t { slMemory, slLocalMachine, slCurrentUser, slActiveDirectory, slSmartCard };
// TLS protocol choice of the HTTP back-ends.
enum TSSLType : uint8_t { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

// The enumeration names, as messages show them ("dgstRMD160", "LT_TLSv1_3").
std::string NomeSSLDgst(TSSLDgst AValue);
std::string NomeSSLType(TSSLType AValue);
std::string NomeSSLHttpLib(TSSLHttpLib AValue);

// The content type a send goes with: an empty one becomes the SOAP 1.2 type
// "application/soap+xml; charset=utf-8"; a SOAP 1.2 type gets the SOAP
// action as its "action" parameter (SOAP 1.2 carries the action there, and a
// strict service refuses a request without it) unless it names one already.
// Other types, and a send without action, go as given.
std::string TipoMimeSOAP(const std::string& AMimeType, const std::string& ASoapAction);

// From the message of a failed send (TDFeSSLHttpClass::Enviar's, also as a
// service or a send thread passes it on), the server's refusal as an
// operator reads it: "HTTP 400: " and the SOAP fault's text (or the answer's
// text when it is no fault). Empty when the send failed without an HTTP
// error status (no connection, a time-out).
std::string DescricaoFalhaHTTP(const std::string& Mensagem);

class TDFeSSL;

// The loaded certificate as transports and signers take it: the X.509
// certificate and, when the back-end holds it, its private key (which may
// live on a token). Owned by the certificate back-end, valid until it
// unloads the certificate.
struct TDFeCertContext {
  X509* Certificado = nullptr;
  EVP_PKEY* ChavePrivada = nullptr;
};

// ============================================================ certificate record
class TDadosCertificado {
public:
  std::string ThumbPrint;
  TDateTime DataVenc = 0;  // end of validity, local time
  std::string NumeroSerie;
  TSSLTipoCertificado Tipo = tpcDesconhecido;
  std::string DERBase64;   // the certificate in DER, Base64

  void Clear();

  const std::string& SubjectName() const { return FSubjectName; }
  // Also derives RazaoSocial and CNPJ from the common name "NAME:CNPJ".
  void SetSubjectName(const std::string& AValue);
  const std::string& IssuerName() const { return FIssuerName; }
  // Also derives Certificadora.
  void SetIssuerName(const std::string& AValue);

  const std::string& RazaoSocial() const { return FRazaoSocial; }
  // CNPJ, or the CPF of a person's certificate; "" when the subject holds
  // no valid one.
  const std::string& CNPJ() const { return FCNPJ; }
  void SetCNPJ(const std::string& AValue) { FCNPJ = AValue; }
  const std::string& Certificadora() const { return FCertificadora; }

private:
  std::string FSubjectName, FIssuerName, FRazaoSocial, FCNPJ, FCertificadora;
};

class TListaCertificados : public TVexoObjectList<TDadosCertificado> {
public:
  TListaCertificados() : TVexoObjectList<TDadosCertificado>(true) {}
  TDadosCertificado* New();
};

// ============================================================ back-end bases
// Certificate, hashing and signing back-end. Every operation a concrete
// back-end must supply refuses here with its name and the class name.
class TDFeSSLCryptClass {
public:
  explicit TDFeSSLCryptClass(TDFeSSL& ADFeSSL);
  virtual ~TDFeSSLCryptClass() = default;
  TDFeSSLCryptClass(const TDFeSSLCryptClass&) = delete;
  TDFeSSLCryptClass& operator=(const TDFeSSLCryptClass&) = delete;

  virtual std::string ClassName() const { return "TDFeSSLCryptClass"; }

  virtual const TDFeCertContext* GetCertContextWinApi() { return nullptr; }
  virtual AnsiString GetCertPFXData();
  virtual void CarregarCertificadoDeArquivoPFX();
  virtual void CarregarCertificadoDeURLPFX();
  virtual void CarregarCertificadoDeDadosPFX();
  virtual void CarregarCertificadoDeNumeroSerie();
  virtual void LerInfoCertificadoCarregado() {}
  virtual void Clear();
  virtual std::string Versao() { return ""; }
  // The raw digest of the data, or with Assina the raw signature of it by
  // the certificate's private key. Never an empty result: failures raise.
  virtual AnsiString CalcHash(std::string_view AStream, TSSLDgst Digest, bool Assina);
  // With Assinado, whether Hash is a valid signature of the data by the
  // loaded certificate; otherwise whether Hash is exactly the digest.
  virtual bool ValidarHash(std::string_view AStream, TSSLDgst Digest, std::string_view Hash, bool Assinado);
  virtual void DescarregarCertificado();
  virtual std::string SelecionarCertificado();
  virtual void LerCertificadosStore();
  virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);

  // Unloads, then loads from the facade's source: URLPFX, else DadosPFX,
  // else ArquivoPFX, else NumeroSerie.
  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();
  void CarregarCertificadoSeVazio();

  bool CertificadoLido() const { return FpCertificadoLido; }
  TDadosCertificado& DadosCertificado() { return FpDadosCertificado; }
  TListaCertificados& ListaCertificados() { return FpListaCertificados; }
  AnsiString CertPFXData() { return GetCertPFXData(); }
  // The record's fields, loading the certificate when the record is empty.
  std::string CertNumeroSerie();
  std::string CertIssuerName();
  std::string CertCertificadora();
  TDateTime CertDataVenc();
  std::string CertSubjectName();
  std::string CertRazaoSocial();
  std::string CertCNPJ();
  TSSLTipoCertificado CertTipo();

protected:
  [[noreturn]] void NaoSuportado(std::string_view Operacao) const;

  TDFeSSL& FpDFeSSL;
  TDadosCertificado FpDadosCertificado;
  TListaCertificados FpListaCertificados;
  bool FpCertificadoLido = false;
};

// One HTTP request and its answer. Concrete transports override
// ConfigConnection and Execute (calling the base first).
class TDFeSSLHttpClass {
public:
  explicit TDFeSSLHttpClass(TDFeSSL& ADFeSSL);
  virtual ~TDFeSSLHttpClass() = default;
  TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
  TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

  virtual std::string ClassName() const { return "TDFeSSLHttpClass"; }

  // Prepares a request: the answer emptied, both codes 0.
  virtual void ConfigConnection();
  virtual std::string GetLastErrorDesc() { return ""; }
  // Performs the request (the base only configures): fills DataResp,
  // HeaderResp and HTTPResultCode; raises on a transport failure.
  virtual void Execute();
  // Interrupts a running Execute from another thread.
  virtual void Abortar() {}

  void Clear();
  void HTTPMethod(const std::string& AMethod, const std::string& AURL);
  // POST of the XML (GET when it is empty); the answer body. A transport
  // failure or a status outside 200..202 raises EVexoDFeException with the
  // codes, the address, the transport's description and the body received.
  AnsiString Enviar(const AnsiString& ConteudoXML, const std::string& AURL, const std::string& ASoapAction = "",
                    const std::string& AMimeType = "", const std::string& AAuthorizationHeader = "");
  std::string LastErrorDesc() { return GetLastErrorDesc(); }

  AnsiString DataResp;
  AnsiString DataReq;
  THttpHeader HeaderReq;
  THttpHeader HeaderResp;
  std::string URL, Method, MimeType, SoapAction;
  int HTTPResultCode = 0;
  int InternalErrorCode = 0;

protected:
  TDFeSSL& FpDFeSSL;
};

// XML signature and schema validation back-end.
class TDFeSSLXmlSignClass {
public:
  explicit TDFeSSLXmlSignClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) {}
  virtual ~TDFeSSLXmlSignClass() = default;
  TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass&) = delete;
  TDFeSSLXmlSignClass& operator=(const TDFeSSLXmlSignClass&) = delete;

  virtual std::string ClassName() const { return "TDFeSSLXmlSignClass"; }

  // The complete signed document.
  virtual AnsiString Assinar(const AnsiString& ConteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& SignatureNode = "",
                             const std::string& SelectionNamespaces = "", const std::string& IdSignature = "",
                             const std::string& IdAttr = "");
  // False with the reason in MsgErro when the document does not follow the
  // schema file.
  virtual bool Validar(const AnsiString& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
  // Readies the schema file for the validations to come (a back-end that
  // compiles schemas compiles it now); nothing is reported.
  virtual void PrepararSchema(const std::string& ArqSchema) {}
  // False, explained in MsgErro, when the signature does not check out.
  virtual bool VerificarAssinatura(const AnsiString& ConteudoXML, std::string& MsgErro,
                                   const std::string& infElement = "", const std::string& SignatureNode = "",
                                   const std::string& SelectionNamespaces = "", const std::string& IdSignature = "",
                                   const std::string& IdAttr = "");

  // The digest named by the SignatureMethod algorithm of the document's
  // signature (rsa-sha1, rsa-sha256, rsa-sha512).
  static TSSLDgst GetSignDigestAlgorithm(std::string_view ConteudoXML);

protected:
  TDFeSSL& FpDFeSSL;
};

// ============================================================ transports by kind
// Makes a transport object for a facade.
using TDFeSSLHttpClassFactory = std::function<std::unique_ptr<TDFeSSLHttpClass>(TDFeSSL& ADFeSSL)>;
// The transports of httpWinINet and httpWinHttp (VexoDFeHttpWinApi) and of
// httpOpenSSL (VexoDFeHttpOpenSSL) serve their kinds unless another class
// is registered here for the kind (a test's transport, for instance); a
// later registration replaces the earlier one, an empty factory withdraws
// the kind, which is then refused when chosen.
void RegistrarSSLHttpClass(TSSLHttpLib AHttpLib, TDFeSSLHttpClassFactory AFactory);

// ============================================================ send thread
// One send on its own thread, under the facade's send lock, with its own
// transport object.
class TDFeSendThread {
public:
  // Refuses (EVexoDFeException "TDFeSendThread, parâmetros inválidos") a
  // missing facade, an empty XML or URL; otherwise starts at once.
  TDFeSendThread(TDFeSSL* ADFeSSL, const TDFeSSLHttpClassFactory& AClasse, const AnsiString& AConteudoXML,
                 const std::string& AURL, const std::string& ASoapAction, const std::string& AMimeType);
  // Waits for the send to return (an aborted one returns promptly).
  ~TDFeSendThread();
  TDFeSendThread(const TDFeSendThread&) = delete;
  TDFeSendThread& operator=(const TDFeSendThread&) = delete;

  // Finished, or holding an answer or an error.
  bool Done() const;
  // Whether the run has ended.
  bool Terminated() const;
  AnsiString Response() const;
  std::string ExceptMessage() const;
  // Waits until Done or the deadline; returns Done.
  bool EsperarAte(std::chrono::steady_clock::time_point Limite) const;
  // Tells the transport to interrupt a running send.
  void Abort();

private:
  void Execute();
  // Done, with FEstado held.
  bool Pronto() const;

  mutable std::mutex FEstado;
  mutable std::condition_variable FMudou;
  std::mutex& FHttpSendCriticalSection;
  std::unique_ptr<TDFeSSLHttpClass> FSSLHttp;
  AnsiString FConteudoXML;
  std::string FURL, FSoapAction, FMimeType;
  AnsiString FResponse;
  std::string FExceptMessage;
  bool FHttpDone = true;
  bool FTerminated = false;
  std::thread FThread;  // last: starts once the rest is in place
};

// ============================================================ facade
// Hook before signing: it may sign the copy of the XML it receives itself.
using TDFeSSLAntesDeAssinar =
    std::function<void(AnsiString& ConteudoXML, const std::string& docElement, const std::string& infElement,
                       const std::string& SignatureNode, const std::string& SelectionNamespaces,
                       const std::string& IdSignature)>;

class TDFeSSL {
public:
  TDFeSSL();
  virtual ~TDFeSSL();
  TDFeSSL(const TDFeSSL&) = delete;
  TDFeSSL& operator=(const TDFeSSL&) = delete;

  // Back to the defaults, the back-ends replaced by their base classes.
  void Clear();

  TDFeSSLAntesDeAssinar AntesDeAssinar;
  std::string NameSpaceURI;
  std::string ProxyHost, ProxyPass, ProxyPort, ProxyUser;
  TSSLType SSLType = LT_all;
  int TimeOut = 5000;  // milliseconds
  bool TimeOutPorThread = false;
  bool UseCertificateHTTP = true;
  // The HTTP transports verify the server's certificate against this CA
  // bundle (PEM; empty: the system's store); off only when asked.
  std::string ArquivoCA;
  bool VerificarCertificadoServidor = true;
  TSSLDgst SSLDgst = dgstSHA1;
  TSSLStoreLocation StoreLocation = slCurrentUser;
  std::string StoreName = "My";
  // Folder of the certificate store; empty: the default folder of
  // StoreLocation and StoreName (VexoDFeWinCrypt).
  std::string StorePath;
  // Lets the user pick one of the store's certificates (the application's
  // dialog); the chosen serial number, or "" when none was chosen.
  std::function<std::string(const TListaCertificados& Certificados)> OnSelecionarCertificado;

  // ---- certificate source: setting one source clears the others
  const std::string& URLPFX() const { return FURLPFX; }
  void SetURLPFX(const std::string& AValue);
  const std::string& ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(const std::string& AValue);
  const AnsiString& DadosPFX() const { return FDadosPFX; }
  void SetDadosPFX(const AnsiString& AValue);
  const std::string& NumeroSerie() const { return FNumeroSerie; }
  // Blanks removed and upper-cased.
  void SetNumeroSerie(const std::string& AValue);
  // The PFX password or the token's PIN. A new one unloads the certificate.
  const AnsiString& Senha() const { return FSenha; }
  void SetSenha(const AnsiString& AValue);

  // ---- back-ends
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib AValue);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib AValue);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib AValue);
  TDFeSSLCryptClass& SSLCryptClass() { return *FSSLCryptClass; }
  TDFeSSLHttpClass& SSLHttpClass() { return *FSSLHttpClass; }
  TDFeSSLXmlSignClass& SSLXmlSignClass() { return *FSSLXmlSignClass; }

  // ---- certificate
  bool CertificadoLido() const { return FSSLCryptClass->CertificadoLido(); }
  const TDFeCertContext* CertContextWinApi();
  std::string CertNumeroSerie() { return FSSLCryptClass->CertNumeroSerie(); }
  TDateTime CertDataVenc() { return FSSLCryptClass->CertDataVenc(); }
  std::string CertCertificadora() { return FSSLCryptClass->CertCertificadora(); }
  std::string CertIssuerName() { return FSSLCryptClass->CertIssuerName(); }
  std::string CertSubjectName() { return FSSLCryptClass->CertSubjectName(); }
  std::string CertRazaoSocial() { return FSSLCryptClass->CertRazaoSocial(); }
  std::string CertCNPJ() { return FSSLCryptClass->CertCNPJ(); }
  TSSLTipoCertificado CertTipo() { return FSSLCryptClass->CertTipo(); }
  TDadosCertificado& DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
  TListaCertificados& ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }

  void CarregarCertificado() {
    RecolherEnviosAbandonados(true);
    FSSLCryptClass->CarregarCertificado();
  }
  void CarregarCertificadoSeNecessario() { FSSLCryptClass->CarregarCertificadoSeNecessario(); }
  void DescarregarCertificado();
  void LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }
  // The chosen serial number (then loaded), or "".
  std::string SelecionarCertificado();
  // Unloads the certificate, then loads the public certificate (Base64
  // DER); false for empty data.
  virtual bool CarregarCertificadoPublico(const std::string& DadosX509Base64);
  // Refuses a document whose valid 14-digit CNPJ belongs to another company
  // than the certificate's (branches of one company pass).
  void ValidarCNPJCertificado(const std::string& CNPJDocumento);

  // ---- XML
  AnsiString Assinar(const AnsiString& ConteudoXML, const std::string& docElement, const std::string& infElement,
                     const std::string& SignatureNode = "", const std::string& SelectionNamespaces = "",
                     const std::string& IdSignature = "", const std::string& IdAttr = "");
  bool Validar(const AnsiString& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro);
  // The schema file readied for the validations to come, when it exists.
  void PrepararSchema(const std::string& ArqSchema);
  // Integrity of the signed element against the certificate the signature
  // carries; whether that certificate is trusted is not examined here.
  bool VerificarAssinatura(const AnsiString& ConteudoXML, std::string& MsgErro, const std::string& infElement = "",
                           const std::string& SignatureNode = "", const std::string& SelectionNamespaces = "",
                           const std::string& IdSignature = "", const std::string& IdAttr = "");

  // ---- hashes
  AnsiString CalcHash(std::string_view AStream, TSSLDgst Digest, TSSLHashOutput OutputType = outHexa,
                      bool Assina = false);
  AnsiString CalcHash(const TStringList& AStream, TSSLDgst Digest, TSSLHashOutput OutputType = outHexa,
                      bool Assina = false);
  AnsiString CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput OutputType = outHexa,
                             bool Assina = false);
  // Hash in raw bytes.
  bool ValidarHash(std::string_view AStream, TSSLDgst Digest, std::string_view Hash, bool Assinado = false);
  bool ValidarHash(const TStringList& AStream, TSSLDgst Digest, std::string_view Hash, bool Assinado = false);
  // Standard HMAC (RFC 2104) of the data with the key; raw bytes.
  AnsiString CalcHMAC(std::string_view BinaryString, std::string_view AKey, TSSLDgst Digest);

  // ---- HTTP
  AnsiString Enviar(const AnsiString& ConteudoXML, const std::string& AURL, const std::string& ASoapAction = "",
                    const std::string& AMimeType = "", const std::string& AAuthorizationHeader = "");
  void HTTPMethod(const std::string& AMethod, const std::string& AURL);
  AnsiString HTTPGet(const std::string& AURL);
  AnsiString HTTPPost(const AnsiString& ADataToSend, const std::string& AURL);
  int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode; }
  int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode; }
  // Whether the last Enviar may have reached the server: false only when it
  // failed before the request went out (connection, TLS handshake,
  // certificates). A send given up at its deadline may have.
  bool PedidoPodeTerChegado() const;

private:
  void LimparOrigem(bool Arquivo, bool URL, bool Dados, bool Serie);
  void DescarregarSeLido();
  void RecolherEnviosAbandonados(bool Esperar);

  std::string FURLPFX, FArquivoPFX, FNumeroSerie;
  AnsiString FDadosPFX, FSenha;
  std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
  TSSLCryptLib FSSLCryptLib = cryNone;
  std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
  TDFeSSLHttpClassFactory FSSLHttpFactory;
  TSSLHttpLib FSSLHttpLib = httpNone;
  std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
  TSSLXmlSignLib FSSLXmlSignLib = xsNone;
  bool FEnvioIniciado = false;
  bool FEnvioPorThreadIncerto = false;
  std::mutex FHttpSendCriticalSection;
  // Sends given up at their deadline; each is waited for before the facade
  // goes, since its transport reads the facade's settings. Sends from
  // several threads share the list: it has a lock of its own.
  std::mutex FEnviosAbandonadosLock;
  std::vector<std::unique_ptr<TDFeSendThread>> FEnviosAbandonados;

  friend class TDFeSendThread;
};
