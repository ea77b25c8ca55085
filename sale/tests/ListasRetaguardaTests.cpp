// The lists of the back office's documents (the table list, the service
// orders) read it off the screen's thread: with the back office stopped at
// the list's read, the list's read ends within the time-out, the screen
// ticking and saying that the till waits meanwhile, and the cashier is told
// once; with the connection cut at that read, the next read connects again.
// Once the back office answers, the list shows the document, which is
// imported and sold once. Through the cashier's screens, the till reaching
// its back office through testing/ProxyMySQL.h.
#include <gtest/gtest.h>

#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>

#include "Caixa.h"
#include "Importacoes.h"
#include "app/Aplicacao.h"
#include "app/CaixaUnico.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/tests/Ambiente.h"
#include "backoffice/mesas.h"
#include "backoffice/os.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/venda.h"
#include "testing/ProxyMySQL.h"

namespace {

using Relogio = std::chrono::steady_clock;

double Desde(Relogio::time_point inicio) { return std::chrono::duration<double>(Relogio::now() - inicio).count(); }

// The back office's time-out here; a read waits for it at most, and a
// message shown a moment more: this is well beyond both.
constexpr int TEMPO_LIMITE = 2;
constexpr double LIMITE = 3 * TEMPO_LIMITE;

const char* const SEM_SERVIDOR = "Não foi possível se conectar ao servidor!\rA retaguarda não respondeu.";

// A list of the case: its statement that reads the back office, how it is
// opened from the sale screen, read again, and what it shows.
struct TLista {
  TTipoImportacao Tipo;
  const char* Leitura;
};

std::string Nome(const ::testing::TestParamInfo<TLista>& info) { return NomeImportacao(info.param.Tipo); }

class ListaRetaguarda : public ::testing::TestWithParam<TLista> {
protected:
  void SetUp() override {
    if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, Tipo());
    v = &IniciaCaixaImportacao(caixa, loja.Posto);
    proxy = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa.Pasta + "retaguarda.sock");
    TIniFile cfg(caixa.Pasta + "cfg/cfg.ini");
    cfg.WriteString("Retaguarda", "Socket", proxy->Socket());
    cfg.WriteString("Retaguarda", "TempoLimite", IntToStr(TEMPO_LIMITE));
    frmmodulo->ConectaRetaguarda();
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
    CriaDocumento(caixa, Tipo());
  }
  void TearDown() override {
    if (proxy) proxy->Continua();
    caixa.Formulario = nullptr;
  }
  TTipoImportacao Tipo() const { return GetParam().Tipo; }

  // The list opened from the sale screen; `conduz` drives it once shown,
  // with the list's refresh.
  void Abre(const std::function<void(QDialog& lista, QTableWidget* grade, const std::function<void()>& atualiza)>& conduz) {
    caixa.Formulario = [&](QDialog& form) {
      // As their timers do: a failure is told, never thrown out of Qt's event.
      if (auto* mesas = dynamic_cast<TfrmMesas*>(&form))
        conduz(form, mesas->grid, [mesas] { Application::Protect([mesas] { mesas->Atualiza(); }); });
      else if (auto* ordens = dynamic_cast<TfrmOS*>(&form))
        conduz(form, ordens->grid, [ordens] { Application::Protect([ordens] { ordens->Atualiza(); }); });
    };
    if (Tipo() == tiMesa)
      Tecla(v->ed_barra, Qt::Key_E, Qt::ControlModifier);
    else
      v->Menu_os->trigger();
    caixa.Formulario = nullptr;
  }
  // The document's row selected and concluded (F2), the question answered yes.
  void Conclui(QTableWidget* grade) {
    const std::string codigo = Tipo() == tiMesa ? IntToStr(StrToIntDef(CodigoDocumento(Tipo()), 0)) : CodigoDocumento(Tipo());
    for (int linha = 0; linha < grade->rowCount(); ++linha)
      if (grade->item(linha, 0) && grade->item(linha, 0)->text().toStdString() == codigo) {
        grade->setCurrentCell(linha, 0);
        grade->selectRow(linha);
        caixa.Respostas = {TRespostaMensagem::rmSim};
        QTest::keyClick(grade, Qt::Key_F2);
        return;
      }
    ADD_FAILURE() << "a lista não mostra o documento " << codigo;
  }
  size_t Avisos() const {
    size_t n = 0;
    for (const TMensagem& m : caixa.Mensagens) n += m.Texto == SEM_SERVIDOR;
    return n;
  }
  std::string Estado() { return EstadoDocumento(caixa, loja, Tipo()); }
  int Vendas() { return static_cast<int>(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger()); }
  // The document sold once, as the cashier confirms its sale.
  void VendidoUmaVez() {
    ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
    ConfirmaImportada(*v);
    EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
    EXPECT_EQ(Estado(), Tipo() == tiMesa ? "mesa=0 linhas=0" : "situacao=FECHADA");
    EXPECT_EQ(Vendas(), 1);
  }

  TLojaImportacao loja;
  TCaixa caixa;
  TfrmVenda* v = nullptr;
  std::unique_ptr<fake::ProxyMySQL> proxy;
};

// Stopped at the list's read: the read gives up within the time-out, a
// timer of the screen ticking while the message line says the till waits;
// the cashier is told once. Once the server answers, the list's refresh
// shows the document, which is sold once.
TEST_P(ListaRetaguarda, AListReadFromAStoppedBackOfficeEndsWithinTheTimeOutWithTheScreenTicking) {
  proxy->ParaEm(GetParam().Leitura);
  int esperando = 0;
  QTimer tela;
  tela.setInterval(20);
  QObject::connect(&tela, &QTimer::timeout, [&] { esperando += Mensagem(*v).starts_with("AGUARDE..."); });
  tela.start();
  const Relogio::time_point inicio = Relogio::now();
  Abre([&](QDialog&, QTableWidget* grade, const std::function<void()>& atualiza) {
    // The table list reads once it shows; the service orders as it shows.
    Processa();
    EXPECT_TRUE(proxy->Parado());
    EXPECT_LT(Desde(inicio), LIMITE);
    EXPECT_GT(esperando, 0);
    EXPECT_EQ(Avisos(), 1u);
    EXPECT_EQ(grade->rowCount(), 0);
    proxy->Continua();
    atualiza();
    Conclui(grade);
  });
  EXPECT_EQ(Avisos(), 1u);
  VendidoUmaVez();
}

// The connection cut at the list's read: the cashier is told, and the next
// read connects again instead of failing for good; the document is sold
// once.
TEST_P(ListaRetaguarda, TheReadAfterALostConnectionConnectsAgain) {
  proxy->CortaEm(GetParam().Leitura, fake::ProxyMySQL::Corte::AntesDoServidor);
  Abre([&](QDialog&, QTableWidget* grade, const std::function<void()>& atualiza) {
    Processa();
    EXPECT_TRUE(proxy->Cortou());
    EXPECT_EQ(Avisos(), 1u);
    atualiza();
    Conclui(grade);
  });
  EXPECT_EQ(Avisos(), 1u);
  VendidoUmaVez();
}

// The back office stops once the list shows: the cashier's F2 is told that
// it did not answer, and the list's refresh, ticking on before the server
// answers, tells it no second time. Once it answers the document is sold
// once.
TEST_P(ListaRetaguarda, ARefreshAfterTheCashiersFailedReadIsNotToldAgain) {
  Abre([&](QDialog&, QTableWidget* grade, const std::function<void()>& atualiza) {
    Processa();
    proxy->Para();
    Conclui(grade);
    EXPECT_EQ(Avisos(), 1u);
    atualiza();
    EXPECT_EQ(Avisos(), 1u);
    proxy->Continua();
    atualiza();
    Conclui(grade);
  });
  EXPECT_EQ(Avisos(), 1u);
  VendidoUmaVez();
}

INSTANTIATE_TEST_SUITE_P(Listas, ListaRetaguarda,
                         ::testing::Values(TLista{tiMesa, "from r000001, r000002"},
                                           TLista{tiOrdemServico, "from c000051, c000007, c000008"}),
                         Nome);

// The session that held the till's number lost (the server ended it):
// opening a list holds the number again, on the number's own connection, so
// another till with the same number is refused.
TEST(ListaCaixaUnico, OpeningAListTakesTheTillsNumberAgain) {
  TLojaImportacao loja;
  if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  TCaixa caixa;
  PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, tiPreVenda);
  TfrmVenda& v = IniciaCaixaImportacao(caixa, loja.Posto);
  ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
  const TConnectionParams base = frmmodulo->Conexao_server.Params();
  frmmodulo->Conexao_server.Close();
  TConnection outro;
  outro.Open(base);
  TQuery q(&outro, "SELECT sessao FROM quorsys_caixas WHERE caixa = '001' AND IS_USED_LOCK(marca) = sessao");
  q.Open();
  ASSERT_FALSE(q.FieldByName("SESSAO").IsNull());
  outro.EndSession(q.FieldByName("SESSAO").AsInteger());
  q.Close();

  EXPECT_TRUE(ConectaRetaguardaPerguntando(frmmodulo->CaixaDaVenda(), v));
  EXPECT_THROW(ReservaNumeroCaixa(outro, 1), ECaixaEmUso);
  EXPECT_TRUE(caixa.Mensagens.empty());
  EXPECT_TRUE(caixa.Dialogos.empty());
}

}  // namespace
