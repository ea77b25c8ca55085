// A back office that takes the till's connection and never sends its
// handshake: the imports that connect to it tell the cashier once, in
// Portuguese, within the time-out, and the driver's words go to the log;
// the screen paints meanwhile, saying that the till waits.
#include <gtest/gtest.h>

#include <QTimer>


#include "Caixa.h"
#include "Documentos.h"
#include "Importacoes.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "platform/IniFiles.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/venda.h"
#include "testing/ServidorLento.h"
#include "testing/TestTools.h"

namespace {

using fake::Segundos;

// TempoLimite is 1 second here: connecting waits for it once for the
// connection and once for the handshake, well inside this.
constexpr double LIMITE_CONEXAO = 5;

class RetaguardaMuda : public ::testing::Test {
protected:
  void SetUp() override {
    if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, tiMesa);
    v = &IniciaCaixaImportacao(caixa, loja.Posto);
    CriaDocumento(caixa, tiMesa);
    muda = std::make_unique<fake::ServidorMudo>(caixa.Pasta + "muda.sock");
    TIniFile cfg(caixa.Pasta + "cfg/cfg.ini");
    cfg.WriteString("Retaguarda", "Socket", muda->Socket());
    cfg.WriteString("Retaguarda", "TempoLimite", "1");
    frmmodulo->Conexao_server.Close();
  }
  void TearDown() override { bVenda = false; }
  std::string Log() { return fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt"); }

  TLojaImportacao loja;
  TCaixa caixa;
  TfrmVenda* v = nullptr;
  std::unique_ptr<fake::ServidorMudo> muda;
};

TEST_F(RetaguardaMuda, ConnectingIsBoundedAndToldOnceInPortuguese) {
  caixa.Respostas = {TRespostaMensagem::rmNao};
  bool conectou = true;
  const double tempo = Segundos([&] { conectou = ConectaRetaguardaPerguntando(PerguntaConexaoPreVenda); });
  EXPECT_FALSE(conectou);
  EXPECT_LT(tempo, LIMITE_CONEXAO);
  EXPECT_GE(muda->Conexoes(), 1);
  ASSERT_EQ(caixa.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Mensagens[0].Texto,
            "Erro na conexão com o banco de dados do servidor!\rA retaguarda não respondeu.\rDeseja tentar outra vez?");
  EXPECT_NE(Log().find("Não consegui conectar na base do servidor. "), std::string::npos) << Log();
}

// The table list (menu "Mesas") with the back office mute: one
// message, Portuguese, within the bound.
TEST_F(RetaguardaMuda, TheTableListTellsOnceInPortuguese) {
  const double tempo = Segundos([&] { v->menu_mesaClick(); });
  EXPECT_LT(tempo, LIMITE_CONEXAO);
  ASSERT_EQ(caixa.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Mensagens[0].Texto, "Não foi possível se conectar ao servidor!\rA retaguarda não respondeu.");
  EXPECT_FALSE(bVenda);
  EXPECT_NE(Log().find("Mesas: retaguarda fora do ar: "), std::string::npos) << Log();
}

// A list of the back office as the sale screen opens it, and the one
// message the cashier gets when its server does not answer.
struct TAbertura {
  const char* Nome;
  void (TfrmVenda::*Abre)();
  const char* Mensagem;
};
void PrintTo(const TAbertura& abertura, std::ostream* os) { *os << abertura.Nome; }

const char* const PERGUNTA_PRE_VENDA =
    "Erro na conexão com o banco de dados do servidor!\rA retaguarda não respondeu.\rDeseja tentar outra vez?";
const char* const PERGUNTA = "Não foi possível se conectar ao servidor!\rDeseja tentar outra vez?";

class ListaMuda : public RetaguardaMuda, public ::testing::WithParamInterface<TAbertura> {};

// The back office is checked off the screen's thread: a timer of the
// screen ticks while the message line says that the till waits, and the
// cashier is told once, after the wait.
TEST_P(ListaMuda, TheScreenPaintsWhileTheListWaitsForItsBackOffice) {
  caixa.Respostas = {TRespostaMensagem::rmNao};
  int esperando = 0;
  QTimer tela;
  tela.setInterval(10);
  QObject::connect(&tela, &QTimer::timeout, [&] {
    esperando += caixa.Mensagens.empty() && Mensagem(*v) == "AGUARDE... CONSULTANDO A RETAGUARDA";
  });
  tela.start();
  const double tempo = Segundos([&] { (v->*GetParam().Abre)(); });
  tela.stop();
  EXPECT_LT(tempo, LIMITE_CONEXAO);
  EXPECT_GT(esperando, 0);
  ASSERT_EQ(caixa.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Mensagens[0].Texto, GetParam().Mensagem);
  EXPECT_FALSE(bVenda);
  EXPECT_FALSE(frmmodulo->Conexao_server.Connected());
}

INSTANTIATE_TEST_SUITE_P(
    Listas, ListaMuda,
    ::testing::Values(
        TAbertura{"Mesas", &TfrmVenda::menu_mesaClick,
                  "Não foi possível se conectar ao servidor!\rA retaguarda não respondeu."},
        TAbertura{"Comandas", &TfrmVenda::Comandas1Click, PERGUNTA_PRE_VENDA},
        TAbertura{"PreVendas", &TfrmVenda::menu_PrevendaClick, PERGUNTA_PRE_VENDA},
        TAbertura{"Orcamentos", &TfrmVenda::Oramento1Click, PERGUNTA},
        TAbertura{"OrdensServico", &TfrmVenda::Menu_osClick, PERGUNTA_PRE_VENDA},
        TAbertura{"Recebimento", &TfrmVenda::Recebimento1Click, PERGUNTA}),
    [](const auto& info) { return std::string(info.param.Nome); });

}  // namespace
