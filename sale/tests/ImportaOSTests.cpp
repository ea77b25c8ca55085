// Service orders of the back office charged in a sale, on a Firebird and on
// a MariaDB back office: the order the list hands over becomes one line for
// its services (their value as the quantity at 1.00) and one per product,
// the DAV records the sale's number, the fiscal printer's check stops the
// import on a till without one, and the entry shows only where allowed.
#include <gtest/gtest.h>

#include <QAction>
#include <QFrame>

#include "Caixa.h"
#include "Documentos.h"
#include "Retaguarda.h"
#include "app/Estado.h"
#include "app/Ganchos.h"
#include "app/OrdemServico.h"
#include "app/modulo.h"
#include "platform/IniFiles.h"
#include "sale/venda.h"

namespace {

class ImportaOS : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    PreparaLoja(caixa);
    retaguarda = std::make_unique<TRetaguardaVenda>(caixa, GetParam());
    if (!retaguarda->Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "OrdensServico", "1");
    caixa.Inicia();
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
    retaguarda->Cria();
    retaguarda->Cadastros();
    // The list hands over the order of `entregue`.
    Ganchos.OrdemServico = [this]() -> std::optional<TOrdemServicoEntregue> {
      ++listas;
      if (entregue.empty()) return std::nullopt;
      return TOrdemServicoEntregue{entregue, 1, "9000000" + entregue.substr(3)};
    };
    // This till's fiscal printer answers with its serial number.
    Ganchos.ECF_Numero_Serie = [](int) { return frmmodulo->Ajustes.Serie; };
  }

  void Ordem(const std::string& codigo, const std::vector<double>& servicos,
             const std::vector<std::tuple<std::string, double, double>>& produtos) {
    retaguarda->Executa("insert into c000051 (codigo, codcliente, codatendente, situacao, dav_atual) values (:c,"
                        " '000001', '000001', 'ABERTA', :dav)",
                        {{"c", codigo}, {"dav", "9000000" + codigo.substr(3)}});
    const std::string dav = "9000000" + codigo.substr(3);
    GravaDAV(frmmodulo->Conexao_pdv, dav, "", dav, "OS", Currency());
    int n = 0;
    for (double valor : servicos)
      retaguarda->Executa("insert into c000053 (codigo, codos, servico, valor) values (:c, :os, 'MÃO DE OBRA', :v)",
                          {{"c", codigo + "S" + IntToStr(++n)}, {"os", codigo}, {"v", valor}});
    for (const auto& [produto, qtde, unitario] : produtos)
      retaguarda->Executa(
          "insert into c000032 (codigo, codnota, codproduto, qtde, unitario, total, desconto, acrescimo, unidade,"
          " cst, aliquota, codbarra) values (:c, :os, :p, :q, :u, :t, 0, 0, 'UN', '000', 18, '7890000000010')",
          {{"c", codigo + "P" + IntToStr(++n)}, {"os", codigo}, {"p", produto}, {"q", qtde}, {"u", unitario},
           {"t", qtde * unitario}});
  }
  std::vector<const TItemVenda*> Itens(const TfrmVenda& v) {
    std::vector<const TItemVenda*> itens;
    for (const TItemVenda& l : v.Venda.Itens.Linhas())
      if (l.Ativo()) itens.push_back(&l);
    return itens;
  }

  TCaixa caixa;
  std::unique_ptr<TRetaguardaVenda> retaguarda;
  std::string entregue;
  int listas = 0;
};

TEST_P(ImportaOS, LinhasDaOrdem) {
  Ordem("000021", {100, 50}, {{"000010", 2, 12.5}});
  Ordem("000022", {}, {{"000010", 1, 30}});
  Ordem("000023", {0}, {{"000010", 3, 10}});
  Ordem("000024", {80}, {});
  struct Linha {
    int Codigo;
    std::string Nome;
    double Qtde, Preco, Total;
  };
  struct Caso {
    const char* Nome;
    std::string Ordem;
    std::vector<Linha> Linhas;
  } casos[] = {
      {"serviços de 150,00 e um produto", "000021",
       {{999999, "PRESTAC.DE SERVICO MUNICIPAL", 150, 1, 150}, {10, "CORREIA DENTADA", 2, 12.5, 25}}},
      {"sem serviços", "000022", {{10, "CORREIA DENTADA", 1, 30, 30}}},
      {"serviços somando zero", "000023", {{10, "CORREIA DENTADA", 3, 10, 30}}},
      {"só serviços", "000024", {{999999, "PRESTAC.DE SERVICO MUNICIPAL", 80, 1, 80}}},
  };
  TfrmVenda& v = caixa.Venda();
  for (const Caso& caso : casos) {
    entregue = caso.Ordem;
    v.Menu_os->trigger();
    ASSERT_TRUE(v.Venda.Aberta) << caso.Nome;
    // The sale holds the order, taken for it: closed or cancelled with the sale.
    EXPECT_EQ(v.Venda.Origem.Tipo, toOrdemServico) << caso.Nome;
    EXPECT_EQ(v.Venda.Origem.Codigo, caso.Ordem) << caso.Nome;
    const std::vector<const TItemVenda*> itens = Itens(v);
    ASSERT_EQ(itens.size(), caso.Linhas.size()) << caso.Nome;
    for (size_t i = 0; i < itens.size(); ++i) {
      EXPECT_EQ(itens[i]->Codigo, caso.Linhas[i].Codigo) << caso.Nome;
      EXPECT_EQ(itens[i]->Produto, caso.Linhas[i].Nome) << caso.Nome;
      EXPECT_DOUBLE_EQ(itens[i]->Qtde, caso.Linhas[i].Qtde) << caso.Nome;
      EXPECT_EQ(itens[i]->Preco, Currency(caso.Linhas[i].Preco)) << caso.Nome;
      EXPECT_EQ(itens[i]->Total, Currency(caso.Linhas[i].Total)) << caso.Nome;
    }
    if (caso.Linhas[0].Codigo == 999999) {
      EXPECT_EQ(itens[0]->CST, "041") << caso.Nome;
      EXPECT_EQ(itens[0]->Unidade, "UN") << caso.Nome;
      EXPECT_EQ(itens[0]->CodigoBarras, "9999999999999") << caso.Nome;
    }
    EXPECT_TRUE(v.pn_fechamento->isVisible()) << caso.Nome;
    const std::string dav = "9000000" + caso.Ordem.substr(3);
    EXPECT_EQ(caixa.Valor("select COO_CUPOM_FISCAL from DAV where NUMERO = '" + dav + "'").AsString(), v.Venda.Numero)
        << caso.Nome;
    // Given up: the order is cancelled in the back office, and the next one comes.
    Tecla(v.ED_DESC_ACRE, Qt::Key_Escape);
    v.Cancela_cupom_aberto();
    EXPECT_FALSE(v.Venda.Aberta) << caso.Nome;
    EXPECT_EQ(retaguarda->Valor("select situacao from c000051 where codigo = :c", {{"c", caso.Ordem}}).AsString(),
              "CANCELADA")
        << caso.Nome;
  }
  EXPECT_EQ(listas, 4);
}

TEST_P(ImportaOS, SemImpressoraFiscalNadaEImportado) {
  Ordem("000031", {150}, {});
  Ganchos.ECF_Numero_Serie = nullptr;  // no fiscal printer: the bridge answers "ERRO"
  TfrmVenda& v = caixa.Venda();
  entregue = "000031";
  caixa.Respostas = {TRespostaMensagem::rmSim, TRespostaMensagem::rmNao};
  v.Menu_os->trigger();
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_TRUE(v.Venda.Itens.Vazio());
  ASSERT_EQ(caixa.Mensagens.size(), 2u);
  EXPECT_EQ(caixa.Mensagens[1].Texto, "Erro ao verificar número de série no ECF!\rDeseja tentar outra vez?");
  EXPECT_EQ(Mensagem(v), "O.S. NÃO IMPORTADA!");
  EXPECT_EQ(retaguarda->Valor("select situacao from c000051 where codigo = '000031'").AsString(), "ABERTA");
  // A serial number of another till stops it too.
  caixa.Mensagens.clear();
  Ganchos.ECF_Numero_Serie = [](int) { return std::string("OUTRO"); };
  v.Menu_os->trigger();
  EXPECT_FALSE(v.Venda.Aberta);
  ASSERT_EQ(caixa.Mensagens.size(), 1u);
}

TEST_P(ImportaOS, NadaEntregueNadaAbre) {
  TfrmVenda& v = caixa.Venda();
  entregue.clear();
  v.Menu_os->trigger();
  EXPECT_EQ(listas, 1);
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_FALSE(v.pn_fechamento->isVisible());
  // With a sale open the list does not come.
  Registra(v, {"1"});
  const std::string antes = Mensagem(v);
  v.Menu_os->trigger();
  EXPECT_EQ(listas, 1);
  // Refused on the message line until the cashier's next key.
  EXPECT_EQ(Mensagem(v), "Venda Aberta!");
  Tecla(v.ed_barra, Qt::Key_Shift);
  EXPECT_EQ(Mensagem(v), antes);
  EXPECT_EQ(v.Venda.iTotal_Itens, 1);
}

INSTANTIATE_TEST_SUITE_P(Retaguardas, ImportaOS, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Firebird" : "MariaDB";
                         });

TEST(ImportaOSPermissao, EntradaSoOndePermitida) {
  for (const bool permitida : {false, true}) {
    TCaixa caixa;
    PreparaLoja(caixa);
    if (permitida) TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "OrdensServico", "1");
    caixa.Inicia();
    int listas = 0;
    Ganchos.OrdemServico = [&] {
      ++listas;
      return std::optional<TOrdemServicoEntregue>();
    };
    caixa.Respostas = {TRespostaMensagem::rmNao};
    TfrmVenda& v = caixa.Venda();
    EXPECT_EQ(v.Menu_os->isVisible(), permitida);
    EXPECT_EQ(frmmodulo->Ajustes.PermiteOS, permitida);
    v.Menu_osClick();
    // Allowed, the back office is asked for (there is none here).
    EXPECT_EQ(caixa.Mensagens.size(), permitida ? 1u : 0u);
    EXPECT_EQ(listas, 0);
  }
}

}  // namespace
