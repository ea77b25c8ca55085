// The spooler transport against a print server of the test's own.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

#include "devices/VexoDevice.h"
#include "devices/VexoDeviceRaw.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/CupsServer.h"

namespace {

class Spooler : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (fake::CupsServer::Available()) servidor = new fake::CupsServer;
  }
  static void TearDownTestSuite() {
    delete servidor;
    servidor = nullptr;
  }
  void SetUp() override {
    if (!servidor) GTEST_SKIP() << "cupsd não instalado";
    // This process may have asked CUPS before the server existed.
    cupsSetServer(servidor->Socket().c_str());
  }
  void TearDown() override { cupsSetServer(nullptr); }
  static fake::CupsServer* servidor;
};

fake::CupsServer* Spooler::servidor = nullptr;

TEST_F(Spooler, FilaNomeadaOuPadraoRecebeOsBytesCrus) {
  servidor->AddQueue("Balcao");
  servidor->AddQueue("Cozinha", true);
  TVexoDevice d;
  EXPECT_EQ(d.DeduzirTipoPorta("Balcao"), dtRawPrinter);  // an installed queue's name
  TStringList portas;
  d.AcharPortasRAW(portas);
  EXPECT_GE(portas.IndexOf("RAW:Balcao"), 0);

  d.SetPorta("RAW:Balcao");
  d.SetNomeDocumento("Cupom 12");
  d.Ativar();
  const std::string bytes = "\x1b@Ola\n\x1dV\x00"s;
  d.EnviaString(bytes);
  const fake::CupsServer::Job job = servidor->WaitForJob("Balcao");
  EXPECT_EQ(job.Bytes, bytes);
  EXPECT_EQ(job.Title, "Cupom 12");
  d.Desativar();

  d.SetPorta("*");
  d.Ativar();
  d.EnviaString("padrao");
  EXPECT_EQ(servidor->WaitForJob("Cozinha").Bytes, "padrao");
}

// A queue that refuses jobs is told as refusing them, not as missing.
TEST_F(Spooler, FilaQueRecusaTrabalhos) {
  servidor->AddQueue("Recusa");
  servidor->RejectJobs("Recusa");
  TVexoDevice d;
  d.SetPorta("RAW:Recusa");
  d.Ativar();
  EXPECT_EQ(teste::Mensagem([&] { d.EnviaString("recusado"); }), "Impressora recusando trabalhos [Recusa]");
  EXPECT_EQ(servidor->JobsTaken("Recusa"), 0);
}

TEST_F(Spooler, FilaQueNaoExiste) {
  TVexoDevice d;
  d.SetPorta("RAW:Nenhuma");
  EXPECT_EQ(teste::Mensagem([&] { d.Ativar(); }), "Impressora não encontrada [Nenhuma]");
  EXPECT_FALSE(d.Ativo());
}

// A queue is known not to exist only from a print system that answered:
// one that does not answer says nothing of it.
TEST_F(Spooler, FilaInexistenteSoQuandoOSistemaResponde) {
  servidor->AddQueue("Existe");
  for (const char* fila : {"Existe", "RAW:Existe"}) EXPECT_FALSE(FilaInexistente(fila)) << fila;
  for (const char* fila : {"Nenhuma", "RAW:Nenhuma"}) EXPECT_TRUE(FilaInexistente(fila)) << fila;
  fake::TempDir calado;
  cupsSetServer(calado.File("cups.sock").c_str());
  EXPECT_FALSE(FilaInexistente("Nenhuma"));
}

}  // namespace
