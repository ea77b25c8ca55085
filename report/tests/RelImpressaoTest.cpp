// Printing through Qt to CUPS queues of a print server of the test's own.
#include <gtest/gtest.h>

#include "platform/SysUtils.h"
#include "report/Relatorio.h"
#include "testing/CupsServer.h"
#include "testing/TestTools.h"

namespace {

// The text does not end in ".fr3", so CarregarModelo takes it as the template itself. It uses no
// table or variable, so Preparar needs nothing registered.
const char* kModelo =
    "<relatorio><pagina formato=\"bobina80\"><banda tipo=\"titulo\" altura=\"6\">"
    "<texto largura=\"70\" altura=\"6\">COMPROVANTE DE TESTE</texto></banda></pagina></relatorio>";

// One print server for the whole program: the CUPS client library keeps
// the first server it talked to.
class Impressao : public ::testing::Test {
protected:
  // Without cupsd the pointer stays null and SetUp skips each test instead of failing it.
  static void SetUpTestSuite() {
    if (fake::CupsServer::Available()) cups = new fake::CupsServer;
  }
  static void TearDownTestSuite() {
    delete cups;
    cups = nullptr;
  }
  // Each test gets its own report, options and folder, but the server is shared and its queues and
  // default are not reset here. A test that depends on the default queue must therefore set or
  // clear it itself.
  void SetUp() override {
    if (!cups) GTEST_SKIP() << "cupsd não está instalado";
    rel.CarregarModelo(kModelo);
    ASSERT_TRUE(rel.Preparar());
    opcoes.Silencioso = true;
  }
  // The job arrives as PDF bytes; pdftotext reads them from a file, and the "-" sends the text to
  // its standard output, where Output picks it up.
  std::string TextoDoTrabalho(const std::string& Bytes) {
    fake::WriteBinaryFile(pasta.File("job.pdf"), Bytes);
    return fake::RunTool("pdftotext " + fake::ShellQuote(pasta.File("job.pdf")) + " -").Output;
  }
  static fake::CupsServer* cups;
  TRelatorio rel;
  TRelOpcoesImpressao opcoes;
  fake::TempDir pasta;
};

fake::CupsServer* Impressao::cups = nullptr;

}  // namespace

TEST_F(Impressao, GoesToTheNamedQueueWithItsCopiesAndName) {
  cups->AddQueue("Bobina");
  // Outra is the default queue, so a job that arrives at Bobina proves that the name given wins
  // over the default.
  cups->AddQueue("Outra", true);
  opcoes.Impressora = "Bobina";
  opcoes.Copias = 2;
  opcoes.NomeDocumento = "NFC-e 123";
  ASSERT_TRUE(rel.Documento().Imprimir(opcoes));
  const fake::CupsServer::Job job = cups->WaitForJob("Bobina");
  ASSERT_FALSE(job.Bytes.empty()) << cups->Log();
  EXPECT_EQ(job.Title, "NFC-e 123");
  EXPECT_EQ(job.Copies, 2);
  EXPECT_NE(TextoDoTrabalho(job.Bytes).find("COMPROVANTE DE TESTE"), std::string::npos);
}

TEST_F(Impressao, WithoutANameGoesToTheDefaultQueue) {
  // Balcao is added first but is not the default, so being first must not decide where the job
  // goes.
  cups->AddQueue("Balcao");
  cups->AddQueue("Padrao", true);
  ASSERT_TRUE(rel.Documento().Imprimir(opcoes));
  const fake::CupsServer::Job job = cups->WaitForJob("Padrao");
  EXPECT_NE(TextoDoTrabalho(job.Bytes).find("COMPROVANTE DE TESTE"), std::string::npos) << cups->Log();
  EXPECT_EQ(job.Copies, 1);
}

TEST_F(Impressao, AnUnknownQueueOrNoDefaultIsAnErrorAndNothingIsSent) {
  cups->AddQueue("Bobina");
  cups->ClearDefault();
  // Bobina exists but must not be used in place of the unknown Cozinha. The second attempt has no
  // name and no default to fall back on.
  opcoes.Impressora = "Cozinha";
  try {
    rel.Documento().Imprimir(opcoes);
    ADD_FAILURE();
  } catch (const ERelatorio& e) {
    EXPECT_NE(std::string(e.what()).find("\"Cozinha\" não encontrada"), std::string::npos) << e.what();
  }
  opcoes.Impressora.clear();
  EXPECT_THROW(rel.Documento().Imprimir(opcoes), ERelatorio);
  // An empty Bytes means that no job came within the shorter wait.
  EXPECT_TRUE(cups->WaitForJob("Bobina", 300).Bytes.empty());
}

// A printer setting that is a port: a queue by name or "RAW:name", the
// default queue when empty; a file or a device names no queue.
TEST_F(Impressao, APortNamesItsQueueOrNone) {
  cups->AddQueue("Bobina", true);
  // Only the name is worked out: Cozinha is returned although this test adds no such queue. An
  // empty port and "*" both ask for the default, which is why an empty one gives "" once the
  // default is cleared.
  const std::pair<const char*, const char*> casos[] = {
      {"Bobina", "Bobina"},   {"RAW:Cozinha", "Cozinha"}, {"", "Bobina"},   {"*", "Bobina"},
      {"/tmp/impressora.txt", ""}, {"FILE:impressora.txt", ""}, {"LPT1", ""}, {"COM2", ""},
      {"/dev/usb/lp0", ""}};
  for (const auto& [porta, fila] : casos) EXPECT_EQ(TRelDocumento::FilaDaPorta(porta), fila) << porta;
  cups->ClearDefault();
  EXPECT_EQ(TRelDocumento::FilaDaPorta(""), "");
}

TEST_F(Impressao, AFilePortOrNoDefaultQueueWritesThePDF) {
  cups->AddQueue("Bobina", true);
  const std::string arquivo = pasta.File("PDF/Sangria-CX001SAN0.pdf");
  opcoes.Impressora = pasta.File("impressora.txt");
  // The return value tells the two outcomes apart: the path of the PDF when one was written, empty
  // when the job went to a queue. The PDF goes to the path given here, not to the file named as
  // the port.
  EXPECT_EQ(rel.Documento().ImprimirOuGravarPDF(opcoes, arquivo, {"Sangria", "", "", "", "", ""}), arquivo);
  EXPECT_NE(fake::RunTool("pdftotext " + fake::ShellQuote(arquivo) + " -").Output.find("COMPROVANTE DE TESTE"),
            std::string::npos);
  // Bobina is the default at this point, yet a file port must not fall back to it.
  EXPECT_TRUE(cups->WaitForJob("Bobina", 300).Bytes.empty());

  // With no name and no default, Imprimir raises an error, while this call writes the PDF instead.
  cups->ClearDefault();
  opcoes.Impressora.clear();
  const std::string segundo = pasta.File("PDF/LeituraX-1.pdf");
  EXPECT_EQ(rel.Documento().ImprimirOuGravarPDF(opcoes, segundo, {}), segundo);
  EXPECT_TRUE(FileExists(segundo));

  // A queue prints, and no file is written.
  opcoes.Impressora = "RAW:Bobina";
  EXPECT_EQ(rel.Documento().ImprimirOuGravarPDF(opcoes, pasta.File("PDF/x.pdf"), {}), "");
  EXPECT_FALSE(cups->WaitForJob("Bobina").Bytes.empty()) << cups->Log();
  EXPECT_FALSE(FileExists(pasta.File("PDF/x.pdf")));
}
