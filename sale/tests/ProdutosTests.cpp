// The product lookup: quantity prefixes, the order of the searches, scale
// labels, names and references, inactive products, refusals.
#include <gtest/gtest.h>

#include "Caixa.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/modulo.h"
#include "sale/venda.h"

namespace {

class ProdutosTest : public ::testing::Test {
protected:
  void SetUp() override {
    caixa.Produto("12345", "PRODUTO DOZE MIL", "99", "UN", 1);
    caixa.Produto("6", "OUTRO PELO CODIGO DE BARRAS", "12345", "UN", 2);
    caixa.Produto("7", "SABÃO EM PÓ", "789700", "UN", 9.9, {{"REFERENCIA", "REF-SAB"}});
    caixa.Produto("8", "SABONETE", "789800", "UN", 3.5);
    caixa.Produto("9", "INATIVO", "789900", "UN", 1, {{"SITUACAO", 1}});
    caixa.Produto("10", "SEM FISCAL", "789010", "UN", 1, {{"CFOP", ""}});
    caixa.Produto("11", "CAMISA POLO", "789011", "UN", 50, {{"REFERENCIA", "CAMPOLO2026"}});
    caixa.Produto("1234", "QUEIJO PRATO KG", "1234", "KG", 40);
    caixa.Produto("12", "PROMOCIONAL", "789012", "UN", 10,
                  {{"PRECO_PROMOCAO", 8.0}, {"INICIO_PROMOCAO", Variant::FromDateTime(Date() - 1)},
                   {"FINAL_PROMOCAO", Variant::FromDateTime(Date() + 1)}});
    caixa.Produto("13", "RELAMPAGO VENCIDO", "789013", "UN", 10,
                  {{"DATA_PROMO_RELAMPAGO", Variant::FromDateTime(Now() - 1)}});
    caixa.Produto("14", "CAFE TORRADO 500G", "789014", "UN", 15);
    caixa.Produto("15", "CAFE SOLUVEL 100G", "789015", "UN", 12);
    caixa.Executa("insert into estoque_grade (codigo, codproduto, numeracao, codbarra, cor, diferenca) values "
                  "('1', '11', 'G', '55500011', 'AZUL', 55.0)");
    caixa.Parametro("BALANCA_NDIGITOS", 6);
    caixa.Inicia();
    venda = &caixa.Venda();
  }
  TCaixa caixa;
  TfrmVenda* venda = nullptr;
};

TEST_F(ProdutosTest, BuscasEmOrdem) {
  struct Caso {
    const char* texto;
    bool achou;
    int codigo;
    double qtde;
    double total;
  };
  const Caso casos[] = {
      {"3X789700", true, 7, 3, 29.7},          {"3*789700", true, 7, 3, 29.7},
      {"2,5X789800", true, 8, 2.5, 8.75},      {"AX789700", false, -1, 1, 0},
      {"12345", true, 6, 1, 2},                 // barcode before code
      {"0789100000017", true, 2, 1, 8.49},      // leading zeros kept
      {"sabão", true, 7, 1, 9.9},               // name, case of accented letters ignored
      {"SABONETE", true, 8, 1, 3.5},            // reference, then name
      {"SAB", true, 7, 1, 9.9},                 // a reference match comes first
      {"789900", false, -1, 1, 0},              // inactive
      {"CAMPOLO2026", true, 11, 1, 50},         // a long text that is a reference
      {"55500011", true, 11, 1, 55},            // grid barcode: the grid's price
      {"2001234012345", true, 1234, 0.3085, 12.34},  // scale label
      {"20012340123456", false, -1, 1, 0},      // 14 characters: not a label
      {"789012", true, 12, 1, 8},               // promotion in force
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(venda->Localizar_Produto(c.texto), c.achou);
    if (!c.achou) continue;
    EXPECT_EQ(venda->ItemDigitado.Codigo, c.codigo);
    EXPECT_NEAR(venda->ItemDigitado.Qtde, c.qtde, 0.0001);
    EXPECT_EQ(venda->ItemDigitado.Total, Currency(c.total));
  }
}

TEST_F(ProdutosTest, NomesRepetidosERecusas) {
  // "cafe" matches two names: the first in name order when no search is asked for.
  EXPECT_TRUE(venda->Localizar_Produto("cafe"));
  EXPECT_EQ(venda->ItemDigitado.Codigo, 15);
  // Asked for, the product search chooses, here product 14.
  std::string pesquisado;
  Ganchos.ProdutoConsulta = [&](const std::string& texto) {
    pesquisado = texto;
    return 14;
  };
  EXPECT_TRUE(venda->Localizar_Produto("cafe", true));
  EXPECT_EQ(pesquisado, "cafe");
  EXPECT_EQ(venda->ItemDigitado.Codigo, 14);
  // Without CFOP, or past its flash promotion, a product is refused.
  EXPECT_FALSE(venda->Localizar_Produto("789010", true));
  EXPECT_FALSE(venda->Localizar_Produto("789013", true));
  EXPECT_EQ(Mensagem(*venda), "PRODUTO FORA DE DATA DE PROMOÇÃO");
  // Texts that SQL would misread are only texts.
  EXPECT_FALSE(venda->Localizar_Produto("' or 1=1 --", true));
  EXPECT_FALSE(venda->Localizar_Produto("100%", true));
}

// Back-office codes are stored with zeros in front: the product chosen in
// the search, and a code typed, are found by their number.
TEST_F(ProdutosTest, CodigoComZerosAEsquerda) {
  caixa.Executa("insert into estoque (codigo, nome, cod_barra, unidade, preco_venda, cst, aliquota, iat, ippt,"
                " situacao, csosn, cfop, fcp_percent, sem_gtin) values ('000321', 'BOLACHA MARIA', '789321', 'UN',"
                " 4.5, '000', 18, 'A', 'T', 0, '102', '5102', 0, 0)");
  Ganchos.ProdutoConsulta = [](const std::string&) { return 321; };
  EXPECT_TRUE(venda->Localizar_Produto(""));
  EXPECT_EQ(venda->ItemDigitado.Codigo, 321);
  EXPECT_EQ(venda->ItemDigitado.Nome, "BOLACHA MARIA");
  EXPECT_TRUE(venda->Localizar_Produto("2X321"));
  EXPECT_EQ(venda->ItemDigitado.Codigo, 321);
  EXPECT_EQ(venda->ItemDigitado.Total, Currency(9));
}

// With no number for the document the sale does not open, and the line
// says why until the cashier's next key.
TEST_F(ProdutosTest, SemNumeroDeCupomAVendaNaoAbre) {
  caixa.Executa("delete from sequencia");
  Digita(venda->ed_barra, "789700");
  Enter(venda->ed_barra);
  EXPECT_FALSE(venda->Venda.Aberta);
  EXPECT_EQ(Mensagem(*venda), "NÃO FOI POSSÍVEL LER O NÚMERO DO CUPOM!");
  Processa();
  EXPECT_EQ(Mensagem(*venda), "NÃO FOI POSSÍVEL LER O NÚMERO DO CUPOM!");
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0);
  Tecla(venda->ed_barra, Qt::Key_Shift);
  EXPECT_NE(Mensagem(*venda), "NÃO FOI POSSÍVEL LER O NÚMERO DO CUPOM!");
}

// A code that finds nothing is told and opens no sale; a name typed
// without its accents finds the product and opens it.
TEST_F(ProdutosTest, CodigoDesconhecidoNaoAbreVenda) {
  Digita(venda->ed_barra, "4242424242");
  Enter(venda->ed_barra);
  EXPECT_EQ(Mensagem(*venda), "PRODUTO NÃO ENCONTRADO!");
  EXPECT_FALSE(venda->Venda.Aberta);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0);
  EXPECT_TRUE(venda->ed_barra->hasFocus());

  venda->ed_barra->selectAll();
  Digita(venda->ed_barra, "sabao em po");
  Enter(venda->ed_barra);
  EXPECT_TRUE(venda->Venda.Aberta);
  EXPECT_EQ(venda->Venda.iTotal_Itens, 1);
  EXPECT_EQ(venda->ItemDigitado.Codigo, 7);
}

// A negative quantity is told as such and opens no sale; a very high one is
// confirmed first; the numbers of an item's line never run together.
TEST_F(ProdutosTest, QuantidadesNegativasEAltas) {
  Digita(venda->ed_barra, "-2X789700");
  Enter(venda->ed_barra);
  EXPECT_EQ(Mensagem(*venda), "QUANTIDADE NÃO PODE SER NEGATIVA!");
  EXPECT_FALSE(venda->Venda.Aberta);
  EXPECT_TRUE(venda->ed_barra->hasFocus());
  // The refusal stays until the cashier's next key, and goes with it.
  Processa();
  EXPECT_EQ(Mensagem(*venda), "QUANTIDADE NÃO PODE SER NEGATIVA!");

  venda->ed_barra->selectAll();
  Digita(venda->ed_barra, "99999X789700");
  EXPECT_NE(Mensagem(*venda), "QUANTIDADE NÃO PODE SER NEGATIVA!");
  Enter(venda->ed_barra);
  EXPECT_TRUE(caixa.Mostrou("Quantidade de 99.999,000 em um só item.\rConfirma a quantidade?"));
  EXPECT_EQ(Mensagem(*venda), "QUANTIDADE NÃO CONFIRMADA!");
  EXPECT_FALSE(venda->Venda.Aberta);

  caixa.RespostasDialogo = {true};
  venda->ed_barra->selectAll();
  Digita(venda->ed_barra, "99999X789700");
  Enter(venda->ed_barra);
  EXPECT_TRUE(venda->Venda.Aberta);
  EXPECT_EQ(venda->Venda.iTotal_Itens, 1);

  const QStringList colunas =
      QString::fromStdString(LinhaItem("1", "7", "SABÃO EM PÓ", "UN", 99999, Currency(9.9), Currency(989990.1), nullptr,
                                       venda->Casas(), venda->Venda.CasasExibidas))
          .split(' ', Qt::SkipEmptyParts);
  EXPECT_EQ(colunas.mid(colunas.size() - 3), (QStringList{"99999,000", "9,90", "989990,10"})) << colunas.join('|').toStdString();
}

}  // namespace
