/*
 * Reads certificates and PFX files with OpenSSL, extracts the data shown about them, and computes
 * or checks digests and signatures. The free functions do the work on plain handles; TDFeOpenSSL
 * keeps the loaded certificate and key and passes them in, asking the facade to load them when a
 * signature needs them. OpenSSL's error queue is shared by all calls of a thread, so expected
 * failures clear it and the others turn it into exception text.
 */
#include "fiscal/dfe/VexoDFeOpenSSL.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <ctime>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/VexoDFeUtil.h"

namespace {

struct TBioFree {
  void operator()(BIO* p) const { BIO_free_all(p); }
};
using BIOPtr = std::unique_ptr<BIO, TBioFree>;

// BIO_get_mem_data points into the BIO's own buffer, so the bytes are copied before the BIO is
// freed.
std::string BioToStr(BIO* bio) {
  char* dados = nullptr;
  long tamanho = BIO_get_mem_data(bio, &dados);
  return tamanho > 0 ? std::string(dados, static_cast<size_t>(tamanho)) : std::string();
}

// The length is passed explicitly because the content may hold NUL bytes.
std::string Asn1StringBytes(const ASN1_STRING* s) {
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
}

// The bytes of an other-name value: the content of its string (an OCTET
// STRING in ICP-Brasil certificates, or any text string).
std::string ValorOtherName(const ASN1_TYPE* valor) {
  if (valor == nullptr) return "";
  switch (valor->type) {
    case V_ASN1_OCTET_STRING:
    case V_ASN1_UTF8STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_T61STRING:
    case V_ASN1_VISIBLESTRING:
      return Asn1StringBytes(valor->value.asn1_string);
    default:
      return "";
  }
}

// Returns the first non-empty value filed under the OID, "" when there is none. X509_get_ext_d2i
// decodes a fresh list, which is owned here and freed at the end.
std::string OtherName(const X509* cert, std::string_view Oid) {
  auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
  if (nomes == nullptr) return "";
  std::string resultado;
  for (int i = 0; i < sk_GENERAL_NAME_num(nomes) && resultado.empty(); ++i) {
    const GENERAL_NAME* nome = sk_GENERAL_NAME_value(nomes, i);
    if (nome->type != GEN_OTHERNAME) continue;
    char texto[80];
    // The last argument, 1, forces the dotted number even for an OID the library has a name for;
    // the comparison with Oid depends on it.
    OBJ_obj2txt(texto, sizeof texto, nome->d.otherName->type_id, 1);
    if (Oid == texto) resultado = ValorOtherName(nome->d.otherName->value);
  }
  GENERAL_NAMES_free(nomes);
  return resultado;
}

std::string CopiaBytes(const std::string& s, size_t inicio, size_t quantidade) {
  // substr throws when the start lies past the end; a short value gives "" instead.
  return inicio < s.size() ? s.substr(inicio, quantidade) : std::string();
}

// Older PFX files protect their certificates with RC2, and MD4 is among the
// digests: OpenSSL 3 keeps both in its legacy provider, loaded once beside
// the default one.
struct TProvedorLegado {
  // The 1 keeps the default provider available as fallback; without it, loading "legacy" alone
  // would switch off the ordinary algorithms. Where the module is not installed the pointer stays
  // null and the program goes on without it.
  OSSL_PROVIDER* Provedor = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
  TProvedorLegado() { ERR_clear_error(); }
  ~TProvedorLegado() {
    if (Provedor != nullptr) OSSL_PROVIDER_unload(Provedor);
  }
};

// A function-local static: loaded at the first call, even with several threads, and unloaded at
// program end.
void CarregarProvedorLegado() { static const TProvedorLegado legado; }

// Null when no provider offers the digest; the error is dropped, so the caller has to test the
// result.
EVP_MDPtr DigestPorNome(const std::string& Nome) {
  CarregarProvedorLegado();
  EVP_MDPtr md(EVP_MD_fetch(nullptr, Nome.c_str(), nullptr));
  ERR_clear_error();
  return md;
}

}  // namespace

// Takes the errors off the queue, oldest first, joined by "; ". A second call right after returns
// "".
std::string ErroOpenSSL() {
  std::string texto;
  unsigned long e;
  while ((e = ERR_get_error()) != 0) {
    char linha[256];
    ERR_error_string_n(e, linha, sizeof linha);
    if (!texto.empty()) texto += "; ";
    texto += linha;
  }
  return texto;
}

// ============================================================ certificate data
std::string CertToDERBase64(const X509* cert) {
  if (cert == nullptr) return "";
  unsigned char* der = nullptr;
  // With a null pointer passed in, i2d_X509 allocates the buffer itself, hence the OPENSSL_free
  // below.
  int tamanho = i2d_X509(cert, &der);
  if (tamanho <= 0) return "";
  std::string resultado = EncodeBase64(std::string_view(reinterpret_cast<const char*>(der), tamanho));
  OPENSSL_free(der);
  return resultado;
}

TDateTime GetNotAfter(const X509* cert) {
  if (cert == nullptr) return 0;
  // The certificate's time is UTC, and tm counts years from 1900 and months from 0: tm_year 130
  // and tm_mon 11 mean December 2030. The result is local time; 0 stands for no certificate or an
  // unreadable date.
  struct tm t{};
  if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &t) != 1) return 0;
  TDateTime utc = EncodeDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0);
  return UniversalToLocal(utc);
}

std::string GetSerialNumber(const X509* cert) {
  if (cert == nullptr) return "";
  return AsciiToHex(Asn1StringBytes(X509_get0_serialNumber(cert)));
}

std::string GetThumbPrint(const X509* cert) {
  if (cert == nullptr) return "";
  unsigned char resumo[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  // The SHA-1 digest covers the whole DER encoding of the certificate.
  if (X509_digest(cert, EVP_sha1(), resumo, &tamanho) != 1) return "";
  return AsciiToHex(std::string_view(reinterpret_cast<const char*>(resumo), tamanho));
}

std::string X509NameToString(const X509_NAME* name) {
  BIOPtr bio(BIO_new(BIO_s_mem()));
  // Gives short field names in stored order, such as "C=BR, O=Empresa, CN=Nome". The text is
  // converted to UTF-8, and accented letters are not escaped.
  X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_SEP_CPLUS_SPC | ASN1_STRFLGS_UTF8_CONVERT);
  return BioToStr(bio.get());
}

std::string GetSubjectName(const X509* cert) {
  return cert == nullptr ? "" : X509NameToString(X509_get_subject_name(cert));
}

std::string GetIssuerName(const X509* cert) {
  return cert == nullptr ? "" : X509NameToString(X509_get_issuer_name(cert));
}

std::string GetTaxIDFromExtensions(const X509* cert) {
  if (cert == nullptr) return "";
  // Trimmed before cutting, since a leading blank would shift the positions. The company number
  // comes first; the person's field is read just when that is empty.
  std::string cnpj = CopiaBytes(Trim(OtherName(cert, "2.16.76.1.3.3")), 0, 14);
  if (!cnpj.empty()) return cnpj;
  // Skips 8 characters and takes the next 11: "010119801234567890100" gives "12345678901".
  return CopiaBytes(Trim(OtherName(cert, "2.16.76.1.3.1")), 8, 11);
}

void GetCertInfo(TDadosCertificado& ADados, const X509* cert) {
  ADados.Clear();
  ADados.NumeroSerie = GetSerialNumber(cert);
  ADados.ThumbPrint = GetThumbPrint(cert);
  ADados.SetSubjectName(GetSubjectName(cert));
  // Has to follow SetSubjectName: the extensions are consulted just when the subject left the CNPJ
  // empty.
  if (ADados.CNPJ().empty()) ADados.SetCNPJ(GetTaxIDFromExtensions(cert));
  ADados.DataVenc = GetNotAfter(cert);
  ADados.SetIssuerName(GetIssuerName(cert));
  ADados.DERBase64 = CertToDERBase64(cert);
}

X509Ptr LerCertificadoX509(std::string_view Dados) {
  // The BIO reads Dados in place, without a copy. PEM is tried first; when that fails the same
  // bytes are read as DER, and the first attempt's errors are discarded. Null means neither form
  // fitted.
  BIOPtr bio(BIO_new_mem_buf(Dados.data(), static_cast<int>(Dados.size())));
  X509Ptr cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  if (!cert) {
    ERR_clear_error();
    const auto* p = reinterpret_cast<const unsigned char*>(Dados.data());
    cert.reset(d2i_X509(nullptr, &p, static_cast<long>(Dados.size())));
  }
  ERR_clear_error();
  return cert;
}

X509Ptr LerCertificadoX509Base64(const std::string& DadosBase64) {
  return LerCertificadoX509(DeBase64(DadosBase64));
}

// ============================================================ PKCS#12
namespace {
// A PFX without a password carries a MAC over an absent password or over an
// empty one, depending on the program that made it.
bool MacConfere(PKCS12* p12, const std::string& senha) {
  if (!senha.empty()) return PKCS12_verify_mac(p12, senha.c_str(), -1) == 1;
  return PKCS12_verify_mac(p12, nullptr, 0) == 1 || PKCS12_verify_mac(p12, "", 0) == 1;
}
}  // namespace

// On Ok, certificate and key are both set; on any other result all three outputs are empty,
// whatever they held before. CodigoErro becomes non-zero just for FalhaLeitura. The password is
// copied to get a terminating NUL, and the copy is wiped before returning.
TLeituraPFX LerPFX(std::string_view DadosPFX, std::string_view Senha, X509Ptr& Cert, EVP_PKEYPtr& Chave,
                   X509StackPtr& Cadeia, unsigned long* CodigoErro) {
  Cert.reset();
  Chave.reset();
  Cadeia.reset();
  if (CodigoErro != nullptr) *CodigoErro = 0;
  CarregarProvedorLegado();
  const auto* p = reinterpret_cast<const unsigned char*>(DadosPFX.data());
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(DadosPFX.size())),
                                                        &PKCS12_free);
  TLeituraPFX resultado = TLeituraPFX::Ok;
  std::string senha(Senha);
  if (!p12) {
    resultado = TLeituraPFX::NaoEhPFX;
  } else if (PKCS12_mac_present(p12.get()) && !MacConfere(p12.get(), senha)) {
    // Checking the MAC ahead of the parse is what tells a wrong password from a damaged file. A
    // PFX without a MAC skips this check, so a wrong password there shows up as FalhaLeitura.
    resultado = TLeituraPFX::SenhaErrada;
  } else {
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    if (PKCS12_parse(p12.get(), senha.c_str(), &chave, &cert, &cadeia) != 1) {
      resultado = TLeituraPFX::FalhaLeitura;
      // Read now, because the queue is cleared before the function returns.
      if (CodigoErro != nullptr) *CodigoErro = ERR_peek_last_error();
    } else {
      Chave.reset(chave);
      Cert.reset(cert);
      Cadeia.reset(cadeia);
      // PKCS12_parse also succeeds on a file that lacks the key or its certificate.
      if (!Chave || !Cert) resultado = TLeituraPFX::SemChavePrivada;
    }
  }
  OPENSSL_cleanse(senha.data(), senha.size());
  ERR_clear_error();
  if (resultado != TLeituraPFX::Ok) {
    Cert.reset();
    Chave.reset();
    Cadeia.reset();
  }
  return resultado;
}

AnsiString GerarPFX(X509* Cert, EVP_PKEY* Chave, STACK_OF(X509) * Cadeia, std::string_view Senha) {
  std::string senha(Senha);
  // The zeros choose the library's default encryption and iteration counts; the null leaves out
  // the friendly name.
  PKCS12* p12 = PKCS12_create(senha.c_str(), nullptr, Chave, Cert, Cadeia, 0, 0, 0, 0, 0);
  OPENSSL_cleanse(senha.data(), senha.size());
  if (p12 == nullptr) throw EVexoDFeException("Erro ao gerar PFX: " + ErroOpenSSL());
  unsigned char* der = nullptr;
  int tamanho = i2d_PKCS12(p12, &der);
  PKCS12_free(p12);
  if (tamanho <= 0) throw EVexoDFeException("Erro ao gerar PFX: " + ErroOpenSSL());
  AnsiString resultado(reinterpret_cast<const char*>(der), tamanho);
  // The encoding contains the private key, so the buffer is wiped as it is freed.
  OPENSSL_clear_free(der, tamanho);
  return resultado;
}

// ============================================================ digests and signatures
std::string NomeDigestOpenSSL(TSSLDgst Digest) {
  // Values without a case of their own fall to SHA-1.
  switch (Digest) {
    case dgstMD2: return "md2";
    case dgstMD4: return "md4";
    case dgstMD5: return "md5";
    case dgstRMD160: return "rmd160";
    case dgstSHA: return "sha";
    case dgstSHA256: return "sha256";
    case dgstSHA512: return "sha512";
    default: return "sha1";
  }
}

EVP_MDPtr CarregarDigest(TSSLDgst Digest) {
  // dgstSHA is requested as "sha1" here. The result is null when the digest is unavailable.
  return DigestPorNome(Digest == dgstSHA ? "sha1" : NomeDigestOpenSSL(Digest));
}

namespace {
// Frees the context on every way out, exceptions included.
struct TMdCtx {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~TMdCtx() { EVP_MD_CTX_free(ctx); }
};
}  // namespace

AnsiString CalcularDigest(std::string_view Dados, const EVP_MD* md) {
  TMdCtx c;
  unsigned char resumo[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  if (c.ctx == nullptr || EVP_DigestInit_ex(c.ctx, md, nullptr) != 1 ||
      EVP_DigestUpdate(c.ctx, Dados.data(), Dados.size()) != 1 || EVP_DigestFinal_ex(c.ctx, resumo, &tamanho) != 1 ||
      tamanho == 0)
    throw EVexoDFeException("Erro ao calcular Digest: " + ErroOpenSSL());
  return AnsiString(reinterpret_cast<const char*>(resumo), tamanho);
}

AnsiString AssinarDados(std::string_view Dados, const EVP_MD* md, EVP_PKEY* Chave) {
  TMdCtx c;
  size_t tamanho = 0;
  AnsiString assinatura;
  // The first EVP_DigestSignFinal, with a null buffer, yields just the largest possible size. The
  // second signs and sets the real one, which can be smaller: an ECDSA P-256 signature may take 70
  // bytes of a maximum of 72. Hence the second resize.
  bool ok = c.ctx != nullptr && Chave != nullptr && EVP_DigestSignInit(c.ctx, nullptr, md, nullptr, Chave) == 1 &&
            EVP_DigestSignUpdate(c.ctx, Dados.data(), Dados.size()) == 1 &&
            EVP_DigestSignFinal(c.ctx, nullptr, &tamanho) == 1;
  if (ok) {
    assinatura.resize(tamanho);
    ok = EVP_DigestSignFinal(c.ctx, reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho) == 1 &&
         tamanho > 0;
    assinatura.resize(tamanho);
  }
  if (!ok) throw EVexoDFeException("Erro ao assinar Digest: " + ErroOpenSSL());
  return assinatura;
}

bool VerificarAssinaturaDados(std::string_view Dados, const EVP_MD* md, X509* Cert, std::string_view Assinatura) {
  // The key is borrowed from the certificate and must not be freed.
  EVP_PKEY* chave = Cert == nullptr ? nullptr : X509_get0_pubkey(Cert);
  if (chave == nullptr) return false;
  TMdCtx c;
  // A malformed signature and one that does not match both give false, and their errors are
  // cleared.
  bool ok = c.ctx != nullptr && EVP_DigestVerifyInit(c.ctx, nullptr, md, nullptr, chave) == 1 &&
            EVP_DigestVerifyUpdate(c.ctx, Dados.data(), Dados.size()) == 1 &&
            EVP_DigestVerifyFinal(c.ctx, reinterpret_cast<const unsigned char*>(Assinatura.data()),
                                  Assinatura.size()) == 1;
  ERR_clear_error();
  return ok;
}

bool ConferirDigest(std::string_view Dados, const EVP_MD* md, std::string_view Hash) {
  AnsiString resumo = CalcularDigest(Dados, md);
  // Hash is raw bytes, not hex. The sizes are compared first because CRYPTO_memcmp takes a single
  // length for both sides.
  return resumo.size() == Hash.size() && CRYPTO_memcmp(resumo.data(), Hash.data(), resumo.size()) == 0;
}

// ============================================================ TDFeOpenSSL
TDFeOpenSSL::TDFeOpenSSL(TDFeSSL& ADFeSSL) : TDFeSSLCryptClass(ADFeSSL) {}

TDFeOpenSSL::~TDFeOpenSSL() { DescarregarCertificado(); }

EVP_MDPtr TDFeOpenSSL::Digest(TSSLDgst ADigest) const {
  EVP_MDPtr md = DigestPorNome(NomeDigestOpenSSL(ADigest));
  // A missing digest becomes an exception here, so CalcHash and ValidarHash use the result
  // untested.
  if (!md) throw EVexoDFeException("Erro ao carregar Digest: " + NomeDigestOpenSSL(ADigest));
  return md;
}

const TDFeCertContext* TDFeOpenSSL::GetCertContextWinApi() {
  CarregarCertificadoSeNecessario();
  // The context borrows both handles: it is valid until the certificate is unloaded or replaced,
  // and is refilled at each call.
  FContexto.Certificado = FCert.get();
  FContexto.ChavePrivada = FPrivKey.get();
  return &FContexto;
}

bool TDFeOpenSSL::LerPFXInfo(std::string_view PFXData) {
  X509StackPtr cadeia;
  // LerPFX writes straight into the members, so a failed read also drops the certificate loaded
  // before. The chain is discarded on return.
  if (LerPFX(PFXData, FpDFeSSL.Senha(), FCert, FPrivKey, cadeia) != TLeituraPFX::Ok) return false;
  GetCertInfo(FpDadosCertificado, FCert.get());
  // Set after GetCertInfo, which clears the whole record first.
  FpDadosCertificado.Tipo = tpcA1;
  return true;
}

void TDFeOpenSSL::CarregarCertificadoDeDadosPFX() {
  // Every failure gets this same message, also data that is not a PFX.
  if (!LerPFXInfo(FpDFeSSL.DadosPFX()))
    throw EVexoDFeException("Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
}

std::string TDFeOpenSSL::Versao() { return OpenSSL_version(OPENSSL_VERSION); }

AnsiString TDFeOpenSSL::CalcHash(std::string_view AStream, TSSLDgst Digest, bool Assina) {
  // A plain digest needs no certificate. If the key is still absent after loading, AssinarDados
  // throws.
  if (Assina && !FPrivKey) FpDFeSSL.CarregarCertificado();
  EVP_MDPtr md = this->Digest(Digest);
  return Assina ? AssinarDados(AStream, md.get(), FPrivKey.get()) : CalcularDigest(AStream, md.get());
}

bool TDFeOpenSSL::ValidarHash(std::string_view AStream, TSSLDgst Digest, std::string_view Hash, bool Assinado) {
  // Checking a signature takes the public certificate alone; Hash then holds the signature instead
  // of a digest.
  if (Assinado && !FCert) FpDFeSSL.CarregarCertificado();
  EVP_MDPtr md = this->Digest(Digest);
  return Assinado ? VerificarAssinaturaDados(AStream, md.get(), FCert.get(), Hash)
                  : ConferirDigest(AStream, md.get(), Hash);
}

void TDFeOpenSSL::DescarregarCertificado() {
  FPrivKey.reset();
  FCert.reset();
  // The context holds plain pointers to the two objects just released, so it is emptied with them.
  FContexto = TDFeCertContext{};
  TDFeSSLCryptClass::DescarregarCertificado();
}

bool TDFeOpenSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
  // Unloading first leaves no key of another certificate beside the new one; after a failed read
  // nothing is loaded. FPrivKey stays empty, so a later signature makes CalcHash call the facade's
  // CarregarCertificado.
  DescarregarCertificado();
  FCert = LerCertificadoX509Base64(DadosX509Base64);
  if (!FCert) return false;
  GetCertInfo(FpDadosCertificado, FCert.get());
  FpDadosCertificado.Tipo = tpcA1;
  return true;
}
