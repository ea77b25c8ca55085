/*
 * Exercises a certificate store kept as files in a folder, and the TDFeSSL facade that looks
 * certificates up there by serial number, loads them and signs with them. The plain tests check
 * free functions; those on StoreFixture import test certificates into a temporary folder and then
 * drive the facade through serial, password, load and sign. TokenFixture builds on that for a
 * private key held on a PKCS#11 token, so the folder supplies the certificate while signing needs
 * the token and its PIN. The token is shared by the whole program, whereas the store folder and
 * facade belong to one test.
 */
#include "fiscal/dfe/VexoDFeWinCrypt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/tests/CertificadosTeste.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/nfe/NFCeVenda.h"
#include "testing/TestTools.h"

using namespace teste;

namespace {

// The stat result is not checked: st starts zeroed, so a missing file yields 0 and fails the
// comparison with the expected mode. The mask drops the file type bits, so a regular file with
// mode 0100600 gives 0600.
unsigned Modo(const std::string& arquivo) {
  struct stat st {};
  stat(arquivo.c_str(), &st);
  return st.st_mode & 0777;
}

// A facade over the store in a temporary folder.
class StoreFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // Only the path is chosen here; a test that writes files without importing has to create the
    // folder itself.
    Pasta = Temp.File("store");
    Ssl.SetSSLCryptLib(cryWinCrypt);
    Ssl.StorePath = Pasta;
  }
  TDFeCertStore& Store() {
    // Built on first use, so a test that needs only the facade creates no store object.
    if (!FStore) FStore = std::make_unique<TDFeCertStore>(Pasta);
    return *FStore;
  }
  // The downcast holds only while cryWinCrypt, set in SetUp, is the selected library.
  TDFeWinCrypt& BackEnd() { return static_cast<TDFeWinCrypt&>(Ssl.SSLCryptClass()); }

  // Declared first, hence destroyed last: the temporary folder outlives the facade and the store
  // that work in it.
  fake::TempDir Temp;
  std::string Pasta;
  TDFeSSL Ssl;

private:
  std::unique_ptr<TDFeCertStore> FStore;
};

}  // namespace

// Separators go and leading zeros are dropped only as whole 00 bytes: "00 00 8A BC" becomes
// "8ABC", but "0A00" keeps its first zero because that belongs to the byte 0A. A serial of nothing
// but zeros ends up empty.
TEST(Store, NumeroSerieNormalizado) {
  EXPECT_EQ(NormalizarNumeroSerie("008ABC"), "8ABC");
  EXPECT_EQ(NormalizarNumeroSerie("00 00 8A BC"), "8ABC");
  EXPECT_EQ(NormalizarNumeroSerie("0A00"), "0A00");
  EXPECT_EQ(NormalizarNumeroSerie("00"), "");
}

TEST(Store, PastaPadraoPorLocal) {
  EXPECT_EQ(TDFeCertStore::PastaPadrao(slLocalMachine, "My"), ApplicationPath() + "Certificados/My");
  const char* dados = std::getenv("XDG_DATA_HOME");
  // An XDG_DATA_HOME that is set but empty counts as unset, and the folder then falls back to
  // .local/share under HOME.
  const std::string base = dados != nullptr && *dados != '\0' ? std::string(dados)
                                                               : std::string(std::getenv("HOME")) + "/.local/share";
  EXPECT_EQ(TDFeCertStore::PastaPadrao(slCurrentUser, "My"), base + "/quorsys/Certificados/My");
}

// The flag decides only about codes without a message of their own: 0x30 passes silently with
// false and throws with true, printed as eight hex digits. The two PIN codes throw even with
// false, and 0 is success even with true.
TEST(Store, MensagensDoPIN) {
  EXPECT_NO_THROW(CheckPINError(0, true));
  EXPECT_EQ(Mensagem<EVexoDFeException>([] { CheckPINError(CKR_PIN_INCORRECT_, false); }),
            "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
  EXPECT_EQ(Mensagem<EVexoDFeException>([] { CheckPINError(CKR_PIN_LOCKED_, false); }),
            "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi atingido");
  EXPECT_NO_THROW(CheckPINError(0x30, false));
  EXPECT_EQ(Mensagem<EVexoDFeException>([] { CheckPINError(0x30, true); }),
            "Falha ao Definir PIN do Certificado. Erro: 00000030");
}

TEST_F(StoreFixture, ImportaEAchaPeloNumeroDeSerie) {
  TPedidoCertificado pedido;
  // DER integers are signed, so a first byte of 8A, with its high bit set, needs the 00 in front.
  // The import must return the serial without it, as the file names and later lookups use that
  // form.
  pedido.SerialHex = "8ABCDEF012";  // DER holds it with a leading 00
  TCertificadoTeste cert = Autoridade().Emitir(pedido);
  EXPECT_EQ(Store().ImportarPFX(cert.PFX("1234"), "1234"), "8ABCDEF012");
  EXPECT_EQ(Modo(Pasta), 0700u);
  // The .pfx carries the private key, so only the owner may read it; the .crt is public.
  EXPECT_EQ(Modo(Pasta + "/8ABCDEF012.pfx"), 0600u);
  EXPECT_EQ(Modo(Pasta + "/8ABCDEF012.crt"), 0644u);

  // Three spellings of one serial must reach the same file, and the facade must report the
  // normalized form whichever was set.
  for (const std::string serie : {"8ABCDEF012", "008ABCDEF012", "00 8a bc de f0 12"}) {
    Ssl.SetNumeroSerie(serie);
    Ssl.SetSenha("1234");
    Ssl.CarregarCertificado();
    EXPECT_EQ(Ssl.CertNumeroSerie(), "8ABCDEF012") << serie;
    EXPECT_EQ(Ssl.CertTipo(), tpcA1);
    EXPECT_EQ(Ssl.CertCNPJ(), "11222333000181");
    AnsiString assinatura = Ssl.CalcHash("dados", dgstSHA1, outBinary, true);
    EXPECT_TRUE(Ssl.ValidarHash("dados", dgstSHA1, assinatura, true));
  }
  Ssl.SetNumeroSerie("8ABCDEF013");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.CarregarCertificado(); }),
            "Certificado Série: \"8ABCDEF013\", não encontrado!");
}

// A wrong password surfaces when the certificate is loaded, not when the password is set. Bytes
// that are not PKCS#12 at all get a different message from a wrong password.
TEST_F(StoreFixture, SenhaErradaDoArquivoDoStore) {
  TCertificadoTeste cert = Autoridade().Emitir({});
  Store().ImportarPFX(cert.PFX("1234"), "1234");
  Ssl.SetNumeroSerie("5A3C");
  Ssl.SetSenha("4321");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.CarregarCertificado(); }),
            "PFXDataToCertContextWinApi: Senha informada está errada");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Store().ImportarPFX("lixo", "1234"); }),
            "PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
}

// PFX data that is PKCS#12 but cannot be read (here: without the MAC that
// OpenSSL requires) fails naming the import and OpenSSL's error code.
TEST(Store, PFXIlegivelComOCodigoDoErro) {
  TCertificadoTeste cert = Autoridade().Emitir({});
  // The -1 is the MAC iteration count, which makes OpenSSL leave the MAC out while the rest of the
  // structure stays well formed.
  std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
      PKCS12_create("certa", nullptr, cert.Chave.get(), cert.Cert.get(), nullptr, 0, 0, 0, -1, 0), &PKCS12_free);
  unsigned char* der = nullptr;
  // With der null, i2d_PKCS12 allocates the buffer and the caller must free it. The length is
  // passed on explicitly because DER may contain zero bytes.
  int tamanho = i2d_PKCS12(p12.get(), &der);
  const AnsiString semMac(reinterpret_cast<const char*>(der), tamanho);
  OPENSSL_free(der);
  X509Ptr x;
  EVP_PKEYPtr chave;
  X509StackPtr cadeia;
  const std::string erro =
      Mensagem<EVexoDFeException>([&] { PFXDataToCertContextWinApi(semMac, "certa", x, chave, cadeia); });
  const std::string inicio = "PFXDataToCertContextWinApi: Falha em \"PFXImportCertStore\" Erro: ";
  ASSERT_EQ(erro.rfind(inicio, 0), 0u) << erro;
  // The code's value is left open, as it comes from OpenSSL; only its shape of eight characters
  // and its not being zero are checked.
  EXPECT_EQ(erro.size(), inicio.size() + 8) << erro;
  EXPECT_NE(erro.substr(inicio.size()), "00000000");
}

// Neither request sets a serial, so both certificates carry the default 5A3C and both files match.
// File name order decides: a.crt wins over b.pem, which the company name reveals.
TEST_F(StoreFixture, PrimeiroNaOrdemDosArquivos) {
  TPedidoCertificado a;
  a.CN = "PRIMEIRA LTDA:11222333000181";
  TPedidoCertificado b;
  b.CN = "SEGUNDA LTDA:11222333000181";
  ForceDirectories(Pasta);
  WriteFileBytes(Pasta + "/a.crt", Autoridade().Emitir(a).PEM());
  WriteFileBytes(Pasta + "/b.pem", Autoridade().Emitir(b).PEM());
  Ssl.SetNumeroSerie("5A3C");
  Ssl.CarregarCertificado();
  EXPECT_EQ(Ssl.CertRazaoSocial(), "PRIMEIRA LTDA");
  // Public only: no key file beside it.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.CalcHash("x", dgstSHA1, outBinary, true); }),
            "Certificado não possui Chave Privada para Assinatura");
}

TEST_F(StoreFixture, ListaDoStore) {
  // Listing before any import gives an empty list, not an exception.
  Ssl.LerCertificadosStore();
  EXPECT_EQ(Ssl.ListaCertificados().Count(), 0);
  EXPECT_EQ(BackEnd().Store(), nullptr);

  TPedidoCertificado outro;
  outro.SerialHex = "7B";
  outro.CN = "OUTRA LOJA:45997418000153";
  outro.CNPJOtherName = "45997418000153";
  Store().ImportarPFX(Autoridade().Emitir({}).PFX("1"), "1");
  Store().ImportarPFX(Autoridade().Emitir(outro).PFX("2"), "2");
  // No password is set although the two files have different ones, so listing has to work from
  // public data. That is also why the type is still unknown here, while a loaded certificate
  // reports A1.
  Ssl.LerCertificadosStore();
  ASSERT_EQ(Ssl.ListaCertificados().Count(), 2);
  EXPECT_EQ(Ssl.ListaCertificados()[0]->NumeroSerie, "5A3C");
  EXPECT_EQ(Ssl.ListaCertificados()[1]->CNPJ(), "45997418000153");
  EXPECT_EQ(Ssl.ListaCertificados()[1]->Tipo, tpcDesconhecido);
  EXPECT_EQ(BackEnd().Store(), nullptr);
}

TEST_F(StoreFixture, SelecionarPeloDialogoDaAplicacao) {
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.SelecionarCertificado(); }),
            "\"SelecionarCertificado\" não suportado em: TDFeWinCrypt");
  Store().ImportarPFX(Autoridade().Emitir({}).PFX("1"), "1");
  int mostrados = 0;
  // The callback receives the list and answers with a serial. The facade then adopts that serial
  // and loads the certificate, so no separate load call follows. Without a callback, selection
  // throws.
  Ssl.OnSelecionarCertificado = [&](const TListaCertificados& lista) {
    mostrados = lista.Count();
    return lista[0]->NumeroSerie;
  };
  Ssl.SetSenha("1");
  EXPECT_EQ(Ssl.SelecionarCertificado(), "5A3C");
  EXPECT_EQ(mostrados, 1);
  EXPECT_EQ(Ssl.NumeroSerie(), "5A3C");
  EXPECT_TRUE(Ssl.CertificadoLido());
}

TEST_F(StoreFixture, ExportaPFXComAChave) {
  TCertificadoTeste cert = Autoridade().Emitir({});
  Store().ImportarPFX(cert.PFX("1234"), "1234");
  Ssl.SetNumeroSerie("5A3C");
  Ssl.SetSenha("1234");
  // No explicit load comes first: asking for the PFX loads the certificate on demand. The result
  // opens with the password currently set on the facade.
  AnsiString pfx = Ssl.SSLCryptClass().CertPFXData();
  X509Ptr x;
  EVP_PKEYPtr chave;
  X509StackPtr cadeia;
  ASSERT_EQ(LerPFX(pfx, "1234", x, chave, cadeia), TLeituraPFX::Ok);
  // The two calls signal equality differently: X509_cmp returns 0, EVP_PKEY_eq returns 1.
  EXPECT_EQ(X509_cmp(x.get(), cert.Cert.get()), 0);
  EXPECT_EQ(EVP_PKEY_eq(chave.get(), cert.Chave.get()), 1);
}

TEST_F(StoreFixture, DadosPFXSemStore) {
  // With no store path and a store name that holds nothing, the certificate can come only from the
  // PFX bytes. They survive the failed attempt, so correcting the password is enough to load, and
  // the export returns them unchanged.
  Ssl.StorePath.clear();
  Ssl.StoreName = "NaoUsado";
  Ssl.SetDadosPFX(Autoridade().Emitir({}).PFX("1"));
  Ssl.SetSenha("errada");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.CarregarCertificado(); }),
            "PFXDataToCertContextWinApi: Senha informada está errada");
  Ssl.SetSenha("1");
  Ssl.CarregarCertificado();
  EXPECT_EQ(BackEnd().Store(), nullptr);
  EXPECT_EQ(Ssl.SSLCryptClass().CertPFXData(), Ssl.DadosPFX());
}

// ============================================================ A3: key on a PKCS#11 token (SoftHSM2)
namespace {

const char* const CModuloSoftHSM = "/usr/lib/softhsm/libsofthsm2.so";

// The SoftHSM2 token of the test program, in a temporary folder, holding
// the shop key: one token for the whole program, as a till has one.
struct TTokenTeste {
  fake::TempDir Pasta;
  TCertificadoTeste Cert;
  std::string Erro;  // why there is no token

  TTokenTeste() {
    if (!FileExists(CModuloSoftHSM) || fake::RunTool("command -v softhsm2-util").ExitCode != 0) {
      Erro = "SoftHSM2 não instalado";
      return;
    }
    ForceDirectories(Pasta.File("tokens"));
    WriteFileBytes(Pasta.File("softhsm2.conf"), "directories.tokendir = " + Pasta.File("tokens") +
                                                    "\nobjectstore.backend = file\nlog.level = ERROR\n");
    // Needed in this process too, since the module loaded into it reads the variable; the command
    // prefix below serves only the tool. It must be set before the module is first initialized.
    setenv("SOFTHSM2_CONF", Pasta.File("softhsm2.conf").c_str(), 1);
    const std::string conf = "SOFTHSM2_CONF=" + fake::ShellQuote(Pasta.File("softhsm2.conf")) + " ";
    fake::ToolResult r =
        fake::RunTool(conf + "softhsm2-util --init-token --free --label loja --pin 1234 --so-pin 5678");
    Cert = Autoridade().Emitir({});
    WriteFileBytes(Pasta.File("chave.pem"), Cert.ChavePEM(), 0600);
    // Runs only after a successful initialization, so r still holds the first failure when Erro is
    // filled.
    if (r.ExitCode == 0)
      r = fake::RunTool(conf + "softhsm2-util --import " + fake::ShellQuote(Pasta.File("chave.pem")) +
                        " --token loja --label chave --id 01 --pin 1234");
    if (r.ExitCode != 0) Erro = r.Output + r.Errors;
  }
};

const TTokenTeste& Token() {
  // Created by the first test that asks for it and kept until the program ends, so its folder and
  // key outlive the fixtures using them.
  static TTokenTeste token;
  return token;
}

// The store holds the token's certificate.
class TokenFixture : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // Skipping returns from SetUp and the test body does not run. The text must match the
    // constructor's exactly, or a machine without SoftHSM2 would fail at the next assertion.
    if (Token().Erro == "SoftHSM2 não instalado") GTEST_SKIP() << Token().Erro;
    ASSERT_EQ(Token().Erro, "");
    Cert = &Token().Cert;
    // Each test has a fresh store folder, so the certificate is registered again while the key
    // stays on the token. The URI finds that key by the labels given when the token was set up.
    Serie = Store().ImportarCertificadoToken(Cert->PEM(), CModuloSoftHSM,
                                             "pkcs11:token=loja;object=chave;type=private");
    Ssl.SetNumeroSerie(Serie);
  }
  const TCertificadoTeste* Cert = nullptr;
  std::string Serie;
};

}  // namespace

TEST_F(TokenFixture, PINErradoEDepoisOCerto) {
  EXPECT_EQ(Modo(Pasta + "/" + Serie + ".p11"), 0600u);
  Ssl.SetSenha("0000");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.CarregarCertificado(); }),
            "O cartão não pode ser acessado porque o PIN errado foi apresentado.");
  EXPECT_EQ(Ssl.Senha(), "");  // a refused PIN is not tried again
  EXPECT_EQ(CertificadosA3ComPin().find(Serie), std::string::npos);

  Ssl.SetSenha("1234");
  Ssl.CarregarCertificado();
  EXPECT_EQ(Ssl.CertTipo(), tpcA3);
  // The serial is listed, followed by a comma, only once its PIN has been accepted; unloading
  // takes it out again.
  EXPECT_NE(CertificadosA3ComPin().find(Serie + ","), std::string::npos);
  AnsiString assinatura = Ssl.CalcHash("venda", dgstSHA256, outBinary, true);
  EXPECT_TRUE(VerificarAssinaturaDados("venda", CarregarDigest(dgstSHA256).get(), Cert->Cert.get(), assinatura));
  const TDFeCertContext* ctx = Ssl.CertContextWinApi();
  // The context does hold a key usable for signing, yet exporting it as PFX throws, because the
  // key stays on the token.
  ASSERT_NE(ctx->ChavePrivada, nullptr);
  EXPECT_THROW(Ssl.SSLCryptClass().CertPFXData(), EVexoDFeExceptionNoPrivateKey);

  Ssl.DescarregarCertificado();
  EXPECT_EQ(CertificadosA3ComPin().find(Serie), std::string::npos);
}

// The key is opened again after the certificate is unloaded.
TEST_F(TokenFixture, RecarregarOCertificado) {
  // Set once for three rounds: unloading must keep the PIN, and CalcHash must reload the
  // certificate and reopen the key by itself.
  Ssl.SetSenha("1234");
  for (int vez = 0; vez < 3; ++vez) {
    AnsiString assinatura = Ssl.CalcHash("venda", dgstSHA1, outBinary, true);
    EXPECT_TRUE(VerificarAssinaturaDados("venda", CarregarDigest(dgstSHA1).get(), Cert->Cert.get(), assinatura));
    Ssl.DescarregarCertificado();
  }
}

// An NFC-e signed with the key on the token, checked with xmlsec1.
TEST_F(TokenFixture, NFCeAssinadaNoToken) {
  Ssl.SetSenha("1234");
  Ssl.SetSSLXmlSignLib(xsLibXml2);
  const std::string assinado = Ssl.Assinar(fake::NFCeDoEscritor(1), "NFe", "infNFe");
  WriteFileBytes(Temp.File("ca.pem"), Autoridade().PEM());
  WriteFileBytes(Temp.File("nfce.xml"), assinado);
  // Without a DTD, xmlsec1 has to be told that Id on infNFe is an ID attribute, or the signature's
  // reference could not be resolved. The issuing authority is passed as the trust anchor for the
  // signer's certificate.
  fake::ToolResult r = fake::RunTool("xmlsec1 --verify --id-attr:Id http://www.portalfiscal.inf.br/nfe:infNFe "
                                     "--trusted-pem " + fake::ShellQuote(Temp.File("ca.pem")) + " " +
                                     fake::ShellQuote(Temp.File("nfce.xml")));
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
}

// Without a PIN the certificate still loads and reports A3, but no key comes with it: the serial
// is not listed, and signing fails with the same message as for a public-only certificate.
TEST_F(TokenFixture, SemPINNadaEEntregue) {
  Ssl.CarregarCertificado();
  EXPECT_EQ(Ssl.CertTipo(), tpcA3);
  EXPECT_EQ(CertificadosA3ComPin().find(Serie), std::string::npos);
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { Ssl.CalcHash("x", dgstSHA1, outBinary, true); }),
            "Certificado não possui Chave Privada para Assinatura");
}
