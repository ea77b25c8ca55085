/*
 * Exercises the TDFeSSL facade from certificate settings through hashing and signing to HTTP
 * sends. Network tests use a scripted transport: a test queues replies with Responder, runs the
 * facade, then reads the recorded requests from PedidosFeitos; with nothing queued the transport
 * answers "<ok/>". The script is global, so TransporteFixture empties it before each test that
 * uses it. Errors are compared by their text through Mensagem. The threaded-send tests measure
 * elapsed time against the transport's delay, which shows who waited for whom.
 */
#include "fiscal/dfe/VexoDFeSSL.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/VexoDFeOpenSSL.h"
#include "fiscal/dfe/tests/CertificadosTeste.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "fiscal/dfe/tests/TransporteTeste.h"
#include "testing/TestTools.h"

using namespace teste;
using std::chrono::steady_clock;

namespace {

// Uses the steady clock, which does not jump when the system time is adjusted, so the limits
// checked below stay meaningful.
long Milissegundos(steady_clock::time_point desde) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(steady_clock::now() - desde).count());
}

// Prepares the scripted transport, which the tests reach by choosing httpWinINet. Clearing the
// script keeps replies and requests of one test out of the next.
class TransporteFixture : public ::testing::Test {
protected:
  void SetUp() override {
    RegistrarTransporteTeste();
    TRoteiroTeste::Global().Limpar();
  }
};

}  // namespace

// ============================================================ certificate record
TEST(DadosCertificado, RazaoSocialECNPJDoNomeComum) {
  struct Caso {
    std::string Subject, Razao, CNPJ;
  } casos[] = {
      {"C=BR, O=ICP-Brasil, CN=PADARIA SÃO JOSÉ LTDA:11222333000181", "PADARIA SÃO JOSÉ LTDA", "11222333000181"},
      {"CN=LOJA X:11222333000181, OU=RFB e-CNPJ A1, O=ICP-Brasil", "LOJA X", "11222333000181"},
      {"CN=LOJA X:11222333000182, O=ICP-Brasil", "LOJA X", ""},  // check digits wrong
      {"CN=FULANO DE TAL:52998224725, O=ICP-Brasil", "FULANO DE TAL", "52998224725"},  // a person's CPF
      {"CN=SEM DOCUMENTO, O=ICP-Brasil", "SEM DOCUMENTO", ""},
      {"C=BR, O=ICP-Brasil", "", ""},
  };
  // The common name is found wherever it stands in the subject and is cut at the ':'. The number
  // counts only if its check digits fit: for 112223330001 the weighted sum 102 leaves 3 modulo 11,
  // giving 8, and the second sum 120 leaves 10, giving 1, hence 81. The same number ending in 82
  // still yields the name, but no CNPJ.
  for (const Caso& c : casos) {
    TDadosCertificado d;
    d.SetSubjectName(c.Subject);
    EXPECT_EQ(d.RazaoSocial(), c.Razao) << c.Subject;
    EXPECT_EQ(d.CNPJ(), c.CNPJ) << c.Subject;
  }
}

TEST(DadosCertificado, CertificadoraDoEmissor) {
  TDadosCertificado d;
  // The authority's name comes from the issuer's CN and ends before " RFB", so the generation mark
  // "G5" goes too. A name without that part is kept whole.
  d.SetIssuerName("C=BR, O=ICP-Brasil, OU=Secretaria da Receita Federal do Brasil - RFB, CN=AC CERTISIGN RFB G5");
  EXPECT_EQ(d.Certificadora(), "AC CERTISIGN");
  d.SetIssuerName("CN=AC TESTE, O=ICP-Brasil");
  EXPECT_EQ(d.Certificadora(), "AC TESTE");
  d.Clear();
  EXPECT_EQ(d.Certificadora(), "");
  EXPECT_EQ(d.Tipo, tpcDesconhecido);
}

// ============================================================ facade settings
TEST(DFeSSL, OrigensDoCertificadoSeExcluem) {
  TDFeSSL ssl;
  ssl.SetArquivoPFX("/tmp/loja.pfx");
  ssl.SetURLPFX("https://exemplo/loja.pfx");
  EXPECT_EQ(ssl.ArquivoPFX(), "/tmp/loja.pfx");  // a file and an address stand together
  // The serial number is normalised on entry: blanks are removed, inner ones included, and letters
  // become upper case.
  ssl.SetNumeroSerie(" 0a 1b  2c ");
  EXPECT_EQ(ssl.NumeroSerie(), "0A1B2C");
  EXPECT_EQ(ssl.ArquivoPFX(), "");
  EXPECT_EQ(ssl.URLPFX(), "");
  ssl.SetDadosPFX("");
  EXPECT_EQ(ssl.NumeroSerie(), "0A1B2C");  // empty bytes clear nothing
  ssl.SetDadosPFX("bytes");
  EXPECT_EQ(ssl.NumeroSerie(), "");
  // A file also replaces bytes set earlier.
  ssl.SetArquivoPFX("/tmp/outro.pfx");
  EXPECT_EQ(ssl.DadosPFX(), "");
}

TEST(DFeSSL, PadroesEClear) {
  TDFeSSL ssl;
  // Moves a few settings away from their defaults first, so that Clear has something to undo. The
  // back-end returns to cryNone, whose class is the plain base that refuses the work.
  ssl.TimeOut = 1;
  ssl.StoreName = "Outro";
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSenha("x");
  ssl.Clear();
  EXPECT_EQ(ssl.TimeOut, 5000);
  EXPECT_FALSE(ssl.TimeOutPorThread);
  EXPECT_TRUE(ssl.UseCertificateHTTP);
  EXPECT_EQ(ssl.SSLDgst, dgstSHA1);
  EXPECT_EQ(ssl.StoreLocation, slCurrentUser);
  EXPECT_EQ(ssl.StoreName, "My");
  EXPECT_EQ(ssl.SSLCryptLib(), cryNone);
  EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeSSLCryptClass");
  EXPECT_EQ(ssl.Senha(), "");
  EXPECT_FALSE(ssl.CertificadoLido());
}

// A refused choice raises before the current back-end is replaced, so the facade stays usable with
// the library chosen earlier. The messages separate what is switched off in the build from what
// exists on Windows alone.
TEST(DFeSSL, EscolhasRecusadasMantemOsBackEnds) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLXmlSignLib(xsLibXml2);
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.SetSSLCryptLib(cryCapicom); }),
            "Suporte a libCapicom foi desativado nesta compilação");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.SetSSLXmlSignLib(xsXmlSec); }),
            "Suporte a \"xsXmlSec\" foi desativado nesta compilação");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.SetSSLXmlSignLib(xsMsXmlCapicom); }),
            "Suporte a \"xsMsXmlCapicom\" disponível apenas em MSWINDOWS");
  EXPECT_EQ(ssl.SSLCryptLib(), cryOpenSSL);
  EXPECT_EQ(ssl.SSLCryptClass().ClassName(), "TDFeOpenSSL");
  EXPECT_EQ(ssl.SSLXmlSignLib(), xsLibXml2);
  EXPECT_EQ(ssl.SSLXmlSignClass().ClassName(), "TDFeSSLXmlSignLibXml2");
}

TEST(DFeSSL, ComponentesCOMDoWindowsSaoRecusadosNoUso) {
  TDFeSSL ssl;
  // Choosing these libraries succeeds; the refusal comes when an operation is called.
  ssl.SetSSLXmlSignLib(xsMsXml);
  ssl.SetSSLHttpLib(httpIndy);
  std::string msg;
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.Assinar("<a/>", "a", "a"); }),
            "\"Assinar\" não suportado em: TDFeSSLXmlSignMsXml");
  // Checking a signature needs no COM component: it answers, with its reason.
  EXPECT_FALSE(ssl.VerificarAssinatura("<a/>", msg));
  EXPECT_EQ(msg, "Erro: Falha ao localizar o nó de Assinatura");
  // With no certificate set, Enviar would stop at loading one. Turning this off lets the call get
  // as far as the transport.
  ssl.UseCertificateHTTP = false;
  std::string erro = Mensagem<EVexoDFeException>([&] { ssl.Enviar("<a/>", "https://sefaz.exemplo/ws"); });
  // Searches within the text, because Enviar puts the transport's error inside a longer message.
  EXPECT_NE(erro.find("\"Execute\" não suportado em: TDFeHttpIndy"), std::string::npos) << erro;
}

// A fresh facade works through the base classes, which refuse by naming the operation and their
// own class. The same pattern carries over to a real back-end for what it does not support.
TEST(DFeSSL, BasesRecusamComONomeDaClasse) {
  TDFeSSL ssl;
  std::string msg;
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.Assinar("<a/>", "a", "a"); }),
            "TDFeSSLXmlSignClass.Assinar, não implementado");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.SSLXmlSignClass().Validar("<a/>", "x.xsd", msg); }),
            "\"Validar\" não suportado em: TDFeSSLXmlSignClass");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CalcHash("abc", dgstSHA1); }),
            "\"CalcHash\" não suportado em: TDFeSSLCryptClass");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.LerCertificadosStore(); }),
            "\"LerCertificadosStore\" não suportado em: TDFeSSLCryptClass");
  ssl.SetDadosPFX("bytes");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CarregarCertificado(); }),
            "\"CarregarCertificadoDeDadosPFX\" não implementado em: TDFeSSLCryptClass");
  ssl.SetSSLCryptLib(cryOpenSSL);
  // Setting a serial number drops the PFX bytes set above, so this load takes the serial-number
  // path, which the OpenSSL back-end does not have.
  ssl.SetNumeroSerie("0A");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CarregarCertificado(); }),
            "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeOpenSSL");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.SelecionarCertificado(); }),
            "\"SelecionarCertificado\" não suportado em: TDFeOpenSSL");
}

TEST(DFeSSL, SemOrigemDeCertificado) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CarregarCertificado(); }),
            "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
  // A missing file is reported by name, before a password plays a part.
  ssl.SetArquivoPFX("/nao/existe.pfx");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CarregarCertificado(); }), "Arquivo: /nao/existe.pfx não encontrado");
}

// ============================================================ hashes
TEST(DFeSSL, CalcHashNasTresFormas) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  // The digest comes as upper-case hexadecimal, as Base64 or as raw bytes; the raw form goes
  // through AsciiToHex below to be readable.
  EXPECT_EQ(ssl.CalcHash("abc", dgstSHA1, outHexa), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  // The OpenSSL back-end asks for dgstSHA by the name "sha", which OpenSSL 3 lacks.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CalcHash("abc", dgstSHA, outHexa); }),
            "Erro ao carregar Digest: sha");
  EXPECT_EQ(ssl.CalcHash("abc", dgstSHA256, outBase64), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  EXPECT_EQ(AsciiToHex(ssl.CalcHash("abc", dgstMD5, outBinary)), "900150983CD24FB0D6963F7D28E17F72");
  TStringList linhas;
  linhas.Add("abc");
  // A string list is hashed as its text, where each line ends in CR LF, so the single line "abc"
  // hashes as five bytes.
  EXPECT_EQ(ssl.CalcHash(linhas, dgstSHA1), ssl.CalcHash("abc\r\n", dgstSHA1));
  // Empty input is refused, although SHA-1 defines a digest for it, and an empty expected hash is
  // refused rather than compared.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CalcHash("", dgstSHA1); }), "Stream vazio");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.ValidarHash("abc", dgstSHA1, ""); }), "Hash vazio");
}

TEST(DFeSSL, DigestAusenteNaBibliotecaELevantado) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  // The raised error can be seen only where the library lacks MD2, so the test is skipped
  // elsewhere.
  if (CarregarDigest(dgstMD2)) GTEST_SKIP() << "esta OpenSSL tem MD2";
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CalcHash("abc", dgstMD2); }), "Erro ao carregar Digest: md2");
}

// A digest is checked for equality, never found inside a longer value.
TEST(DFeSSL, ValidarHashExigeIgualdadeExata) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  // The expected value is passed as raw bytes, 20 for SHA-1. The padded 24-byte value contains the
  // digest and the 19-byte one is its beginning, so a substring or prefix comparison would wrongly
  // accept one of them.
  AnsiString digest = ssl.CalcHash("abc", dgstSHA1, outBinary);
  EXPECT_TRUE(ssl.ValidarHash("abc", dgstSHA1, digest));
  EXPECT_FALSE(ssl.ValidarHash("abc", dgstSHA1, "xx" + digest + "yy"));
  EXPECT_FALSE(ssl.ValidarHash("abc", dgstSHA1, digest.substr(0, 19)));
  EXPECT_FALSE(ssl.ValidarHash("abd", dgstSHA1, digest));
}

// Standard HMAC (RFC 4231 test case 2; RFC 2202 for SHA-1), SHA-512 included.
TEST(DFeSSL, CalcHMACPadrao) {
  // No crypto library is chosen here, and CalcHash would be refused in this state, so CalcHMAC
  // must not depend on the selected back-end.
  TDFeSSL ssl;
  EXPECT_EQ(AsciiToHex(ssl.CalcHMAC("what do ya want for nothing?", "Jefe", dgstSHA256)),
            "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
  EXPECT_EQ(AsciiToHex(ssl.CalcHMAC("what do ya want for nothing?", "Jefe", dgstSHA512)),
            "164B7A7BFCF819E2E395FBE73B56E0A387BD64222E831FD610270CD7EA2505549758BF75C05A994A6D034F65F8F0E6FDCAEAB1A34D"
            "4A6B4B636E070A38BCE737");
  EXPECT_EQ(AsciiToHex(ssl.CalcHMAC("what do ya want for nothing?", "Jefe", dgstSHA1)),
            "EFFCDF6AE5EB2FA2D27416D5F184DF9C259A7C79");
  // A key longer than the block is hashed first, as the standard says.
  EXPECT_EQ(AsciiToHex(ssl.CalcHMAC("Test Using Larger Than Block-Size Key - Hash Key First",
                                    std::string(131, '\xAA'), dgstSHA256)),
            "60E431591EE0B67F0D8A26AACBF5B77F8E0BC6213728C5140546040F0EE37F54");
}

// ============================================================ certificate through the facade
namespace {
// Issues a certificate and hands it to a facade as a PFX with its password. Nothing is loaded yet;
// the first operation that needs the certificate does it. The certificate stays in the struct so a
// test can compare against the original.
struct FacadeComPFX {
  TCertificadoTeste cert;
  TDFeSSL ssl;
  explicit FacadeComPFX(TSSLCryptLib lib = cryOpenSSL, const TPedidoCertificado& pedido = {}) {
    cert = Autoridade().Emitir(pedido);
    ssl.SetSSLCryptLib(lib);
    ssl.SetDadosPFX(cert.PFX("1234"));
    ssl.SetSenha("1234");
  }
};
}  // namespace

TEST(DFeSSL, AssinaturaDeHashConfereComOCertificado) {
  for (TSSLCryptLib lib : {cryOpenSSL, cryWinCrypt}) {
    FacadeComPFX f(lib);
    // The last argument turns the hash into a signature made with the certificate's private key,
    // and the same argument to ValidarHash checks it with the public one. No load is requested
    // beforehand: CertificadoLido below shows that signing did it.
    AnsiString assinatura = f.ssl.CalcHash("conteúdo", dgstSHA256, outBinary, true);
    // An RSA signature is as long as the modulus, so 256 bytes mean a 2048-bit key.
    EXPECT_EQ(assinatura.size(), 256u);
    EXPECT_TRUE(f.ssl.ValidarHash("conteúdo", dgstSHA256, assinatura, true));
    EXPECT_FALSE(f.ssl.ValidarHash("conteúdo!", dgstSHA256, assinatura, true));
    EXPECT_TRUE(f.ssl.CertificadoLido());
    EXPECT_EQ(f.ssl.CertCNPJ(), "11222333000181");
  }
}

TEST(DFeSSL, NovaSenhaDescarregaOCertificado) {
  FacadeComPFX f;
  f.ssl.CarregarCertificado();
  f.ssl.SetSenha("1234");  // the same password: nothing happens
  EXPECT_TRUE(f.ssl.CertificadoLido());
  // A different password unloads the certificate but leaves the PFX bytes, so the next load tries
  // them with the new password and fails.
  f.ssl.SetSenha("outra");
  EXPECT_FALSE(f.ssl.CertificadoLido());
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { f.ssl.CarregarCertificado(); }),
            "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
}

TEST(DFeSSL, ArquivoPFXViraDadosPFX) {
  fake::TempDir pasta;
  TCertificadoTeste cert = Autoridade().Emitir({});
  fake::WriteBinaryFile(pasta.File("loja.pfx"), cert.PFX("1234"));
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetArquivoPFX(pasta.File("loja.pfx"));
  ssl.SetSenha("1234");
  ssl.CarregarCertificado();
  // Loading moves the file's content into DadosPFX and empties the path, so later loads work from
  // memory and do not need the file.
  EXPECT_EQ(ssl.ArquivoPFX(), "");
  EXPECT_FALSE(ssl.DadosPFX().empty());
  EXPECT_EQ(ssl.CertRazaoSocial(), "PADARIA SÃO JOSÉ LTDA");
}

// Compares a document's CNPJ with the certificate's. Punctuation is removed first, and a text that
// does not leave 14 digits passes without a check.
TEST(DFeSSL, ValidarCNPJCertificado) {
  FacadeComPFX f;
  EXPECT_NO_THROW(f.ssl.ValidarCNPJCertificado("1122233300018"));         // 13 digits: not checked
  EXPECT_NO_THROW(f.ssl.ValidarCNPJCertificado("11.222.333/0001-81"));
  // Only the first eight digits, 11222333, have to match, since they identify the company. The
  // next four number the branch, here 0002, which changes the check digits to 62.
  EXPECT_NO_THROW(f.ssl.ValidarCNPJCertificado("11.222.333/0002-62"));    // a branch of the same company
  // Fourteen digits with wrong check digits are reported as an invalid number, not as a mismatch.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] {
              f.ssl.ValidarCNPJCertificado("11222333000182");
            }).rfind("Erro CNPJ Documento: ", 0),
            0u);
  // This number is valid in itself, but its root 45997418 belongs to another company.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { f.ssl.ValidarCNPJCertificado("45.997.418/0001-53"); }),
            "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");

  TPedidoCertificado pessoa;
  pessoa.CN = "FULANO DE TAL:52998224725";
  pessoa.CNPJOtherName.clear();
  FacadeComPFX p(cryOpenSSL, pessoa);
  EXPECT_NO_THROW(p.ssl.ValidarCNPJCertificado("45.997.418/0001-53"));  // the certificate holds a CPF
}

// ============================================================ PFX from an address
TEST_F(TransporteFixture, PFXDeEnderecoUsaCopiaLocalValida) {
  fake::TempDir pasta;
  TCertificadoTeste cert = Autoridade().Emitir({});
  const std::string copia = pasta.File("loja.pfx");
  fake::WriteBinaryFile(copia, cert.PFX("1234"));
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLHttpLib(httpWinINet);
  ssl.SetURLPFX("https://certificados.exemplo/loja.pfx");
  ssl.SetArquivoPFX(copia);
  ssl.SetSenha("1234");
  ssl.CarregarCertificado();
  EXPECT_TRUE(TRoteiroTeste::Global().PedidosFeitos().empty());
  EXPECT_EQ(ssl.CertCNPJ(), "11222333000181");
}

TEST_F(TransporteFixture, PFXDeEnderecoPertoDoVencimentoBaixaUmaVezPorDia) {
  fake::TempDir pasta;
  TPedidoCertificado vencendo;
  // Ten days, in seconds, is close enough to expiry for the facade to look for a renewed
  // certificate.
  vencendo.SegundosValidade = 10L * 24 * 3600;
  TCertificadoTeste antigo = Autoridade().Emitir(vencendo);
  TPedidoCertificado renovado;
  renovado.SerialHex = "5A3D";
  TCertificadoTeste novo = Autoridade().Emitir(renovado);
  const std::string copia = pasta.File("sub/loja.pfx");
  ForceDirectories(pasta.File("sub"));
  fake::WriteBinaryFile(copia, antigo.PFX("1234"));
  // Written yesterday.
  struct timespec ontem[2] = {{time(nullptr) - 86400 - 3600, 0}, {time(nullptr) - 86400 - 3600, 0}};
  // Sets the copy's access and modification times back by 86400 + 3600 seconds, 25 hours, so it is
  // more than a full day old and the once-a-day limit does not hold the download back.
  utimensat(AT_FDCWD, copia.c_str(), ontem, 0);

  TRoteiroTeste::Global().Responder({200, novo.PFX("1234")});
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLHttpLib(httpWinINet);
  ssl.SetURLPFX("https://certificados.exemplo/loja.pfx");
  ssl.SetArquivoPFX(copia);
  ssl.SetSenha("1234");
  ssl.CarregarCertificado();
  auto pedidos = TRoteiroTeste::Global().PedidosFeitos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].Method, "GET");
  EXPECT_EQ(pedidos[0].URL, "https://certificados.exemplo/loja.pfx");
  // The caller's setting must read the same after the download as before it.
  EXPECT_TRUE(ssl.UseCertificateHTTP);
  EXPECT_EQ(ssl.CertNumeroSerie(), "5A3D");
  X509Ptr gravado;
  EVP_PKEYPtr chave;
  X509StackPtr cadeia;
  // The local copy must hold the new certificate as well; otherwise the next start would load the
  // expiring one again.
  ASSERT_EQ(LerPFX(fake::ReadBinaryFile(copia), "1234", gravado, chave, cadeia), TLeituraPFX::Ok);
  EXPECT_EQ(GetSerialNumber(gravado.get()), "5A3D");
  struct stat st;
  ASSERT_EQ(stat(copia.c_str(), &st), 0);
  // The file contains a private key, so only its owner may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TransporteFixture, PFXDeEnderecoStatusECorpo) {
  TCertificadoTeste cert = Autoridade().Emitir({});
  const std::string url = "https://certificados.exemplo/loja.pfx";
  // Builds a fresh facade per call and sets no local file, so each reply is judged by itself and
  // no earlier download can stand in for it.
  auto carregar = [&](const TRespostaTeste& r) {
    TRoteiroTeste::Global().Responder(r);
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(cryOpenSSL);
    ssl.SetSSLHttpLib(httpWinINet);
    ssl.SetURLPFX(url);
    ssl.SetSenha("1234");
    return Mensagem<EVexoDFeException>([&] { ssl.CarregarCertificado(); });
  };
  for (int status : {200, 201, 202}) EXPECT_EQ(carregar({status, cert.PFX("1234")}), "(nada levantado)") << status;
  // The status decides before the content does: 203 is refused although its body is the same good
  // PFX accepted with 200 to 202.
  EXPECT_EQ(carregar({203, cert.PFX("1234")}), "Http erro 203, baixando Certificado de " + url);
  // An empty body and one that is no PFX end in the same message.
  EXPECT_EQ(carregar({200, ""}), "Certificado obtido de " + url + " é inválido");
  EXPECT_EQ(carregar({200, "não é PFX"}), "Certificado obtido de " + url + " é inválido");
}

TEST_F(TransporteFixture, PFXDeEnderecoComOutroCNPJERecusado) {
  fake::TempDir pasta;
  TPedidoCertificado vencendo;
  // Five days of validity left make the facade download, while the old copy still supplies the
  // CNPJ that the new certificate has to match.
  vencendo.SegundosValidade = 5L * 24 * 3600;
  const std::string copia = pasta.File("loja.pfx");
  fake::WriteBinaryFile(copia, Autoridade().Emitir(vencendo).PFX("1234"));
  struct timespec ontem[2] = {{time(nullptr) - 2 * 86400, 0}, {time(nullptr) - 2 * 86400, 0}};
  utimensat(AT_FDCWD, copia.c_str(), ontem, 0);
  TPedidoCertificado outro;
  outro.CN = "OUTRA EMPRESA:45997418000153";
  // Both places that can hold the number are changed, so the new certificate carries
  // 45997418000153 whichever one is read.
  outro.CNPJOtherName = "45997418000153";
  TRoteiroTeste::Global().Responder({200, Autoridade().Emitir(outro).PFX("1234")});
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLHttpLib(httpWinINet);
  ssl.SetURLPFX("https://c.exemplo/x.pfx");
  ssl.SetArquivoPFX(copia);
  ssl.SetSenha("1234");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.CarregarCertificado(); }),
            "CNPJ do Certificado obtido de https://c.exemplo/x.pfx é diferente do CNPJ atual");
}

// ============================================================ HTTP
TEST_F(TransporteFixture, EnviarDaClasseBase) {
  TDFeSSL ssl;
  ssl.SetSSLHttpLib(httpWinINet);
  // Calls the transport class directly, so the facade's certificate loading takes no part.
  TDFeSSLHttpClass& http = ssl.SSLHttpClass();
  TRoteiroTeste::Global().Responder({200, "resposta"});
  // The body selects the method: an empty one makes a GET, any other a POST. Status 201 counts as
  // success, like 200.
  EXPECT_EQ(http.Enviar("", "https://ws.exemplo/consulta"), "resposta");
  TRoteiroTeste::Global().Responder({201, "criado"});
  EXPECT_EQ(http.Enviar("<x/>", "https://ws.exemplo/ws", "acao", "text/xml", "Bearer abc"), "criado");
  auto pedidos = TRoteiroTeste::Global().PedidosFeitos();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].Method, "GET");
  EXPECT_EQ(pedidos[1].Method, "POST");
  EXPECT_EQ(pedidos[1].Corpo, "<x/>");
  EXPECT_EQ(pedidos[1].SoapAction, "acao");
  EXPECT_EQ(pedidos[1].Cabecalhos, "Authorization: Bearer abc\r\n");

  TRoteiroTeste::Global().Responder({500, "<erro/>"});
  // For an HTTP error the message carries the status and, after a blank line, the reply body,
  // where a service's own fault text can be found.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { http.Enviar("<x/>", "https://ws.exemplo/ws"); }),
            "Erro Interno: 0\r\nErro HTTP: 500\r\nURL: https://ws.exemplo/ws\r\n\r\n<erro/>");
  TRespostaTeste falha;
  falha.Falha = true;
  TRoteiroTeste::Global().Responder(falha);
  // When no reply arrives the status is 0, and the transport's internal error number and its
  // description take the place of the body.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { http.Enviar("<x/>", "https://ws.exemplo/ws"); }),
            "Erro Interno: 12029\r\nErro HTTP: 0\r\nURL: https://ws.exemplo/ws\r\n"
            "Erro: Conexão com o Servidor falhou\r\n");
}

TEST_F(TransporteFixture, TransporteNaoRegistradoERecusado) {
  TDFeSSL ssl;
  ssl.SetSSLHttpLib(httpWinINet);
  // Registering nullptr withdraws the class for that library, so selecting it is refused and the
  // current transport stays in place.
  RegistrarSSLHttpClass(httpOpenSSL, nullptr);
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.SetSSLHttpLib(httpOpenSSL); }),
            "Suporte a \"httpOpenSSL\" não disponível nesta compilação");
  EXPECT_EQ(ssl.SSLHttpLib(), httpWinINet);
  EXPECT_EQ(ssl.SSLHttpClass().ClassName(), "TTransporteTeste");
}

TEST_F(TransporteFixture, EnviarCarregaOCertificadoAntesDeQualquerTrafego) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryOpenSSL);
  ssl.SetSSLHttpLib(httpWinINet);
  // These bytes are no PFX, so loading must fail, and the empty request list shows that it did so
  // before anything was sent.
  ssl.SetDadosPFX("não é PFX");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.Enviar("<x/>", "https://ws.exemplo/ws"); }),
            "Erro ao ler informações do Certificado.\r\nProvavelmente a senha está errada");
  EXPECT_TRUE(TRoteiroTeste::Global().PedidosFeitos().empty());
  ssl.UseCertificateHTTP = false;
  // The bad bytes are still set, but without a client certificate they are not read and the send
  // goes through. An empty media type becomes the SOAP 1.2 default.
  EXPECT_EQ(ssl.Enviar("<x/>", "https://ws.exemplo/ws"), "<ok/>");
  EXPECT_EQ(TRoteiroTeste::Global().PedidosFeitos().at(0).MimeType, "application/soap+xml; charset=utf-8");
}

// SOAP 1.2 carries the action in the media type; the SOAPAction header goes
// too (the transports add it), for the services still on SOAP 1.1.
TEST(TipoMimeSOAP, AcaoComoParametroDoTipoSoap12) {
  const std::string acao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote";
  const struct {
    const char* MimeType;
    std::string SoapAction;
    std::string Esperado;
  } casos[] = {
      {"", acao, "application/soap+xml; charset=utf-8; action=\"" + acao + "\""},
      {"", "", "application/soap+xml; charset=utf-8"},
      {"application/soap+xml", acao, "application/soap+xml; action=\"" + acao + "\""},
      {"Application/SOAP+XML ; charset=UTF-8", acao, "Application/SOAP+XML ; charset=UTF-8; action=\"" + acao + "\""},
      {"application/soap+xml; action=\"outra\"", acao, "application/soap+xml; action=\"outra\""},
      {"application/soap+xml; Action=outra", acao, "application/soap+xml; Action=outra"},
      {"text/xml; charset=utf-8", acao, "text/xml; charset=utf-8"},
      {"application/json", acao, "application/json"},
  };
  // The action is appended only to application/soap+xml, matched without regard to case or to
  // blanks before the ';'. An action parameter already present wins, in either spelling, other
  // media types pass unchanged, and with no action the default type is left bare.
  for (const auto& c : casos)
    EXPECT_EQ(TipoMimeSOAP(c.MimeType, c.SoapAction), c.Esperado) << c.MimeType << " / " << c.SoapAction;
}

TEST(DescricaoFalhaHTTP, StatusETextoDaFalha) {
  const std::string falha12 =
      "<?xml version=\"1.0\"?><env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
      "<env:Fault><env:Code><env:Value>env:Sender</env:Value></env:Code><env:Reason><env:Text xml:lang=\"en\">"
      "Action missing</env:Text></env:Reason></env:Fault></env:Body></env:Envelope>";
  const std::string falha11 =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><faultcode>s:Client"
      "</faultcode><faultstring>Server did not recognize the value of HTTP Header SOAPAction</faultstring></s:Fault>"
      "</s:Body></s:Envelope>";
  // Repeats the layout of the errors raised by the HTTP class: the first %s is the status, the
  // second the optional error line. DescricaoFalhaHTTP works on that text, so a change to the
  // layout has to be made on both sides.
  const std::string cabeca = "Erro Interno: 0\r\nErro HTTP: %s\r\nURL: https://sefaz/ws\r\n%s\r\n";
  const struct {
    std::string Mensagem;
    std::string Esperado;
  } casos[] = {
      {Format(cabeca, "400", "") + falha12, "HTTP 400: Action missing"},
      {"WebService Consulta Status serviço:\r\n- Inativo ou Inoperante tente novamente.\r\n" +
           Format(cabeca, "500", "") + falha11,
       "HTTP 500: Server did not recognize the value of HTTP Header SOAPAction"},
      {"Erro na thread de envio: " + Format(cabeca, "400", "") + falha12, "HTTP 400: Action missing"},
      {Format(cabeca, "503", "") + "<html><body><h1>Service Unavailable</h1></body></html>",
       "HTTP 503: Service Unavailable"},
      {Format(cabeca, "404", "Erro: 0 - ") + "", "HTTP 404"},
      {Format(cabeca, "0", "Erro: 12029 - Conexão com o Servidor falhou"), ""},
      {"Timeout - Não foi possível obter a resposta do servidor", ""},
  };
  // The status line is found wherever it stands, also behind a prefix added on the way. The reason
  // comes from the SOAP 1.2 Text, the SOAP 1.1 faultstring or the text of an HTML page; without
  // one the status stands alone, as in "HTTP 404". Status 0 or a message without a status gives an
  // empty string.
  for (const auto& c : casos) EXPECT_EQ(DescricaoFalhaHTTP(c.Mensagem), c.Esperado) << c.Mensagem;
}

// The direct send and the one through a thread must hand the transport the same media type and the
// same action.
TEST_F(TransporteFixture, EnvioLevaAAcaoNoTipoComOuSemThread) {
  TDFeSSL ssl;
  ssl.SetSSLHttpLib(httpWinINet);
  ssl.UseCertificateHTTP = false;
  ssl.Enviar("<x/>", "https://ws.exemplo/ws", "urn:acao");
  ssl.TimeOutPorThread = true;
  ssl.Enviar("<x/>", "https://ws.exemplo/ws", "urn:acao");
  auto pedidos = TRoteiroTeste::Global().PedidosFeitos();
  ASSERT_EQ(pedidos.size(), 2u);
  for (const auto& pedido : pedidos) {
    EXPECT_EQ(pedido.MimeType, "application/soap+xml; charset=utf-8; action=\"urn:acao\"");
    EXPECT_EQ(pedido.SoapAction, "urn:acao");
  }
}

TEST_F(TransporteFixture, EnvioPorThreadLevaAutorizacaoSomenteSemThread) {
  TDFeSSL ssl;
  ssl.SetSSLHttpLib(httpWinINet);
  ssl.UseCertificateHTTP = false;
  ssl.Enviar("<x/>", "https://ws.exemplo/ws", "", "", "Bearer abc");
  // The authorization argument reaches the transport on the direct path; the same call through the
  // thread sends no extra header.
  ssl.TimeOutPorThread = true;
  EXPECT_EQ(ssl.Enviar("<x/>", "https://ws.exemplo/ws", "", "", "Bearer abc"), "<ok/>");
  auto pedidos = TRoteiroTeste::Global().PedidosFeitos();
  ASSERT_EQ(pedidos.size(), 2u);
  EXPECT_EQ(pedidos[0].Cabecalhos, "Authorization: Bearer abc\r\n");
  EXPECT_EQ(pedidos[1].Cabecalhos, "");
}

TEST_F(TransporteFixture, EnvioPorThreadErrosERespostaVazia) {
  TDFeSSL ssl;
  ssl.SetSSLHttpLib(httpWinINet);
  ssl.UseCertificateHTTP = false;
  ssl.TimeOutPorThread = true;
  TRoteiroTeste::Global().Responder({500, "<erro/>"});
  std::string erro = Mensagem<EVexoDFeException>([&] { ssl.Enviar("<x/>", "https://ws.exemplo/ws"); });
  // An exception inside the send thread is raised again in the calling thread, with a prefix in
  // front of the original text.
  EXPECT_EQ(erro.rfind("Erro na thread de envio: Erro Interno: 0\r\nErro HTTP: 500", 0), 0u) << erro;
  // An empty body is an answer, not a time-out: the caller sees it as such.
  TRoteiroTeste::Global().Responder({200, ""});
  EXPECT_EQ(ssl.Enviar("<x/>", "https://ws.exemplo/ws"), "");
  // The constructor refuses bad arguments, so no send is started for them.
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { TDFeSendThread t(&ssl, nullptr, "", "u", "", ""); }),
            "TDFeSendThread, parâmetros inválidos");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { TDFeSendThread t(nullptr, nullptr, "x", "u", "", ""); }),
            "TDFeSendThread, parâmetros inválidos");
}

// Time-outs below one second work; a send given up at its deadline still
// holds the send lock until its transport returns.
TEST_F(TransporteFixture, EnvioPorThreadExpiraEOProximoEspera) {
  TDFeSSL ssl;
  ssl.SetSSLHttpLib(httpWinINet);
  ssl.UseCertificateHTTP = false;
  ssl.TimeOutPorThread = true;
  ssl.TimeOut = 300;
  TRespostaTeste lenta;
  lenta.AtrasoMs = 1500;
  // The transport ignores the request to stop and holds out for its full 1500 ms, five times the
  // 300 ms time-out.
  lenta.IgnorarAbortar = true;
  TRoteiroTeste::Global().Responder(lenta);
  auto inicio = steady_clock::now();
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { ssl.Enviar("<x/>", "https://ws.exemplo/ws"); }),
            "Timeout - Não foi possível obter a resposta do servidor");
  long esperou = Milissegundos(inicio);
  // The lower limit leaves 20 ms for timer inaccuracy around the 300 ms deadline; the upper one,
  // below 1500, shows that the caller did not wait for the transport.
  EXPECT_GE(esperou, 280);
  EXPECT_LT(esperou, 1200);

  ssl.TimeOutPorThread = false;
  // This direct send waits for the lock held by the abandoned one and then gets its own answer,
  // not the late reply. The time is counted from the first send, so about 1500 ms must have
  // passed, less a 100 ms margin.
  EXPECT_EQ(ssl.Enviar("<y/>", "https://ws.exemplo/ws"), "<ok/>");
  EXPECT_GE(Milissegundos(inicio), 1400);  // waited for the first send's transport
}

// Threaded sends of one facade from several threads at once: each is
// answered or given up, and the facade keeps track of the abandoned ones.
TEST_F(TransporteFixture, EnviosPorThreadSimultaneos) {
  TDFeSSL ssl;
  ssl.SetSSLHttpLib(httpWinINet);
  ssl.UseCertificateHTTP = false;
  ssl.TimeOutPorThread = true;
  // Zero expires at once, not after an endless wait. With replies delayed by 1 ms, sends are given
  // up while others are starting, which is the situation under test.
  ssl.TimeOut = 0;
  // One delayed reply for each send below: 4 threads times 50 sends make 200. Sends beyond the
  // queue would get the default answer without this delay.
  for (int i = 0; i < 200; ++i) {
    TRespostaTeste r;
    r.AtrasoMs = 1;
    TRoteiroTeste::Global().Responder(r);
  }
  std::vector<std::thread> caixas;
  std::atomic<int> falhas{0};
  for (int t = 0; t < 4; ++t)
    caixas.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        try {
          // The result is not checked, since either outcome is allowed here. An exception of
          // another type would escape the thread and end the process.
          ssl.Enviar("<x/>", "https://ws.exemplo/ws");
        } catch (const EVexoDFeException&) {
          ++falhas;
        }
      }
    });
  // Joining first makes the count final and lets no thread use the facade after it is destroyed.
  for (std::thread& t : caixas) t.join();
  EXPECT_GT(falhas.load(), 0);
}

TEST_F(TransporteFixture, EnvioAbandonadoEAbortado) {
  TDFeSSL ssl;
  ssl.SetSSLHttpLib(httpWinINet);
  ssl.UseCertificateHTTP = false;
  ssl.TimeOutPorThread = true;
  ssl.TimeOut = 100;
  TRespostaTeste lenta;
  // This transport obeys the request to stop, so its 5000 ms delay is cut short.
  lenta.AtrasoMs = 5000;
  TRoteiroTeste::Global().Responder(lenta);
  auto inicio = steady_clock::now();
  EXPECT_THROW(ssl.Enviar("<x/>", "https://ws.exemplo/ws"), EVexoDFeException);
  ssl.TimeOutPorThread = false;
  ssl.Enviar("<y/>", "https://ws.exemplo/ws");
  // Both sends finish well below the 5000 ms delay, so the lock was released by the interruption
  // and not by the reply.
  EXPECT_LT(Milissegundos(inicio), 3000);  // the abandoned send was interrupted
}

// A send given up at its deadline may still read the certificate: unloading
// it waits until that send's transport has returned.
TEST_F(TransporteFixture, DescarregarCertificadoEsperaOEnvioAbandonado) {
  TDFeSSL ssl;
  ssl.SetSSLHttpLib(httpWinINet);
  ssl.UseCertificateHTTP = false;
  ssl.TimeOutPorThread = true;
  ssl.TimeOut = 200;
  TRespostaTeste lenta;
  lenta.AtrasoMs = 1500;
  lenta.IgnorarAbortar = true;
  TRoteiroTeste::Global().Responder(lenta);
  auto inicio = steady_clock::now();
  EXPECT_THROW(ssl.Enviar("<x/>", "https://ws.exemplo/ws"), EVexoDFeException);
  EXPECT_LT(Milissegundos(inicio), 1200);
  // The send gave up after 200 ms, but its transport runs on to 1500 ms. Unloading has to block
  // until then, as freeing the key and certificate earlier could pull them away from a thread
  // still using them.
  ssl.DescarregarCertificado();
  EXPECT_GE(Milissegundos(inicio), 1400);
}

// ============================================================ signature helpers
TEST(DFeSSL, AlgoritmoDaAssinatura) {
  // Builds the smallest signature that GetSignDigestAlgorithm needs, with the given algorithm
  // address in place.
  auto xml = [](const std::string& algoritmo) {
    return "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><SignatureMethod Algorithm=\"" +
           algoritmo + "\"/></SignedInfo></Signature>";
  };
  EXPECT_EQ(TDFeSSLXmlSignClass::GetSignDigestAlgorithm(xml("http://www.w3.org/2000/09/xmldsig#rsa-sha1")),
            dgstSHA1);
  EXPECT_EQ(TDFeSSLXmlSignClass::GetSignDigestAlgorithm(xml("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256")),
            dgstSHA256);
  // The algorithm is recognised without regard to case.
  EXPECT_EQ(TDFeSSLXmlSignClass::GetSignDigestAlgorithm(xml("http://www.w3.org/2001/04/xmldsig-more#RSA-SHA512")),
            dgstSHA512);
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] {
              // The address is known but its algorithm is not accepted: the message quotes the
              // part after the '#'. XML without a SignatureMethod gets a different message, so the
              // two causes can be told apart.
              TDFeSSLXmlSignClass::GetSignDigestAlgorithm(xml("http://www.w3.org/2001/04/xmldsig-more#rsa-md5"));
            }),
            "Digest Algorithm, \"rsa-md5\" não suportado");
  EXPECT_EQ(Mensagem<EVexoDFeException>([&] { TDFeSSLXmlSignClass::GetSignDigestAlgorithm("<a/>"); }),
            "Não foi possivel recuperar o \"Digest Algorithm\" do XML");
}
