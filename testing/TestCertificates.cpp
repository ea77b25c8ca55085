/*
 * Builds keys and X.509 certificates in memory with OpenSSL and keeps them as PEM text, so no
 * OpenSSL object outlives the call that made it. MakeCertificate turns a request into a signed
 * certificate, reading the issuer back from its PEM; Pkcs12 reads the same PEM again to pack it.
 * The shared set is filled once, each CA before the certificates it signs. Failures go through
 * Check, which throws while the unique_ptr aliases release what was made so far; NameText returns
 * an empty text instead.
 */
#include "testing/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace fake {

namespace {

// The free function is part of the type, so the deleter holds no state and a unique_ptr needs no
// function pointer at construction.
template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};
using Bio = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509_free>>;
using Ext = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
using Bn = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using P12 = std::unique_ptr<PKCS12, Deleter<PKCS12_free>>;
// Frees the stack alone: in Pkcs12 the issuer pushed on it still belongs to its own Cert, and
// freeing it here too would be a double free.
struct FreeStack {
  void operator()(STACK_OF(X509) * stack) const { sk_X509_free(stack); }  // the certificates stay
};
using CertStack = std::unique_ptr<STACK_OF(X509), FreeStack>;

// Reports the oldest error in OpenSSL's queue and clears the rest, so that a later failure does
// not show this one's leftovers.
void Check(bool ok, const char* what) {
  if (ok) return;
  char reason[256] = "";
  ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
  ERR_clear_error();
  throw std::runtime_error(std::string("test certificate: ") + what + ": " + reason);
}

// The BIO lends its own buffer, so the bytes are copied out before it is freed. The explicit size
// matters for PKCS#12, whose DER bytes may include zeros.
std::string Drain(BIO* bio) {
  char* data = nullptr;
  long size = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<size_t>(size));
}

// The BIO reads `text` in place without copying it: the string must outlive the returned Bio.
Bio MemoryOf(const std::string& text) {
  Bio bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
  Check(bio != nullptr, "BIO_new_mem_buf");
  return bio;
}

Cert ReadCertificate(const std::string& pem) {
  Bio bio = MemoryOf(pem);
  Cert cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  Check(cert != nullptr, "PEM_read_bio_X509");
  return cert;
}

Key ReadKey(const std::string& pem) {
  Bio bio = MemoryOf(pem);
  Key key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  Check(key != nullptr, "PEM_read_bio_PrivateKey");
  return key;
}

std::string CertificatePem(X509* cert) {
  Bio bio(BIO_new(BIO_s_mem()));
  Check(PEM_write_bio_X509(bio.get(), cert) == 1, "PEM_write_bio_X509");
  return Drain(bio.get());
}

// `value` is in the syntax of OpenSSL's configuration files, where a leading "critical," marks the
// extension critical. X509_add_ext adds a copy at the end (-1), so Ext still frees its own.
void AddExtension(X509* cert, X509V3_CTX* context, int nid, const std::string& value) {
  Ext extension(X509V3_EXT_conf_nid(nullptr, context, nid, value.c_str()));
  Check(extension != nullptr, "X509V3_EXT_conf_nid");
  Check(X509_add_ext(cert, extension.get(), -1) == 1, "X509_add_ext");
}

std::string AltNames(const CertificateRequest& request) {
  std::string names;
  auto add = [&names](const std::string& entry) { names += (names.empty() ? "" : ",") + entry; };
  for (const std::string& dns : request.DnsNames) add("DNS:" + dns);
  for (const std::string& ip : request.IpAddresses) add("IP:" + ip);
  if (!request.Cnpj.empty()) add("otherName:2.16.76.1.3.3;OCTETSTRING:" + request.Cnpj);
  return names;
}

}  // namespace

// With this flag X509_NAME_print_ex returns the number of characters written, or -1 on failure,
// hence the test for below zero.
std::string NameText(const X509_name_st* name) {
  Bio text(BIO_new(BIO_s_mem()));
  if (!text || X509_NAME_print_ex(text.get(), name, 0, XN_FLAG_SEP_CPLUS_SPC) < 0) return "";
  return Drain(text.get());
}

TestCertificate MakeCertificate(const CertificateRequest& request, const TestCertificate* issuer) {
  Key key(request.Key == CertificateRequest::KeyKind::Rsa2048 ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  Cert cert(X509_new());
  Check(cert != nullptr && X509_set_version(cert.get(), X509_VERSION_3) == 1, "X509_new");

  Bn serial(BN_new());
  // 63 random bits with the top one set: the serial is never zero, stays positive in 64 bits and
  // has 16 hexadecimal digits, the first from 4 to 7.
  Check(serial && BN_rand(serial.get(), 63, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) == 1 &&
            BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr,
        "serial number");
  // Both ends are offsets in seconds from now: DaysBefore = 1 gives -86400, a start one day ago.
  // For a certificate that has expired but was once valid, DaysBefore must be larger than the days
  // since its end, as in 10 and -1.
  Check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400L * request.DaysBefore) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400L * request.DaysAfter) != nullptr,
        "validity");

  // Points into `cert`, which owns the name; it is not freed here and is read again for
  // made.Subject.
  X509_NAME* subject = X509_get_subject_name(cert.get());
  // Position -1 with set 0 appends each field as a component of its own, which keeps the request's
  // order and lets a field such as OU appear twice.
  for (const auto& [field, value] : request.Subject)
    Check(X509_NAME_add_entry_by_txt(subject, field.c_str(), MBSTRING_UTF8,
                                     reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0) == 1,
          "subject field");
  Check(X509_set_pubkey(cert.get(), key.get()) == 1, "X509_set_pubkey");

  Cert issuerCert = issuer ? ReadCertificate(issuer->CertificatePem) : nullptr;
  Key issuerKey = issuer ? ReadKey(issuer->KeyPem) : nullptr;
  // Without an issuer the certificate signs itself. Its subject must be complete by now, because
  // the next step copies the signer's subject as the issuer name.
  X509* signer = issuer ? issuerCert.get() : cert.get();
  Check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "X509_set_issuer_name");

  X509V3_CTX context;
  // The extensions take their values from this context: "hash" digests the public key set above,
  // and "keyid:always" copies the signer's key identifier and fails if it has none. CAs made here
  // carry one.
  X509V3_set_ctx(&context, signer, cert.get(), nullptr, nullptr, 0);
  AddExtension(cert.get(), &context, NID_subject_key_identifier, "hash");
  if (issuer) AddExtension(cert.get(), &context, NID_authority_key_identifier, "keyid:always");
  if (request.IsCA) {
    AddExtension(cert.get(), &context, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), &context, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert.get(), &context, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert.get(), &context, NID_key_usage, "critical,digitalSignature,nonRepudiation,keyEncipherment");
    AddExtension(cert.get(), &context, NID_ext_key_usage, "serverAuth,clientAuth,emailProtection");
  }
  if (std::string names = AltNames(request); !names.empty())
    AddExtension(cert.get(), &context, NID_subject_alt_name, names);
  // Signing comes last because the signature covers all the fields and extensions above; a later
  // change would invalidate it. X509_sign returns the signature's length, so success is above
  // zero.
  Check(X509_sign(cert.get(), issuer ? issuerKey.get() : key.get(), EVP_sha256()) > 0, "X509_sign");

  TestCertificate made;
  made.CertificatePem = CertificatePem(cert.get());
  made.IssuerPem = issuer ? issuer->CertificatePem : "";
  Bio keyPem(BIO_new(BIO_s_mem()));
  // No cipher and no password, so ReadKey can load the key without asking for one.
  Check(PEM_write_bio_PrivateKey(keyPem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "PEM_write_bio_PrivateKey");
  made.KeyPem = Drain(keyPem.get());
  made.Subject = NameText(subject);
  char* hex = BN_bn2hex(serial.get());
  made.SerialHex = hex;
  OPENSSL_free(hex);
  return made;
}

// The key must match the certificate, or PKCS12_create fails. A self-signed certificate has no
// IssuerPem and is packed with an empty chain.
std::string TestCertificate::Pkcs12(const std::string& password) const {
  Cert cert = ReadCertificate(CertificatePem);
  Key key = ReadKey(KeyPem);
  CertStack chain(sk_X509_new_null());
  Cert issuer = IssuerPem.empty() ? nullptr : ReadCertificate(IssuerPem);
  if (issuer) Check(sk_X509_push(chain.get(), issuer.get()) > 0, "sk_X509_push");
  // The zeros leave the algorithms, iteration counts and key type to OpenSSL's defaults.
  P12 p12(PKCS12_create(password.c_str(), "Quorsys test", key.get(), cert.get(), chain.get(), 0, 0, 0, 0, 0));
  Check(p12 != nullptr, "PKCS12_create");
  Bio out(BIO_new(BIO_s_mem()));
  Check(i2d_PKCS12_bio(out.get(), p12.get()) == 1, "i2d_PKCS12_bio");
  return Drain(out.get());
}

namespace {

using Subject = std::vector<std::pair<std::string, std::string>>;

CertificateRequest Authority(Subject subject) {
  CertificateRequest request;
  request.Key = CertificateRequest::KeyKind::EcP256;
  request.Subject = std::move(subject);
  request.IsCA = true;
  return request;
}

CertificateRequest Loopback(Subject subject, CertificateRequest::KeyKind key) {
  CertificateRequest request;
  request.Key = key;
  request.Subject = std::move(subject);
  request.DnsNames = {"localhost"};
  request.IpAddresses = {"127.0.0.1"};
  return request;
}

// The key stays RSA by the request's default. The CNPJ goes in twice: after the colon in the CN
// and as the other-name entry.
CertificateRequest ECnpj() {
  CertificateRequest request;
  request.Subject = {{"C", "BR"},
                  {"O", "ICP-Brasil"},
                  {"ST", "SP"},
                  {"L", "SAO PAULO"},
                  {"OU", "Secretaria da Receita Federal do Brasil - RFB"},
                  {"OU", "RFB e-CNPJ A1"},
                  {"CN", std::string(TestCertificates::kShopName) + ":" + TestCertificates::kShopCnpj}};
  request.Cnpj = TestCertificates::kShopCnpj;
  return request;
}

}  // namespace

const TestCertificates& TestCertificates::Get() {
  // A local static is initialised once even when several threads arrive together; if making the
  // set throws, the next call tries again.
  static const TestCertificates made = [] {
    TestCertificates set;
    set.CA = MakeCertificate(Authority({{"C", "BR"}, {"O", "Quorsys"}, {"CN", "Quorsys Test CA"}}));
    set.Server = MakeCertificate(
        Loopback({{"C", "BR"}, {"O", "Quorsys"}, {"CN", "localhost"}}, CertificateRequest::KeyKind::EcP256), &set.CA);
    set.Shop = MakeCertificate(ECnpj(), &set.CA);
    set.OtherCA = MakeCertificate(Authority({{"C", "BR"}, {"O", "Unknown"}, {"CN", "Quorsys Unknown CA"}}));
    set.Unknown = MakeCertificate(
        Loopback({{"C", "BR"}, {"O", "Unknown"}, {"CN", "localhost"}}, CertificateRequest::KeyKind::Rsa2048), &set.OtherCA);
    return set;
  }();
  return made;
}

}  // namespace fake
