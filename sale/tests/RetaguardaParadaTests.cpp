// The back office (or the fuel database) stops answering, as a server
// stopped with SIGSTOP, at the statement that takes a document for a sale
// or gives it back: the cashier is told within seconds, and once the server
// answers again the document is as the sale believes it is. A claim the
// server never answered was not done (the sale has no document); one whose
// commit went unanswered is never guessed: the sale waits, and once the
// server answers it learns what its transaction did; a give-back never
// answered leaves the sale open with its document. The connection cut at
// each phase of a claim's or give-back's commit: the till learns at once,
// from the server, whether it was made, and a second till trying the
// document gets it exactly when the first does not hold it. The server
// killed and started again at each phase of those commits: once it is back
// the document is sold once, or as a sale given up leaves it. Each kind of
// document, through the cashier's screens, with the till reaching its
// databases through a proxy that stops or cuts; a pre-sale also with the
// back office on a Firebird server (a commit's answer lost resolved through
// its transaction in limbo).
#include <gtest/gtest.h>

#include <QFrame>
#include <QTableWidget>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <tuple>

#include "Caixa.h"
#include "Importacoes.h"
#include "app/tests/Ambiente.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "backoffice/os.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "sale/Cozinha.h"
#include "sale/venda.h"
#include "testing/ProxyFirebird.h"
#include "testing/ProxyMySQL.h"
#include "testing/ServidorFirebird.h"
#include "testing/ServidorMariaDB.h"
#include "testing/TestTools.h"

namespace {

using fake::Segundos;

// The bound, in seconds, of the step meant to meet a stop or a cut. It
// covers the step's own statements before that one (an import's reads,
// connecting to a Firebird server included) on a loaded machine, so that the
// step reaches the stop before it gives up.
constexpr int PRESSA = 3;
// An import or a confirmation that waits for its bound at one statement,
// and at most once more to connect, is well inside this, however slowly the
// machine shows what follows.
constexpr double LIMITE = 2 * PRESSA + 4;

// For each kind (a pre-sale on a MariaDB or on a Firebird back office): the
// statement that takes it and the one that gives it back (none for a table:
// it is taken only by the confirmation), what the cashier is told when the
// server does not answer them, and the document's states (as
// ImportacoesTests reads them).
struct TCasoParada {
  const char* Tomada;
  const char* AvisoTomada;
  const char* Devolucao;
  const char* AvisoDevolucao;
  const char* Antes, *Tomado, *Desistido;
};

TCasoParada Caso(TTipoImportacao tipo, bool firebird = false) {
  const char* naoImportou = "A retaguarda não respondeu e nada foi importado (";
  const char* abertaContinua = "A RETAGUARDA NÃO RESPONDEU! A VENDA CONTINUA ABERTA.";
  const char* confirmeNovamente = "A RETAGUARDA NÃO RESPONDEU! CONFIRME NOVAMENTE.";
  switch (tipo) {
    case tiPreVenda:
      return {TomadaDaPreVenda(firebird), naoImportou, DevolucaoDaPreVenda(firebird), abertaContinua,
              "tipo=0 situacao=1", "tipo=0 situacao=2", "tipo=0 situacao=3"};
    case tiOrcamento:
      return {"update c000074 set tipo = 10", naoImportou, "update c000074 set tipo = 9", abertaContinua,
              "tipo=9 situacao=1", "tipo=10 situacao=1", "tipo=9 situacao=1"};
    case tiOrdemServico:
      return {"update c000051 set situacao = 'FECHADA'", naoImportou, "update c000051 set situacao = 'CANCELADA'",
              abertaContinua, "situacao=ABERTA", "situacao=FECHADA", "situacao=CANCELADA"};
    case tiMesa:
    case tiComanda:
      return {"delete from r000002", confirmeNovamente, "", "", "mesa=1 linhas=2", "mesa=0 linhas=0",
              "mesa=1 linhas=2"};
    case tiAbastecimento:
      return {"update abastecimentos set ex = 1", "A BASE DO POSTO NÃO RESPONDEU! TENTE OUTRA VEZ.",
              "update abastecimentos set ex = 0", "A BASE DO POSTO NÃO RESPONDEU! A VENDA CONTINUA ABERTA.", "ex=0",
              "ex=1", "ex=0"};
    case tiVoucher: break;
  }
  return {};
}

// A table is taken when its sale is confirmed; the others as they are
// imported.
bool TomadaNaConfirmacao(TTipoImportacao tipo) { return tipo == tiMesa || tipo == tiComanda; }

// A kind of document, and whether the back office is on a Firebird server
// (else on MariaDB).
using TCasoRetaguarda = std::tuple<TTipoImportacao, bool>;

// Whether the case's document is on a Firebird server (a dispensing is in
// the fuel database, always on MariaDB).
bool NoFirebird(const TCasoRetaguarda& caso) { return std::get<1>(caso) && std::get<0>(caso) != tiAbastecimento; }

class RetaguardaParada : public ::testing::TestWithParam<TCasoRetaguarda> {
protected:
  void SetUp() override {
    if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, Tipo());
    v = &IniciaCaixaImportacao(caixa, loja.Posto);
    // Both databases through proxies that stop, the till giving up on them
    // after PRESSA seconds.
    TIniFile cfg(caixa.Pasta + "cfg/cfg.ini");
    if (Firebird()) {
      auto firebird = std::make_unique<fake::ProxyFirebird>(fake::ServidorFirebirdDoPrograma().Porta());
      caixa.Parametro("BANCO_HOST", firebird->Servidor());
      retaguarda = std::move(firebird);
    } else {
      auto mysql = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa.Pasta + "retaguarda.sock");
      cfg.WriteString("Retaguarda", "Socket", mysql->Socket());
      retaguarda = std::move(mysql);
    }
    cfg.WriteString("Retaguarda", "TempoLimite", IntToStr(PRESSA));
    frmmodulo->ConectaRetaguarda();
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
    if (!loja.Posto.empty()) {
      auto mysql = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa.Pasta + "posto.sock");
      frmmodulo->conexao_posto.Close();
      frmmodulo->ParametrosPosto.Socket = mysql->Socket();
      posto = std::move(mysql);
      frmmodulo->ParametrosPosto.ConnectTimeout = frmmodulo->ParametrosPosto.AnswerTimeout = PRESSA;
    }
    CriaDocumento(caixa, Tipo());
    ASSERT_EQ(Estado(), Caso(Tipo(), NoFirebird()).Antes);
  }
  void TearDown() override {
    if (retaguarda) retaguarda->Continua();
    if (posto) posto->Continua();
  }
  // From here on the till's steps wait longer than a loaded machine takes
  // for any of them: where a test needs the till to meet a cut, or a step
  // to go through once the server answers again, never a time-out (the
  // test's short TempoLimite is only for the stops it waits out).
  void SemPressa() { Limita(TEMPO_FOLGADO); }
  // Back to the short bound a stop is waited out in, for the step meant to
  // meet it (the ones before it made without haste).
  void ComPressa() { Limita(PRESSA); }
  // The till's steps on both databases bounded by `segundos`.
  void Limita(int segundos) {
    limite = segundos;
    TIniFile cfg(caixa.Pasta + "cfg/cfg.ini");
    cfg.WriteString("Retaguarda", "TempoLimite", IntToStr(segundos));
    frmmodulo->ConectaRetaguarda();
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
    // The fuel database's connection opened again with them.
    frmmodulo->conexao_posto.Close();
    frmmodulo->ParametrosPosto.ConnectTimeout = frmmodulo->ParametrosPosto.AnswerTimeout = segundos;
  }
  TTipoImportacao Tipo() const { return std::get<0>(GetParam()); }
  bool Firebird() const { return std::get<1>(GetParam()); }
  // Whether the case's document is on a Firebird server.
  bool NoFirebird() const { return ::NoFirebird(GetParam()); }
  // The statement of a commit in two that sends its first phase, or its
  // commit, as the proxy names it on the document's kind of server.
  const char* Fase(bool commit) const {
    if (NoFirebird()) return commit ? fake::ProxyFirebird::kConfirma : fake::ProxyFirebird::kPrepara;
    return commit ? "XA COMMIT" : "XA PREPARE";
  }
  // The document made anew, as it was before the sale took it.
  void RecriaDocumento() {
    TConnection c;
    c.Open(ParametrosDaBase(loja.Retaguarda));
    for (const char* sql : {"delete from c000074", "delete from c000075", "delete from c000051", "delete from c000053",
                            "delete from c000032", "delete from r000001", "delete from r000002"})
      c.ExecSQL(sql);
    if (!loja.Posto.empty()) {
      c.Open(ParametrosDaBase(loja.Posto));
      c.ExecSQL("delete from abastecimentos");
    }
    caixa.Executa("delete from dav");
    CriaDocumento(caixa, Tipo());
    ASSERT_EQ(Estado(), Caso(Tipo(), NoFirebird()).Antes);
  }
  fake::Proxy& Proxy() { return Tipo() == tiAbastecimento ? *posto : *retaguarda; }
  std::string Estado() { return EstadoDocumento(caixa, loja, Tipo()); }
  // The till's log, empty until it writes the first line.
  std::string Log() { return LeArquivoTexto(caixa.Pasta + "logPDV.txt"); }
  // `condicao` holds, waited for with the screen's events running; when it
  // has not within the bound, a failure naming `oque`, with the till's log.
  ::testing::AssertionResult Espera(const std::function<bool()>& condicao, const std::string& oque) {
    if (QTest::qWaitFor(condicao, ESPERA_MAXIMA_MS)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "esperou " << ESPERA_MAXIMA_MS / 1000 << " s por: " << oque
                                         << "\no log do caixa:\n" << Log();
  }
  // The work the step gave up has met the server's answers and ended: what
  // it still had to do on the server (a commit whose answer was lost is
  // resolved there) is done.
  ::testing::AssertionResult TerminouOPassoInterrompido() {
    return Espera([&] { return Log().find("o passo interrompido terminou") != std::string::npos; },
                  "o passo interrompido terminar");
  }
  bool Exibiu(const std::string& texto) {
    return LeArquivoTexto(caixa.Pasta + "logDisplay.txt").find(texto) != std::string::npos ||
           caixa.Mostrou(texto);
  }
  // The step that takes the document, timed: the import, or for a table the
  // confirmation of the sale it was imported into (the import before it
  // made without haste: only the confirmation meets the stop or the cut).
  double Toma() {
    if (TomadaNaConfirmacao(Tipo())) {
      const int comPressa = limite;
      SemPressa();
      Importa(caixa, *v, Tipo());
      EXPECT_TRUE(v->Venda.Aberta) << Mensagem(*v);
      Limita(comPressa);
      return Segundos([&] { ConfirmaImportada(*v); });
    }
    return Segundos([&] { Importa(caixa, *v, Tipo()); });
  }

  static constexpr int TEMPO_FOLGADO = 30;
  int limite = PRESSA;  // the till's steps' bound now, in seconds
  TLojaImportacao loja{Firebird()};
  TCaixa caixa;
  TfrmVenda* v = nullptr;
  std::unique_ptr<fake::Proxy> retaguarda, posto;
};

// The claim goes unanswered: the cashier is told, the sale has nothing of
// the document (a table's sale stays on its payment panel), and the server,
// answering again, has not taken it. Tried again, it is sold.
TEST_P(RetaguardaParada, AClaimNeverAnsweredTakesNothing) {
  const TCasoParada c = Caso(Tipo(), NoFirebird());
  Proxy().ParaEm(c.Tomada);
  const double tempo = Toma();
  EXPECT_TRUE(Proxy().Parado());
  EXPECT_LT(tempo, LIMITE);
  EXPECT_TRUE(Exibiu(c.AvisoTomada)) << Mensagem(*v);
  EXPECT_EQ(v->Venda.Aberta, TomadaNaConfirmacao(Tipo()));
  Proxy().Continua();
  EXPECT_EQ(Estado(), c.Antes);
  SemPressa();

  if (!TomadaNaConfirmacao(Tipo())) Importa(caixa, *v, Tipo());
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  ConfirmaImportada(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), c.Tomado);
}

// The back office found silent by a claim: the kitchen's poll, ticking
// meanwhile, does not hold the screen trying it again at once; it logs the
// outage and waits its turn.
using CozinhaParada = RetaguardaParada;
TEST_P(CozinhaParada, TheKitchensPollWaitsItsTurnAfterAClaimFoundTheBackOfficeSilent) {
  Proxy().ParaEm(Caso(Tipo(), NoFirebird()).Tomada);
  Toma();
  ASSERT_TRUE(Proxy().Parado());
  // Trying the silent server again would hold the screen for the step's
  // whole bound; half of it is far more than a loaded machine adds to a tick.
  EXPECT_LT(Segundos([&] { v->tmr_consumo_mesaTimer(); }), PRESSA / 2.0);
  EXPECT_NE(Log().find("Impressão de mesa: a retaguarda não responde à cozinha: "), std::string::npos);
  EXPECT_TRUE(v->tmr_consumo_mesa->isActive());
}

// Once the back office answers again the kitchen's poll goes on: what the
// claim's step found is not taken for a new outage at every tick.
TEST_P(CozinhaParada, TheKitchensPollGoesOnOnceTheBackOfficeAnswersAgain) {
  Proxy().ParaEm(Caso(Tipo(), NoFirebird()).Tomada);
  Toma();
  ASSERT_TRUE(Proxy().Parado());
  v->tmr_consumo_mesaTimer();
  Proxy().Continua();
  const auto espera = EsperaRetaguardaCozinha;
  EsperaRetaguardaCozinha = std::chrono::milliseconds(0);
  auto vezes = [&](const std::string& texto) {
    const std::string log = Log();
    size_t n = 0;
    for (size_t p = log.find(texto); p != std::string::npos; p = log.find(texto, p + 1)) ++n;
    return n;
  };
  const size_t falhas = vezes("Impressão de mesa: a retaguarda não responde à cozinha: ");
  v->tmr_consumo_mesaTimer();
  EXPECT_TRUE(Espera([&] { return vezes("a retaguarda respondeu outra vez") > 0; },
                     "a cozinha dizer que a retaguarda respondeu outra vez"));
  v->tmr_consumo_mesaTimer();
  EXPECT_EQ(vezes("Impressão de mesa: a retaguarda não responde à cozinha: "), falhas) << Log();
  EsperaRetaguardaCozinha = espera;
}

// The kitchen's poll loses its own connection to the back office while the
// service-order list is open: the list reads on connections of its own,
// which the kitchen's loss does not touch, and the order chosen there is
// charged.
using CozinhaCortada = RetaguardaParada;
TEST_P(CozinhaCortada, TheKitchensLostReadLeavesTheOpenListsConnectionAlone) {
  Proxy().CortaEm("from r000002", fake::ProxyMySQL::Corte::AntesDoServidor);
  v->tmr_consumo_mesa->start();
  caixa.Respostas = {TRespostaMensagem::rmSim};
  caixa.Formulario = [&](QDialog& form) {
    auto* lista = dynamic_cast<TfrmOS*>(&form);
    if (!lista) return;
    // Read from this event of the dialog's: the log may not be there yet.
    EXPECT_TRUE(Espera(
        [&] {
          return Proxy().Cortou() &&
                 Log().find("Impressão de mesa: a retaguarda não responde à cozinha: ") != std::string::npos;
        },
        "a leitura da cozinha cortada, e o log dizê-lo"));
    ASSERT_EQ(lista->Ordens().size(), 1u);
    EXPECT_EQ(lista->Ordens()[0].Codigo, CodigoDocumento(Tipo()));
    lista->grid->selectRow(0);
    QTest::keyClick(lista->grid, Qt::Key_F2);
  };
  v->Menu_os->trigger();
  EXPECT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), Caso(Tipo(), NoFirebird()).Tomado);
}

// Only the claim's commit goes unanswered, and the server cannot be asked:
// nothing is decided. The cashier is told and the sale waits, open, with
// what its recovery row notes; once the server answers, giving the sale up
// learns that the claim was made and gives the document up as a sale given
// up does (a pre-sale and a service order cancelled, the others back as
// they were).
TEST_P(RetaguardaParada, AClaimWhoseCommitWentUnansweredWaitsForTheServer) {
  const TCasoParada c = Caso(Tipo(), NoFirebird());
  Proxy().ParaEm(Fase(true), c.Tomada);
  Toma();
  EXPECT_TRUE(Proxy().Parado());
  EXPECT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_TRUE(Exibiu("não respondeu") || Exibiu("NÃO RESPONDEU")) << Mensagem(*v);
  // Told once: an import's own message, not also the check's that follows.
  if (!TomadaNaConfirmacao(Tipo())) {
    int avisos = 0;
    for (const TMensagem& m : caixa.Mensagens)
      avisos += m.Texto.find("não respondeu") != std::string::npos;
    EXPECT_EQ(avisos, 1) << Mensagem(*v);
  }
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 0);
  Proxy().Continua();
  // The commit's answer lost, the work resolves it by reconnecting, which
  // the stopped server cannot serve within the step: it was given up.
  ASSERT_TRUE(TerminouOPassoInterrompido());
  EXPECT_EQ(Estado(), c.Tomado);
  SemPressa();
  DesisteDaVenda(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), TomadaNaConfirmacao(Tipo()) ? c.Antes : c.Desistido);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 0);
}

// A table's claim at CONFIRMAR whose answer the back office, stopped, held
// past the step's time: at its commit (prepared, so made in the end) the
// cashier is told the table stayed with this sale; at its first phase (the
// server got it, its answer held) that it may have. Once the server
// answers, the next CONFIRMAR sells it once.
using MesaSemResposta = RetaguardaParada;
TEST_P(MesaSemResposta, AClaimUnansweredPastTheStepIsToldAsTakenAndTheNextConfirmarSellsItOnce) {
  const TCasoParada c = Caso(Tipo(), NoFirebird());
  const std::string mesa =
      std::string(Tipo() == tiMesa ? "A MESA " : "A COMANDA ") + CodigoDocumento(Tipo());
  const struct {
    bool Commit;
    std::string Aviso;
  } casos[] = {
      {true, mesa + " FICOU COM ESTA VENDA, MAS A RETAGUARDA NÃO RESPONDEU! CONFIRME NOVAMENTE."},
      {false, "A RETAGUARDA NÃO RESPONDEU: " + mesa + " PODE TER FICADO COM ESTA VENDA! CONFIRME NOVAMENTE."},
  };
  bool primeiro = true;
  for (const auto& caso : casos) {
    SCOPED_TRACE(Fase(caso.Commit));
    if (!primeiro) {
      RecriaDocumento();
      ComPressa();
    }
    primeiro = false;
    Proxy().ParaEm(Fase(caso.Commit), c.Tomada, !caso.Commit);
    Toma();
    EXPECT_TRUE(Proxy().Parado());
    EXPECT_TRUE(v->Venda.Aberta) << Mensagem(*v);
    EXPECT_TRUE(Exibiu(caso.Aviso)) << Mensagem(*v);
    Proxy().Continua();
    ASSERT_TRUE(TerminouOPassoInterrompido()) << Log();
    SemPressa();
    ConfirmaImportada(*v);
    EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
    EXPECT_EQ(Estado(), c.Tomado);
    EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 1);
    caixa.Executa("update cupom set cancelado = 1");
  }
}

// Another till takes the document as the sale's claim statement does,
// from a connection of its own: whether it got it.
bool OutroCaixaToma(const TLojaImportacao& loja, TTipoImportacao tipo) {
  TConnection c;
  c.Open(ParametrosDaBase(tipo == tiAbastecimento ? loja.Posto : loja.Retaguarda));
  const std::string codigo = CodigoDocumento(tipo);
  std::string sql;
  switch (tipo) {
    case tiPreVenda:
      sql = "update c000074 set situacao = 2, cupom_fiscal = '002-000001' where codigo = :c and situacao = 1";
      break;
    case tiOrcamento: sql = "update c000074 set tipo = 10, cupom_fiscal = '002-000001' where codigo = :c and tipo = 9"; break;
    case tiOrdemServico: sql = "update c000051 set situacao = 'FECHADA' where codigo = :c and situacao = 'ABERTA'"; break;
    case tiMesa:
    case tiComanda: sql = "delete from r000002 where cod_mesa = :c"; break;
    case tiAbastecimento: sql = "update abastecimentos set ex = 1 where registro = :c and ex = 0"; break;
    case tiVoucher: break;
  }
  TQuery q(&c, sql);
  q.ParamByName("c").SetString(codigo);
  const bool tomou = q.ExecSQL() > 0;
  if (tomou && (tipo == tiMesa || tipo == tiComanda)) {
    TQuery mesa(&c, "delete from r000001 where codigo = :c");
    mesa.ParamByName("c").SetString(codigo);
    mesa.ExecSQL();
  }
  return tomou;
}

// Where a commit's connection is cut (at its first phase, or at its
// commit), and whether the change was made then.
struct TCorte {
  bool Commit;
  fake::Proxy::Corte Quando;
  bool Feito;
};
constexpr TCorte kCortes[] = {
    {false, fake::Proxy::Corte::AntesDoServidor, false},
    {false, fake::Proxy::Corte::DepoisDoServidor, true},
    {true, fake::Proxy::Corte::AntesDoServidor, true},
    {true, fake::Proxy::Corte::DepoisDoServidor, true},
};

std::string NomeCorte(const std::string& fase, const TCorte& corte) {
  return fase + (corte.Quando == fake::Proxy::Corte::AntesDoServidor ? " before the server" : " after the server");
}

// The claim's connection cut at each phase of its commit: the sale learns
// at once whether it holds the document; a second till gets it exactly when
// it does not; the document is sold once.
TEST_P(RetaguardaParada, AClaimCutAtItsCommitIsKnownForCertain) {
  const TCasoParada c = Caso(Tipo(), NoFirebird());
  SemPressa();
  bool primeiro = true;
  for (const TCorte& corte : kCortes) {
    SCOPED_TRACE(NomeCorte(Fase(corte.Commit), corte));
    if (!primeiro) {
      // The document open again for the next case.
      caixa.Executa("update cupom set cancelado = 1");
      RecriaDocumento();
    }
    primeiro = false;
    Proxy().CortaEm(Fase(corte.Commit), corte.Quando, c.Tomada);
    EXPECT_LT(Toma(), LIMITE);
    EXPECT_TRUE(Proxy().Cortou());
    const bool detem = TomadaNaConfirmacao(Tipo()) ? !v->Venda.Aberta : v->Venda.Aberta && v->Venda.Itens.Tamanho() > 0;
    EXPECT_EQ(detem, corte.Feito) << Mensagem(*v);
    EXPECT_EQ(OutroCaixaToma(loja, Tipo()), !corte.Feito);
    if (v->Venda.Aberta && !TomadaNaConfirmacao(Tipo()) && detem) ConfirmaImportada(*v);
    if (v->Venda.Aberta) DesisteDaVenda(*v);
    EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
    EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), corte.Feito ? 1 : 0);
    EXPECT_EQ(Estado(), c.Tomado);
  }
}

// The give-back goes unanswered when the cashier gives the sale up: the
// sale stays open holding the document, which the server, answering again,
// still has taken; given up again, it is given back.
using DevolucaoParada = RetaguardaParada;
TEST_P(DevolucaoParada, AGiveBackNeverAnsweredKeepsTheDocumentWithTheSale) {
  const TCasoParada c = Caso(Tipo(), NoFirebird());
  SemPressa();
  Importa(caixa, *v, Tipo());
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  ComPressa();
  Proxy().ParaEm(c.Devolucao);
  const double tempo = Segundos([&] { DesisteDaVenda(*v); });
  EXPECT_TRUE(Proxy().Parado());
  EXPECT_LT(tempo, LIMITE);
  EXPECT_TRUE(Exibiu(c.AvisoDevolucao)) << Mensagem(*v);
  Proxy().Continua();
  EXPECT_EQ(Estado(), c.Tomado);
  EXPECT_TRUE(v->Venda.Aberta);
  SemPressa();
  DesisteDaVenda(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), c.Desistido);
}

// Only the give-back's commit goes unanswered, and the server cannot be
// asked: the cashier is told the back office (or the fuel database) did not
// answer, never that it refused; the sale stays open with the document.
// Once the server answers, giving the sale up again learns that the
// give-back was made.
TEST_P(DevolucaoParada, AGiveBackWhoseCommitWentUnansweredIsToldAsNotAnswered) {
  const TCasoParada c = Caso(Tipo(), NoFirebird());
  SemPressa();
  Importa(caixa, *v, Tipo());
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  ComPressa();
  Proxy().ParaEm(Fase(true), c.Devolucao);
  DesisteDaVenda(*v);
  EXPECT_TRUE(Proxy().Parado());
  EXPECT_TRUE(Exibiu(c.AvisoDevolucao)) << Mensagem(*v);
  EXPECT_FALSE(Exibiu("RECUSOU")) << Mensagem(*v);
  EXPECT_TRUE(v->Venda.Aberta);
  Proxy().Continua();
  ASSERT_TRUE(TerminouOPassoInterrompido());
  SemPressa();
  DesisteDaVenda(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), c.Desistido);
}

// The give-back's connection cut at each phase of its commit: the sale
// learns at once whether the document went back; not, it stays open holding
// it (no other till gets it), and given up again it goes back; made, the
// sale is given up and a second till gets the document.
using DevolucaoCortada = RetaguardaParada;
TEST_P(DevolucaoCortada, AGiveBackCutAtItsCommitIsKnownForCertain) {
  const TCasoParada c = Caso(Tipo(), NoFirebird());
  SemPressa();
  bool primeiro = true;
  for (const TCorte& corte : kCortes) {
    SCOPED_TRACE(NomeCorte(Fase(corte.Commit), corte));
    if (!primeiro) RecriaDocumento();
    primeiro = false;
    Importa(caixa, *v, Tipo());
    ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
    Proxy().CortaEm(Fase(corte.Commit), corte.Quando, c.Devolucao);
    EXPECT_LT(Segundos([&] { DesisteDaVenda(*v); }), LIMITE);
    EXPECT_TRUE(Proxy().Cortou());
    EXPECT_EQ(v->Venda.Aberta, !corte.Feito) << Mensagem(*v);
    EXPECT_EQ(Estado(), corte.Feito ? c.Desistido : c.Tomado);
    if (!corte.Feito) {
      EXPECT_FALSE(OutroCaixaToma(loja, Tipo()));
      DesisteDaVenda(*v);
      EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
      EXPECT_EQ(Estado(), c.Desistido);
    }
  }
}

// The server itself killed (SIGKILL, as a power cut) while the till waits
// for the answer to a claim's or a give-back's PREPARE or COMMIT, and
// started again: the cashier is told, and once the server is back the till
// learns from it what its transaction did when the cashier goes on as told
// (CONFIRMAR for a table, F4 for the others). The document is then sold
// once, by this till or by a second one trying it, or left as a sale given
// up leaves it. The shop's databases are on a MariaDB server of the suite's
// own, started by its first case and killed and started again by each
// case; a Firebird back office is on the test program's Firebird server,
// which its case kills instead, the fuel database staying on the test run's
// MariaDB server.
class TServidorDaMorta {
public:
  static void TearDownTestSuite() {
    if (!servidor) return;
    setenv("QUORSYS_TEST_MYSQL_SOCKET", compartilhado.c_str(), 1);
    servidor.reset();
    pasta.reset();
  }

protected:
  // Before the case's shop is made: on the suite's server when the case
  // kills a MariaDB server.
  TServidorDaMorta() {
    if (servidor || !SocketMySQL() || NoFirebird(::testing::WithParamInterface<TCasoRetaguarda>::GetParam())) return;
    compartilhado = SocketMySQL();
    pasta = std::make_unique<fake::TempDir>();
    servidor = std::make_unique<fake::ServidorMariaDB>(pasta->File("servidor"));
    // Every helper of the tests reaches the test run's server by this name.
    setenv("QUORSYS_TEST_MYSQL_SOCKET", servidor->Socket().c_str(), 1);
  }

  static inline std::string compartilhado;
  static inline std::unique_ptr<fake::TempDir> pasta;
  static inline std::unique_ptr<fake::ServidorMariaDB> servidor;
};

class RetaguardaMorta : private TServidorDaMorta, public RetaguardaParada {
public:
  using TServidorDaMorta::TearDownTestSuite;

protected:
  void SetUp() override {
    RetaguardaParada::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // What the till meets here is the server gone, never a time-out.
    SemPressa();
  }
  // The step, with the server killed as soon as the proxy holds the
  // statement it was told to stop at, while the till waits for its answer;
  // the proxy then passes on, and the till finds the server gone. Whether
  // the server was killed.
  bool MorreDurante(const std::function<void()>& passo) {
    std::atomic<bool> fim{false};
    bool matou = false;
    std::thread morte([&] {
      while (!Proxy().Parado()) {
        if (fim) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      MataServidor();
      matou = true;
      Proxy().Continua();
    });
    passo();
    fim = true;
    morte.join();
    return matou;
  }
  // The server of the database the case's document is in.
  void MataServidor() {
    if (NoFirebird())
      fake::ServidorFirebirdDoPrograma().Mata();
    else
      servidor->Mata();
  }
  void IniciaServidor() {
    if (NoFirebird())
      fake::ServidorFirebirdDoPrograma().Inicia();
    else
      servidor->Inicia();
  }
};

// A step of a sale on its document and the phase of its commit the server
// dies at (its first phase, or its commit): made when it dies once the
// transaction was prepared.
struct TMorte {
  bool Devolucao;
  bool Commit;
  bool Feita;
};
constexpr TMorte kMortes[] = {
    {false, false, false},
    {false, true, true},
    {true, false, false},
    {true, true, true},
};

TEST_P(RetaguardaMorta, AServerKilledAtACommitLeavesTheDocumentSoldOnceOrAsAGiveUpLeavesIt) {
  const TCasoParada c = Caso(Tipo(), NoFirebird());
  bool primeiro = true;
  for (const TMorte& morte : kMortes) {
    // A table has nothing to give back before its confirmation.
    if (morte.Devolucao && TomadaNaConfirmacao(Tipo())) continue;
    SCOPED_TRACE(std::string(morte.Devolucao ? "give-back" : "claim") + " killed at " + Fase(morte.Commit));
    if (!primeiro) {
      caixa.Executa("update cupom set cancelado = 1");
      RecriaDocumento();
    }
    primeiro = false;
    bool matou = false;
    if (morte.Devolucao) {
      SemPressa();
      Importa(caixa, *v, Tipo());
      ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
      ComPressa();
      Proxy().ParaEm(Fase(morte.Commit), c.Devolucao);
      matou = MorreDurante([&] { DesisteDaVenda(*v); });
    } else {
      ComPressa();
      Proxy().ParaEm(Fase(morte.Commit), c.Tomada);
      matou = MorreDurante([&] { Toma(); });
    }
    EXPECT_TRUE(matou) << "o caminho não reteve " << Fase(morte.Commit) << " enquanto o caixa esperava";
    EXPECT_TRUE(v->Venda.Aberta) << Mensagem(*v);
    EXPECT_TRUE(Exibiu("não respondeu") || Exibiu("NÃO RESPONDEU")) << Mensagem(*v);
    IniciaServidor();
    // What follows goes through once the server answers again, however long
    // a loaded machine takes to recover its prepared transactions.
    SemPressa();

    // A table is confirmed again (taken again when its claim was not made);
    // the others given up (given back when the claim was made or the
    // give-back was not).
    if (TomadaNaConfirmacao(Tipo()))
      ConfirmaImportada(*v);
    else
      DesisteDaVenda(*v);
    EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
    const bool vendido = TomadaNaConfirmacao(Tipo());
    EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), vendido ? 1 : 0);
    const bool nadaTomado = !morte.Devolucao && !morte.Feita;
    const std::string esperado = vendido ? c.Tomado : nadaTomado ? c.Antes : c.Desistido;
    EXPECT_EQ(Estado(), esperado);
    EXPECT_EQ(OutroCaixaToma(loja, Tipo()), esperado == c.Antes);
  }
}

// A dispensing's claim whose PREPARE the fuel database's server got and
// prepared, the server killed before its answer reached the till (the
// till's way to it gone too): the sale opened for the dispensing waits,
// empty, the cashier told the fuel database did not answer. With the
// server started again, the cashier's CONFIRMAR (F3) learns from it that
// the claim was made, gives the dispensing back and gives the empty sale
// up, saying so; never an empty sale left open. Sold again, it is sold
// once.
using PostoMorto = RetaguardaMorta;
TEST_P(PostoMorto, AClaimMadeWhoseAnswerWasLostEndsWithTheEmptySaleGivenUp) {
  const TCasoParada c = Caso(Tipo(), NoFirebird());
  const std::string caminho = static_cast<fake::ProxyMySQL&>(*posto).Socket();
  Proxy().ParaEm("XA PREPARE", c.Tomada, true);
  std::atomic<bool> fim{false};
  bool preparada = false;
  std::thread morte([&] {
    while (!Proxy().Parado())
      if (fim) return;
      else std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Prepared on the server, then the server and the till's way to it
    // gone before the answer reaches the till.
    TConnection direta;
    direta.Open(ParametrosDaBase(loja.Posto));
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!preparada && std::chrono::steady_clock::now() < limite) {
      TQuery q(&direta, "XA RECOVER");
      q.Open();
      preparada = !q.IsEmpty();
      if (!preparada) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    MataServidor();
    posto.reset();
  });
  Importa(caixa, *v, Tipo());
  fim = true;
  morte.join();
  ASSERT_TRUE(preparada);
  EXPECT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(v->Venda.Itens.Tamanho(), 0);
  EXPECT_TRUE(caixa.Mostrou("A base do posto não respondeu: o abastecimento " + CodigoDocumento(Tipo())))
      << Mensagem(*v);
  IniciaServidor();
  posto = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caminho);

  caixa.Mensagens.clear();
  Tecla(v->ed_barra, Qt::Key_F3);
  Processa();
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_NE(Log().find("abastecimento " + CodigoDocumento(Tipo()) + ": o servidor confirmou que foi feita"),
            std::string::npos)
      << Log();
  EXPECT_TRUE(caixa.Mostrou("A venda, sem itens, foi cancelada; o abastecimento voltou a ficar pendente na base do "
                            "posto."))
      << (caixa.Mensagens.empty() ? Mensagem(*v) : caixa.Mensagens.back().Texto);
  EXPECT_FALSE(Exibiu("ZERADO"));
  EXPECT_EQ(Log().find("Erro na geração da NFCE"), std::string::npos) << Log();
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0);
  EXPECT_EQ(Estado(), c.Antes);

  Importa(caixa, *v, Tipo());
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  ConfirmaImportada(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), c.Tomado);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 1);
}

// The server answers, but a waiter's terminal holds a line of the table
// past the wait, twice: the cashier is told another till or terminal is
// using it, the sale stays on its payment panel, and once the terminal lets
// go the sale is confirmed.
using MesaEmUso = RetaguardaParada;
TEST_P(MesaEmUso, ATableAnotherTerminalHoldsIsToldAsInUse) {
  TIniFile cfg(caixa.Pasta + "cfg/cfg.ini");
  cfg.WriteString("Retaguarda", "TempoLimite", "4");
  cfg.WriteString("Retaguarda", "EsperaBloqueio", "1");
  frmmodulo->ConectaRetaguarda();
  Importa(caixa, *v, Tipo());
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  TConnection terminal;
  terminal.Open(frmmodulo->Conexao_server.Params());
  terminal.StartTransaction();
  TQuery linha(&terminal, "update r000002 set impresso = 0 where cod_mesa = :mesa");
  linha.ParamByName("mesa").SetString(CodigoDocumento(Tipo()));
  linha.ExecSQL();
  EXPECT_LT(Segundos([&] { ConfirmaImportada(*v); }), LIMITE);
  const std::string numero = CodigoDocumento(Tipo());
  EXPECT_TRUE(Exibiu("OUTRO CAIXA OU TERMINAL ESTÁ USANDO A " + std::string(Tipo() == tiMesa ? "MESA " : "COMANDA ") +
                     numero + "! CONFIRME NOVAMENTE."))
      << Mensagem(*v);
  EXPECT_TRUE(v->Venda.Aberta);
  terminal.Rollback();
  EXPECT_EQ(Estado(), Caso(Tipo(), NoFirebird()).Antes);
  ConfirmaImportada(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), Caso(Tipo(), NoFirebird()).Tomado);
}

// The fuel database answers, but another till or terminal holds the
// dispensing past the wait: the cashier is told so, never that the fuel
// database did not answer, and nothing is charged; once it lets go the
// dispensing is sold.
using AbastecimentoEmUso = RetaguardaParada;
TEST_P(AbastecimentoEmUso, ADispensingAnotherTillHoldsIsToldAsInUse) {
  frmmodulo->conexao_posto.Close();
  frmmodulo->ParametrosPosto.ConnectTimeout = frmmodulo->ParametrosPosto.AnswerTimeout = 4;
  frmmodulo->ParametrosPosto.LockWaitTimeout = 1;
  TConnection terminal;
  TConnectionParams p = frmmodulo->ParametrosPosto;
  p.Socket = SocketMySQL();
  terminal.Open(p);
  terminal.StartTransaction();
  TQuery linha(&terminal, "update abastecimentos set ex = 0 where registro = :registro");
  linha.ParamByName("registro").SetString(CodigoDocumento(Tipo()));
  linha.ExecSQL();
  Importa(caixa, *v, Tipo());
  EXPECT_TRUE(Exibiu("OUTRO CAIXA OU TERMINAL ESTÁ USANDO O ABASTECIMENTO " + CodigoDocumento(Tipo()) +
                     "! TENTE OUTRA VEZ."))
      << Mensagem(*v);
  EXPECT_FALSE(Exibiu("NÃO RESPONDEU")) << Mensagem(*v);
  EXPECT_FALSE(v->Venda.Aberta);
  terminal.Rollback();
  EXPECT_EQ(Estado(), Caso(Tipo(), NoFirebird()).Antes);
  Importa(caixa, *v, Tipo());
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  ConfirmaImportada(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), Caso(Tipo(), NoFirebird()).Tomado);
}

std::string Nome(const ::testing::TestParamInfo<TCasoRetaguarda>& i) {
  return NomeImportacao(std::get<0>(i.param)) + (std::get<1>(i.param) ? "Firebird" : "");
}

// The kinds on a MariaDB back office, and a pre-sale on a Firebird one.
auto NaMariaDB(std::initializer_list<TTipoImportacao> tipos) {
  return ::testing::Combine(::testing::ValuesIn(std::vector<TTipoImportacao>(tipos)), ::testing::Values(false));
}
const auto kPreVendaNoFirebird = ::testing::Values(TCasoRetaguarda{tiPreVenda, true});

INSTANTIATE_TEST_SUITE_P(Tipos, RetaguardaParada,
                         NaMariaDB({tiPreVenda, tiOrcamento, tiOrdemServico, tiMesa, tiComanda, tiAbastecimento}), Nome);
INSTANTIATE_TEST_SUITE_P(Firebird, RetaguardaParada, kPreVendaNoFirebird, Nome);
// A table is taken only by the confirmation: its sale has nothing to give
// back before.
INSTANTIATE_TEST_SUITE_P(Tipos, DevolucaoParada, NaMariaDB({tiPreVenda, tiOrcamento, tiOrdemServico, tiAbastecimento}),
                         Nome);
INSTANTIATE_TEST_SUITE_P(Firebird, DevolucaoParada, kPreVendaNoFirebird, Nome);
INSTANTIATE_TEST_SUITE_P(Tipos, DevolucaoCortada, NaMariaDB({tiPreVenda, tiOrcamento, tiOrdemServico, tiAbastecimento}),
                         Nome);
INSTANTIATE_TEST_SUITE_P(Firebird, DevolucaoCortada, kPreVendaNoFirebird, Nome);
INSTANTIATE_TEST_SUITE_P(Tipos, RetaguardaMorta,
                         NaMariaDB({tiPreVenda, tiOrcamento, tiOrdemServico, tiMesa, tiComanda, tiAbastecimento}), Nome);
INSTANTIATE_TEST_SUITE_P(Firebird, RetaguardaMorta, kPreVendaNoFirebird, Nome);
INSTANTIATE_TEST_SUITE_P(Tipos, MesaEmUso, NaMariaDB({tiMesa, tiComanda}), Nome);
INSTANTIATE_TEST_SUITE_P(Tipos, MesaSemResposta, NaMariaDB({tiMesa, tiComanda}), Nome);
INSTANTIATE_TEST_SUITE_P(Firebird, MesaSemResposta, ::testing::Values(TCasoRetaguarda{tiMesa, true}), Nome);
INSTANTIATE_TEST_SUITE_P(Tipos, PostoMorto, NaMariaDB({tiAbastecimento}), Nome);
INSTANTIATE_TEST_SUITE_P(Tipos, AbastecimentoEmUso, NaMariaDB({tiAbastecimento}), Nome);
INSTANTIATE_TEST_SUITE_P(Tipos, CozinhaParada, NaMariaDB({tiPreVenda}), Nome);
INSTANTIATE_TEST_SUITE_P(Tipos, CozinhaCortada, NaMariaDB({tiOrdemServico}), Nome);

}  // namespace
