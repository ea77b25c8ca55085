// The card payments of a sale through the fake PayGo Web library: one
// transaction per card form, each recorded in the sale object with what the
// host changed (a surcharge, a cash withdrawal, a discount).
#include <gtest/gtest.h>

#include "Caixa.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/IntegracaoTEF.h"
#include "sale/uVendaClass.h"
#include "sale/venda.h"
#include "tef/VexoTEFDCliSiTef.h"
#include "testing/FalsaTEF.h"
#include "testing/PGWebFalsa.h"

namespace {

class Cartoes : public ::testing::Test {
protected:
  void SetUp() override {
    PreparaLoja(caixa);
    PreparaTEF(caixa);
    caixa.Inicia();
    LigaTEF(caixa);
    caixa.Venda();
  }
  void TearDown() override { IntegracaoTEF().VexoTEFD1.DesInicializar(gpPayGoWeb); }
  TCaixa caixa;
  fake::PGWebFalsa falsa{caixa.Pasta + "TEF/PGWeb"};
};

TEST_F(Cartoes, OQueOHostMudaNoValorFicaNoPagamento) {
  const struct {
    const char* Codigo;
    double Valor;
    const char* Resultado;  // the host's result values
    double ValorPago, Acrescimo, Desconto;
  } casos[] = {
      {"03", 30, "info|37=3150\n", 30, 1.5, 0},          // a surcharge of the host
      {"04", 50, "info|74=2000\n", 70, 0, 0},            // a cash withdrawal
      {"03", 100, "info|73=500\n", 95, 0, 5},            // a discount
      {"04", 50, "info|37=4800\n", 48, 0, 0},            // less than asked
  };
  // One block of the host per transaction, used in turn.
  std::string cenario;
  for (const auto& c : casos) cenario += std::string("transacao\n") + c.Resultado + "resultado|aprovada\n";
  falsa.Cenario(cenario);
  for (const auto& c : casos) {
    caixa.Venda().TratarPagamentoComCartao({c.Codigo}, {Currency(c.Valor)});
    const TVenda& venda = *VendaDoCartao();
    ASSERT_EQ(venda.Pagamentos().Count(), 1) << c.Resultado;
    const TPagamento& p = venda.Pagamentos().Objects(0);
    EXPECT_EQ(p.TipoPagamento, c.Codigo);
    EXPECT_DOUBLE_EQ(p.ValorPago.ToDouble(), c.ValorPago) << c.Resultado;
    EXPECT_DOUBLE_EQ(venda.TotalAcrescimo.ToDouble(), c.Acrescimo) << c.Resultado;
    EXPECT_DOUBLE_EQ(venda.TotalDesconto.ToDouble(), c.Desconto) << c.Resultado;
    EXPECT_FALSE(p.NSU.empty());
    EXPECT_EQ(venda.Status, stsEmPagamento);
    IntegracaoTEF().CancelarVendaTef();
  }
}

TEST_F(Cartoes, DoisCartoesEUmaFormaSemTEF) {
  falsa.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|aprovada\n");
  const int antes = VendaDoCartao()->NumOperacao;
  caixa.Venda().TratarPagamentoComCartao({"04", "03", "99"}, {50, 30, 5});
  TVenda& venda = *VendaDoCartao();
  EXPECT_EQ(venda.NumOperacao, antes + 1);
  EXPECT_DOUBLE_EQ(venda.ValorInicial.ToDouble(), 85);
  ASSERT_EQ(venda.Pagamentos().Count(), 3);
  EXPECT_NE(venda.Pagamentos().Objects(0).NSU, venda.Pagamentos().Objects(1).NSU);
  EXPECT_TRUE(venda.Pagamentos().Objects(2).Confirmada);
  EXPECT_TRUE(venda.Pagamentos().Objects(2).NSU.empty());
  EXPECT_EQ(falsa.Chamadas("PW_iAddParam|41|02").size(), 1u);
  EXPECT_EQ(falsa.Chamadas("PW_iAddParam|41|01").size(), 1u);
  // The operation number goes on across restarts (the file keeps it).
  TVenda lida(caixa.Pasta + "venda.ini");
  lida.Ler();
  EXPECT_EQ(lida.NumOperacao, antes + 1);
  IntegracaoTEF().CancelarVendaTef();
}

TEST_F(Cartoes, SegundoCartaoRecusadoDeixaOPrimeiroPendenteParaODesfazer) {
  falsa.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|negada|msg=CARTAO RECUSADO\n");
  try {
    caixa.Venda().TratarPagamentoComCartao({"03", "04"}, {60, 40});
    FAIL() << "sem erro";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Erro na transação TEF");
  }
  ASSERT_EQ(VendaDoCartao()->Pagamentos().Count(), 1);
  EXPECT_TRUE(PagamentosCartaoPendentes());
  IntegracaoTEF().CancelarVendaTef();
  EXPECT_FALSE(PagamentosCartaoPendentes());
  EXPECT_TRUE(falsa.Pendentes().empty());
}

}  // namespace

namespace {

// With CliSiTef as the card client the credit and the debit forms ask the
// library for their own functions (3 credit, 2 debit), a wallet for any
// card (0). The host refuses each at once: only the function asked counts.
TEST(CartoesCliSiTef, CreditoEDebitoPedemSuasFuncoes) {
  TCaixa caixa;
  PreparaLoja(caixa);
  caixa.Inicia();
  LigaTEF(caixa);
  caixa.Venda();
  fake::FalsaTEF falsa(caixa.Pasta + "clisitef", "QUORSYS_CLISITEF_FALSA");
  falsa.Cenario("transacao\ninicia|-2\ntransacao\ninicia|-2\ntransacao\ninicia|-2\n");
  TVexoTEFD& tef = IntegracaoTEF().VexoTEFD1;
  TVexoTEFDCliSiTef& cliente = tef.TEFCliSiTef();
  cliente.SetPathDLL(QUORSYS_CLISITEF_FALSA_PASTA);
  cliente.SetNomeDLL(QUORSYS_CLISITEF_FALSA_NOME);
  cliente.EnderecoIP = "127.0.0.1";
  cliente.CodigoLoja = "00000000";
  cliente.NumeroTerminal = "SE000001";
  cliente.OnExibeMenu = [](const std::string&, const TStringList&, int&, bool&) {};
  cliente.OnObtemCampo = [](const std::string&, int, int, int, TVexoTEFDCliSiTefOperacaoCampo, std::string&, bool&,
                            bool&) {};
  tef.SetArqLOG(caixa.Pasta + "tef.log");
  tef.Inicializar(gpCliSiTef);
  for (const char* codigo : {"03", "04", "05"})
    EXPECT_THROW(caixa.Venda().TratarPagamentoComCartao({codigo}, {30}), std::exception) << codigo;
  tef.DesInicializar(gpCliSiTef);
  tef.SetGPAtual(gpPayGoWeb);
  std::vector<std::string> funcoes;
  for (const std::string& linha : falsa.Chamadas("Inicia|")) funcoes.push_back(fake::FalsaTEF::Campos(linha).at(1));
  EXPECT_EQ(funcoes, (std::vector<std::string>{"3", "2", "0"})) << fake::ReadBinaryFile(falsa.Arquivo("diario.txt"));
}

}  // namespace
