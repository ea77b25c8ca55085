// Certificates made at test time with OpenSSL: a test CA and shop
// certificates shaped as ICP-Brasil e-CNPJ certificates (common name
// "RAZAO SOCIAL:CNPJ", the CNPJ also as the other-name 2.16.76.1.3.3 of the
// alternative names). Keys are made once per program. Header only: the
// benchmarks use it too.
#pragma once

#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string>

#include "fiscal/dfe/VexoDFeOpenSSL.h"

namespace teste {

// The caller owns the key; a failed generation throws and never yields null.
inline EVP_PKEYPtr NovaChaveRSA() {
  EVP_PKEYPtr chave(EVP_RSA_gen(2048));
  if (!chave) throw std::runtime_error("RSA: " + ErroOpenSSL());
  return chave;
}

// The keys of the program, each made on first use: the CA's (0) and two
// shop keys.
inline EVP_PKEY* ChaveTeste(int Qual) {
  // Qual must be 0, 1 or 2, as the index is not checked. The returned pointer is borrowed from
  // this array, and a caller that stores it must take a reference of its own.
  static EVP_PKEYPtr chaves[3];
  static std::mutex trava;
  // Held during generation too, so two threads asking for the same key get one key and not two.
  std::lock_guard<std::mutex> t(trava);
  if (!chaves[Qual]) chaves[Qual] = NovaChaveRSA();
  return chaves[Qual].get();
}

// What a test may vary in a certificate; the defaults give a valid shop certificate with a CNPJ
// and no CPF.
struct TPedidoCertificado {
  std::string CN = "PADARIA SÃO JOSÉ LTDA:11222333000181";
  // Hexadecimal digits: 5A3C is the serial number 23100 in decimal.
  std::string SerialHex = "5A3C";                // most significant first
  std::string CNPJOtherName = "11222333000181";  // "" for none
  std::string CPFOtherName;                      // birth date (8) + CPF (11); "" for none
  long SegundosValidade = 365L * 24 * 3600;      // from now
  bool ChaveAlternativa = false;                 // the second shop key
};

// Certificate and private key together, each held by its own owning pointer.
struct TCertificadoTeste {
  X509Ptr Cert;
  EVP_PKEYPtr Chave;

  std::string PEM() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509(bio.get(), Cert.get());
    char* dados = nullptr;
    long n = BIO_get_mem_data(bio.get(), &dados);
    // The bytes belong to the BIO, so they are copied into the string before it is freed.
    return std::string(dados, n);
  }
  std::string ChavePEM() const {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    // With no cipher given, the private key is written unencrypted.
    PEM_write_bio_PrivateKey(bio.get(), Chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* dados = nullptr;
    long n = BIO_get_mem_data(bio.get(), &dados);
    return std::string(dados, n);
  }
  AnsiString PFX(const std::string& Senha, X509* Extra = nullptr) const {
    X509StackPtr cadeia(sk_X509_new_null());
    if (Extra != nullptr) {
      // The stack entry gets a reference of its own, so the caller keeps the one it holds.
      X509_up_ref(Extra);
      sk_X509_push(cadeia.get(), Extra);
    }
    return GerarPFX(Cert.get(), Chave.get(), cadeia.get(), Senha);
  }
};

inline void AdicionarCampo(X509_NAME* nome, const char* campo, const std::string& valor) {
  // The length of -1 makes OpenSSL measure the text up to its terminating zero; the next -1
  // appends the field at the end, and 0 starts a new name component. The UTF-8 type lets accented
  // names through.
  X509_NAME_add_entry_by_txt(nome, campo, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(valor.c_str()), -1,
                             -1, 0);
}

inline void AdicionarExtensao(X509* cert, X509* emissor, int nid, const std::string& valor) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // Issuer and subject go into the context for extension values that refer to them.
  X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor.c_str());
  if (ext == nullptr) throw std::runtime_error("extensão " + valor + ": " + ErroOpenSSL());
  X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so the original is released here.
  X509_EXTENSION_free(ext);
}

// Signed by the CA (Emissor null: self-signed, the CA itself).
inline TCertificadoTeste EmitirCertificado(const TPedidoCertificado& p, const TCertificadoTeste* Emissor,
                                           EVP_PKEY* Chave) {
  TCertificadoTeste c;
  c.Cert.reset(X509_new());
  // The result owns its key while the key table keeps its own, hence the extra reference before
  // the pointer is handed over.
  EVP_PKEY_up_ref(Chave);
  c.Chave.reset(Chave);
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(c.Cert.get(), 2);
  BIGNUM* bn = nullptr;
  // Starting from a null pointer, BN_hex2bn allocates the number, which is freed below.
  BN_hex2bn(&bn, p.SerialHex.c_str());
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(c.Cert.get()));
  BN_free(bn);
  // Starting an hour in the past makes the certificate valid at once, even if clocks differ
  // slightly.
  X509_gmtime_adj(X509_getm_notBefore(c.Cert.get()), -3600);
  // A negative SegundosValidade makes an expired certificate: -60 ends it a minute ago, still
  // after its start.
  X509_gmtime_adj(X509_getm_notAfter(c.Cert.get()), p.SegundosValidade);
  X509_NAME* nome = X509_get_subject_name(c.Cert.get());
  AdicionarCampo(nome, "C", "BR");
  AdicionarCampo(nome, "O", "ICP-Brasil");
  AdicionarCampo(nome, "ST", "SP");
  AdicionarCampo(nome, "L", "SAO PAULO");
  if (Emissor != nullptr) AdicionarCampo(nome, "OU", "Certificado PJ A1");
  AdicionarCampo(nome, "CN", p.CN);
  // A self-signed certificate copies its own subject as issuer, so the subject must be complete by
  // this point.
  X509* emissor = Emissor != nullptr ? Emissor->Cert.get() : c.Cert.get();
  X509_set_issuer_name(c.Cert.get(), X509_get_subject_name(emissor));
  X509_set_pubkey(c.Cert.get(), Chave);
  if (Emissor == nullptr) {
    AdicionarExtensao(c.Cert.get(), emissor, NID_basic_constraints, "critical,CA:TRUE");
    AdicionarExtensao(c.Cert.get(), emissor, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AdicionarExtensao(c.Cert.get(), emissor, NID_basic_constraints, "CA:FALSE");
    AdicionarExtensao(c.Cert.get(), emissor, NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
    std::string alternativos;
    // With both numbers present the two entries are joined by a comma; with both empty the
    // extension is left out.
    if (!p.CNPJOtherName.empty()) alternativos = "otherName:2.16.76.1.3.3;OCTETSTRING:" + p.CNPJOtherName;
    if (!p.CPFOtherName.empty())
      alternativos += (alternativos.empty() ? "" : ",") + std::string("otherName:2.16.76.1.3.1;OCTETSTRING:") +
                      p.CPFOtherName;
    if (!alternativos.empty()) AdicionarExtensao(c.Cert.get(), emissor, NID_subject_alt_name, alternativos);
  }
  // The issuer's key signs; for the CA itself that is the key being certified.
  EVP_PKEY* chaveEmissor = Emissor != nullptr ? Emissor->Chave.get() : Chave;
  // Signing comes last because the signature covers the names, dates, key and extensions set
  // above.
  if (X509_sign(c.Cert.get(), chaveEmissor, EVP_sha256()) <= 0) throw std::runtime_error("X509_sign: " + ErroOpenSSL());
  return c;
}

class TAutoridadeTeste {
public:
  // The CA uses key 0 and lasts ten years, longer than the one-year default of the certificates it
  // issues.
  TAutoridadeTeste() {
    TPedidoCertificado p;
    p.CN = "AC TESTE QUORSYS RFB v5";
    p.SerialHex = "01";
    p.SegundosValidade = 10L * 365 * 24 * 3600;
    FCA = EmitirCertificado(p, nullptr, ChaveTeste(0));
  }
  const TCertificadoTeste& CA() const { return FCA; }
  std::string PEM() const { return FCA.PEM(); }
  TCertificadoTeste Emitir(const TPedidoCertificado& p) const {
    // Key 1 or 2, never the CA's 0. Certificates issued with the same choice share one key pair,
    // so they differ only in their contents.
    return EmitirCertificado(p, &FCA, ChaveTeste(p.ChaveAlternativa ? 2 : 1));
  }

private:
  TCertificadoTeste FCA;
};

inline const TAutoridadeTeste& Autoridade() {
  // Built on the first call, with initialization that is safe between threads, so the tests of a
  // program share one CA.
  static TAutoridadeTeste autoridade;
  return autoridade;
}

}  // namespace teste
