// A back office or fuel database that answers every statement late (under
// the time-out), or not at all, while the sale takes or gives back its
// document: the whole step ends within the time-out however many statements
// it has, the screen goes on painting meanwhile (a timer of the screen's
// thread ticks while the message line says the till waits), the cashier is
// told once, in Portuguese, and the document is sold once or left as it
// was. Through the cashier's screens, the till reaching its databases
// through testing/ServidorLento.h.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

#include "Caixa.h"
#include "Documentos.h"
#include "Importacoes.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/tests/Ambiente.h"
#include "app/tests/EsperaNaTela.h"
#include "platform/IniFiles.h"
#include "sale/PainelPosto.h"
#include "sale/prevenda.h"
#include "sale/venda.h"
#include "testing/ProxyFirebird.h"
#include "testing/ProxyMySQL.h"
#include "testing/ServidorFirebird.h"
#include "testing/ServidorLento.h"

namespace {

using Relogio = std::chrono::steady_clock;

double Desde(Relogio::time_point inicio) { return std::chrono::duration<double>(Relogio::now() - inicio).count(); }

// The time-out of the databases here, and the delay of each statement of a
// slow one: under the time-out, and the claim of a document has several.
constexpr int TEMPO_LIMITE = 2;
constexpr auto ATRASO = std::chrono::milliseconds(900);
// A step waits on its servers for TEMPO_LIMITE at most; a message shown
// waits a moment more; this is well beyond both, and well short of the
// statements of a claim answered one by one.
constexpr double LIMITE = 3 * TEMPO_LIMITE;

// The screen's thread as the cashier sees it while the till waits: a timer
// of its own ticking, the ticks that found the message line saying the
// till waits, and when it first said that the database did not answer.
class TTela {
public:
  explicit TTela(const TfrmVenda& v) : FInicio(Relogio::now()) {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this, &v] {
      const std::string texto = Mensagem(v);
      if (texto.starts_with("AGUARDE...")) ++Esperando;
      if (!Aviso && texto.find("NÃO RESPONDEU") != std::string::npos) Aviso = Desde(FInicio);
    });
    FTimer.start();
  }
  int Esperando = 0;
  std::optional<double> Aviso;
  // When the message was shown at the latest: as the ticks saw it, or, when
  // it was shown and replaced between two ticks, by now (the step that
  // shows it has returned).
  double AvisoAte() const { return Aviso.value_or(Desde(FInicio)); }

private:
  Relogio::time_point FInicio;
  QTimer FTimer;
};

class PassoLimitado : public ::testing::Test {
protected:
  // Skipped here, not in Prepara: a skip there would return to the test's body.
  void SetUp() override {
    loja = std::make_unique<TLojaImportacao>(Firebird());
    if (!loja->Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  }
  // Whether the back office is on a Firebird server (else on MariaDB).
  virtual bool Firebird() const { return false; }

  void Prepara(TTipoImportacao tipo) {
    FTipo = tipo;
    PreparaCaixaImportacao(caixa, loja->Retaguarda, loja->Posto, tipo);
    v = &IniciaCaixaImportacao(caixa, loja->Posto);
    frmmodulo->ParametrosPosto.ConnectTimeout = frmmodulo->ParametrosPosto.AnswerTimeout = TEMPO_LIMITE;
    TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "TempoLimite", IntToStr(TEMPO_LIMITE));
    CriaDocumento(caixa, tipo);
  }
  // The back office from here on answers each statement late.
  void RetaguardaLenta() {
    lenta = std::make_unique<fake::ProxyLento>(SocketMySQL(), caixa.Pasta + "lenta.sock", ATRASO);
    TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "Socket", lenta->Socket());
    frmmodulo->Conexao_server.Close();
  }
  // The fuel database from here on answers each statement late, or (muda)
  // takes the connection and never answers.
  void PostoLento(bool muda) {
    frmmodulo->conexao_posto.Close();
    if (muda) {
      mudo = std::make_unique<fake::ServidorMudo>(caixa.Pasta + "posto-mudo.sock");
      frmmodulo->ParametrosPosto.Socket = mudo->Socket();
    } else {
      lenta = std::make_unique<fake::ProxyLento>(SocketMySQL(), caixa.Pasta + "posto-lento.sock", ATRASO);
      frmmodulo->ParametrosPosto.Socket = lenta->Socket();
    }
  }
  // The databases answering at once again, the step the till gave up ended.
  void VoltaAoNormal() {
    TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "Socket", SocketMySQL());
    frmmodulo->Conexao_server.Close();
    frmmodulo->conexao_posto.Close();
    frmmodulo->ParametrosPosto.Socket = SocketMySQL();
    lenta.reset();
    mudo.reset();
    // A work that failed by itself within the time-out was never given up,
    // and says nothing more.
    EsperaNaTela([&] { return Vezes(Log(), ": o passo interrompido terminou") >= Interrompidos(); },
                 "o fim de cada passo interrompido, no log", [&] { return fake::Cauda(Log()); });
  }
  // The works the step gave up, as the step's own line says each (the
  // cashier's failure, logged too, quotes its words).
  size_t Interrompidos() {
    const std::string log = Log();
    return Vezes(log, "Retaguarda: sem resposta em ") + Vezes(log, "Base do posto: sem resposta em ");
  }
  std::string Log() { return fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt"); }
  static size_t Vezes(const std::string& log, const std::string& texto) {
    size_t vezes = 0;
    for (size_t i = log.find(texto); i != std::string::npos; i = log.find(texto, i + 1)) ++vezes;
    return vezes;
  }
  // The pre-sale's import whose claim's way died once the claim had changed
  // its row: nothing imported, the pre-sale open; imported again at once,
  // and sold once.
  void ImportaDepoisDoCaminhoMorto() {
    EXPECT_FALSE(v->Venda.Aberta);
    EXPECT_TRUE(caixa.Mostrou("A retaguarda não respondeu e nada foi importado (pré-venda nº "));
    EXPECT_EQ(Estado(), "tipo=0 situacao=1");

    caixa.Mensagens.clear();
    Importa(caixa, *v, tiPreVenda);
    ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v) << (caixa.Mensagens.empty() ? "" : caixa.Mensagens.back().Texto) << Log();
    ConfirmaImportada(*v);
    EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
    EXPECT_EQ(Estado(), "tipo=0 situacao=2");
    EXPECT_EQ(Vendas(), 1);
  }
  // The sale's connection to the back office, and so a claim's step, through
  // a proxy of its own; the till's other ways (cfg/cfg.ini) on their own.
  fake::Proxy& Caminho() {
    frmmodulo->ConectaRetaguarda();
    TConnectionParams p = frmmodulo->Conexao_server.Params();
    if (Firebird()) {
      auto firebird = std::make_unique<fake::ProxyFirebird>(fake::ServidorFirebirdDoPrograma().Porta());
      p.Server = firebird->Servidor();
      caminho = std::move(firebird);
    } else {
      auto mysql = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa.Pasta + "caminho.sock");
      p.Socket = mysql->Socket();
      caminho = std::move(mysql);
    }
    frmmodulo->Conexao_server.Open(p);
    return *caminho;
  }
  // Where the claim's way dies once its change of the pre-sale's row reached
  // the server: on MariaDB at that change, the server having run it; a
  // Firebird client runs a statement apart from its text, so there at the
  // statement after it, its commit's first phase, before the server gets it
  // (a lost answer of that phase is the commit's: RetaguardaParadaTests).
  struct TAposMudanca {
    const char* Trecho;
    const char* DepoisDe;
    bool DepoisDoServidor;
  };
  TAposMudanca AposMudanca() const {
    if (Firebird()) return {fake::ProxyFirebird::kPrepara, TomadaDaPreVenda(true), false};
    return {TomadaDaPreVenda(false), "", true};
  }
  std::string Estado() { return EstadoDocumento(caixa, *loja, FTipo); }
  int Vendas() { return static_cast<int>(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger()); }
  // A message box said that a database did not answer.
  bool CaixaDeMensagem() const { return caixa.Mostrou("não respondeu") || caixa.Mostrou("NÃO RESPONDEU"); }
  // How many times the message line said it.
  size_t Exibicoes(const std::string& texto) {
    return Vezes(fake::ReadBinaryFile(caixa.Pasta + "logDisplay.txt"), texto);
  }

  std::unique_ptr<TLojaImportacao> loja;
  TCaixa caixa;
  TfrmVenda* v = nullptr;
  std::unique_ptr<fake::ProxyLento> lenta;
  std::unique_ptr<fake::ServidorMudo> mudo;
  std::unique_ptr<fake::Proxy> caminho;

private:
  TTipoImportacao FTipo = tiPreVenda;
};

// The pre-sale chosen in the queue (F9, F2), the back office slow from the
// choice on: the import's reads and its claim, whose statements answered
// one by one would take longer, are one bounded step each, given up at the
// time-out, the cashier told once, nothing imported and the pre-sale open.
// With the back office answering again it is sold once.
TEST_F(PassoLimitado, APreSaleImportFromASlowBackOfficeEndsWithinTheTimeOut) {
  Prepara(tiPreVenda);
  const TTela tela(*v);
  std::optional<Relogio::time_point> escolhida;
  caixa.Respostas = {TRespostaMensagem::rmSim};
  caixa.Formulario = [&](QDialog& form) {
    auto* fila = dynamic_cast<TfrmPre_Venda*>(&form);
    if (!fila) return;
    Processa();
    QTableWidget* g = fila->grid_venda;
    for (int linha = 0; linha < g->rowCount(); ++linha)
      if (g->item(linha, 0)->text() == QString::fromStdString(CodigoDocumento(tiPreVenda))) {
        g->setCurrentCell(linha, 0);
        // Slow from the choice on: the queue itself was read in time.
        RetaguardaLenta();
        escolhida = Relogio::now();
        QTest::keyClick(g, Qt::Key_F2);
      }
    if (form.isVisible()) form.reject();
  };
  Tecla(v->ed_barra, Qt::Key_F9);
  caixa.Formulario = nullptr;
  ASSERT_TRUE(escolhida);
  EXPECT_LT(Desde(*escolhida), LIMITE);
  EXPECT_GT(tela.Esperando, 0);
  std::string textos;
  int avisos = 0;
  for (const TMensagem& m : caixa.Mensagens) {
    textos += m.Texto + "\n";
    avisos += m.Texto.find("retaguarda não respondeu") != std::string::npos;
  }
  EXPECT_EQ(avisos, 1) << textos;
  EXPECT_NE(Log().find("Retaguarda: sem resposta em 2 segundos"), std::string::npos) << Log();
  EXPECT_FALSE(v->Venda.Aberta);
  EXPECT_EQ(Estado(), "tipo=0 situacao=1");

  VoltaAoNormal();
  EXPECT_NE(Log().find("Retaguarda: o passo interrompido terminou: "), std::string::npos) << Log();
  Importa(caixa, *v, tiPreVenda);
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  ConfirmaImportada(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), "tipo=0 situacao=2");
  EXPECT_EQ(Vendas(), 1);
}

// The pre-sale's claim held past the time-out once its change of the
// pre-sale's row reached the server (its answer held), its connection's way
// to the server then dead, so that the server keeps that session, and the
// row, for long:
// whether the screen gives the work up first or the work's connection gives
// up by its own time-out (the same length), with the back office answering
// on the till's other ways the pre-sale is imported at once (the till ends
// the session the server kept first) and sold once.
TEST_F(PassoLimitado, APreSaleWhoseClaimWasGivenUpHoldingItsRowIsImportedOnceTheServerAnswers) {
  Prepara(tiPreVenda);
  const TAposMudanca m = AposMudanca();
  Caminho().ParaEm(m.Trecho, m.DepoisDe, m.DepoisDoServidor);
  Importa(caixa, *v, tiPreVenda);
  EXPECT_TRUE(caminho->Parado());
  ImportaDepoisDoCaminhoMorto();
}

// The same way lost on MariaDB and on a Firebird server.
class CaminhoMorto : public PassoLimitado, public ::testing::WithParamInterface<bool> {
protected:
  bool Firebird() const override { return GetParam(); }
};

// The claim's connection lost once its change reached the server, the
// server never told (a way that dies beyond the till): the work fails at
// once, well within the time-out, and is not given up; the session the
// server keeps, holding the pre-sale's row, is ended by the till's next
// step all the same, and the pre-sale is imported at once and sold once.
TEST_P(CaminhoMorto, APreSaleWhoseClaimLostItsWayHoldingItsRowIsImportedOnceTheServerAnswers) {
  Prepara(tiPreVenda);
  const TAposMudanca m = AposMudanca();
  using Corte = fake::Proxy::Corte;
  Caminho().CortaEm(m.Trecho, m.DepoisDoServidor ? Corte::SoDoCaixaDepoisDoServidor : Corte::SoDoCaixa, m.DepoisDe);
  Importa(caixa, *v, tiPreVenda);
  EXPECT_TRUE(caminho->Cortou());
  ImportaDepoisDoCaminhoMorto();
}

INSTANTIATE_TEST_SUITE_P(Servidores, CaminhoMorto, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Firebird" : "MariaDB"); });

// A table's sale confirmed with the back office slow: the claim is given
// up at the time-out, the cashier told once on the message line, the sale
// left on its payment panel and the table as it was; confirmed again with
// the back office answering, the table is sold once.
TEST_F(PassoLimitado, ATablesClaimAtConfirmarOnASlowBackOfficeEndsWithinTheTimeOut) {
  Prepara(tiMesa);
  Importa(caixa, *v, tiMesa);
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  RetaguardaLenta();
  const TTela tela(*v);
  const Relogio::time_point inicio = Relogio::now();
  ConfirmaImportada(*v);
  EXPECT_LT(Desde(inicio), LIMITE);
  EXPECT_GT(tela.Esperando, 0);
  EXPECT_EQ(Exibicoes("NÃO RESPONDEU"), 1u);
  EXPECT_EQ(Exibicoes("A RETAGUARDA NÃO RESPONDEU! CONFIRME NOVAMENTE."), 1u);
  EXPECT_FALSE(CaixaDeMensagem());
  EXPECT_TRUE(v->Venda.Aberta);
  EXPECT_EQ(Estado(), "mesa=1 linhas=2");
  // What the cashier must do stays on the line until the next key.
  Processa();
  EXPECT_EQ(Mensagem(*v), "A RETAGUARDA NÃO RESPONDEU! CONFIRME NOVAMENTE.");
  EXPECT_TRUE(v->bt_confirmar_fechamento->hasFocus());
  Tecla(v->bt_confirmar_fechamento, Qt::Key_Shift);
  EXPECT_NE(Mensagem(*v), "A RETAGUARDA NÃO RESPONDEU! CONFIRME NOVAMENTE.");

  VoltaAoNormal();
  ConfirmaImportada(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), "mesa=0 linhas=0");
  EXPECT_EQ(Vendas(), 1);
}

// A table's sale confirmed, the back office stopping at the table's release
// once the sale is recorded: the release is a step off the screen's thread,
// the screen painting and saying the till waits while the server is
// stopped, given up within the time-out with nothing shown (it is only
// logged); the sale is recorded and the till ready for the next one.
TEST_F(PassoLimitado, ATablesReleaseOnAStoppedBackOfficeLeavesTheScreenLiveAndTheSaleRecorded) {
  Prepara(tiMesa);
  fake::ProxyMySQL caminho(SocketMySQL(), caixa.Pasta + "caminho.sock");
  TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "Socket", caminho.Socket());
  frmmodulo->Conexao_server.Close();
  Importa(caixa, *v, tiMesa);
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  caminho.ParaEm("insert into r000003");
  int esperando = 0;
  QTimer tela;
  tela.setInterval(20);
  QObject::connect(&tela, &QTimer::timeout, [&] {
    if (caminho.Parado() && Mensagem(*v).starts_with("AGUARDE...")) ++esperando;
  });
  tela.start();
  const Relogio::time_point inicio = Relogio::now();
  ConfirmaImportada(*v);
  tela.stop();
  EXPECT_TRUE(caminho.Parado());
  EXPECT_LT(Desde(inicio), LIMITE);
  EXPECT_GT(esperando, 0);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Vendas(), 1);
  EXPECT_FALSE(CaixaDeMensagem());
  EXPECT_TRUE(caixa.Dialogos.empty());
  // Given up by the step, or failed by its own time-out first: logged.
  EXPECT_TRUE(Log().find("foi vendida mas não foi registrada como liberada") != std::string::npos ||
              Log().find("sem registro em r000003") != std::string::npos)
      << Log();

  caminho.Continua();
  VoltaAoNormal();
  EXPECT_EQ(Estado(), "mesa=0 linhas=0");
}

// CONFIRMAR of a sale on the customer's agreement, the back office stopping
// at the read of the customer's open instalments: the check is a step off
// the screen's thread, the screen painting and saying the till waits, given
// up within the time-out and told once on the message line; nothing is
// sold until the limit is checked. Confirmed again with the back office
// answering, the sale is recorded.
TEST_F(PassoLimitado, TheAgreementLimitOnAStoppedBackOfficeIsToldOnceWithinTheTimeOut) {
  PreparaCaixaImportacao(caixa, loja->Retaguarda, loja->Posto, tiPreVenda);
  caixa.Executa("insert into formas (codigo, forma_pgto, tipo) values ('4', 'CONVENIO', 9)");
  caixa.Executa("update cliente set limite = 100 where codigo = 1");
  v = &IniciaCaixaImportacao(caixa, loja->Posto);
  TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "TempoLimite", IntToStr(TEMPO_LIMITE));
  CriaDocumento(caixa, tiPreVenda);
  fake::ProxyMySQL caminho(SocketMySQL(), caixa.Pasta + "caminho.sock");
  TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "Socket", caminho.Socket());
  frmmodulo->Conexao_server.Close();
  caminho.ParaEm("from c000049");
  Registra(*v, {"6"});
  v->Venda.Cliente.Codigo = "1";
  v->Venda.Cliente.Nome = "CONSUMIDOR FINAL";
  const int convenio = v->cb_forma1->findText("CONVENIO");
  ASSERT_GE(convenio, 0);
  const TTela tela(*v);
  const Relogio::time_point inicio = Relogio::now();
  Paga(*v, convenio, 15);
  EXPECT_TRUE(caminho.Parado());
  EXPECT_LT(Desde(inicio), LIMITE);
  EXPECT_GT(tela.Esperando, 0);
  EXPECT_EQ(Exibicoes("NÃO RESPONDEU"), 1u);
  EXPECT_EQ(Exibicoes("A RETAGUARDA NÃO RESPONDEU! CONFIRME NOVAMENTE."), 1u);
  EXPECT_FALSE(CaixaDeMensagem());
  EXPECT_TRUE(caixa.Dialogos.empty());
  EXPECT_TRUE(v->Venda.Aberta);
  EXPECT_EQ(Vendas(), 0);

  caminho.Continua();
  VoltaAoNormal();
  v->bt_confirmar_fechamento->click();
  Processa();
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Vendas(), 1);
}

// A dispensing's sale given up (F4) with the fuel database stopped: the
// cashier is told within the time-out, the screen painting meanwhile, and
// the sale stays open holding the dispensing; given up again once the
// database answers, the dispensing is pending again.
TEST_F(PassoLimitado, ADispensingsGiveBackWithTheFuelDatabaseStoppedIsToldWithinTheTimeOut) {
  Prepara(tiAbastecimento);
  Importa(caixa, *v, tiAbastecimento);
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  ASSERT_EQ(Estado(), "ex=1");
  PostoLento(true);
  const TTela tela(*v);
  DesisteDaVenda(*v);
  EXPECT_GT(tela.Esperando, 0);
  EXPECT_LT(tela.AvisoAte(), TEMPO_LIMITE + 1);
  EXPECT_EQ(Exibicoes("A BASE DO POSTO NÃO RESPONDEU! A VENDA CONTINUA ABERTA."), 1u);
  EXPECT_FALSE(CaixaDeMensagem());
  EXPECT_TRUE(v->Venda.Aberta);
  EXPECT_EQ(Estado(), "ex=1");

  VoltaAoNormal();
  DesisteDaVenda(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), "ex=0");
  EXPECT_EQ(Vendas(), 0);
}

// A dispensing picked on the fuel panel (Enter) with the fuel database
// slow: the cashier is told within the time-out, the screen painting
// meanwhile, no sale is left open and the dispensing stays pending; picked
// again once the database answers, it is sold once.
TEST_F(PassoLimitado, ADispensingsSaleOnASlowFuelDatabaseIsToldWithinTheTimeOut) {
  Prepara(tiAbastecimento);
  v->PN_POSTO->Modelo.Atualiza();
  v->PN_POSTO->Mostra();
  PostoLento(false);
  const TTela tela(*v);
  QTableWidget* g = v->PN_POSTO->grid_abastecimento;
  for (int r = 0; r < g->rowCount(); ++r)
    if (g->item(r, 10) && g->item(r, 10)->text() == QString::fromStdString(CodigoDocumento(tiAbastecimento))) {
      g->setFocus();
      g->setCurrentCell(r, 0);
    }
  const Relogio::time_point inicio = Relogio::now();
  Tecla(g, Qt::Key_Return);
  EXPECT_LT(tela.AvisoAte(), TEMPO_LIMITE + 1);
  Processa();
  EXPECT_LT(Desde(inicio), LIMITE);
  EXPECT_GT(tela.Esperando, 0);
  EXPECT_EQ(Exibicoes("A BASE DO POSTO NÃO RESPONDEU! TENTE OUTRA VEZ."), 1u);
  EXPECT_FALSE(CaixaDeMensagem());
  EXPECT_FALSE(v->Venda.Aberta);
  EXPECT_EQ(Estado(), "ex=0");

  VoltaAoNormal();
  Importa(caixa, *v, tiAbastecimento);
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  ConfirmaImportada(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), "ex=1");
  EXPECT_EQ(Vendas(), 1);
}

}  // namespace
