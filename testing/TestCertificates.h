// Certificates for tests, made at run time with OpenSSL (no key is ever
// committed): a test CA, a server certificate for 127.0.0.1 and localhost
// signed by it, a second CA that nobody trusts with a certificate of its
// own, and a shop's client certificate shaped as an ICP-Brasil e-CNPJ.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct X509_name_st;

namespace fake {

struct TestCertificate {
  std::string CertificatePem;
  std::string KeyPem;     // unencrypted PKCS#8
  std::string IssuerPem;  // the issuer's certificate; empty for a self-signed CA
  // The subject as OpenSSL prints it with fields separated by ", " (the
  // program's OpenSSL back-end reads it the same way): "C=BR, O=..., CN=...".
  std::string Subject;
  std::string SerialHex;  // upper-case hexadecimal, no leading zeros

  // PKCS#12 (DER bytes) of the key, the certificate and its issuer, under
  // `password`, with OpenSSL's current algorithms (AES-256, PBKDF2).
  std::string Pkcs12(const std::string& password) const;
};

struct CertificateRequest {
  // RSA for what signs documents (the shop's certificate); elliptic-curve
  // keys are made in a fraction of the time and do for CAs and TLS servers.
  enum class KeyKind { Rsa2048, EcP256 };
  KeyKind Key = KeyKind::Rsa2048;
  // Subject fields in order, e.g. {{"C", "BR"}, {"CN", "name"}}.
  std::vector<std::pair<std::string, std::string>> Subject;
  bool IsCA = false;
  std::vector<std::string> DnsNames;     // subjectAltName DNS entries
  std::vector<std::string> IpAddresses;  // subjectAltName IP entries
  // subjectAltName other-name 2.16.76.1.3.3 (the CNPJ of an e-CNPJ); none when empty.
  std::string Cnpj;
  // Validity, in days around now: from now - DaysBefore to now + DaysAfter
  // (negative DaysAfter makes an expired certificate).
  int DaysBefore = 1;
  int DaysAfter = 365;
};

// A certificate name as TestCertificate::Subject shows it; empty when it
// cannot be printed.
std::string NameText(const X509_name_st* name);

// A new certificate signed with SHA-256 by `issuer`, or self-signed when
// `issuer` is null. An RSA key takes up to a few hundred milliseconds.
TestCertificate MakeCertificate(const CertificateRequest& request, const TestCertificate* issuer = nullptr);

// The shared set, made once per process on first use.
struct TestCertificates {
  static constexpr const char* kShopCnpj = "12345678000195";
  static constexpr const char* kShopName = "EMPRESA DE TESTE LTDA";

  TestCertificate CA;       // "Quorsys Test CA" (EC)
  TestCertificate Server;   // CN localhost; DNS localhost, IP 127.0.0.1; by CA (EC)
  TestCertificate Shop;     // CN "EMPRESA DE TESTE LTDA:12345678000195", other-name CNPJ; by CA (RSA)
  TestCertificate OtherCA;  // "Quorsys Unknown CA": trusted by nobody (EC)
  // CN localhost; DNS localhost, IP 127.0.0.1; by OtherCA; fit for server and
  // client use, and for signing (RSA)
  TestCertificate Unknown;

  static const TestCertificates& Get();
};

}  // namespace fake
