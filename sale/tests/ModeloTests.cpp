// The sale as a model apart from its screen: its lines, the grid's table
// model over them, and the NFC-e and CF-e built from the lines alone, with
// no sale window created.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <optional>

#include "Caixa.h"
#include "CaixaDoModelo.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "fiscal/nfe/VexoNFe.h"
#include "sale/CancelamentoNFCe.h"
#include "sale/EntradaItem.h"
#include "sale/GradeVenda.h"
#include "sale/RegistrosVenda.h"
#include "sale/TotaisVenda.h"
#include "sale/Troca.h"
#include "sale/UFuncoes.h"
#include "sale/VendaGravada.h"
#include "sale/venda.h"
#include "sat/VexoSAT.h"
#include "testing/TestTools.h"

namespace {

TItemVenda Item(const std::string& numero, int codigo, double qtde, double preco) {
  TItemVenda l;
  l.Tipo = tlItem;
  l.Item = numero;
  l.Codigo = codigo;
  l.Produto = "PRODUTO " + numero;
  l.Qtde = qtde;
  l.Preco = Currency(preco);
  l.Total = Currency(std::round(qtde * preco * 100) / 100);
  l.CST = "000";
  l.Unidade = "UN";
  return l;
}

TEST(ItensVenda, EncontraOItemEUmaSegundaLinhaDoMesmoNumero) {
  TItensVenda itens;
  itens.Adiciona(Item("001", 1, 1, 10));
  itens.Adiciona(Item("002", 2, 1, 10));
  itens.Adiciona(LinhaDeTexto("<FONT>Desconto em R$</FONT>", tlDesconto));
  TItemVenda cancelamento = Item("001", 1, 1, 10);
  cancelamento.Tipo = tlCancelado;
  cancelamento.Cancelado = 1;
  itens.Adiciona(cancelamento);
  const struct {
    const char* Numero;
    int Linha;
    bool Segunda;
  } casos[] = {{"001", 0, true}, {"002", 1, false}, {"003", -1, false}};
  for (const auto& c : casos) {
    bool segunda = !c.Segunda;
    EXPECT_EQ(itens.Encontra(c.Numero, segunda), c.Linha) << c.Numero;
    EXPECT_EQ(segunda, c.Segunda) << c.Numero;
  }
  // Only a live item counts in the figures.
  const TAjustesItens a = AjustesItens(itens, 2);
  EXPECT_EQ(a.Subtotal, Currency(20));
}

// Money is rounded to the places its caller hands, the till's (ABNT: an
// exact half to the even digit): a line at the product's price, the text
// of an amount, the live items' figures.
TEST(TotaisVenda, ArredondaAsCasasDoChamador) {
  const struct {
    int Casas;
    const char *Bruto, *Meio;
    double Subtotal;
  } casos[] = {{2, "9,870", "0,120", 10.37}, {3, "9,868", "0,125", 10.368}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Casas);
    // 1,235 kg at 7,99 is 9,86765.
    EXPECT_EQ(formatfloat("0.000", ValorBrutoItem(Currency(7.99), 1.235, c.Casas), c.Casas), c.Bruto);
    EXPECT_EQ(formatfloat("0.000", 0.125, c.Casas), c.Meio);
    TItensVenda itens;
    itens.Adiciona(Item("001", 1, 1.235, 7.99));
    itens.Adiciona(Item("002", 2, 1, 0.5));
    EXPECT_EQ(AjustesItens(itens, c.Casas).Subtotal, Currency(c.Subtotal));
  }
}

// A document printed outside a sale (a table's check) gives the till its
// number only while no sale is open: an open sale keeps its own.
TEST(VendaAberta, UmDocumentoForaDaVendaEOUltimoSoSemVendaAberta) {
  TVendaAberta venda;
  venda.Numero = "000130";
  venda.Aberta = true;
  venda.DocumentoImpresso("131");
  EXPECT_EQ(venda.Numero, "000130");
  venda.Encerra();
  venda.DocumentoImpresso("131");
  EXPECT_EQ(venda.Numero, "131");
}

TEST(ItensVenda, AGradeMostraAs22ColunasEAcompanhaCadaMudanca) {
  TItensVenda itens;
  TModeloGradeVenda modelo(itens, nullptr);
  QSignalSpy inseridas(&modelo, &QAbstractItemModel::rowsInserted);
  QSignalSpy mudadas(&modelo, &QAbstractItemModel::dataChanged);
  QSignalSpy removidas(&modelo, &QAbstractItemModel::rowsRemoved);
  QSignalSpy refeito(&modelo, &QAbstractItemModel::modelReset);
  EXPECT_EQ(modelo.columnCount(), NUM_COLUNAS_GRADE);
  EXPECT_EQ(NUM_COLUNAS_GRADE, 22);

  TItemVenda l = Item("001", 77, 1.5, 4);
  l.Texto = "<b>0001 000077 PRODUTO</b>";
  l.Abastecimento = "12";
  l.Grupo = "3";
  itens.Adiciona(l);
  itens.Adiciona(LinhaDeTexto("linha", tlAcrescimo));
  ASSERT_EQ(inseridas.count(), 2);
  EXPECT_EQ(inseridas[1][1].toInt(), 1);
  EXPECT_EQ(modelo.rowCount(), 2);
  auto celula = [&](int linha, int coluna) { return modelo.data(modelo.index(linha, coluna)); };
  EXPECT_EQ(celula(0, colTexto).toString(), "<b>0001 000077 PRODUTO</b>");
  EXPECT_EQ(celula(0, colTipo).toInt(), tlItem);
  EXPECT_EQ(celula(0, colItem).toString(), "001");
  EXPECT_EQ(celula(0, colCodigo).toInt(), 77);
  EXPECT_DOUBLE_EQ(celula(0, colQtde).toDouble(), 1.5);
  EXPECT_DOUBLE_EQ(celula(0, colTotal).toDouble(), 6);
  EXPECT_EQ(celula(0, colGrupo).toString(), "3");
  EXPECT_EQ(celula(0, colAbastecimento).toString(), "12");
  EXPECT_EQ(modelo.headerData(colPrecoCusto, Qt::Horizontal).toString(), QString::fromUtf8("Preço Custo"));

  itens.Altera(0, [](TItemVenda& i) { i.Cancelado = 1; });
  ASSERT_EQ(mudadas.count(), 1);
  EXPECT_EQ(mudadas[0][0].value<QModelIndex>().row(), 0);
  EXPECT_EQ(celula(0, colCancelado).toInt(), 1);
  itens.Remove(1);
  EXPECT_EQ(removidas.count(), 1);
  itens.Limpa();
  EXPECT_EQ(refeito.count(), 1);
  EXPECT_EQ(modelo.rowCount(), 0);
  itens.SetObservador(nullptr);
}

// ------------------------------------------------------------ the documents from the lines alone

struct TItemCaso {
  int Codigo;
  double Qtde, Preco, DescontoItem;
  bool Cancelado;
};
struct TVendaCaso {
  const char* Nome;
  std::vector<TItemCaso> Itens;
  double DescontoVenda, Acrescimo, Frete, Dinheiro, Cartao;
  TClienteVenda Cliente;  // the document's recipient
};

TClienteVenda ClienteComCPF() {
  TClienteVenda c;
  c.Codigo = "000007";
  c.Nome = "MARIA DA SILVA";
  c.CPF = "529.982.247-25";
  return c;
}

TClienteVenda EmpresaComEndereco() {
  TClienteVenda c;
  c.Codigo = "000008";
  c.Nome = "MERCEARIA BOA VISTA LTDA";
  c.CPF = "11.222.333/0001-81";
  c.Endereco = "RUA DAS ACACIAS";
  c.EndNum = "12";
  c.Complemento = "LOJA 2";
  c.Bairro = "CENTRO";
  c.Cidade = "RIO DE JANEIRO";
  c.CodigoMunicipio = "3304557";
  c.UF = "RJ";
  c.CEP = "20040-020";
  return c;
}

// A customer registered with a street but no house number nor district:
// an address the NFC-e cannot carry.
TClienteVenda ClienteSemNumero() {
  TClienteVenda c = ClienteComCPF();
  c.Endereco = "RUA DAS ACACIAS";
  c.Cidade = "RIO DE JANEIRO";
  c.UF = "RJ";
  return c;
}

// Cents of a value that is no tie (the cases are chosen so).
double Centavos(double v) { return std::round(v * 100) / 100; }

// The lines as the sale screen leaves them: each item, a discount line
// under an item given a discount, a cancelled item with its cancellation.
TItensVenda Linhas(const TVendaCaso& c) {
  TItensVenda itens;
  int n = 0;
  for (const TItemCaso& i : c.Itens) {
    const std::string numero = Zerar(IntToStr(++n), 3);
    TItemVenda l = Item(numero, i.Codigo, i.Qtde, i.Preco);
    l.Desconto = Currency(i.DescontoItem);
    if (i.Cancelado) {
      l.Tipo = tlCancelado;
      l.Cancelado = 1;
    }
    itens.Adiciona(l);
    if (i.DescontoItem > 0) {
      TItemVenda d = l;
      d.Tipo = tlDesconto;
      d.Cancelado = 1;
      d.Total = l.Total - Currency(i.DescontoItem);
      itens.Adiciona(d);
    }
    if (i.Cancelado) {
      TItemVenda d = l;
      d.Desconto = 0;
      itens.Adiciona(d);
    }
  }
  return itens;
}

const TVendaCaso CASOS[] = {
    {"pesados e unidades, desconto da venda, entrega",
     {{21, 1.235, 7.99, 0, false}, {22, 0.875, 12.49, 0, false}, {23, 3, 4.75, 0, false}},
     1.5, 0, 7.0, 30, 20},
    {"desconto num item e na venda, um item cancelado",
     {{21, 2.345, 7.99, 0, false}, {23, 2, 4.75, 1.25, false}, {22, 1, 12.49, 0, true}, {24, 0.333, 29.9, 0, false}},
     2.0, 0, 0, 20, 30, ClienteComCPF()},
    {"dois itens com desconto, acréscimo na venda, entrega",
     {{24, 1.111, 29.9, 3.0, false}, {21, 0.505, 7.99, 0.5, false}, {23, 4, 4.75, 0, false}},
     0, 1.1, 5.5, 50, 20, EmpresaComEndereco()},
    {"cliente com endereço incompleto", {{23, 1, 4.75, 0, false}}, 0, 0, 0, 5, 1, ClienteSemNumero()},
};

// The fiscal totaliser of a line by its tax situation: substituted, exempt,
// not taxed, a service by its rate, and a taxed item under N1 whatever its
// rate.
TEST(CodTotalizador, PelaSituacaoTributaria) {
  const struct {
    const char* CST;
    double Aliquota;
    const char* Codigo;
  } casos[] = {{"060", 18, "F1"}, {"010", 0, "F1"},  {"070", 12, "F1"},     {"040", 0, "I1"},
               {"030", 7, "I1"},  {"041", 0, "N1"},  {"050", 0, "N1"},      {"051", 0, "N1"},
               {"090", 0, "N1"},  {"000", 18, "N1"}, {"ISS", 5, "01S0500"}, {"000", 0, "N1"}};
  for (const auto& c : casos) EXPECT_EQ(CodTotalizador(c.CST, c.Aliquota), c.Codigo) << c.CST << " " << c.Aliquota;
}

class VendaSemTela : public ::testing::Test {
protected:
  void SetUp() override {
    PreparaLoja(caixa);
    const std::map<std::string, Variant> fiscais = {{"NCM", "22021000"}, {"ALIQNACIONAL", 18.0}};
    caixa.Produto("21", "QUEIJO PRATO KG", "7891000100103", "KG", 7.99, fiscais);
    caixa.Produto("22", "PRESUNTO KG", "7891000100103", "KG", 12.49, fiscais);
    caixa.Produto("23", "REFRIGERANTE 2L", "7891000100103", "UN", 4.75, fiscais);
    caixa.Produto("24", "CAFE 500G", "7891000100103", "KG", 29.9, fiscais);
    modelo.emplace(caixa.Banco());
    ASSERT_EQ(frmmodulo, nullptr);
    ASSERT_FALSE(modelo->Ajustes.Emitente.CNPJ.empty());
    // The till's receipt printer: the test's file.
    modelo->Ajustes.Impressora.Tipo = NaoFiscal;
    modelo->Ajustes.Impressora.Porta = caixa.PortaImpressora();
  }
  // The places the till rounds its money to.
  int Casas() const { return modelo->Ajustes.CasasDecimais; }
  // An open sale of that number, with its recovery row.
  TConnection& AbreVenda(const std::string& numero) {
    venda.Numero = venda.NumeroVenda = venda.Contador = numero;
    caixa.Executa("insert into cupom_temp (numero, ccf, ecf, data, hora, totalizado, pago1, pago2, pago3, finalizado) "
                  "values (:n, :n, 'X', 0, 0, 0, 0, 0, 0, 0)",
                  {{"n", numero}});
    return caixa.Banco();
  }
  // A finished sale of that number: one soft drink, paid.
  void GravaVendaDeUmItem(const std::string& numero) {
    venda.Numero = venda.NumeroVenda = venda.Contador = numero;
    TProduto p;
    p.Codigo = "23";
    p.Nome = "REFRIGERANTE 2L";
    p.Unidade = "UN";
    ASSERT_TRUE(AdicionaItem(modelo->Caixa, venda, venda.Numero, p, {1, Currency(4.75), Currency(4.75), 0}).Adicionado());
    venda.Pagamento.TotalPagar = venda.Pagamento.Totalizador = Currency(4.75);
    GravaVenda(modelo->Caixa, venda);
  }
  // What the test expects of a case: the sums of the live items.
  struct TEsperado {
    double vProd = 0, vDesc = 0, Pago = 0;
  };
  static TEsperado Espera(const TVendaCaso& c) {
    TEsperado e;
    for (const TItemCaso& i : c.Itens) {
      if (i.Cancelado) continue;
      e.vProd += Centavos(i.Qtde * i.Preco);
      e.vDesc += i.DescontoItem;
    }
    e.vDesc += c.DescontoVenda;
    e.Pago = c.Dinheiro + c.Cartao;
    return e;
  }
  static TVendaDocumento Venda(const TItensVenda& itens, const TVendaCaso& c, double troco) {
    std::vector<TFormaVenda> formas = {{"DINHEIRO", Currency(c.Dinheiro)}, {"CARTAO CREDITO", Currency(c.Cartao)}};
    return {itens,           Currency(Centavos(Espera(c).vDesc)), Currency(c.Acrescimo), c.Frete > 0, Currency(c.Frete),
            std::move(formas), Currency(troco), c.Cliente};
  }
  // A build's failure is told in the till's log.
  std::string Log() const { return fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt"); }
  TCaixa caixa;
  // The till the model's routines are handed.
  std::optional<TCaixaDoModelo> modelo;
  // The open sale the model's routines take.
  TVendaAberta venda;
};

TEST_F(VendaSemTela, NFCeDaTabelaDeVendas) {
  ASSERT_EQ(frmVenda, nullptr);
  for (const TVendaCaso& c : CASOS) {
    SCOPED_TRACE(c.Nome);
    const TEsperado e = Espera(c);
    const double vNF = Centavos(e.vProd - e.vDesc + c.Acrescimo + c.Frete);
    const double troco = Centavos(e.Pago - vNF);
    const TItensVenda itens = Linhas(c);
    TVexoNFe& componente = modelo->Caixa.NFCe();
    componente.NotasFiscais().Clear();
    ASSERT_TRUE(GerarNFCe(modelo->Caixa, Venda(itens, c, troco), "321")) << Log();
    const TNFe& nfe = componente.NotasFiscais()[0]->NFe;
    const TICMSTot& tot = nfe.Total.ICMSTot;
    EXPECT_NEAR(tot.vProd.ToDouble(), e.vProd, 0.00001);
    EXPECT_NEAR(tot.vDesc.ToDouble(), e.vDesc, 0.00001);
    EXPECT_NEAR(tot.vOutro.ToDouble(), c.Acrescimo, 0.00001);
    EXPECT_NEAR(tot.vFrete.ToDouble(), c.Frete, 0.00001);
    EXPECT_NEAR(tot.vNF.ToDouble(), vNF, 0.00001);
    // The items' shares make the totals, none below zero nor above its line.
    size_t vivos = 0;
    for (const TItemCaso& i : c.Itens) vivos += i.Cancelado ? 0 : 1;
    ASSERT_EQ(static_cast<size_t>(nfe.Det.Count()), vivos);
    double prod = 0, desc = 0, frete = 0, outro = 0;
    for (int i = 0; i < nfe.Det.Count(); ++i) {
      const TProd& p = nfe.Det[i]->Prod;
      prod += p.vProd.ToDouble();
      desc += p.vDesc.ToDouble();
      frete += p.vFrete.ToDouble();
      outro += p.vOutro.ToDouble();
      EXPECT_GE(p.vDesc.ToDouble(), 0);
      EXPECT_LE(p.vDesc.ToDouble(), p.vProd.ToDouble());
      EXPECT_EQ(p.qCom.ToDouble(), p.qTrib.ToDouble());
    }
    EXPECT_NEAR(prod, e.vProd, 0.00001);
    EXPECT_NEAR(desc, e.vDesc, 0.00001);
    EXPECT_NEAR(frete, c.Frete, 0.00001);
    EXPECT_NEAR(outro, c.Acrescimo, 0.00001);
    // Quantities keep their three decimals.
    EXPECT_DOUBLE_EQ(nfe.Det[0]->Prod.qCom.ToDouble(), c.Itens[0].Qtde);
    // Two payments and the change.
    ASSERT_EQ(nfe.pag.Count(), 2);
    EXPECT_EQ(nfe.pag[0]->tPag, fpDinheiro);
    EXPECT_NEAR(nfe.pag[0]->vPag.ToDouble(), c.Dinheiro, 0.00001);
    EXPECT_EQ(nfe.pag[1]->tPag, fpCartaoCredito);
    EXPECT_NEAR(nfe.pag[1]->vPag.ToDouble(), c.Cartao, 0.00001);
    EXPECT_NEAR(nfe.pag.vTroco.ToDouble(), troco, 0.00001);
    EXPECT_GT(troco, 0);
    EXPECT_NEAR(nfe.pag[0]->vPag.ToDouble() + nfe.pag[1]->vPag.ToDouble() - nfe.pag.vTroco.ToDouble(),
                tot.vNF.ToDouble(), 0.00001);
    EXPECT_EQ(nfe.Ide.indPres, c.Frete > 0 ? pcEntregaDomicilio : pcPresencial);
    // The recipient is the sale's customer, its document in digits.
    const TDest& dest = nfe.Dest;
    EXPECT_EQ(dest.CNPJCPF, OnlyNumber(c.Cliente.CPF));
    EXPECT_EQ(dest.xNome, c.Cliente.Nome);
    // Its address only when whole: an incomplete one is left out.
    const TClienteVenda& ender = c.Cliente.EndNum.empty() ? TClienteVenda() : c.Cliente;
    EXPECT_EQ(dest.EnderDest.xLgr, ender.Endereco);
    EXPECT_EQ(dest.EnderDest.nro, ender.EndNum);
    EXPECT_EQ(dest.EnderDest.xCpl, ender.Complemento);
    EXPECT_EQ(dest.EnderDest.xBairro, ender.Bairro);
    EXPECT_EQ(dest.EnderDest.xMun, ender.Cidade);
    EXPECT_EQ(dest.EnderDest.cMun, ender.CodigoMunicipio.empty() ? 0 : 3304557);
    EXPECT_EQ(dest.EnderDest.CEP, ender.CEP.empty() ? 0 : 20040020);
  }
}

// The recovery rows written by the one routine that writes them give back
// the same lines and figures.
TEST_F(VendaSemTela, LinhasGravadasERecuperadas) {
  ASSERT_EQ(frmVenda, nullptr);
  venda.Numero = "000321";
  TConnection& c = caixa.Banco();
  TItemVenda pesado = Item("001", 21, 1.235, 7.99);  // 9,87, then an item discount of 1,00
  pesado.Desconto = 1;
  TItemVenda descontoDoItem = pesado;
  descontoDoItem.Tipo = tlDesconto;
  descontoDoItem.Cancelado = 1;
  descontoDoItem.Total = Currency(8.87);
  TItemVenda abaixo = Item("002", 23, 2, 4.75);  // typed at 4,50
  abaixo.Desconto = Currency(0.5);
  abaixo.Total = 9;
  abaixo.Abastecimento = "501";                      // a fuel dispensing it took
  TItemVenda cancelado = Item("003", 9999, 1, 12.49);  // of a product the stock does not have
  TItemVenda cancelamento = cancelado;
  cancelamento.Tipo = tlCancelado;
  cancelamento.Cancelado = 1;
  GravaItemTemp(c, modelo->Ajustes.Serie, venda.Numero, pesado, "", Casas());
  GravaItemTemp(c, modelo->Ajustes.Serie, venda.Numero, descontoDoItem, "D", Casas());
  GravaItemTemp(c, modelo->Ajustes.Serie, venda.Numero, abaixo, "", Casas());
  GravaItemTemp(c, modelo->Ajustes.Serie, venda.Numero, cancelado, "", Casas());
  GravaItemTemp(c, modelo->Ajustes.Serie, venda.Numero, cancelamento, "C", Casas());
  EXPECT_EQ(caixa.Valor("select cancelado from cupom_item_temp where codigo like '%D'").AsInteger(), 2);
  EXPECT_EQ(caixa.Valor("select cancelado from cupom_item_temp where codigo like '%C'").AsInteger(), 1);

  TItensVenda linhas;
  linhas.Adiciona(Item("099", 1, 1, 1));  // what was there is replaced
  const TItensRecuperados r = RecuperaItens(c, linhas, Casas(), venda.CasasExibidas);
  EXPECT_EQ(r.Total, Currency(17.87));
  EXPECT_EQ(r.TotalItens, 2);
  EXPECT_EQ(r.ProximoItem, 4);
  const struct {
    const char* Item;
    int Tipo, Cancelado;
    double Desconto;
  } esperadas[] = {{"001", tlItem, 0, 1},      {"001", tlDesconto, 1, 1}, {"002", tlItem, 0, 0.5},
                   {"", tlDesconto, 0, 0},     {"003", tlCancelado, 1, 0}, {"003", tlCancelado, 1, 0}};
  ASSERT_EQ(linhas.Tamanho(), static_cast<int>(std::size(esperadas)));
  for (int i = 0; i < linhas.Tamanho(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(linhas[i].Item, esperadas[i].Item);
    EXPECT_EQ(linhas[i].Tipo, esperadas[i].Tipo);
    EXPECT_EQ(linhas[i].Cancelado, esperadas[i].Cancelado);
    EXPECT_EQ(linhas[i].Desconto, Currency(esperadas[i].Desconto));
  }
  EXPECT_DOUBLE_EQ(linhas[0].Qtde, 1.235);
  // Each line with the name it was sold with, its dispensing, and a line of
  // a product the stock does not have all the same.
  EXPECT_EQ(linhas[0].Produto, "PRODUTO 001");
  EXPECT_EQ(linhas[2].Abastecimento, "501");
  EXPECT_EQ(linhas[4].Produto, "PRODUTO 003");
  EXPECT_EQ(linhas[4].Codigo, 9999);
  EXPECT_NE(linhas[3].Texto.find("Desconto em R$"), std::string::npos);
  const TAjustesItens a = AjustesItens(linhas, Casas());
  EXPECT_EQ(a.Subtotal, Currency(9.87 + 9.5));
  EXPECT_EQ(a.Desconto, Currency(1.5));
}

// The CF-e has no freight: its total is the items' less the discount plus
// the surcharge, and the SAT gives the change of the payments over it.
TEST_F(VendaSemTela, CFeDaTabelaDeVendas) {
  ASSERT_EQ(frmVenda, nullptr);
  for (const TVendaCaso& c : CASOS) {
    SCOPED_TRACE(c.Nome);
    const TEsperado e = Espera(c);
    const double vCFe = Centavos(e.vProd - e.vDesc + c.Acrescimo);
    const TItensVenda itens = Linhas(c);
    TVexoSAT& sat = modelo->Caixa.SAT();
    ASSERT_TRUE(GerarCFe(modelo->Caixa, Venda(itens, c, 0), "7")) << Log();
    const TCFe& cfe = sat.CFe;
    EXPECT_NEAR(cfe.Total.ICMSTot.vProd.ToDouble(), e.vProd, 0.00001);
    EXPECT_NEAR(cfe.Total.ICMSTot.vDesc.ToDouble(), e.vDesc, 0.00001);
    EXPECT_NEAR(cfe.Total.ICMSTot.vOutro.ToDouble(), c.Acrescimo, 0.00001);
    double prod = 0, desc = 0, outro = 0;
    for (int i = 0; i < cfe.Det.Count(); ++i) {
      prod += cfe.Det[i]->Prod.vProd.ToDouble();
      desc += cfe.Det[i]->Prod.vDesc.ToDouble();
      outro += cfe.Det[i]->Prod.vOutro.ToDouble();
    }
    EXPECT_NEAR(prod, e.vProd, 0.00001);
    EXPECT_NEAR(desc, e.vDesc, 0.00001);
    EXPECT_NEAR(outro, c.Acrescimo, 0.00001);
    EXPECT_NEAR(prod - desc + outro, vCFe, 0.00001);
    EXPECT_DOUBLE_EQ(cfe.Det[0]->Prod.qCom.ToDouble(), c.Itens[0].Qtde);
    ASSERT_EQ(cfe.Pagto.Count(), 2);
    EXPECT_EQ(cfe.Pagto[0]->cMP, mpDinheiro);
    EXPECT_NEAR(cfe.Pagto[0]->vMP.ToDouble(), c.Dinheiro, 0.00001);
    EXPECT_EQ(cfe.Pagto[1]->cMP, mpCartaodeCredito);
    EXPECT_NEAR(cfe.Pagto[1]->vMP.ToDouble(), c.Cartao, 0.00001);
    EXPECT_NEAR(cfe.Pagto[0]->vMP.ToDouble() + cfe.Pagto[1]->vMP.ToDouble() - vCFe, Centavos(e.Pago - vCFe), 0.00001);
    EXPECT_EQ(cfe.Dest.CNPJCPF, OnlyNumber(c.Cliente.CPF));
    EXPECT_EQ(cfe.Dest.xNome, c.Cliente.Nome);
  }
}

}  // namespace

// ------------------------------------------------------------ the one entry of items

// Items handed to the entry every import and the keyboard use, with no
// window: their lines, their recovery rows, the sale's figures, and what a
// fuel dispensing's number becomes in the sale's record.
TEST_F(VendaSemTela, ItensPelaEntradaUnica) {
  ASSERT_EQ(frmVenda, nullptr);
  venda.Numero = "000322";
  TConnection& c = caixa.Banco();
  const struct {
    int Codigo;
    const char* Nome;
    const char* Unidade;
    double Qtde, Preco, Total;
    int Abastecimento;
    double Desconto, Acrescimo;
    int TipoSegunda;  // the kind of the line under the item, 0 for none
  } casos[] = {
      {23, "REFRIGERANTE 2L", "UN", 3, 4.75, 14.25, 0, 0, 0, 0},
      {21, "QUEIJO PRATO KG", "KG", 1.235, 7.99, 9.87, 0, 0, 0, 0},      // 9,86765
      {23, "REFRIGERANTE 2L", "UN", 2, 4.75, 9, 0, 0.5, 0, tlDesconto},  // paid below the price
      {24, "CAFE 500G", "KG", 1, 29.9, 31, 0, 0, 1.1, tlAcrescimo},      // paid above it
      {22, "GASOLINA COMUM", "LT", 10.512, 5.99, 62.97, 4711, 0, 0, 0},  // a fuel dispensing
  };
  const TItensVenda& itens = venda.Itens;
  int numero = 0;
  for (const auto& k : casos) {
    SCOPED_TRACE(k.Nome);
    TProduto p;
    p.Codigo = IntToStr(k.Codigo);
    p.Nome = k.Nome;
    p.Unidade = k.Unidade;
    p.CST = "000";
    p.Aliquota = 18;
    p.Barra = "7891000100103";
    p.Grupo = "000002";
    const TItemAdicionado r = AdicionaItem(modelo->Caixa, venda, venda.Numero, p, {k.Qtde, Currency(k.Preco), Currency(k.Total), k.Abastecimento});
    ASSERT_TRUE(r.Adicionado()) << r.Recusa;
    ++numero;
    ASSERT_EQ(r.Linhas, k.TipoSegunda ? 2 : 1);
    ASSERT_EQ(r.Linha + r.Linhas, itens.Tamanho());
    const TItemVenda& l = itens[r.Linha];
    EXPECT_EQ(l.Tipo, tlItem);
    EXPECT_EQ(l.Item, Zerar(IntToStr(numero), 3));
    EXPECT_EQ(l.Codigo, k.Codigo);
    EXPECT_EQ(l.Produto, k.Nome);
    EXPECT_EQ(l.Unidade, k.Unidade);
    EXPECT_EQ(l.Grupo, "000002");
    EXPECT_EQ(l.CodigoBarras, "7891000100103");
    EXPECT_DOUBLE_EQ(l.Qtde, k.Qtde);
    EXPECT_EQ(l.Preco, Currency(k.Preco));
    EXPECT_EQ(l.Total, Currency(k.Total));
    EXPECT_EQ(l.Desconto, Currency(k.Desconto));
    EXPECT_EQ(l.Acrescimo, Currency(k.Acrescimo));
    EXPECT_EQ(l.Abastecimento, IntToStr(k.Abastecimento));
    EXPECT_NE(l.Texto.find(k.Nome), std::string::npos) << l.Texto;
    if (k.TipoSegunda) {
      EXPECT_EQ(itens[r.Linha + 1].Tipo, k.TipoSegunda);
    }
  }
  EXPECT_EQ(itens.Tamanho(), 7);
  EXPECT_EQ(venda.rTotal_Venda, Currency(14.25 + 9.87 + 9 + 31 + 62.97));
  EXPECT_EQ(venda.rTotal_Desconto, Currency(0.5));
  EXPECT_EQ(venda.rTotal_Acrescimo, Currency(1.1));
  EXPECT_EQ(venda.iTotal_Itens, 5);
  EXPECT_EQ(venda.iItem, 6);
  const TAjustesItens a = AjustesItens(itens, Casas());
  EXPECT_EQ(Currency(Centavos((a.Subtotal - a.Desconto + a.Acrescimo).ToDouble())), venda.rTotal_Venda);

  // Refused: nothing added, written or counted.
  TProduto nada;
  nada.Codigo = "23";
  nada.Nome = "REFRIGERANTE 2L";
  const TEntradaItem recusadas[] = {{0, Currency(4.75), 0, 0}, {1, 0, 0, 0}, {-1, Currency(4.75), Currency(-4.75), 0}};
  for (const TEntradaItem& e : recusadas) {
    const TItemAdicionado r = AdicionaItem(modelo->Caixa, venda, venda.Numero, nada, e);
    EXPECT_EQ(r.Recusa, "TOTAL NÃO PODE SER ZERADO OU NEGATIVO!");
    EXPECT_EQ(r.Linhas, 0);
  }
  EXPECT_EQ(itens.Tamanho(), 7);
  EXPECT_EQ(venda.iTotal_Itens, 5);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_item_temp where cod_cupom = '000322'").AsInteger(), 5);

  // The recovery rows give back the same sale.
  TItensVenda recuperadas;
  const TItensRecuperados rec = RecuperaItens(c, recuperadas, Casas(), venda.CasasExibidas);
  EXPECT_EQ(rec.Total, Currency(venda.rTotal_Venda));
  EXPECT_EQ(rec.TotalItens, 5);
  EXPECT_EQ(rec.ProximoItem, 6);
  ASSERT_EQ(recuperadas.Tamanho(), itens.Tamanho());
  for (int i = 0; i < itens.Tamanho(); ++i) {
    EXPECT_EQ(recuperadas[i].Item, itens[i].Item) << i;
    EXPECT_EQ(recuperadas[i].Total, Currency(itens[i].Total)) << i;
  }

  // The sale's record keeps the fuel dispensing's number.
  TCupomVenda cupom;
  cupom.Codigo = "K322";
  cupom.Numero = cupom.CCF = venda.Numero;
  cupom.QtdeItem = venda.iTotal_Itens;
  cupom.Total = cupom.Pago = venda.rTotal_Venda;
  c.StartTransaction();
  GravaCupom(modelo->Caixa, cupom);
  GravaItens(c, itens, "K322", false, Casas());
  c.Commit();
  EXPECT_EQ(caixa.Valor("select NUMABAST from cupom_item where cod_cupom = 'K322' and item = 5").AsInteger(), 4711);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_item where cod_cupom = 'K322'").AsInteger(), 5);

  // The next sale starts from nothing.
  venda.bTotalizado = venda.bPago2 = true;
  venda.Inicia();
  EXPECT_TRUE(itens.Vazio());
  EXPECT_EQ(venda.iItem, 1);
  EXPECT_EQ(venda.iTotal_Itens, 0);
  EXPECT_EQ(venda.rTotal_Venda + venda.rTotal_Desconto + venda.rTotal_Acrescimo, Currency(0));
  EXPECT_FALSE(venda.bTotalizado || venda.bPago2);
}

// The finished sale's records written from the model alone, with no window:
// header, items and payments as the sale holds them, the recovery rows
// gone, no sale open on the till.
TEST_F(VendaSemTela, VendaGravadaDoModelo) {
  ASSERT_EQ(frmVenda, nullptr);
  venda.Numero = venda.NumeroVenda = venda.Contador = "000323";
  caixa.Executa("insert into cupom_temp (numero, ccf, ecf, data, hora, totalizado, pago1, pago2, pago3, finalizado) "
                "values ('000323', '000323', 'X', 0, 0, 1, 1, 1, 0, 1)");
  TProduto p;
  p.Codigo = "23";
  p.Nome = "REFRIGERANTE 2L";
  p.Unidade = "UN";
  p.CST = "000";
  ASSERT_TRUE(AdicionaItem(modelo->Caixa, venda, venda.Numero, p, {3, Currency(4.75), Currency(14.25), 0}).Adicionado());
  p.Codigo = "21";
  p.Nome = "QUEIJO PRATO KG";
  p.Unidade = "KG";
  ASSERT_TRUE(AdicionaItem(modelo->Caixa, venda, venda.Numero, p, {1.235, Currency(7.99), Currency(9.5), 0}).Adicionado());  // 9,87 paid 9,50
  venda.Pagamento.Formas = {{{"DINHEIRO", 10, 0, true}, {"CARTAO CREDITO", 15, 0, true}, {}}};
  venda.Pagamento.TotalPagar = Currency(23.75);
  venda.Pagamento.Totalizador = 25;
  venda.Pagamento.Troco = Currency(1.25);
  caixa.Executa("insert into cliente (codigo, nome) values (8, 'MERCEARIA BOA VISTA LTDA')");
  venda.Cliente = EmpresaComEndereco();
  venda.Cliente.Placa = "ABC1D23";
  venda.Cliente.Km = "120500";
  venda.Cliente.ConsumidorNome = "JOSE DA SILVA";
  GravaVenda(modelo->Caixa, venda);

  const std::string K = codifica_cupom(modelo->Ajustes.Serie, venda.Numero);
  auto valor = [&](const std::string& sql) { return caixa.Valor(sql).AsFloat(); };
  EXPECT_DOUBLE_EQ(valor("select valor_total from cupom where codigo = '" + K + "'"), 23.75);
  EXPECT_DOUBLE_EQ(valor("select valor_pago from cupom where codigo = '" + K + "'"), 25);
  EXPECT_DOUBLE_EQ(valor("select valor_troco from cupom where codigo = '" + K + "'"), 1.25);
  EXPECT_DOUBLE_EQ(valor("select valor_produto from cupom where codigo = '" + K + "'"), 23.75);
  EXPECT_DOUBLE_EQ(valor("select valor_desconto from cupom where codigo = '" + K + "'"), 0.37);
  EXPECT_EQ(caixa.Valor("select qtde_item from cupom where codigo = '" + K + "'").AsInteger(), 2);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_item where cod_cupom = '" + K + "'").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(valor("select valor_desconto from cupom_item where cod_cupom = '" + K + "' and item = 2"), 0.37);
  EXPECT_DOUBLE_EQ(valor("select sum(valor) from cupom_forma where cod_cupom = '" + K + "'"), 25);
  EXPECT_EQ(caixa.Valor("select forma from cupom_forma where cod_cupom = '" + K + "' and prestacao = 2").AsString(),
            "CARTAO CREDITO");
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_item_temp").AsInteger(), 0);
  EXPECT_EQ(caixa.Valor("select PDV_ABERTO from parametros").AsString(), "NAO");
  // The customer as the sale holds it: the header's code and consumer (the
  // customer's document before the one identified), the customer's row.
  const std::string cupom = "select %s from cupom where codigo = '" + K + "'";
  const std::string consumidor = "select %s from cupom_consumidor where codigo = '" + K + "'";
  const struct {
    const std::string& Tabela;
    const char* Campo;
    const char* Valor;
  } campos[] = {{cupom, "cod_cliente", "8"},
                {cupom, "cpf_consumidor", "11.222.333/0001-81"},
                {cupom, "nome_consumidor", "JOSE DA SILVA"},
                {consumidor, "cod_cliente", "8"},
                {consumidor, "nome", "MERCEARIA BOA VISTA LTDA"},
                {consumidor, "endereco", "RUA DAS ACACIAS"},
                {consumidor, "cidade", "RIO DE JANEIRO"},
                {consumidor, "uf", "RJ"},
                {consumidor, "cep", "20040-020"},
                {consumidor, "cpf", "11.222.333/0001-81"},
                {consumidor, "placa", "ABC1D23"},
                {consumidor, "km", "120500"}};
  for (const auto& f : campos) {
    std::string sql = f.Tabela;
    sql.replace(sql.find("%s"), 2, f.Campo);
    EXPECT_EQ(caixa.Valor(sql).AsString(), f.Valor) << f.Campo;
  }
}

// A credit card paid in instalments without TEF: the sale's record keeps
// them, as its recovery rows do.
TEST_F(VendaSemTela, ParcelasNoRegistroDaVenda) {
  ASSERT_EQ(frmVenda, nullptr);
  AbreVenda("000406");
  TProduto p;
  p.Codigo = "24";
  p.Nome = "CAFE 500G";
  p.Unidade = "UN";
  p.CST = "000";
  ASSERT_TRUE(AdicionaItem(modelo->Caixa, venda, venda.Numero, p, {2, 25, 50, 0}).Adicionado());
  venda.Pagamento.Formas = {{{"DINHEIRO", 20, 0, true}, {"CARTAO CREDITO", 30, 3, true}, {}}};
  venda.Pagamento.TotalPagar = venda.Pagamento.Totalizador = 50;
  GravaVenda(modelo->Caixa, venda);
  const std::string forma = " from cupom_forma where cod_cupom = '" + codifica_cupom(modelo->Ajustes.Serie, venda.Numero) + "' and prestacao = ";
  EXPECT_EQ(caixa.Valor("select parcelas" + forma + "2").AsInteger(), 3);
  EXPECT_EQ(caixa.Valor("select parcelas" + forma + "1").AsInteger(), 1);
  EXPECT_EQ(caixa.Valor("select forma_tipo" + forma + "2").AsInteger(),
            modelo->Caixa.TipoDaForma("CARTAO CREDITO"));
}

// The payment kept with the open sale's recovery rows comes back whole:
// its discount, forms, instalments, figures, supervisor, and form 1's TROCA
// with the voucher the sale holds. Written again, it replaces its rows.
TEST_F(VendaSemTela, PagamentoGuardadoELidoDaRecuperacao) {
  ASSERT_EQ(frmVenda, nullptr);
  TConnection& c = AbreVenda("000407");
  caixa.Executa("insert into troca (codigo, ident, cod_cupom, data_aberto, valor) values (1, '000000000123', '000100', "
                ":aberto, 10)",
                {{"aberto", Variant::FromDateTime(Now())}});
  ASSERT_TRUE(TomaVoucher(c, "000000000123", codifica_cupom(modelo->Ajustes.Serie, venda.Numero), 50, 1));
  TPagamentoVenda p;
  p.Modo = 1;
  p.DescAcre = 5;
  p.Formas = {{{"TROCA", 10, 0, true}, {"CARTAO CREDITO", 40, 3, true}, {}}};
  p.Voucher = {"000000000123", 10};
  p.TotalPagar = 45;
  p.Totalizador = 50;
  p.Troco = 5;
  p.Desconto = Currency(5.37);
  p.Acrescimo = Currency(0.25);
  p.Autorizacao = {1, 5, 9};
  GravaPagamento(modelo->Caixa, p);
  const TPagamentoVenda lido = LePagamento(modelo->Caixa, venda.Numero);
  EXPECT_EQ(lido.Modo, 1);
  EXPECT_EQ(lido.DescAcre, Currency(5));
  for (int f = 1; f <= 3; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(lido.Nome(f), p.Nome(f));
    EXPECT_EQ(lido.Valor(f), p.Valor(f));
    EXPECT_EQ(lido.Parcelas(f), p.Parcelas(f));
    EXPECT_EQ(lido.Formas[f - 1].EmUso, p.Formas[f - 1].EmUso);
  }
  EXPECT_EQ(lido.TotalPagar, Currency(45));
  EXPECT_EQ(lido.Totalizador, Currency(50));
  EXPECT_EQ(lido.Troco, Currency(5));
  EXPECT_EQ(lido.Desconto, Currency(5.37));
  EXPECT_EQ(lido.Acrescimo, Currency(0.25));
  EXPECT_EQ(lido.Autorizacao.Supervisor, 9);
  EXPECT_EQ(lido.VoucherDaForma1(), "000000000123");
  EXPECT_EQ(lido.Voucher.Valor, Currency(10));
  EXPECT_EQ(lido.Confere(), "");
  p.Formas[1] = {};
  GravaPagamento(modelo->Caixa, p);
  EXPECT_EQ(FormasTemp(c).size(), 1u);
}

// The closing's marks on paper in the recovery row, each by its exact name
// only, and the rows cleared.
TEST_F(VendaSemTela, MarcasNoPapelDaRecuperacao) {
  TConnection& c = AbreVenda("1");
  auto passo = [this](const std::string& coluna) {
    return caixa.Valor("select " + coluna + " from cupom_temp").AsInteger();
  };
  MarcaNoPapel(c, "pago1");
  MarcaNoPapel(c, "OUTRO");
  EXPECT_EQ(passo("PAGO1"), 0);
  for (const char* p : {"TOTALIZADO", "PAGO1", "PAGO2", "PAGO3", "FINALIZADO"}) {
    MarcaNoPapel(c, p);
    EXPECT_EQ(passo(p), 1) << p;
  }
  ApagaRecuperacao(c);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0);
}

// The open sale given up, from the model alone: as keyed at the till, as
// imported, as a fuel dispensings' sale; and a sale whose record a
// confirmation already wrote.
TEST_F(VendaSemTela, VendaDesistidaDoModelo) {
  ASSERT_EQ(frmVenda, nullptr);
  const struct {
    TVendaDesistida Tipo;
    const char* Numero;
    int Cancelado, Itens, Formas;
    bool Consumidor;
  } casos[] = {{vdComum, "000401", 1, 2, 1, false},
               {vdImportada, "000402", 1, 0, 0, true},
               {vdAbastecimento, "000403", 1, 0, 0, true}};
  for (const auto& k : casos) {
    SCOPED_TRACE(k.Numero);
    caixa.Executa("insert into cupom_temp (numero, ccf, ecf, data, hora, totalizado, pago1, pago2, pago3, finalizado) "
                  "values ('" + std::string(k.Numero) + "', '1', 'X', 0, 0, 0, 0, 0, 0, 0)");
    TVendaAberta venda;
    venda.Numero = venda.Contador = k.Numero;
    venda.Cliente.ConsumidorCPF = "12345678909";
    TProduto p;
    p.Codigo = "23";
    p.Nome = "REFRIGERANTE 2L";
    p.Unidade = "UN";
    p.CST = "000";
    ASSERT_TRUE(AdicionaItem(modelo->Caixa, venda, venda.Numero, p, {2, Currency(4.75), Currency(9.5), 0}).Adicionado());
    ASSERT_TRUE(AdicionaItem(modelo->Caixa, venda, venda.Numero, p, {1, Currency(4.75), Currency(4.75), 0}).Adicionado());
    venda.Pagamento.Formas[0] = {"DINHEIRO", 20, 0, true};
    const std::string K = GravaVendaDesistida(modelo->Caixa, venda, k.Tipo);
    EXPECT_EQ(K, codifica_cupom(modelo->Ajustes.Serie, venda.Numero));
    const std::string onde = " where cod_cupom = '" + K + "'";
    EXPECT_EQ(caixa.Valor("select cancelado from cupom where codigo = '" + K + "'").AsInteger(), k.Cancelado);
    EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom where codigo = '" + K + "'").AsFloat(), 14.25);
    EXPECT_EQ(caixa.Valor("select cpf_consumidor from cupom where codigo = '" + K + "'").IsNull(), !k.Consumidor);
    EXPECT_EQ(caixa.Valor("select count(*) from cupom_item" + onde + " and cancelado = 1").AsInteger(), k.Itens);
    EXPECT_EQ(caixa.Valor("select count(*) from cupom_item" + onde).AsInteger(), k.Itens);
    EXPECT_EQ(caixa.Valor("select count(*) from cupom_forma" + onde).AsInteger(), k.Formas);
    EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0);
    EXPECT_EQ(caixa.Valor("select count(*) from cupom_item_temp").AsInteger(), 0);
  }

  // A record the confirmation wrote is cancelled with its items; no other is written.
  venda.Numero = venda.NumeroVenda = venda.Contador = "000404";
  TProduto p;
  p.Codigo = "21";
  p.Nome = "QUEIJO PRATO KG";
  p.Unidade = "KG";
  ASSERT_TRUE(AdicionaItem(modelo->Caixa, venda, venda.Numero, p, {1.5, Currency(7.99), Currency(11.99), 0}).Adicionado());
  venda.Pagamento.Formas[0] = {"DINHEIRO", Currency(11.99), 0, true};
  venda.Pagamento.TotalPagar = venda.Pagamento.Totalizador = Currency(11.99);
  GravaVenda(modelo->Caixa, venda);
  const std::string K = codifica_cupom(modelo->Ajustes.Serie, venda.Numero);
  EXPECT_EQ(GravaVendaDesistida(modelo->Caixa, venda, vdComum), K);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where numero = '000404'").AsInteger(), 1);
  EXPECT_EQ(caixa.Valor("select cancelado from cupom where codigo = '" + K + "'").AsInteger(), 1);
  EXPECT_EQ(caixa.Valor("select cancelado from cupom_item where cod_cupom = '" + K + "'").AsInteger(), 1);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_forma where cod_cupom = '" + K + "'").AsInteger(), 1);
}

// The item entry prints on the till it is handed: with no data module
// there is no other printer it could reach.
TEST_F(VendaSemTela, ItemNaImpressoraDoCaixaQueRecebe) {
  AbreVenda("000409");
  TProduto p;
  p.Codigo = "23";
  p.Nome = "REFRIGERANTE 2L";
  p.Unidade = "UN";
  const TItemAdicionado r = AdicionaItem(modelo->Caixa, venda, venda.Numero, p, {1, Currency(4.75), Currency(4.75), 0});
  const std::string cancelado = r.Adicionado() ? CancelaItem(modelo->Caixa, venda, venda.Numero, r.Linha) : "";
  ASSERT_TRUE(r.Adicionado()) << r.Recusa;
  EXPECT_EQ(cancelado, "");
  ImpressaoDoCaixa(modelo->Caixa).Aguarda();
  const std::string papel = fake::ReadBinaryFile(caixa.PortaImpressora());
  EXPECT_NE(papel.find("REFRIGERANTE 2L"), std::string::npos) << papel;
  EXPECT_NE(papel.find("Item 001 cancelado."), std::string::npos) << papel;
}

// A finished sale's reprint with no window: nothing to print for a number no
// sale has, nor for an NFC-e never authorised.
TEST_F(VendaSemTela, ReimpressaoSemVendaOuSemAutorizacao) {
  ASSERT_EQ(frmVenda, nullptr);
  EXPECT_FALSE(ReimprimeVenda(modelo->Caixa, "999999").Impressa);
  ASSERT_NO_FATAL_FAILURE(GravaVendaDeUmItem("000405"));
  EXPECT_FALSE(ReimprimeVenda(modelo->Caixa, "000405").Impressa);
  EXPECT_FALSE(ReimprimeVenda(modelo->Caixa, "").Impressa);  // the most recent: the same sale
}

// A finished sale whose XML is gone is not printed again: a receipt's
// reprint hands back the path it tried, for the screen to tell the
// operator; an authorised NFC-e's only goes to the log.
TEST_F(VendaSemTela, ReimpressaoSemXml) {
  ASSERT_NO_FATAL_FAILURE(GravaVendaDeUmItem("000406"));
  const std::string chave = "35261200000000000000650010000004061000004061";
  caixa.Executa("update cupom set chave_nfce = :chave, nfce_protocolo = '135260000000406' where numero = '000406'",
                {{"chave", chave}});
  const TDateTime data = caixa.Valor("select data from cupom where numero = '000406'").AsDateTime();
  struct TCaso {
    int Offline;
    bool Avisa;
  };
  for (const TCaso c : {TCaso{2, true}, TCaso{0, false}}) {
    SCOPED_TRACE(c.Offline);
    caixa.Executa("update cupom set offline = :offline where numero = '000406'", {{"offline", c.Offline}});
    const TReimpressao r = ReimprimeVenda(modelo->Caixa, "000406");
    EXPECT_FALSE(r.Impressa);
    // The receipts' folder, as the reprint looked in it.
    EXPECT_EQ(r.XmlNaoEncontrado, c.Avisa ? ArquivoNFCeDaVenda(modelo->Caixa, chave, data) : "");
  }
}
