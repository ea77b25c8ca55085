// The till's own database refuses the note that a document was taken for
// the sale right after the back office committed the claim, as a full disk
// or an I/O error makes it refuse: refused once, the note is tried again
// and the document sold once; refused until the till is started again, the
// cashier is told what happened (the back office holds the document for the
// sale, the till could not write it down), never that the back office
// refused, and the restart learns from the back office that the claim was
// made and gives the document back, open again and sold once then. A
// pre-sale on a MariaDB back office and on a Firebird one.
#include <gtest/gtest.h>

#include <string>

#include "Caixa.h"
#include "DiscoCheio.h"
#include "Importacoes.h"
#include "app/Estado.h"
#include "sale/PassosDaVenda.h"
#include "sale/venda.h"
#include "testing/TestTools.h"

namespace {

class NotaRecusada : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    DiscoCheio::Prepara();
    PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, tiPreVenda);
    v = &IniciaCaixaImportacao(caixa, loja.Posto);
    CriaDocumento(caixa, tiPreVenda);
  }
  void TearDown() override {
    ObservadorPassos = nullptr;
    DiscoCheio::Enche(false);
  }
  // The pre-sale imported, the till's database refusing writes from the
  // moment the back office committed its claim: the next `escritas` of
  // them, or every one (0) until the import ends.
  void ImportaRecusando(int escritas) {
    ObservadorPassos = [escritas](const std::string& passo) {
      if (passo != PASSO_DOCUMENTO_TOMADO) return;
      if (escritas > 0)
        DiscoCheio::Recusa(escritas);
      else
        DiscoCheio::Enche(true);
    };
    Importa(caixa, *v, tiPreVenda);
    ObservadorPassos = nullptr;
    DiscoCheio::Enche(false);
  }
  // The pre-sale's state and the sale its mark names ("situacao=2 001-000123").
  std::string Estado() {
    const Variant marca = ValorNaBase(loja.Retaguarda, "select cupom_fiscal from c000074 where codigo = '" +
                                                           CodigoDocumento(tiPreVenda) + "'");
    return EstadoDocumento(caixa, loja, tiPreVenda) + " " + (marca.IsNull() ? "null" : marca.AsString());
  }
  int Vendas() { return static_cast<int>(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger()); }
  std::string Log() { return fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt"); }
  // No message put the failure on the back office.
  void NadaCulpaARetaguarda() {
    for (const TMensagem& m : caixa.Mensagens) EXPECT_EQ(m.Texto.find("retaguarda recusou"), std::string::npos) << m.Texto;
  }

  TLojaImportacao loja{GetParam()};
  TCaixa caixa;
  TfrmVenda* v = nullptr;
};

TEST_P(NotaRecusada, RefusedOnceTheNoteIsTriedAgainAndTheDocumentSoldOnce) {
  ImportaRecusando(1);
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v) << (caixa.Mensagens.empty() ? "" : caixa.Mensagens.back().Texto);
  EXPECT_EQ(v->Venda.iTotal_Itens, 2);
  NadaCulpaARetaguarda();
  EXPECT_NE(Log().find("database or disk is full"), std::string::npos) << Log();
  const std::string marca = "001-" + v->Venda.NumeroVenda;
  ConfirmaImportada(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), "tipo=0 situacao=2 " + marca);
  EXPECT_EQ(Vendas(), 1);
}

TEST_P(NotaRecusada, RefusedUntilTheRestartTheCashierIsToldAndTheRestartGivesItBack) {
  ImportaRecusando(0);
  const std::string numero = v->Venda.NumeroVenda;
  EXPECT_TRUE(caixa.Mostrou("O documento pré-venda nº " + CodigoDocumento(tiPreVenda) +
                            " foi tomado na retaguarda para a venda nº " + numero +
                            ", mas o caixa não conseguiu gravar isso.\rO disco do caixa está cheio.\r"))
      << (caixa.Mensagens.empty() ? Mensagem(*v) : caixa.Mensagens.back().Texto);
  NadaCulpaARetaguarda();
  // Held for the sale, which waits for the restart.
  EXPECT_EQ(Estado(), "tipo=0 situacao=2 001-" + numero);
  EXPECT_TRUE(v->Venda.Aberta);

  caixa.Encerra();
  caixa.Mensagens.clear();
  v = &IniciaCaixaImportacao(caixa, loja.Posto);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_TRUE(caixa.Mostrou("importe-o de novo")) << (caixa.Mensagens.empty() ? "" : caixa.Mensagens.back().Texto);
  EXPECT_EQ(Estado(), "tipo=0 situacao=1 null");
  EXPECT_EQ(Vendas(), 0);

  Importa(caixa, *v, tiPreVenda);
  ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v);
  ConfirmaImportada(*v);
  EXPECT_FALSE(v->Venda.Aberta) << Mensagem(*v);
  EXPECT_EQ(Estado(), "tipo=0 situacao=2 001-" + v->Venda.NumeroVenda);
  EXPECT_EQ(Vendas(), 1);
}

INSTANTIATE_TEST_SUITE_P(Retaguardas, NotaRecusada, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Firebird" : "MariaDB"); });

}  // namespace
