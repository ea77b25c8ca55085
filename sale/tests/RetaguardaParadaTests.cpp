// The back office (or the fuel database) stops answering, as a server
// stopped with SIGSTOP, at the statement that takes a document for a sale
// or gives it back: the cashier is told within seconds, and once the server
// answers again the document is as the sale believes it is. A claim the
// server never answered was not done (the sale has no document); one whose
// commit alone went unanswered counts as done (the sale holds the document,
// and the server did take it); a give-back never answered leaves the sale
// open with its document. Each kind of document, through the cashier's
// screens, with the till reaching its databases through a proxy that stops.
#include <gtest/gtest.h>

#include <QFrame>

#include <chrono>
#include <functional>

#include "Caixa.h"
#include "Importacoes.h"
#include "app/tests/Ambiente.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "sale/venda.h"
#include "testing/ProxyMySQL.h"

namespace {

double Segundos(const std::function<void()>& f) {
  const auto inicio = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

// An import or a confirmation that waits for TempoLimite (1 second here) at
// one statement, and at most once more to connect, is well inside this.
constexpr double LIMITE = 5;

// For each kind: the statement that takes it and the one that gives it back
// (none for a table: it is taken only by the confirmation), what the
// cashier is told when the server does not answer them, and the document's
// states (as ImportacoesTests reads them).
struct TCasoParada {
  const char* Tomada;
  const char* AvisoTomada;
  const char* Devolucao;
  const char* AvisoDevolucao;
  const char* Antes, *Tomado, *Desistido;
};

TCasoParada Caso(TTipoImportacao tipo) {
  const char* naoImportou = "A retaguarda não respondeu e nada foi importado (";
  const char* abertaContinua = "A RETAGUARDA NÃO RESPONDEU! A VENDA CONTINUA ABERTA.";
  const char* confirmeNovamente = "A RETAGUARDA NÃO RESPONDEU! CONFIRME NOVAMENTE.";
  switch (tipo) {
    case tiPreVenda:
      return {"update c000074 set situacao = 2", naoImportou, "update c000074 set situacao = 3", abertaContinua,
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

class RetaguardaParada : public ::testing::TestWithParam<TTipoImportacao> {
protected:
  void SetUp() override {
    if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, Tipo());
    v = &IniciaCaixaImportacao(caixa, loja.Posto);
    // Both databases through proxies that stop, giving up after a second.
    retaguarda = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa.Pasta + "retaguarda.sock");
    posto = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa.Pasta + "posto.sock");
    TIniFile cfg(caixa.Pasta + "cfg/cfg.ini");
    cfg.WriteString("Retaguarda", "Socket", retaguarda->Socket());
    cfg.WriteString("Retaguarda", "TempoLimite", "1");
    frmmodulo->ConectaRetaguarda();
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
    frmmodulo->conexao_posto.Close();
    frmmodulo->ParametrosPosto.Socket = posto->Socket();
    frmmodulo->ParametrosPosto.ConnectTimeout = frmmodulo->ParametrosPosto.AnswerTimeout = 1;
    CriaDocumento(caixa, Tipo());
    ASSERT_EQ(Estado(), Caso(Tipo()).Antes);
  }
  void TearDown() override {
    if (retaguarda) retaguarda->Continua();
    if (posto) posto->Continua();
    bVenda = false;
  }
  TTipoImportacao Tipo() const { return GetParam(); }
  fake::ProxyMySQL& Proxy() { return Tipo() == tiAbastecimento ? *posto : *retaguarda; }
  std::string Estado() { return EstadoDocumento(caixa, loja, Tipo()); }
  bool Exibiu(const std::string& texto) {
    return fake::ReadBinaryFile(caixa.Pasta + "logDisplay.txt").find(texto) != std::string::npos ||
           caixa.Mostrou(texto);
  }
  // The step that takes the document, timed: the import, or for a table the
  // confirmation of the sale it was imported into.
  double Toma() {
    if (TomadaNaConfirmacao(Tipo())) {
      Importa(caixa, *v, Tipo());
      EXPECT_TRUE(bVenda) << Mensagem(*v);
      return Segundos([&] { ConfirmaImportada(*v); });
    }
    return Segundos([&] { Importa(caixa, *v, Tipo()); });
  }

  TLojaImportacao loja;
  TCaixa caixa;
  TfrmVenda* v = nullptr;
  std::unique_ptr<fake::ProxyMySQL> retaguarda, posto;
};

// The claim goes unanswered: the cashier is told, the sale has nothing of
// the document (a table's sale stays on its payment panel), and the server,
// answering again, has not taken it. Tried again, it is sold.
TEST_P(RetaguardaParada, AClaimNeverAnsweredTakesNothing) {
  const TCasoParada c = Caso(Tipo());
  Proxy().ParaEm(c.Tomada);
  const double tempo = Toma();
  EXPECT_TRUE(Proxy().Parado());
  EXPECT_LT(tempo, LIMITE);
  EXPECT_TRUE(Exibiu(c.AvisoTomada)) << Mensagem(*v);
  EXPECT_EQ(bVenda, TomadaNaConfirmacao(Tipo()));
  Proxy().Continua();
  EXPECT_EQ(Estado(), c.Antes);

  if (!TomadaNaConfirmacao(Tipo())) Importa(caixa, *v, Tipo());
  ASSERT_TRUE(bVenda) << Mensagem(*v);
  ConfirmaImportada(*v);
  EXPECT_FALSE(bVenda) << Mensagem(*v);
  EXPECT_EQ(Estado(), c.Tomado);
}

// The back office found silent by a claim: the kitchen's poll, ticking
// meanwhile, does not hold the screen trying it again at once; it logs the
// outage and waits its turn.
using CozinhaParada = RetaguardaParada;
TEST_P(CozinhaParada, TheKitchensPollWaitsItsTurnAfterAClaimFoundTheBackOfficeSilent) {
  Proxy().ParaEm(Caso(Tipo()).Tomada);
  Toma();
  ASSERT_TRUE(Proxy().Parado());
  EXPECT_LT(Segundos([&] { v->tmr_consumo_mesaTimer(); }), 0.5);
  EXPECT_NE(fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt").find("Erro ao imprimir mesa: "), std::string::npos);
  EXPECT_TRUE(v->tmr_consumo_mesa->isActive());
}

// Only the claim's commit goes unanswered: the sale goes on holding the
// document, as the server, answering again, has it taken; the sale is
// recorded.
TEST_P(RetaguardaParada, AClaimWhoseCommitWentUnansweredHoldsTheDocument) {
  const TCasoParada c = Caso(Tipo());
  Proxy().ParaEm("commit", c.Tomada);
  const double tempo = Toma();
  EXPECT_TRUE(Proxy().Parado());
  EXPECT_LT(tempo, LIMITE);
  if (!TomadaNaConfirmacao(Tipo())) {
    ASSERT_TRUE(bVenda) << Mensagem(*v);
    ConfirmaImportada(*v);
  }
  EXPECT_FALSE(bVenda) << Mensagem(*v);
  Proxy().Continua();
  EXPECT_EQ(Estado(), c.Tomado);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 1);
}

// The give-back goes unanswered when the cashier gives the sale up: the
// sale stays open holding the document, which the server, answering again,
// still has taken; given up again, it is given back.
using DevolucaoParada = RetaguardaParada;
TEST_P(DevolucaoParada, AGiveBackNeverAnsweredKeepsTheDocumentWithTheSale) {
  const TCasoParada c = Caso(Tipo());
  Importa(caixa, *v, Tipo());
  ASSERT_TRUE(bVenda) << Mensagem(*v);
  Proxy().ParaEm(c.Devolucao);
  const double tempo = Segundos([&] { DesisteDaVenda(*v); });
  EXPECT_TRUE(Proxy().Parado());
  EXPECT_LT(tempo, LIMITE);
  EXPECT_TRUE(Exibiu(c.AvisoDevolucao)) << Mensagem(*v);
  Proxy().Continua();
  EXPECT_EQ(Estado(), c.Tomado);
  EXPECT_TRUE(bVenda);
  DesisteDaVenda(*v);
  EXPECT_FALSE(bVenda) << Mensagem(*v);
  EXPECT_EQ(Estado(), c.Desistido);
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
  ASSERT_TRUE(bVenda) << Mensagem(*v);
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
  EXPECT_TRUE(bVenda);
  terminal.Rollback();
  EXPECT_EQ(Estado(), Caso(Tipo()).Antes);
  ConfirmaImportada(*v);
  EXPECT_FALSE(bVenda) << Mensagem(*v);
  EXPECT_EQ(Estado(), Caso(Tipo()).Tomado);
}

std::string Nome(const ::testing::TestParamInfo<TTipoImportacao>& i) { return NomeImportacao(i.param); }

INSTANTIATE_TEST_SUITE_P(Tipos, RetaguardaParada,
                         ::testing::Values(tiPreVenda, tiOrcamento, tiOrdemServico, tiMesa, tiComanda, tiAbastecimento),
                         Nome);
// A table is taken only by the confirmation: its sale has nothing to give
// back before.
INSTANTIATE_TEST_SUITE_P(Tipos, DevolucaoParada,
                         ::testing::Values(tiPreVenda, tiOrcamento, tiOrdemServico, tiAbastecimento), Nome);
INSTANTIATE_TEST_SUITE_P(Tipos, MesaEmUso, ::testing::Values(tiMesa, tiComanda), Nome);
INSTANTIATE_TEST_SUITE_P(Tipos, CozinhaParada, ::testing::Values(tiPreVenda), Nome);

}  // namespace
