// Whatever a till takes from outside itself for a sale (a pre-sale, a
// quote, a service order, a table, a tab, a fuel dispensing, an exchange
// voucher) is charged once and never left taken by a sale that did not
// happen: each kind imported through the cashier's screens on a MariaDB back
// office and fuel database, and its sale recorded, given up, cut off by a
// SIGKILL and cancelled at the restart, left with an item the sale refused,
// or raced by a second till; after each, the document's rows and the
// till's records.
#include <gtest/gtest.h>

#include <signal.h>

#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <iostream>

#include "Caixa.h"
#include "Documentos.h"
#include "Importacoes.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"
#include "sale/Troca.h"
#include "sale/venda.h"

namespace {

struct TEstados {
  const char* Antes;      // as the back office, the pumps or the exchange left it
  const char* Gravada;    // its sale recorded
  const char* Desistida;  // its sale given up (also after a restart)
  const char* Recusada;   // the sale refused an item and the cashier sold nothing
};

TEstados Esperados(TTipoImportacao tipo) {
  switch (tipo) {
    case tiPreVenda: return {"tipo=0 situacao=1", "tipo=0 situacao=2", "tipo=0 situacao=3", "tipo=0 situacao=1"};
    case tiOrcamento: return {"tipo=9 situacao=1", "tipo=10 situacao=1", "tipo=9 situacao=1", "tipo=9 situacao=1"};
    case tiOrdemServico: return {"situacao=ABERTA", "situacao=FECHADA", "situacao=CANCELADA", "situacao=ABERTA"};
    case tiMesa:
    case tiComanda: return {"mesa=1 linhas=2", "mesa=0 linhas=0", "mesa=1 linhas=2", "mesa=1 linhas=3"};
    case tiAbastecimento: return {"ex=0", "ex=1", "ex=0", ""};
    case tiVoucher: return {"aberto", "resgatado", "aberto", ""};
  }
  return {};
}

// The live items a document becomes in its sale.
int ItensDoDocumento(TTipoImportacao tipo) { return tipo == tiAbastecimento ? 1 : 2; }

class Importacoes : public ::testing::TestWithParam<TTipoImportacao> {
protected:
  void SetUp() override {
    if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, Tipo());
  }
  void TearDown() override {
    bVenda = false;
    ObservadorPassos = nullptr;
  }
  TTipoImportacao Tipo() const { return GetParam(); }
  TfrmVenda& Inicia() { return IniciaCaixaImportacao(caixa, loja.Posto); }
  std::string Estado() { return EstadoDocumento(caixa, loja, Tipo()); }
  int64_t Conta(const std::string& sql) { return caixa.Valor(sql).AsInteger(); }
  // The last sale record of the till: cancelled or not, its total, its live items.
  std::string UltimaVenda() {
    const std::string codigo = caixa.Valor("select codigo from cupom order by codigo desc").AsString();
    if (codigo.empty()) return "nenhuma";
    return "cancelado=" + caixa.Valor("select cancelado from cupom where codigo = '" + codigo + "'").AsString() +
           " total=" + FormatFloat("0.00", caixa.Valor("select valor_total from cupom where codigo = '" + codigo + "'").AsFloat()) +
           " itens=" +
           IntToStr(Conta("select count(*) from cupom_item where cancelado = 0 and cod_cupom = '" + codigo + "'"));
  }
  std::string Gravada() {
    return "cancelado=0 total=" + FormatFloat("0.00", TotalImportado(Tipo())) +
           " itens=" + IntToStr(ItensDoDocumento(Tipo()));
  }
  // Nothing left to recover.
  void SemVendaAberta() {
    EXPECT_FALSE(bVenda);
    EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0);
    EXPECT_EQ(Conta("select count(*) from cupom_item_temp"), 0);
  }
  // No screen of this till takes the document again.
  void NaoImportaDeNovo(TfrmVenda& v) {
    Importa(caixa, v, Tipo());
    if (Tipo() == tiVoucher) {
      EXPECT_EQ(Mensagem(v), "Voucher não encontrado ou já resgatado.");
      EXPECT_FALSE(v.pn_fechamento->isVisible());
    } else {
      EXPECT_FALSE(bVenda) << Estado();
    }
    if (bVenda) DesisteDaVenda(v);
    // A sold quote is no pre-sale either.
    const std::vector<std::string> fila = FilaDePreVendas(caixa, v);
    EXPECT_EQ(std::count(fila.begin(), fila.end(), CodigoDocumento(Tipo())), 0);
  }

  TLojaImportacao loja;
  TCaixa caixa;
};

// Recorded: the document concluded, the sale with its items, and no screen
// offers the document again.
TEST_P(Importacoes, VendaGravadaConcluiODocumento) {
  TfrmVenda& v = Inicia();
  CriaDocumento(caixa, Tipo());
  ASSERT_EQ(Estado(), Esperados(Tipo()).Antes);
  Importa(caixa, v, Tipo());
  ASSERT_TRUE(bVenda) << Mensagem(v);
  ASSERT_TRUE(v.pn_fechamento->isVisible()) << Mensagem(v);
  EXPECT_DOUBLE_EQ(v.Venda.rTotal_Venda, TotalImportado(Tipo()));
  ConfirmaImportada(v);
  ASSERT_FALSE(bVenda) << Mensagem(v) << fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt");
  SemVendaAberta();
  EXPECT_EQ(UltimaVenda(), Gravada());
  EXPECT_EQ(Estado(), Esperados(Tipo()).Gravada);
  NaoImportaDeNovo(v);
  EXPECT_EQ(Estado(), Esperados(Tipo()).Gravada);
}

// Given up by the cashier (F4 and the supervisor): the sale recorded
// cancelled, the document given back (a pre-sale or a service order
// cancelled with it).
TEST_P(Importacoes, VendaDesistidaDevolveODocumento) {
  TfrmVenda& v = Inicia();
  CriaDocumento(caixa, Tipo());
  Importa(caixa, v, Tipo());
  ASSERT_TRUE(bVenda) << Mensagem(v);
  DesisteDaVenda(v);
  SemVendaAberta();
  EXPECT_EQ(UltimaVenda().substr(0, 11), "cancelado=1");
  EXPECT_EQ(Estado(), Esperados(Tipo()).Desistida);
}

}  // namespace

// A till that imports the document and dies at `parada`: a step of the
// confirmation, or "aberta" with the sale open on the payment panel.
int VendaImportada(const char* pasta, const char* retaguarda, const char* posto, const char* tipo,
                   const char* parada) {
  TCaixa caixa(pasta, false);
  TfrmVenda& v = IniciaCaixaImportacao(caixa, posto);
  const std::string alvo = parada;
  ObservadorPassos = [&alvo](const std::string& p) {
    if (p != alvo) return;
    std::cout << "MORTO EM " << p << std::endl;
    raise(SIGKILL);
  };
  Importa(caixa, v, static_cast<TTipoImportacao>(std::stoi(tipo)));
  if (!bVenda) {
    std::cout << "NAO IMPORTADA " << Mensagem(v) << std::endl;
    return 4;
  }
  if (alvo == "aberta") {
    std::cout << "MORTO EM aberta" << std::endl;
    raise(SIGKILL);
  }
  ConfirmaImportada(v);
  std::cout << "NAO MORREU " << Mensagem(v) << "\n" << fake::ReadBinaryFile(caixa.Pasta + "logDisplay.txt") << std::endl;
  (void)retaguarda;
  return 3;
}

// The same till started again: "sim" goes on with the sale left open and
// pays it, "nao" gives it up.
int ImportacaoReiniciada(const char* pasta, const char* posto, const char* resposta) {
  TCaixa caixa(pasta, false);
  const bool continua = std::string(resposta) == "sim";
  if (continua) caixa.Respostas = {TRespostaMensagem::rmSim};
  TfrmVenda& v = IniciaCaixaImportacao(caixa, posto);
  if (bVenda && continua) ConfirmaImportada(v);
  std::cout << (bVenda ? "VENDA ABERTA" : "VENDA FECHADA") << std::endl;
  for (const TMensagem& m : caixa.Mensagens) std::cout << "MENSAGEM " << m.Texto << std::endl;
  return 0;
}

namespace {

// The till dies with the sale open; started again, the cashier gives the
// sale up: the document is given back as if the till had never died.
TEST_P(Importacoes, VendaCortadaECanceladaNaVoltaDevolveODocumento) {
  {
    Inicia();
    CriaDocumento(caixa, Tipo());
    caixa.Encerra();
  }
  std::string saida;
  ASSERT_EQ(ProgramaFilho({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(Tipo()), "aberta"},
                          saida),
            -2)
      << saida;
  std::string reinicio;
  ASSERT_EQ(ProgramaFilho({"--importacao-reiniciada", caixa.Pasta, loja.Posto, "nao"}, reinicio), 0) << reinicio;
  EXPECT_NE(reinicio.find("VENDA FECHADA"), std::string::npos) << reinicio;
  EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0) << reinicio;
  EXPECT_EQ(UltimaVenda().substr(0, 11), "cancelado=1") << reinicio;
  EXPECT_EQ(Estado(), Esperados(Tipo()).Desistida) << reinicio;
}

// A document with an item the sale refuses: the cashier is told which, and
// selling nothing gives the document back as it was.
TEST_P(Importacoes, ItemRecusadoSemVenderDevolveODocumento) {
  if (Tipo() == tiAbastecimento || Tipo() == tiVoucher) GTEST_SKIP() << "um único valor, conferido antes da venda";
  TfrmVenda& v = Inicia();
  CriaDocumento(caixa, Tipo(), true);
  Importa(caixa, v, Tipo());
  EXPECT_TRUE(caixa.Mostrou("FEIJÃO PRETO 1KG")) << Mensagem(v);
  SemVendaAberta();
  EXPECT_EQ(Estado(), Esperados(Tipo()).Recusada);
}

// A second till after the same document while the first one's sale is
// issuing its document (the first one dies there): the second is offered
// nothing and issues nothing; the first, started again, finishes its sale
// and the document is charged once.
TEST_P(Importacoes, SegundoCaixaNaoCobraODocumentoDeNovo) {
  {
    Inicia();
    CriaDocumento(caixa, Tipo());
    caixa.Encerra();
  }
  std::string saida;
  ASSERT_EQ(ProgramaFilho({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(Tipo()),
                           PASSO_DOCUMENTO_EMITIDO},
                          saida),
            -2)
      << saida;

  if (Tipo() == tiVoucher) {
    // The voucher lives in the till's database: a second till on it reads
    // it taken.
    TConnection outro;
    outro.Open(caixa.Banco().Params());
    EXPECT_FALSE(VoucherAberto(outro, caixa.Valor("select ident from troca").AsString())) << saida;
  } else {
    TCaixa segundo;
    PreparaCaixaImportacao(segundo, loja.Retaguarda, loja.Posto, Tipo());
    TfrmVenda& v2 = IniciaCaixaImportacao(segundo, loja.Posto);
    Importa(segundo, v2, Tipo());
    if (v2.pn_fechamento->isVisible()) ConfirmaImportada(v2);
    EXPECT_FALSE(bVenda) << Mensagem(v2);
    EXPECT_EQ(segundo.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 0) << Mensagem(v2);
    EXPECT_TRUE(Arquivos(segundo.Pasta + "Comprovantes", ".xml").empty());
    if (bVenda) DesisteDaVenda(v2);
    segundo.Encerra();
  }

  std::string reinicio;
  ASSERT_EQ(ProgramaFilho({"--importacao-reiniciada", caixa.Pasta, loja.Posto, "sim"}, reinicio), 0) << reinicio;
  EXPECT_NE(reinicio.find("VENDA FECHADA"), std::string::npos) << reinicio;
  EXPECT_EQ(UltimaVenda(), Gravada()) << reinicio;
  EXPECT_EQ(Estado(), Esperados(Tipo()).Gravada) << reinicio;
}

INSTANTIATE_TEST_SUITE_P(Tipos, Importacoes, ::testing::ValuesIn(CTiposImportacao),
                         [](const ::testing::TestParamInfo<TTipoImportacao>& i) { return NomeImportacao(i.param); });

}  // namespace
