// The sale screen's weighing through a fake scale on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "Caixa.h"
#include "sale/Balanca.h"
#include "sale/venda.h"
#include "testing/DevicePeers.h"

namespace {

const std::string STX = "\x02", ETX = "\x03";

class BalancaTest : public ::testing::Test {
protected:
  void Inicia() {
    caixa.Parametro("BALANCA_MODELO", 1);  // Filizola: ENQ, STX weight ETX
    caixa.Parametro("BALANCA_PORTA", balanca.Port());
    caixa.Parametro("BALANCA_VELOCIDADE", 9600);
    caixa.Parametro("BALANCA_TIMEOUT", 800);
    caixa.Parametro("BALANCA_PUXA_PESO", 0);
    caixa.Inicia();
  }
  // By its code: a barcode beginning with 2 is never weighed.
  void Banana(TfrmVenda& v) {
    v.ed_barra->selectAll();
    Digita(v.ed_barra, "3");
    Enter(v.ed_barra);
  }
  fake::FakeScale balanca;
  TCaixa caixa;
};

TEST_F(BalancaTest, PesoEstavelViraQuantidade) {
  balanca.Answer({STX + "01.250" + ETX});
  Inicia();
  TfrmVenda& v = caixa.Venda();
  Banana(v);
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 1);
  EXPECT_DOUBLE_EQ(v.Venda.Itens[0].Qtde, 1.25);
  EXPECT_EQ(v.Venda.Itens[0].Total, Currency(7.48));
  EXPECT_DOUBLE_EQ(caixa.Valor("select qtde from cupom_item_temp").AsFloat(), 1.25);
  EXPECT_EQ(v.Pesagem().Resposta, "Peso Estável");
}

// Each reading after the weighing before: a weight above 0 is stable; a
// status gives weight 0 and its text; a status with no text of its own (a
// read error) keeps the text said before.
TEST(PesagemLida, PesoOuSituacaoDaLeitura) {
  const TPesagem antes{1.5, "Peso Estável"};
  const struct {
    double Leitura;
    double Peso;
    const char* Resposta;
  } casos[] = {
      {1.235, 1.235, "Peso Estável"},
      {0, 0, "Coloque o produto sobre a Balança!"},
      {-1, 0, "Peso Instavel!"},
      {-2, 0, "Peso Negativo!"},
      {-10, 0, "Sobrepeso!"},
      {-9, 0, "Peso Estável"},
  };
  for (const auto& c : casos) {
    const TPesagem p = PesagemLida(c.Leitura, antes);
    EXPECT_DOUBLE_EQ(p.Peso, c.Peso) << c.Leitura;
    EXPECT_EQ(p.Resposta, c.Resposta) << c.Leitura;
  }
}

TEST_F(BalancaTest, PesoInstavelNaoRegistra) {
  balanca.Answer(std::vector<std::string>(40, STX + "IIIII" + ETX));
  Inicia();
  TfrmVenda& v = caixa.Venda();
  Banana(v);
  EXPECT_EQ(Mensagem(v), "Peso Instavel!");
  EXPECT_EQ(v.Venda.Itens.Tamanho(), 0);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_item_temp").AsInteger(), 0);
}

TEST_F(BalancaTest, PrefixoDeQuantidadeNaoPesa) {
  Inicia();
  TfrmVenda& v = caixa.Venda();
  Digita(v.ed_barra, "0,5X2000003");
  Enter(v.ed_barra);
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 1);
  EXPECT_DOUBLE_EQ(v.Venda.Itens[0].Qtde, 0.5);
  EXPECT_EQ(balanca.Requests(), 0);
}

}  // namespace
