// The test certificates, checked with the openssl command line.
#include "testing/TestCertificates.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/TestTools.h"

namespace {

using fake::RunTool;
using fake::ShellQuote;
using fake::TestCertificate;
using fake::TestCertificates;

// Salvar writes the bytes into this object's directory and returns the path already quoted, ready
// to be joined into a shell command. Files saved in one Pasta need different names, and the object
// has to stay alive until the command has run.
struct Pasta {
  fake::TempDir Dir;
  std::string Salvar(const std::string& nome, const std::string& bytes) const {
    fake::WriteBinaryFile(Dir.File(nome), bytes);
    return ShellQuote(Dir.File(nome));
  }
};

// "OK" when `cert` verifies against `ca` (for the given purpose), else openssl's reason.
std::string Verificar(const TestCertificate& cert, const TestCertificate& ca, const std::string& proposito) {
  Pasta pasta;
  // openssl reports why a check failed on its error stream, so that stream is merged into Output;
  // CertificadoVencido searches the returned text for "expired".
  auto r = RunTool("openssl verify -purpose " + proposito + " -CAfile " + pasta.Salvar("ca.pem", ca.CertificatePem) +
                   " " + pasta.Salvar("cert.pem", cert.CertificatePem) + " 2>&1");
  return r.ExitCode == 0 ? "OK" : r.Output;
}

// With -noout the PEM text is left out, so the result holds only what opcoes asks for and can be
// compared whole.
std::string OpenSslX509(const TestCertificate& cert, const std::string& opcoes) {
  Pasta pasta;
  return RunTool("openssl x509 -noout " + opcoes + " -in " + pasta.Salvar("cert.pem", cert.CertificatePem)).Output;
}

}  // namespace

TEST(TestCertificates, CadeiasDeConfianca) {
  const TestCertificates& c = TestCertificates::Get();
  EXPECT_EQ(Verificar(c.Server, c.CA, "sslserver"), "OK");
  EXPECT_EQ(Verificar(c.Shop, c.CA, "sslclient"), "OK");
  EXPECT_EQ(Verificar(c.Unknown, c.OtherCA, "sslserver"), "OK");
  EXPECT_EQ(Verificar(c.Unknown, c.OtherCA, "sslclient"), "OK");
  // The same certificates against the other authority: these refusals show that the "OK" above
  // depends on the issuer and not just on a well-formed certificate.
  EXPECT_NE(Verificar(c.Unknown, c.CA, "sslserver"), "OK");
  EXPECT_NE(Verificar(c.Shop, c.OtherCA, "sslclient"), "OK");
  EXPECT_NE(Verificar(c.Server, c.OtherCA, "sslserver"), "OK");
}

TEST(TestCertificates, ServidorParaLoopback) {
  // A client may connect by name or by address, and each is matched against its own kind of entry,
  // so both must be present.
  std::string san = OpenSslX509(TestCertificates::Get().Server, "-ext subjectAltName");
  EXPECT_NE(san.find("DNS:localhost"), std::string::npos) << san;
  EXPECT_NE(san.find("IP Address:127.0.0.1"), std::string::npos) << san;
}

// Subject and CNPJ where an e-CNPJ carries them: the common name "name:CNPJ"
// and the alternative name's other-name 2.16.76.1.3.3.
TEST(TestCertificates, CertificadoDaLojaComoECnpj) {
  const TestCertificate& loja = TestCertificates::Get().Shop;
  EXPECT_EQ(loja.Subject,
            "C=BR, O=ICP-Brasil, ST=SP, L=SAO PAULO, OU=Secretaria da Receita Federal do Brasil - RFB, "
            "OU=RFB e-CNPJ A1, CN=EMPRESA DE TESTE LTDA:12345678000195");
  // This name option separates the parts with ", ", the form Subject uses; openssl adds the
  // "subject=" prefix and the final newline.
  EXPECT_EQ(OpenSslX509(loja, "-subject -nameopt sep_comma_plus_space"), "subject=" + loja.Subject + "\n");
  EXPECT_EQ(OpenSslX509(loja, "-serial"), "serial=" + loja.SerialHex + "\n");

  Pasta pasta;
  // DER is binary, so the error stream is not merged here. In the bytes sought below, 0x10 = 16 is
  // the 2-byte OCTET STRING header plus its 0x0E = 14 digits.
  auto der = RunTool("openssl x509 -outform DER -in " + pasta.Salvar("loja.pem", loja.CertificatePem));
  ASSERT_EQ(der.ExitCode, 0);
  // OID ...1.3.3, [0] of 16 bytes, OCTET STRING of 14: the digits.
  EXPECT_NE(der.Output.find(std::string("\x01\x03\x03\xA0\x10\x04\x0E", 7) + "12345678000195"), std::string::npos);
}

TEST(TestCertificates, Pkcs12ComSenha) {
  const TestCertificate& loja = TestCertificates::Get().Shop;
  Pasta pasta;
  const std::string pfx = pasta.Salvar("loja.pfx", loja.Pkcs12("senha secreta"));

  // The password contains a space, so the shell needs the quotes to pass it as one argument.
  // openssl prints bag attributes around each certificate, hence the substring searches.
  auto certificados = RunTool("openssl pkcs12 -in " + pfx + " -passin pass:'senha secreta' -nokeys");
  ASSERT_EQ(certificados.ExitCode, 0) << certificados.Errors;
  EXPECT_NE(certificados.Output.find(loja.CertificatePem), std::string::npos);
  EXPECT_NE(certificados.Output.find(loja.IssuerPem), std::string::npos);  // the chain goes along
  // -nodes writes the key unencrypted, which is what lets it be compared with KeyPem.
  auto chave = RunTool("openssl pkcs12 -in " + pfx + " -passin pass:'senha secreta' -nocerts -nodes");
  ASSERT_EQ(chave.ExitCode, 0) << chave.Errors;
  EXPECT_NE(chave.Output.find(loja.KeyPem), std::string::npos);

  EXPECT_NE(RunTool("openssl pkcs12 -in " + pfx + " -passin pass:errada -nokeys").ExitCode, 0);
}

TEST(TestCertificates, CertificadoVencido) {
  const TestCertificates& c = TestCertificates::Get();
  fake::CertificateRequest request;
  request.Subject = {{"CN", "VENCIDA LTDA:11222333000181"}};
  // The validity opens 30 days ago and closes 1 day ago, so the failure is expiry and not a start
  // date still ahead.
  request.DaysBefore = 30;
  request.DaysAfter = -1;
  // Signed by the same CA that verifies it, so the chain holds and the dates are what is refused.
  TestCertificate vencido = fake::MakeCertificate(request, &c.CA);
  EXPECT_NE(Verificar(vencido, c.CA, "sslclient").find("expired"), std::string::npos);
  EXPECT_NE(vencido.SerialHex, c.Shop.SerialHex);
}
