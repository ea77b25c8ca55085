/*
 * Checks that the certificate back-ends read a PFX as the openssl tool and the OpenSSL library do.
 * The tests have a test authority issue a certificate, pack it as a PFX or PEM in memory or in a
 * temporary directory, and hand it to a TDFeSSL facade or straight to the free functions. With the
 * facade they choose the library, then set bytes and password; loading happens on the first getter
 * that needs the certificate, or on an explicit CarregarCertificado. Expected values come from the
 * command-line tool, from the issued objects themselves or from known digests, so the code under
 * test is not compared with itself.
 */
#include "fiscal/dfe/VexoDFeOpenSSL.h"

#include <gtest/gtest.h>

#include <map>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/VexoDFeWinCrypt.h"
#include "fiscal/dfe/tests/CertificadosTeste.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/TestTools.h"

using namespace teste;

namespace {

// What `openssl x509` prints for the certificate, by field.
std::map<std::string, std::string> CamposOpenSSL(const TCertificadoTeste& c) {
  fake::TempDir pasta;
  fake::WriteBinaryFile(pasta.File("c.pem"), c.PEM());
  // The output options fix the text that is compared: sep_comma_plus_space puts ", " between name
  // parts, utf8 leaves accents unescaped, and iso_8601 gives the date form that DataOpenSSL cuts
  // at fixed positions.
  fake::ToolResult r = fake::RunTool("openssl x509 -in " + fake::ShellQuote(pasta.File("c.pem")) +
                                     " -noout -serial -subject -issuer -enddate -dateopt iso_8601"
                                     " -nameopt sep_comma_plus_space,utf8 -fingerprint -sha1");
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  std::map<std::string, std::string> campos;
  TStringList linhas;
  linhas.SetText(r.Output);
  // Splits at the first '=', so "subject=C=BR, CN=X" gives the key "subject" and keeps the later
  // signs in the value. On a line without '=', find returns npos and npos + 1 wraps to 0, which
  // stores the whole line under itself.
  for (const std::string& l : linhas) campos[l.substr(0, l.find('='))] = l.substr(l.find('=') + 1);
  // With -w0 the Base64 comes as one line without a final line break, so it can be compared with
  // DERBase64 as it is.
  r = fake::RunTool("openssl x509 -in " + fake::ShellQuote(pasta.File("c.pem")) + " -outform DER | base64 -w0");
  campos["DER"] = r.Output;
  return campos;
}

// "2027-01-11 04:21:42Z" as local time.
TDateTime DataOpenSSL(const std::string& iso) {
  // Cuts by position: year at 0, month at 5, day at 8, hour at 11, minute at 14, second at 17.
  // stoi reads base 10, so "04" gives 4.
  return UniversalToLocal(EncodeDateTime(std::stoi(iso.substr(0, 4)), std::stoi(iso.substr(5, 2)),
                                         std::stoi(iso.substr(8, 2)), std::stoi(iso.substr(11, 2)),
                                         std::stoi(iso.substr(14, 2)), std::stoi(iso.substr(17, 2)), 0));
}

// Fills the record straight from the X509 through GetCertInfo, with no PFX, password or facade in
// between.
TDadosCertificado Dados(const TCertificadoTeste& c) {
  TDadosCertificado d;
  GetCertInfo(d, c.Cert.get());
  return d;
}

}  // namespace

// The records equal what `openssl x509` prints, for each certificate
// back-end that reads a PFX.
TEST(OpenSSL, RegistroIgualAoOpenSSLX509) {
  TPedidoCertificado pedido;
  pedido.SerialHex = "8ABCDEF0120034";  // high bit set, a zero byte inside
  TCertificadoTeste cert = Autoridade().Emitir(pedido);
  std::map<std::string, std::string> openssl = CamposOpenSSL(cert);
  const std::string subject = openssl["subject"];
  // Takes the text from after "CN=" to the end of the line, which is the common name only while CN
  // is the last part of the subject. The check of cn at the end of the test would show another
  // field behind it.
  const std::string cn = subject.substr(subject.find("CN=") + 3);

  for (TSSLCryptLib lib : {cryOpenSSL, cryWinCrypt}) {
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(lib);
    ssl.SetDadosPFX(cert.PFX("senha"));
    ssl.SetSenha("senha");
    EXPECT_EQ(ssl.CertNumeroSerie(), openssl["serial"]);
    EXPECT_EQ(ssl.CertSubjectName(), subject);
    EXPECT_EQ(ssl.CertIssuerName(), openssl["issuer"]);
    // The common name has the form name:number; the company name is the part before the ':' and
    // the CNPJ the part after it.
    EXPECT_EQ(ssl.CertRazaoSocial(), cn.substr(0, cn.find(':')));
    EXPECT_EQ(ssl.CertCNPJ(), cn.substr(cn.find(':') + 1));
    // Half a second of tolerance absorbs floating-point rounding and still tells one second from
    // the next.
    EXPECT_NEAR(ssl.CertDataVenc(), DataOpenSSL(openssl["notAfter"]), OneSecond / 2);
    EXPECT_EQ(ssl.CertCertificadora(), "AC TESTE QUORSYS");
    EXPECT_EQ(ssl.CertTipo(), tpcA1);
    EXPECT_EQ(ssl.DadosCertificado().DERBase64, openssl["DER"]);
    EXPECT_EQ(ssl.DadosCertificado().ThumbPrint, RemoveString(":", openssl["sha1 Fingerprint"]));
  }
  // Pins what the tool printed. A field missing from the map reads as an empty string, so without
  // these two checks an empty output could match an empty record.
  EXPECT_EQ(openssl["serial"], "8ABCDEF0120034");
  EXPECT_EQ(cn, "PADARIA SÃO JOSÉ LTDA:11222333000181");
}

// Without a ":number" in the common name, the document number is taken from the certificate's
// extensions, first for a company, then for a person.
TEST(OpenSSL, CNPJOuCPFDasExtensoes) {
  TPedidoCertificado semNoNome;
  semNoNome.CN = "PADARIA SAO JOSE LTDA";
  semNoNome.CNPJOtherName = "11222333000181";
  EXPECT_EQ(Dados(Autoridade().Emitir(semNoNome)).CNPJ(), "11222333000181");

  semNoNome.CNPJOtherName = "112223330001819999";  // only the first 14 characters count
  EXPECT_EQ(Dados(Autoridade().Emitir(semNoNome)).CNPJ(), "11222333000181");

  TPedidoCertificado pessoa;
  pessoa.CN = "FULANO DE TAL";
  pessoa.CNPJOtherName.clear();
  // The CPF sits behind eight other characters: "01011980" is skipped and "52998224725" is the
  // result.
  pessoa.CPFOtherName = "0101198052998224725";
  EXPECT_EQ(Dados(Autoridade().Emitir(pessoa)).CNPJ(), "52998224725");

  // With no number in the name or the extensions the result is empty, not an error.
  pessoa.CPFOtherName.clear();
  EXPECT_EQ(Dados(Autoridade().Emitir(pessoa)).CNPJ(), "");
}

TEST(OpenSSL, VencimentoEmUTCTimeEmHoraLocal) {
  TCertificadoTeste cert = Autoridade().Emitir({});
  // Overwrites the expiry of the issued certificate with a UTCTime, whose year has two digits: 30
  // means 2030, as values below 50 belong to the 2000s. It is an ASSERT because a failed call
  // would leave the old date to be compared.
  ASSERT_EQ(ASN1_TIME_set_string(X509_getm_notAfter(cert.Cert.get()), "301231235959Z"), 1);
  EXPECT_NEAR(GetNotAfter(cert.Cert.get()), UniversalToLocal(EncodeDateTime(2030, 12, 31, 23, 59, 59, 0)),
              OneSecond / 2);
}

TEST(OpenSSL, SenhaErradaNaoDeixaNadaCarregado) {
  TCertificadoTeste cert = Autoridade().Emitir({});
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetDadosPFX(cert.PFX("certa"));
  ssl.SetSenha("errada");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CarregarCertificado(); }),
            "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
  EXPECT_FALSE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.DadosCertificado().NumeroSerie, "");
  // The cast relies on cryOpenSSL having been chosen above, since SSLCryptClass() is typed as the
  // common base. A null pointer shows that the failed load kept no certificate.
  EXPECT_EQ(static_cast<TDFeOpenSSL&>(ssl.SSLCryptClass()).Certificado(), nullptr);
}

TEST(OpenSSL, ContextoCertificadoPublicoEVersao) {
  TCertificadoTeste cert = Autoridade().Emitir({});
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetDadosPFX(cert.PFX("x"));
  ssl.SetSenha("x");
  const TDFeCertContext* ctx = ssl.CertContextWinApi();
  ASSERT_NE(ctx, nullptr);
  // The two comparisons report equality in opposite ways: X509_cmp gives 0 for equal certificates,
  // EVP_PKEY_eq gives 1 for equal keys.
  EXPECT_EQ(X509_cmp(ctx->Certificado, cert.Cert.get()), 0);
  EXPECT_EQ(EVP_PKEY_eq(ctx->ChavePrivada, cert.Chave.get()), 1);
  EXPECT_EQ(ssl.SSLCryptClass().CertPFXData(), ssl.DadosPFX());
  EXPECT_EQ(ssl.SSLCryptClass().Versao().rfind("OpenSSL 3", 0), 0u);

  const std::string der = CertToDERBase64(cert.Cert.get());
  // A public certificate needs neither PFX nor password. Input that is no certificate, or is
  // empty, gives false instead of an exception.
  EXPECT_TRUE(ssl.CarregarCertificadoPublico(der));
  EXPECT_EQ(ssl.DadosCertificado().DERBase64, der);
  EXPECT_FALSE(ssl.CarregarCertificadoPublico("bm8gY2VydA=="));
  EXPECT_FALSE(ssl.CarregarCertificadoPublico(""));
}

TEST(OpenSSL, DigestPeloNome) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  // Whether RIPEMD-160 can be loaded depends on the installed OpenSSL, so the test accepts the
  // right digest or an error naming the algorithm, but nothing else.
  if (CarregarDigest(dgstRMD160))
    EXPECT_EQ(ssl.CalcHash("abc", dgstRMD160), "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC");
  else
    EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CalcHash("abc", dgstRMD160); }), "Erro ao carregar Digest: rmd160");
  EXPECT_EQ(ssl.CalcHash("abc", dgstSHA512).substr(0, 16), "DDAF35A193617ABA");
  // MD4 lives in OpenSSL's legacy provider: both back-ends have it.
  EXPECT_EQ(ssl.CalcHash("abc", dgstMD4), "A448017AAF21D8525FC10AE87AA6729D");
  ssl.SetSSLCryptLib(cryWinCrypt);
  EXPECT_EQ(ssl.CalcHash("abc", dgstMD4), "A448017AAF21D8525FC10AE87AA6729D");
}

// The store back-end says "not supported" for RIPEMD-160 by name.
TEST(OpenSSL, DigestsDoBackEndDoStore) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryWinCrypt);
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CalcHash("abc", dgstRMD160); }),
            "Digest dgstRMD160 não suportado em TDFeWinCrypt");
  // This back-end treats dgstSHA as SHA-1, unlike the OpenSSL one, which raises for it.
  EXPECT_EQ(ssl.CalcHash("abc", dgstSHA), ssl.CalcHash("abc", dgstSHA1));
  if (!CarregarDigest(dgstMD2)) {
    EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CalcHash("abc", dgstMD2); }),
              "O Provedor de Criptografia não suporta o algoritmo: dgstMD2");
  }
}

TEST(OpenSSL, PFXComDoisCertificadosUsaODaChave) {
  TPedidoCertificado outro;
  outro.SerialHex = "77";
  outro.ChaveAlternativa = true;
  TCertificadoTeste semChave = Autoridade().Emitir(outro);
  TCertificadoTeste comChave = Autoridade().Emitir({});
  // The extra certificate goes in without its key. LerPFX has to pick the one that matches the
  // private key: 5A3C is the serial of a default request, and 77 would mean the extra one was
  // taken.
  AnsiString pfx = comChave.PFX("s", semChave.Cert.get());
  X509Ptr cert;
  EVP_PKEYPtr chave;
  X509StackPtr cadeia;
  ASSERT_EQ(LerPFX(pfx, "s", cert, chave, cadeia), TLeituraPFX::Ok);
  EXPECT_EQ(GetSerialNumber(cert.get()), "5A3C");
  // A wrong password and bytes that are no PFX are separate results, so a caller can tell them
  // apart.
  EXPECT_EQ(LerPFX(pfx, "errada", cert, chave, cadeia), TLeituraPFX::SenhaErrada);
  EXPECT_EQ(LerPFX("lixo", "s", cert, chave, cadeia), TLeituraPFX::NaoEhPFX);
}

// A signature that cannot be made raises; it never comes back empty.
TEST(OpenSSL, FalhaAoAssinarLevanta) {
  X509Ptr publico = LerCertificadoX509(Autoridade().Emitir({}).PEM());  // no private key in it
  EVP_MDPtr sha1 = CarregarDigest(dgstSHA1);
  // Compares only the start of the message, since what follows the prefix is not fixed here. A key
  // holding just the public half and a null key fail alike.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] {
              AssinarDados("dados", sha1.get(), X509_get0_pubkey(publico.get()));
            }).rfind("Erro ao assinar Digest: ", 0),
            0u);
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] {
              AssinarDados("dados", sha1.get(), nullptr);
            }).rfind("Erro ao assinar Digest: ", 0),
            0u);
  // Verifying differs from signing: a malformed signature is a plain false.
  EXPECT_FALSE(VerificarAssinaturaDados("dados", sha1.get(), publico.get(), "lixo"));
}

// PFX files as shops have them: made with the old algorithms (RC2 and
// 3DES, as older exports are), or without a password (a MAC over an absent
// password, or over an empty one). Both certificate back-ends open them.
TEST(OpenSSL, PFXDeOutrasOrigens) {
  TCertificadoTeste cert = Autoridade().Emitir({});
  fake::TempDir pasta;
  fake::WriteBinaryFile(pasta.File("c.pem"), cert.PEM());
  fake::WriteBinaryFile(pasta.File("k.pem"), cert.ChavePEM());
  fake::ToolResult r = fake::RunTool("openssl pkcs12 -export -legacy -passout pass:1234 -in " +
                                     fake::ShellQuote(pasta.File("c.pem")) + " -inkey " +
                                     fake::ShellQuote(pasta.File("k.pem")) + " -out " +
                                     fake::ShellQuote(pasta.File("legado.pfx")));
  ASSERT_EQ(r.ExitCode, 0) << r.Errors;
  // Builds a PFX with the library instead of the tool, because a null and an empty password differ
  // in PKCS#12: the null one adds no bytes to the key derivation, the empty one adds its two-byte
  // terminator, so the MACs differ.
  auto semSenha = [&](const char* senha) {
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        PKCS12_create(senha, nullptr, cert.Chave.get(), cert.Cert.get(), nullptr, 0, 0, 0, 0, 0), &PKCS12_free);
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_PKCS12 allocates the buffer itself. The bytes are copied into pfx
    // before OPENSSL_free releases it.
    int tamanho = i2d_PKCS12(p12.get(), &der);
    AnsiString pfx(reinterpret_cast<const char*>(der), tamanho);
    OPENSSL_free(der);
    return pfx;
  };
  struct Caso {
    std::string Nome;
    AnsiString PFX;
    std::string Senha;
  } casos[] = {
      {"RC2 e 3DES", fake::ReadBinaryFile(pasta.File("legado.pfx")), "1234"},
      {"sem senha", semSenha(nullptr), ""},
      {"senha vazia", semSenha(""), ""},
  };
  for (const Caso& c : casos) {
    for (TSSLCryptLib lib : {cryOpenSSL, cryWinCrypt}) {
      TDFeSSL ssl;
      ssl.SetSSLCryptLib(lib);
      ssl.SetDadosPFX(c.PFX);
      ssl.SetSenha(c.Senha);
      // Mensagem gives "(nada levantado)" when nothing was thrown, so a failure here prints the
      // actual error text.
      EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CarregarCertificado(); }), "(nada levantado)")
          << c.Nome << " " << lib;
      EXPECT_EQ(ssl.DadosCertificado().NumeroSerie, "5A3C") << c.Nome << " " << lib;
    }
  }
}
