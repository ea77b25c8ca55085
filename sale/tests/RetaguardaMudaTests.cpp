// A back office that takes the till's connection and never answers (a
// MariaDB server that never sends its handshake, a Firebird server stopped
// where it is) or whose machine never takes it (a Firebird server out of
// reach): the imports that connect to it tell the cashier once, in
// Portuguese, within the time-out, and the driver's words go to the log;
// the screen paints meanwhile, saying that the till waits.
#include <gtest/gtest.h>

#include <QTimer>

#include <memory>
#include <tuple>

#include "Caixa.h"
#include "Documentos.h"
#include "Importacoes.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "platform/IniFiles.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/venda.h"
#include "testing/ServidorFirebird.h"
#include "testing/ServidorLento.h"
#include "testing/TestTools.h"

namespace {

using fake::Segundos;

// TempoLimite is 1 second here: connecting waits for it once for the
// connection and once for the handshake, well inside this.
constexpr double LIMITE_CONEXAO = 5;

// How the back office does not answer.
enum class TMudez { MariaDBMuda, FirebirdParado, FirebirdForaDeAlcance };
const auto kMudezes =
    ::testing::Values(TMudez::MariaDBMuda, TMudez::FirebirdParado, TMudez::FirebirdForaDeAlcance);
std::string NomeMudez(TMudez mudez) {
  switch (mudez) {
    case TMudez::MariaDBMuda: return "MariaDB";
    case TMudez::FirebirdParado: return "FirebirdParado";
    case TMudez::FirebirdForaDeAlcance: return "FirebirdForaDeAlcance";
  }
  return "";
}

// A till whose back office (with a table of the shop's) stops answering
// as the case begins.
class TCaixaMudo {
public:
  explicit TCaixaMudo(TMudez mudez) : Mudez(mudez), loja(mudez != TMudez::MariaDBMuda) {}
  ~TCaixaMudo() {
    if (Mudez == TMudez::FirebirdParado) fake::ServidorFirebirdDoPrograma().Continua();
  }
  bool Disponivel() const { return loja.Disponivel(); }
  void Prepara() {
    PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, tiMesa);
    v = &IniciaCaixaImportacao(caixa, loja.Posto);
    CriaDocumento(caixa, tiMesa);
    TIniFile cfg(caixa.Pasta + "cfg/cfg.ini");
    cfg.WriteString("Retaguarda", "TempoLimite", "1");
    switch (Mudez) {
      case TMudez::MariaDBMuda:
        muda = std::make_unique<fake::ServidorMudo>(caixa.Pasta + "muda.sock");
        cfg.WriteString("Retaguarda", "Socket", muda->Socket());
        break;
      case TMudez::FirebirdParado: fake::ServidorFirebirdDoPrograma().Para(); break;
      case TMudez::FirebirdForaDeAlcance:
        fora = std::make_unique<fake::PortaSurda>();
        caixa.Parametro("BANCO_HOST", "127.0.0.1/" + std::to_string(fora->Porta()));
        break;
    }
    frmmodulo->Conexao_server.Close();
  }
  std::string Log() { return fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt"); }

  const TMudez Mudez;
  TLojaImportacao loja;
  TCaixa caixa;
  TfrmVenda* v = nullptr;
  std::unique_ptr<fake::ServidorMudo> muda;
  std::unique_ptr<fake::PortaSurda> fora;
};

class RetaguardaMuda : public ::testing::TestWithParam<TMudez> {
protected:
  void SetUp() override {
    if (!mudo.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    mudo.Prepara();
  }
  std::string Log() { return mudo.Log(); }

  TCaixaMudo mudo{GetParam()};
  TCaixa& caixa = mudo.caixa;
  TfrmVenda*& v = mudo.v;
};

TEST_P(RetaguardaMuda, ConnectingIsBoundedAndToldOnceInPortuguese) {
  caixa.Respostas = {TRespostaMensagem::rmNao};
  bool conectou = true;
  const double tempo =
      Segundos([&] { conectou = ConectaRetaguardaPerguntando(frmmodulo->CaixaDaVenda(), *v, PerguntaConexaoPreVenda); });
  EXPECT_FALSE(conectou);
  EXPECT_LT(tempo, LIMITE_CONEXAO);
  if (mudo.muda) EXPECT_GE(mudo.muda->Conexoes(), 1);
  ASSERT_EQ(caixa.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Mensagens[0].Texto,
            "Erro na conexão com o banco de dados do servidor!\rA retaguarda não respondeu.\rDeseja tentar outra vez?");
  EXPECT_NE(Log().find("Não consegui conectar na base do servidor. "), std::string::npos) << Log();
}

// The table list (menu "Mesas") with the back office mute: one
// message, Portuguese, within the bound.
TEST_P(RetaguardaMuda, TheTableListTellsOnceInPortuguese) {
  const double tempo = Segundos([&] { v->menu_mesaClick(); });
  EXPECT_LT(tempo, LIMITE_CONEXAO);
  ASSERT_EQ(caixa.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Mensagens[0].Texto, "Não foi possível se conectar ao servidor!\rA retaguarda não respondeu.");
  EXPECT_FALSE(v->Venda.Aberta);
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

class ListaMuda : public ::testing::TestWithParam<std::tuple<TAbertura, TMudez>> {
protected:
  void SetUp() override {
    if (!mudo.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    mudo.Prepara();
  }
  const TAbertura& Abertura() const { return std::get<0>(GetParam()); }

  TCaixaMudo mudo{std::get<1>(GetParam())};
  TCaixa& caixa = mudo.caixa;
  TfrmVenda*& v = mudo.v;
};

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
  const double tempo = Segundos([&] { (v->*Abertura().Abre)(); });
  tela.stop();
  EXPECT_LT(tempo, LIMITE_CONEXAO);
  EXPECT_GT(esperando, 0);
  ASSERT_EQ(caixa.Mensagens.size(), 1u);
  EXPECT_EQ(caixa.Mensagens[0].Texto, Abertura().Mensagem);
  EXPECT_FALSE(v->Venda.Aberta);
  EXPECT_FALSE(frmmodulo->Conexao_server.Connected());
}

INSTANTIATE_TEST_SUITE_P(Mudezes, RetaguardaMuda, kMudezes,
                         [](const auto& info) { return NomeMudez(info.param); });

INSTANTIATE_TEST_SUITE_P(
    Listas, ListaMuda,
    ::testing::Combine(
        ::testing::Values(
            TAbertura{"Mesas", &TfrmVenda::menu_mesaClick,
                      "Não foi possível se conectar ao servidor!\rA retaguarda não respondeu."},
            TAbertura{"Comandas", &TfrmVenda::Comandas1Click, PERGUNTA_PRE_VENDA},
            TAbertura{"PreVendas", &TfrmVenda::menu_PrevendaClick, PERGUNTA_PRE_VENDA},
            TAbertura{"Orcamentos", &TfrmVenda::Oramento1Click, PERGUNTA},
            TAbertura{"OrdensServico", &TfrmVenda::Menu_osClick, PERGUNTA_PRE_VENDA},
            TAbertura{"Recebimento", &TfrmVenda::Recebimento1Click, PERGUNTA}),
        ::testing::Values(TMudez::MariaDBMuda, TMudez::FirebirdParado)),
    [](const auto& info) {
      const TMudez mudez = std::get<1>(info.param);
      return std::string(std::get<0>(info.param).Nome) + (mudez == TMudez::MariaDBMuda ? "" : NomeMudez(mudez));
    });

}  // namespace
