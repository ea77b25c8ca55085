// VexoDFeOpenSSL: the certificate back-end over OpenSSL that reads the
// signer's certificate and key from PFX data (TDFeOpenSSL), and the OpenSSL
// routines every certificate back-end shares: certificate data, PKCS#12,
// digests and RSA signatures.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <string_view>

#include "fiscal/dfe/VexoDFeSSL.h"

// ============================================================ owning pointers
struct TOpenSSLFree {
  void operator()(X509* p) const { X509_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(EVP_MD* p) const { EVP_MD_free(p); }
  void operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }
};
using X509Ptr = std::unique_ptr<X509, TOpenSSLFree>;
using EVP_PKEYPtr = std::unique_ptr<EVP_PKEY, TOpenSSLFree>;
using EVP_MDPtr = std::unique_ptr<EVP_MD, TOpenSSLFree>;
using X509StackPtr = std::unique_ptr<STACK_OF(X509), TOpenSSLFree>;

// The text of the thread's OpenSSL error queue (emptied); "" when none.
std::string ErroOpenSSL();

// ============================================================ certificate data
// Standard Base64 of the DER encoding, no line breaks; "" for none.
std::string CertToDERBase64(const X509* cert);
// End of validity in local time; 0 for none.
TDateTime GetNotAfter(const X509* cert);
// The serial number's bytes as upper-case hexadecimal, most significant
// first, as `openssl x509 -serial` prints it.
std::string GetSerialNumber(const X509* cert);
// SHA-1 of the DER encoding, upper-case hexadecimal.
std::string GetThumbPrint(const X509* cert);
// "C=BR, O=ICP-Brasil, ..., CN=NAME:CNPJ": the order of the certificate,
// ", " between fields, UTF-8 text (`openssl x509 -nameopt
// sep_comma_plus_space,utf8` prints the same).
std::string GetSubjectName(const X509* cert);
std::string GetIssuerName(const X509* cert);
std::string X509NameToString(const X509_NAME* name);
// The CNPJ of the ICP-Brasil other-name 2.16.76.1.3.3 of the subject's
// alternative names (its first 14 characters), else the CPF of 2.16.76.1.3.1
// (characters 9 to 19, after the holder's birth date); "" when neither.
std::string GetTaxIDFromExtensions(const X509* cert);
// Fills the record (emptied first) from the certificate; Tipo is left to
// the caller.
void GetCertInfo(TDadosCertificado& ADados, const X509* cert);
// A certificate in PEM or DER; null when the bytes hold none.
X509Ptr LerCertificadoX509(std::string_view Dados);
// The same from Base64 text; null also when the text is not Base64.
X509Ptr LerCertificadoX509Base64(const std::string& DadosBase64);

// ============================================================ PKCS#12
enum class TLeituraPFX { Ok, NaoEhPFX, SenhaErrada, FalhaLeitura, SemChavePrivada };
// Opens PFX data with its password: the certificate that goes with the
// private key, the key and the other certificates of the file (the chain).
// CodigoErro, when given, receives OpenSSL's error code of a FalhaLeitura.
TLeituraPFX LerPFX(std::string_view DadosPFX, std::string_view Senha, X509Ptr& Cert, EVP_PKEYPtr& Chave,
                   X509StackPtr& Cadeia, unsigned long* CodigoErro = nullptr);
// PFX data of the certificate, its key and chain, under the password.
AnsiString GerarPFX(X509* Cert, EVP_PKEY* Chave, STACK_OF(X509) * Cadeia, std::string_view Senha);

// ============================================================ digests and signatures
// The name the OpenSSL back-end asks OpenSSL for ("sha1"...; "sha" for
// dgstSHA, which OpenSSL 3 does not have).
std::string NomeDigestOpenSSL(TSSLDgst Digest);
// The digest's implementation, dgstSHA being SHA-1 (as the store back-end
// and HMAC take it); null when this OpenSSL offers none.
EVP_MDPtr CarregarDigest(TSSLDgst Digest);
// Raw digest; raises EVexoDFeException on failure.
AnsiString CalcularDigest(std::string_view Dados, const EVP_MD* md);
// Raw PKCS#1 v1.5 signature of the digest of the data (most significant
// byte first); raises EVexoDFeException on failure.
AnsiString AssinarDados(std::string_view Dados, const EVP_MD* md, EVP_PKEY* Chave);
// Whether Assinatura is a valid signature of the data by the certificate's
// public key.
bool VerificarAssinaturaDados(std::string_view Dados, const EVP_MD* md, X509* Cert, std::string_view Assinatura);
// Whether Hash is exactly the digest of the data (compared in constant time).
bool ConferirDigest(std::string_view Dados, const EVP_MD* md, std::string_view Hash);

// ============================================================ back-end
// Certificate back-end over OpenSSL: PFX sources only (file, address or
// bytes); no certificate store.
class TDFeOpenSSL : public TDFeSSLCryptClass {
public:
  explicit TDFeOpenSSL(TDFeSSL& ADFeSSL);
  ~TDFeOpenSSL() override;

  std::string ClassName() const override { return "TDFeOpenSSL"; }

  const TDFeCertContext* GetCertContextWinApi() override;
  void CarregarCertificadoDeDadosPFX() override;
  std::string Versao() override;
  AnsiString CalcHash(std::string_view AStream, TSSLDgst Digest, bool Assina) override;
  bool ValidarHash(std::string_view AStream, TSSLDgst Digest, std::string_view Hash, bool Assinado) override;
  void DescarregarCertificado() override;
  bool CarregarCertificadoPublico(const std::string& DadosX509Base64) override;

  X509* Certificado() const { return FCert.get(); }
  // Opens the PFX with the facade's password; false when it cannot (not
  // PFX, wrong password, no certificate with a key), leaving nothing loaded.
  bool LerPFXInfo(std::string_view PFXData);

private:
  EVP_MDPtr Digest(TSSLDgst ADigest) const;

  X509Ptr FCert;
  EVP_PKEYPtr FPrivKey;
  TDFeCertContext FContexto;
};
