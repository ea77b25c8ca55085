#include "fiscal/base/VexoEAD.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "testing/TestTools.h"

namespace {

using fake::ReadBinaryFile;
using fake::RunTool;
using fake::ShellQuote;
using fake::WriteBinaryFile;

// Keys made once for the whole suite with the openssl tool; none is kept.
class VexoEADTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new fake::TempDir;
    for (const std::string name : {"key", "other"}) {
      auto result = RunTool("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " +
                            ShellQuote(File(name + ".pem")) + " && chmod 600 " + ShellQuote(File(name + ".pem")) +
                            " && openssl pkey -in " + ShellQuote(File(name + ".pem")) + " -pubout -out " +
                            ShellQuote(File(name + ".pub")));
      ASSERT_EQ(result.ExitCode, 0) << result.Errors;
    }
  }
  static void TearDownTestSuite() { delete dir; }
  static std::string File(const std::string& name) { return dir->File(name); }

  void SetUp() override { UseKeys("key"); }
  void UseKeys(const std::string& name) {
    const std::string privateKey = ReadBinaryFile(File(name + ".pem"));
    const std::string publicKey = ReadBinaryFile(File(name + ".pub"));
    ead.OnGetChavePrivada = [privateKey](AnsiString& key) { key = privateKey; };
    ead.OnGetChavePublica = [publicKey](AnsiString& key) { key = publicKey; };
  }
  // The message of the EVexoEADException that `action` raises.
  template <class Action>
  static std::string Failure(Action action) {
    try {
      action();
    } catch (const EVexoEADException& e) {
      return e.what();
    }
    return "(nothing raised)";
  }

  static fake::TempDir* dir;
  TVexoEAD ead;
};
fake::TempDir* VexoEADTest::dir = nullptr;

TEST_F(VexoEADTest, SignatureVerifiesWithOpensslDgst) {
  const std::string text = "Relatório de vendas do caixa 001\r\ntotal: 1.234,56\r\n";
  WriteBinaryFile(File("text.txt"), text);
  struct Case { TVexoEADDgst digest; const char* option; };
  for (Case c : {Case{dgstSHA256, "-sha256"}, Case{dgstSHA1, "-sha1"}, Case{dgstMD5, "-md5"}, Case{dgstSHA512, "-sha512"}}) {
    WriteBinaryFile(File("text.sig"), ead.CalcularAssinatura(text, c.digest, outBinary));
    auto result = RunTool(std::string("openssl dgst ") + c.option + " -verify " + ShellQuote(File("key.pub")) +
                          " -signature " + ShellQuote(File("text.sig")) + " " + ShellQuote(File("text.txt")));
    EXPECT_EQ(result.ExitCode, 0) << c.option << result.Output << result.Errors;
    EXPECT_NE(result.Output.find("Verified OK"), std::string::npos);
  }
  WriteBinaryFile(File("text.sig"), ead.CalcularAssinaturaArquivo(File("text.txt"), dgstSHA256, outBinary));
  WriteBinaryFile(File("text.txt"), text + "x");
  auto result = RunTool("openssl dgst -sha256 -verify " + ShellQuote(File("key.pub")) + " -signature " +
                        ShellQuote(File("text.sig")) + " " + ShellQuote(File("text.txt")));
  EXPECT_NE(result.ExitCode, 0);
}

TEST_F(VexoEADTest, VerifiesSignaturesMadeByOpenssl) {
  const std::string text = "Movimento do dia 20/11/2019";
  WriteBinaryFile(File("day.txt"), text);
  auto result = RunTool("openssl dgst -sha256 -sign " + ShellQuote(File("key.pem")) + " -out " +
                        ShellQuote(File("day.sig")) + " " + ShellQuote(File("day.txt")));
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  const AnsiString signature = ReadBinaryFile(File("day.sig"));
  EXPECT_TRUE(ead.VerificarAssinatura(text, signature, dgstSHA256));
  std::istringstream stream(text);
  EXPECT_TRUE(ead.VerificarAssinatura(stream, signature, dgstSHA256));
  EXPECT_FALSE(ead.VerificarAssinatura(text + " ", signature, dgstSHA256));
  EXPECT_FALSE(ead.VerificarAssinatura(text, signature, dgstSHA1));
  // A malformed signature is simply not valid.
  EXPECT_FALSE(ead.VerificarAssinatura(text, "", dgstSHA256));
  EXPECT_FALSE(ead.VerificarAssinatura(text, signature.substr(1), dgstSHA256));
  EXPECT_FALSE(ead.VerificarAssinatura(text, std::string(512, '\xFF'), dgstSHA256));
  UseKeys("other");
  EXPECT_FALSE(ead.VerificarAssinatura(text, signature, dgstSHA256));
}

TEST_F(VexoEADTest, DigestsInEachOutputForm) {
  EXPECT_EQ(ead.CalcularHash("", dgstMD5, outHexa), "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(ead.MD5FromString("abc"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(ead.CalcularHash("abc", dgstSHA1, outBase64), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  EXPECT_EQ(ead.CalcularHash("abc", dgstSHA256, outBinary).size(), 32u);
  EXPECT_EQ(ead.CalcularHash("abc", dgstRMD160, outHexa), "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC");
  EXPECT_EQ(ead.CalcularHash("", dgstMD4, outHexa), "31D6CFE0D16AE931B73C59D7E0C089C0");
  TStringList lines;
  lines.Add("linha 1");
  lines.Add("linha 2");
  EXPECT_EQ(ead.CalcularHash(lines, dgstSHA256), ead.CalcularHash("linha 1\r\nlinha 2\r\n", dgstSHA256));
  WriteBinaryFile(File("abc.txt"), "abc");
  EXPECT_EQ(ead.MD5FromFile(File("abc.txt")), "900150983CD24FB0D6963F7D28E17F72");
  // SHA-0 is gone from the library: the digest cannot be loaded.
  EXPECT_EQ(Failure([&] { ead.CalcularHash("abc", dgstSHA); }), "Erro ao carregar Digest: sha");
  EXPECT_EQ(Failure([&] { ead.VerificarAssinatura("abc", "x", dgstSHA); }), "Erro ao carregar Digest: sha");
}

TEST_F(VexoEADTest, NoPrivateKeyIsBuiltIn) {
  TVexoEAD bare;
  EXPECT_EQ(Failure([&] { bare.CalcularEAD("dados"); }),
            "Chave RSA Privada não especificada no evento: \"OnGetChavePrivada\" nem em \"ArquivoChavePrivada\"");
  EXPECT_EQ(Failure([&] { bare.VerificarAssinatura("dados", "x", dgstMD5); }),
            "Chave RSA Publica não especificada no evento: \"OnGetChavePublica\"");

  bare.ArquivoChavePrivada = File("key.pem");  // the key from a file named in the settings
  const AnsiString signature = bare.CalcularAssinatura("dados", dgstSHA256, outBinary);
  EXPECT_TRUE(ead.VerificarAssinatura("dados", signature, dgstSHA256));

  bare.OnGetChavePrivada = [](AnsiString& key) { key = ReadBinaryFile(File("other.pem")); };  // the event first
  EXPECT_NE(bare.CalcularAssinatura("dados", dgstSHA256, outBinary), signature);

  bare.OnGetChavePrivada = nullptr;
  bare.ArquivoChavePrivada = File("missing.pem");
  EXPECT_EQ(Failure([&] { bare.CalcularEAD("dados"); }), "Arquivo: " + File("missing.pem") + " não encontrado!");
  ead.OnGetChavePrivada = [](AnsiString& key) { key = "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----"; };
  EXPECT_EQ(Failure([&] { ead.CalcularEAD("dados"); }), "Erro ao ler a Chave");
}

TEST_F(VexoEADTest, SigningAFileAppendsTheEADLine) {
  const std::string body = "Registro 1\r\nRegistro 2 sem quebra";
  WriteBinaryFile(File("arq.txt"), body);
  const std::string line = ead.AssinarArquivoComEAD(File("arq.txt"));
  ASSERT_EQ(line.size(), 259u);
  EXPECT_TRUE(line.starts_with("EAD"));
  const std::string signed1 = ReadBinaryFile(File("arq.txt"));
  EXPECT_EQ(signed1, body + "\r\n" + line);
  EXPECT_TRUE(ead.VerificarEADArquivo(File("arq.txt")));
  EXPECT_EQ(ead.LeEADArquivo(File("arq.txt")), line);

  // An independent check: the line is the RSA signature of the MD5 of what precedes it.
  WriteBinaryFile(File("arq.body"), body + "\r\n");
  WriteBinaryFile(File("arq.sig"), HexToAscii(line.substr(3)));
  auto result = RunTool("openssl dgst -md5 -verify " + ShellQuote(File("key.pub")) + " -signature " +
                        ShellQuote(File("arq.sig")) + " " + ShellQuote(File("arq.body")));
  EXPECT_EQ(result.ExitCode, 0) << result.Output << result.Errors;

  // Signed again with the old line removed: the same file, CR LF not doubled.
  EXPECT_EQ(ead.AssinarArquivoComEAD(File("arq.txt"), true), line);
  EXPECT_EQ(ReadBinaryFile(File("arq.txt")), signed1);

  EXPECT_EQ(ead.RemoveEADArquivo(File("arq.txt")), line);
  EXPECT_EQ(ReadBinaryFile(File("arq.txt")), body + "\r\n");
}

TEST_F(VexoEADTest, FilesWithoutAnEADLineAreLeftAlone) {
  for (const std::string& content : {std::string("sem assinatura\r\n"), std::string(300, 'A') + "\r\n", std::string()}) {
    WriteBinaryFile(File("plain.txt"), content);
    EXPECT_EQ(ead.LeEADArquivo(File("plain.txt")), "");
    EXPECT_EQ(ead.RemoveEADArquivo(File("plain.txt")), "");
    EXPECT_EQ(ReadBinaryFile(File("plain.txt")), content);
  }
  AnsiString text = "dados\r\nEAD" + std::string(256, '0') + "\r\n";
  EXPECT_EQ(ead.RemoveEAD(text), "EAD" + std::string(256, '0') + "\r\n");
  EXPECT_EQ(text, "dados\r\n");
}

TEST_F(VexoEADTest, VerifyingEADLinesOfTexts) {
  const std::string data = "linha 1\r\nlinha 2\r\n";
  const std::string good = data + "EAD" + ead.CalcularEAD(data);
  EXPECT_TRUE(ead.VerificarEAD(good));
  EXPECT_TRUE(ead.VerificarEAD(good + "\r\n"));  // line breaks after the line are not data
  TStringList lines;
  lines.SetText(good);
  EXPECT_TRUE(ead.VerificarEAD(lines));

  EXPECT_EQ(Failure([&] { ead.VerificarEAD(data + "EAD" + std::string(254, 'A')); }), "EAD deve conter 256 caracteres");
  EXPECT_EQ(Failure([&] { ead.VerificarEAD(data); }), "Registro EAD não informado ou não existe no final do Arquivo");
  EXPECT_EQ(Failure([&] { ead.VerificarEAD(TStringList()); }), "Conteudo Informado é vazio");
  std::string tampered = good;
  tampered[3] = 'X';
  EXPECT_TRUE(Failure([&] { ead.VerificarEAD(tampered); }).starts_with("Não foi possível verificar a assinatura do arquivo:\r\n\r\n"));
  // Another key: refused, or the signature does not even fit its modulus.
  UseKeys("other");
  const std::string message = Failure([&] { ead.VerificarEAD(good); });
  EXPECT_TRUE(message.starts_with("Não foi possível verificar a assinatura") || message == "Erro ao descriptografar EAD")
      << message;

  TVexoEAD noKey;
  EXPECT_EQ(Failure([&] { noKey.VerificarEAD(good); }), "Chave RSA Publica não especificada no evento: \"OnGetChavePublica\"");
}

TEST_F(VexoEADTest, AcceptsTheMD5WrappedAnotherWayInsideTheSignature) {
  // A fiscal printer signs a block of its own making that holds the MD5
  // somewhere, with the bare RSA operation.
  const std::string data = "arquivo do ECF\r\n";
  const std::string md5 = HexToAscii(ead.MD5FromString(data));
  std::string block = std::string(1, '\0') + std::string(40, '\x5A') + md5;
  block += std::string(128 - block.size(), '\x33');
  WriteBinaryFile(File("block.bin"), block);
  // The bare private-key operation: a "decryption" without padding.
  auto result = RunTool("openssl pkeyutl -decrypt -inkey " + ShellQuote(File("key.pem")) +
                        " -pkeyopt rsa_padding_mode:none -in " + ShellQuote(File("block.bin")) + " -out " +
                        ShellQuote(File("block.sig")));
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  const std::string line = "EAD" + AsciiToHex(ReadBinaryFile(File("block.sig")));
  EXPECT_TRUE(ead.VerificarEAD(data + line));
  std::istringstream stream(data);
  EXPECT_TRUE(ead.VerificarEAD(stream, line));
}

TEST_F(VexoEADTest, StreamsAreReadInBlocksWithProgress) {
  ead.SetBufferSize(100);
  EXPECT_EQ(ead.BufferSize(), 1024);
  std::vector<std::pair<int64_t, int64_t>> reports;
  ead.OnProgress = [&](int64_t done, int64_t total) { reports.emplace_back(done, total); };
  std::istringstream stream(std::string(3000, 'x'));
  stream.seekg(500);  // streams are always read from 0
  EXPECT_EQ(ead.CalcularHash(stream, dgstMD5), ead.CalcularHash(std::string(3000, 'x'), dgstMD5));
  const std::vector<std::pair<int64_t, int64_t>> expected = {{0, 3000}, {1024, 3000}, {2048, 3000}, {3000, 3000}};
  EXPECT_EQ(std::vector(reports.begin(), reports.begin() + 4), expected);
}

TEST_F(VexoEADTest, GeneratedKeysWorkWithOpenssl) {
  AnsiString publicKey, privateKey;
  ead.GerarChaves(publicKey, privateKey);
  EXPECT_TRUE(privateKey.starts_with("-----BEGIN RSA PRIVATE KEY-----"));
  EXPECT_TRUE(publicKey.starts_with("-----BEGIN PUBLIC KEY-----"));
  WriteBinaryFile(File("gen.pem"), privateKey);
  auto result = RunTool("openssl pkey -in " + ShellQuote(File("gen.pem")) + " -pubout");
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  EXPECT_EQ(result.Output, publicKey);
  result = RunTool("openssl rsa -in " + ShellQuote(File("gen.pem")) + " -text -noout");
  EXPECT_NE(result.Output.find("Private-Key: (1024 bit"), std::string::npos) << result.Output;

  ead.OnGetChavePrivada = [&](AnsiString& key) { key = privateKey; };
  EXPECT_EQ(ead.CalcularChavePublica(), publicKey);
  ead.OnGetChavePublica = [&](AnsiString& key) { key = publicKey; };
  EXPECT_TRUE(ead.VerificarEAD("x\r\nEAD" + ead.CalcularEAD("x\r\n")));
}

TEST_F(VexoEADTest, ModulusExponentAndTheXmlKeyForm) {
  std::string modulus, exponent;
  ead.CalcularModuloeExpoente(modulus, exponent);
  auto result = RunTool("openssl rsa -pubin -in " + ShellQuote(File("key.pub")) + " -modulus -noout");
  EXPECT_EQ(result.Output, "Modulus=" + modulus + "\n");
  EXPECT_EQ(exponent, "010001");  // whole bytes, as the library prints it

  ASSERT_TRUE(ead.GerarXMLeECFc("Quorsys", File("xml")));
  const std::string xml = ReadBinaryFile(File("xml/Quorsys.xml"));
  EXPECT_EQ(xml, ead.GerarXMLeECFc("Quorsys"));
  EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\"?>\r\n\r\n<empresa_desenvolvedora>\r\n  <nome>Quorsys</nome>\r\n"));
  EXPECT_NE(xml.find("    <modulo>" + modulus + "</modulo>\r\n"), std::string::npos);
  EXPECT_EQ(ead.ConverteXMLeECFcParaOpenSSL(File("xml/Quorsys.xml")), ReadBinaryFile(File("key.pub")));

  // The XML form serves as the public key of a verification.
  const std::string line = "EAD" + ead.CalcularEAD("abc\r\n");
  ead.OnGetChavePublica = [&](AnsiString& key) { key = xml; };
  EXPECT_TRUE(ead.VerificarEAD("abc\r\n" + line));

  struct Case { std::string modulo, expoente, message; };
  const Case cases[] = {
      {"", "10001", "Erro: Modulo não informada"},
      {"C0FFEE", " ", "Erro: Expoente não informado"},
      {"C0FFEE", "1000G", "Erro: Expoente inválido"},
      {"C0FFEE!", "10001", "Erro: Modulo inválido"},
  };
  for (const Case& c : cases) {
    ead.OnGetChavePublica = [&](AnsiString& key) {
      key = "<chave><modulo>" + c.modulo + "</modulo><expoente_publico>" + c.expoente + "</expoente_publico></chave>";
    };
    EXPECT_EQ(Failure([&] { ead.CalcularModuloeExpoente(modulus, exponent); }), c.message);
  }
  EXPECT_EQ(Failure([&] { ead.ConverteXMLeECFcParaOpenSSL(File("none.xml")); }),
            "Arquivo: " + File("none.xml") + " não encontrado!");
}

TEST_F(VexoEADTest, OpenSSHPublicKeyFormBothWays) {
  auto result = RunTool("ssh-keygen -y -f " + ShellQuote(File("key.pem")));
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  const std::string ssh = result.Output.substr(0, result.Output.find_first_of(" \n", 8));
  EXPECT_EQ(ead.ConverteChavePublicaParaOpenSSH(), ssh);
  EXPECT_EQ(ead.ConverterChavePublicaDeOpenSSH(ssh + " comentario"), ReadBinaryFile(File("key.pub")));
  const std::string others = "ssh-ed25519 " + EncodeBase64(std::string("\0\0\0\x0bssh-ed25519", 15));
  for (const std::string& bad : {std::string("ssh-rsa"), std::string("ssh-rsa !!!!"), others})
    EXPECT_EQ(Failure([&] { ead.ConverterChavePublicaDeOpenSSH(bad); }), "Conteudo de chave Publica de OpenSSH inválido") << bad;
}

TEST_F(VexoEADTest, KeysOfAPfxFile) {
  auto result = RunTool("cd " + ShellQuote(dir->Path()) +
                        " && openssl req -x509 -key key.pem -subj /CN=loja -days 2 -out cert.pem"
                        " && openssl pkcs12 -export -inkey key.pem -in cert.pem -passout pass:s3nha -out loja.pfx");
  ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  AnsiString privateKey, publicKey;
  ead.LerChavesArquivoPFX(File("loja.pfx"), "s3nha", privateKey, publicKey);
  EXPECT_TRUE(privateKey.starts_with("-----BEGIN RSA PRIVATE KEY-----"));
  EXPECT_EQ(publicKey, ReadBinaryFile(File("key.pub")));
  std::istringstream stream(ReadBinaryFile(File("loja.pfx")));
  ead.LerChavesPFX(stream, "s3nha", privateKey, publicKey);
  EXPECT_EQ(publicKey, ReadBinaryFile(File("key.pub")));

  EXPECT_EQ(Failure([&] { ead.LerChavesArquivoPFX(File("loja.pfx"), "errada", privateKey, publicKey); }),
            "Erro ao interpretar PFX");
  EXPECT_EQ(Failure([&] { ead.LerChavesPFX(std::string_view("not a pfx"), "", privateKey, publicKey); }),
            "Erro ao ler PFX");
}

TEST_F(VexoEADTest, NamedFilesAreChecked) {
  EXPECT_EQ(Failure([&] { ead.MD5FromFile(" "); }), "Nome do arquivo não informado!");
  EXPECT_EQ(Failure([&] { ead.VerificarEADArquivo(File("nada.txt")); }), "Arquivo: " + File("nada.txt") + " não encontrado!");
  EXPECT_EQ(Failure([&] { ead.CalcularEADArquivo(""); }), "Nome do arquivo não informado!");
  EXPECT_THROW(ead.AssinarArquivoComEAD(File("nada.txt")), EFOpenError);
}

}  // namespace
