// The NFC-e and the CF-e built from the sale's lines: the key's code, the
// shares of the sale's discount and of the delivery fee, the payment kinds,
// the additional text; the GTIN check; and the NF-e component set up from
// the till's settings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include "Caixa.h"
#include "CaixaDoModelo.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/nfe/VexoNFe.h"
#include "sale/venda.h"
#include "sat/VexoSAT.h"

namespace {

TEST(ValidaGTIN, PesosEDigitoVerificador) {
  const struct {
    const char* Codigo;
    bool Valido;
  } casos[] = {
      {"7891000100103", true},   {"7891000100104", false},  {"96385074", true},        {"96385075", false},
      {"036000291452", true},    {"036000291453", false},   {"17891000100100", true},  {"17891000100101", false},
      {"12345", false},          {"789100010010A", false},  {"", false},               {"789100010010", false}};
  for (const auto& c : casos) EXPECT_EQ(ValidaGTIN(c.Codigo), c.Valido) << c.Codigo;
}

class Documento : public ::testing::Test {
protected:
  void SetUp() override {
    PreparaLoja(caixa);
    caixa.Produto("11", "ITEM DE DEZ", "7891000100103", "UN", 10.0, {{"NCM", "22021000"}, {"ALIQNACIONAL", 18.0}});
    caixa.Produto("12", "ITEM SEM GTIN", "7891000100103", "UN", 10.0,
                  {{"NCM", "22021000"}, {"ALIQNACIONAL", 18.0}, {"SEM_GTIN", 1}, {"CSOSN", "500"}});
    caixa.Produto("15", "ITEM CODIGO RUIM", "7891000100104", "UN", 10.0,
                  {{"NCM", "22021000"}, {"ALIQNACIONAL", 18.0}, {"CSOSN", "999"}});
    caixa.Executa("insert into ibpt_aliquotas (ncm, aliqnac, aliqestadual, aliqmunicipal) values "
                  "('22021000', 10, 20, 5)");
  }
  TfrmVenda& Inicia() {
    caixa.Inicia();
    TfrmVenda& v = caixa.Venda();
    v.Venda.rTotal_Desconto = v.Venda.rTotal_Acrescimo = 0;
    v.Venda.Delivery = false;
    v.Venda.TaxaEntrega = 0;
    return v;
  }
  TNFe& Gera(TfrmVenda& v, const std::string& numero = "123") {
    TVexoNFe& nfe = *frmmodulo->VEXONFCe;
    nfe.NotasFiscais().Clear();
    EXPECT_TRUE(v.Documento.GerarNFCe(numero));
    return nfe.NotasFiscais()[0]->NFe;
  }
  TCaixa caixa;
};

TEST_F(Documento, MesmoNumeroMesmoCodigoDaChave) {
  TfrmVenda& v = Inicia();
  Registra(v, {"11"});
  const int cNF = Gera(v, "1234").Ide.cNF;
  EXPECT_EQ(Gera(v, "1234").Ide.cNF, cNF);
  EXPECT_NE(Gera(v, "1235").Ide.cNF, cNF);
  EXPECT_GE(cNF, 0);
  EXPECT_LE(cNF, 99999998);
}

TEST_F(Documento, DescontoDaVendaRateadoComORestoNoPrimeiro) {
  TfrmVenda& v = Inicia();
  Registra(v, {"11", "11", "11"});
  const struct {
    double Desconto, Primeiro, Outros;
  } casos[] = {{1.0, 0.34, 0.33}, {2.0, 0.66, 0.67}};
  for (const auto& c : casos) {
    v.Venda.rTotal_Desconto = Currency(c.Desconto);
    TNFe& nfe = Gera(v);
    ASSERT_EQ(nfe.Det.Count(), 3);
    EXPECT_DOUBLE_EQ(nfe.Det[0]->Prod.vDesc.ToDouble(), c.Primeiro);
    EXPECT_DOUBLE_EQ(nfe.Det[1]->Prod.vDesc.ToDouble(), c.Outros);
    EXPECT_DOUBLE_EQ(nfe.Det[2]->Prod.vDesc.ToDouble(), c.Outros);
    EXPECT_DOUBLE_EQ(nfe.Total.ICMSTot.vNF.ToDouble(), 30 - c.Desconto);
  }
}

TEST_F(Documento, TaxaDeEntregaSoNosItensAtivosSomaOTotal) {
  TfrmVenda& v = Inicia();
  Registra(v, {"11", "11", "11", "11"});
  // Item 4 cancelled: the fee goes over the three active items.
  v.Venda.Itens.Altera(3, [](TItemVenda& l) {
    l.Cancelado = 1;
    l.Tipo = tlCancelado;
  });
  v.Venda.Delivery = true;
  v.Venda.TaxaEntrega = 10;
  TNFe& nfe = Gera(v);
  ASSERT_EQ(nfe.Det.Count(), 3);
  double soma = 0;
  for (int i = 0; i < 3; ++i) soma += nfe.Det[i]->Prod.vFrete.ToDouble();
  EXPECT_DOUBLE_EQ(soma, 10);
  EXPECT_DOUBLE_EQ(nfe.Det[0]->Prod.vFrete.ToDouble(), 3.34);
  EXPECT_DOUBLE_EQ(nfe.Det[1]->Prod.vFrete.ToDouble(), 3.33);
  EXPECT_DOUBLE_EQ(nfe.Total.ICMSTot.vFrete.ToDouble(), 10);
  EXPECT_EQ(nfe.Ide.indPres, pcEntregaDomicilio);
  EXPECT_EQ(nfe.Transp.modFrete, mfContaDestinatario);
  EXPECT_EQ(nfe.Entrega.UF, "SP");
}

// A name in the lists of two kinds goes into the NFC-e as the kind that
// comes last in the fiscal order, not in the till's lists or numbers: credit
// over debit, debit over store credit, an agreement (store credit) over a
// credit card, a gift voucher over a fuel voucher.
TEST_F(Documento, UmNomeDeDoisTiposVaiComOTipoDaOrdemFiscal) {
  caixa.Executa("insert into formas (codigo, forma_pgto, tipo) values ('6', 'A', 2), ('7', 'A', 3), ('8', 'B', 3),"
                " ('9', 'B', 4), ('10', 'C', 9), ('11', 'C', 2), ('12', 'D', 8), ('13', 'D', 7)");
  TfrmVenda& v = Inicia();
  Registra(v, {"11"});
  caixa.Executa("insert into cupom_forma (codigo, cod_cupom, forma, valor, prestacao, tipo, forma_tipo) values "
                "('1a', 'temp', 'A', 1, 1, 'CUPOM NAO FISCAL', 2), ('2b', 'temp', 'B', 1, 2, 'CUPOM NAO FISCAL', 3),"
                " ('3c', 'temp', 'C', 1, 3, 'CUPOM NAO FISCAL', 5), ('4d', 'temp', 'D', 7, 4, 'CUPOM NAO FISCAL', 9)");
  TNFe& nfe = Gera(v);
  ASSERT_EQ(nfe.pag.Count(), 4);
  const TvuzFormaPagamento esperados[] = {fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValePresente};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(nfe.pag[i]->tPag, esperados[i]) << i;
    EXPECT_EQ(nfe.pag[i]->xPag, "") << i;
  }
}

TEST_F(Documento, GTINImpostosEPagamentos) {
  caixa.Executa("insert into formas (codigo, forma_pgto, tipo) values ('4', 'VISA', 2), ('5', 'VISA', 10)");
  TfrmVenda& v = Inicia();
  Registra(v, {"11", "12", "15"});
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 3) << Mensagem(v);
  caixa.Executa("insert into cupom_forma (codigo, cod_cupom, forma, valor, prestacao, tipo, forma_tipo) values "
                "('1x', 'temp', 'VISA', 30, 1, 'CUPOM NAO FISCAL', 10)");
  TNFe& nfe = Gera(v);
  EXPECT_EQ(nfe.Det[0]->Prod.cEAN, "7891000100103");
  EXPECT_EQ(nfe.Det[1]->Prod.cEAN, "SEM GTIN");
  EXPECT_EQ(nfe.Det[2]->Prod.cEAN, "SEM GTIN");
  // Normal regime: CST 000, ICMS 18% of 10,00; PIS and COFINS of the shop.
  EXPECT_EQ(nfe.Det[0]->Imposto.ICMS.CST, cst00);
  EXPECT_DOUBLE_EQ(nfe.Det[0]->Imposto.ICMS.vICMS.ToDouble(), 1.8);
  EXPECT_DOUBLE_EQ(nfe.Det[0]->Imposto.PIS.vPIS.ToDouble(), 0.16);  // 0,165 to the even digit (ABNT)
  EXPECT_DOUBLE_EQ(nfe.Det[0]->Imposto.vTotTrib.ToDouble(), 1.8);
  EXPECT_DOUBLE_EQ(nfe.Total.ICMSTot.vICMS.ToDouble(), 5.4);
  // A name in both the credit list and the "others" one: the last wins.
  ASSERT_EQ(nfe.pag.Count(), 1);
  EXPECT_EQ(nfe.pag[0]->tPag, fpOutro);
  EXPECT_EQ(nfe.pag[0]->xPag, "VISA");
  EXPECT_EQ(nfe.pag[0]->tpIntegra, tiPagNaoIntegrado);
  // São Paulo: the approximate-tax line does not reach the document.
  EXPECT_EQ(nfe.InfAdic.infCpl.find("Tributos Aproximados"), std::string::npos);
  EXPECT_EQ(nfe.InfAdic.infCpl.rfind("VOLTE SEMPRE\r\n", 0), 0u) << nfe.InfAdic.infCpl;
  // The approximate taxes of the IBPT table, 30,00 of products.
  EXPECT_DOUBLE_EQ(v.Venda.Documento.Tributos.Federal, 3);
  EXPECT_DOUBLE_EQ(v.Venda.Documento.Tributos.Estadual, 6);
  EXPECT_DOUBLE_EQ(v.Venda.Documento.Tributos.Municipal, 1.5);
}

TEST_F(Documento, RioDeJaneiroRegimeNormalComTributosEProcon) {
  caixa.Executa("update emitente set uf = 'RJ', cod_municipio_ibge = '3304557'");
  TfrmVenda& v = Inicia();
  Registra(v, {"11"});
  const std::string texto = Gera(v).InfAdic.infCpl;
  EXPECT_EQ(texto.rfind("Tributos Aproximados\r\nFederal R$: 1,00 - Estadual R$: 2,00 - Municipal R$: 0,50\r\n\r\n"
                        "PROCON RJ: TEL 151",
                        0),
            0u)
      << texto;
}

TEST_F(Documento, ProdutosEAliquotasDosItensNaOrdemDaVenda) {
  // The NCM kept with dots takes the rates of its digits; one without rates
  // adds nothing.
  caixa.Produto("16", "ITEM NCM COM PONTOS", "", "UN", 10.0, {{"NCM", "2203.00.00"}, {"ALIQNACIONAL", 18.0}});
  caixa.Produto("17", "ITEM SEM IBPT", "", "UN", 10.0, {{"NCM", "22041000"}, {"ALIQNACIONAL", 18.0}});
  caixa.Executa("insert into ibpt_aliquotas (ncm, aliqnac, aliqestadual, aliqmunicipal) values "
                "('22030000', 1, 2, 3)");
  TfrmVenda& v = Inicia();
  Registra(v, {"16", "11", "17", "16"});
  TNFe& nfe = Gera(v);
  ASSERT_EQ(nfe.Det.Count(), 4);
  const char* const produtos[] = {"16", "11", "17", "16"};
  const char* const ncms[] = {"22030000", "22021000", "22041000", "22030000"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(nfe.Det[i]->Prod.cProd, produtos[i]) << i;
    EXPECT_EQ(nfe.Det[i]->Prod.NCM, ncms[i]) << i;
    EXPECT_EQ(nfe.Det[i]->Prod.nItem, i + 1);
    EXPECT_EQ(nfe.Det[i]->Imposto.PIS.CST, pis01) << i;
    EXPECT_DOUBLE_EQ(nfe.Det[i]->Imposto.COFINS.pCOFINS.ToDouble(), 7.6) << i;
  }
  EXPECT_DOUBLE_EQ(v.Venda.Documento.Tributos.Federal, 0.2 + 1);
  EXPECT_DOUBLE_EQ(v.Venda.Documento.Tributos.Estadual, 0.4 + 2);
  EXPECT_DOUBLE_EQ(v.Venda.Documento.Tributos.Municipal, 0.6 + 0.5);
}

TEST_F(Documento, VendaDeQuinhentosProdutosDiferentes) {
  constexpr int CProdutos = 501;
  TCaixaDoModelo modelo(caixa.Banco());
  ASSERT_EQ(frmmodulo, nullptr);
  TItensVenda itens;
  for (int i = 0; i < CProdutos; ++i) {
    const std::string codigo = std::to_string(1000 + i);
    caixa.Produto(codigo, "ITEM " + codigo, "", "UN", 1.0, {{"NCM", "22021000"}, {"ALIQNACIONAL", 18.0}});
    TItemVenda item;
    item.Tipo = tlItem;
    item.Codigo = 1000 + i;
    item.Produto = "ITEM " + codigo;
    item.Qtde = 1;
    item.Preco = item.Total = 1;
    item.CST = "000";
    itens.Adiciona(item);
  }
  const TClienteVenda cliente;
  TVexoNFe& nfe = modelo.Caixa.NFCe();
  nfe.NotasFiscais().Clear();
  const auto tributos =
      GerarNFCe(modelo.Caixa, {itens, 0, 0, false, 0, {{"DINHEIRO", CProdutos, 1}}, 0, cliente}, "123");
  ASSERT_TRUE(tributos.has_value());
  const TNFe& nota = nfe.NotasFiscais()[0]->NFe;
  ASSERT_EQ(nota.Det.Count(), CProdutos);
  for (int i = 0; i < CProdutos; ++i) ASSERT_EQ(nota.Det[i]->Prod.cProd, std::to_string(1000 + i));
  EXPECT_NEAR(tributos->Federal, CProdutos * 0.1, 1e-9);
}

TEST_F(Documento, ProdutoForaDoEstoqueAGeracaoFalhaComOCodigoNoLog) {
  TfrmVenda& v = Inicia();
  Registra(v, {"11", "12"});
  caixa.Executa("delete from estoque where codigo = '12'");
  frmmodulo->VEXONFCe->NotasFiscais().Clear();
  EXPECT_FALSE(v.Documento.GerarNFCe("123"));
  const std::string log = fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("Erro: Produto 12 não encontrado no estoque"), std::string::npos) << log;
}

TEST_F(Documento, SemAliquotaNacionalAGeracaoFalhaComOPassoNoLog) {
  caixa.Produto("14", "SEM ALIQUOTA", "", "UN", 5.0, {{"NCM", "22021000"}});
  caixa.Executa("update estoque set aliqnacional = null where codigo = '14'");
  TfrmVenda& v = Inicia();
  Registra(v, {"14"});
  frmmodulo->VEXONFCe->NotasFiscais().Clear();
  EXPECT_FALSE(v.Documento.GerarNFCe("123"));
  const std::string log = fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("Erro na geração da NFCE\rErro: Produto 14 sem alíquota nacional"), std::string::npos) << log;
  EXPECT_NE(log.find("] : 6\r\n"), std::string::npos) << log;
}

TEST_F(Documento, CFeComImpostoAproximadoFixoECSOSN) {
  PreparaSAT(caixa);
  TfrmVenda& v = Inicia();
  Registra(v, {"11", "12", "15"});
  v.Caixa.ConfigurarSat();
  frmmodulo->VexoSAT->SetInicializado(true);
  caixa.Executa("insert into cupom_forma (codigo, cod_cupom, forma, valor, prestacao, tipo, forma_tipo) values "
                "('1x', 'temp', 'DINHEIRO', 30, 1, 'CUPOM NAO FISCAL', 0)");
  ASSERT_TRUE(v.Documento.GerarCFE("7"));
  TCFe& cfe = frmmodulo->VexoSAT->CFe;
  ASSERT_EQ(cfe.Det.Count(), 3);
  EXPECT_DOUBLE_EQ(cfe.Det[0]->Imposto.vItem12741.ToDouble(), 1.2);
  EXPECT_EQ(cfe.Det[1]->Imposto.ICMS.CSOSN, csosn500);
  EXPECT_EQ(cfe.Det[2]->Imposto.ICMS.CSOSN, csosn102);
  EXPECT_EQ(cfe.Det[0]->Imposto.PIS.CST, pis49);
  EXPECT_GT(cfe.ide.nCFe, 0);
  frmmodulo->VexoSAT->SetInicializado(false);
}

// ------------------------------------------------------------ the component's set-up

TEST_F(Documento, ConfiguracaoDaNFCeVemDoPrimeiroCaixa) {
  caixa.Parametro("NFCE_UF", "SP");
  caixa.Parametro("NFCE_ID_TOKEN", "000002");
  caixa.Parametro("NFCE_TOKEN", " SEGREDO ");
  const struct {
    int Ambiente;
    TvuzTipoAmbiente Esperado;
  } casos[] = {{0, taProducao}, {1, taHomologacao}};
  for (const auto& c : casos) {
    caixa.Parametro("NFCE_AMBIENTE", c.Ambiente);
    TCaixaDoModelo modelo(caixa.Banco());
    ASSERT_EQ(frmmodulo, nullptr);
    const TCaixaDaVenda& till = modelo.Caixa;
    till.ConfigurarNFCe();
    TConfiguracoesNFe& cfg = till.NFCe().Configuracoes();
    EXPECT_EQ(cfg.WebServices().Ambiente, c.Esperado);
    EXPECT_EQ(cfg.WebServices().UF(), "SP");
    EXPECT_EQ(cfg.Geral().IdCSC(), "000002");
    EXPECT_EQ(cfg.Geral().CSC(), "SEGREDO");
    EXPECT_EQ(cfg.Geral().ModeloDF(), moNFCe);
    EXPECT_EQ(cfg.Arquivos().PathNFe, PastaNFCe(caixa) + "Transmitidas");
    EXPECT_EQ(cfg.Arquivos().PathSchemas(), caixa.Pasta + "Schemas/");
    // An empty CSC id leaves the CSC as it was.
    caixa.Parametro("NFCE_ID_TOKEN", " ");
    till.ConfigurarNFCe();
    EXPECT_EQ(cfg.Geral().CSC(), "SEGREDO");
    caixa.Parametro("NFCE_ID_TOKEN", "000002");
  }
}

// A sale's document takes the NFC-e settings as last read, with what
// another use of the component changed undone; they are read again once the
// program changes a setting.
TEST_F(Documento, ConfiguracaoDaNFCeRelidaQuandoMuda) {
  caixa.Inicia();
  frmmodulo->ConfigurarNFCe();
  TConfiguracoesNFe& cfg = frmmodulo->VEXONFCe->Configuracoes();
  cfg.Geral().Salvar = false;
  cfg.Arquivos().PathNFe = caixa.Pasta + "outra";
  caixa.Executa("update parametros set nfce_pasta_transmitidas = :p", {{"p", caixa.Pasta + "novas"}});
  frmmodulo->ReaplicarNFCe();
  EXPECT_TRUE(cfg.Geral().Salvar);
  EXPECT_EQ(cfg.Arquivos().PathNFe, PastaNFCe(caixa) + "Transmitidas");
  caixa.Parametro("NFCE_PASTA_TRANSMITIDAS", caixa.Pasta + "novas");
  frmmodulo->ReaplicarNFCe();
  EXPECT_EQ(cfg.Arquivos().PathNFe, caixa.Pasta + "novas");
}

}  // namespace
