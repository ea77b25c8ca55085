// The lookups of products and customers that the sale and the back-office
// screens share, on the till's database as SQLite and as Firebird.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Ambiente.h"
#include "app/Clientes.h"
#include "app/DatabaseManager.h"
#include "app/Produtos.h"
#include "fiscal/base/VexoUtil.h"

namespace {

class Buscas : public ::testing::TestWithParam<bool> {
protected:
  Buscas() : ambiente(GetParam()) {}
  void SetUp() override {
    Produto("7", "SABÃO EM PÓ", "789700", "REF-SAB", 9.9);
    Produto("8", "SABONETE", "789800", "", 3.5);
    Produto("9", "INATIVO", "789900", "", 1, 1);
    Produto("000123", "AÇAÍ NA TIGELA", "4321", "AC500", 18.5);
    Produto("50", "QUEIJO PRATO KG", "1234", "", 40);
    Produto("11", "CAMISA POLO", "789011", "CAMPOLO2026", 50);
    Produto("14", "CAFE TORRADO 500G", "789014", "", 15);
    Produto("15", "CAFE SOLUVEL 100G", "789015", "", 12);
    Produto("16", "CAFE VELHO", "789016", "", 10, 1);
    ambiente.Executa("insert into ESTOQUE_GRADE (CODIGO, CODPRODUTO, NUMERACAO, CODBARRA, COR, DIFERENCA) values"
                     " ('1', '11', 'G', '55500011', 'VERDE', 55)");
    ambiente.Executa("insert into MUNICIPIOS (CODIGO_MUNICIPIO, DESCRICAO, UF) values (3304557, 'RIO DE JANEIRO', 'RJ')");
    Cliente(1, "JOSÉ DA SILVA", "529.982.247-25", "RIO DE JANEIRO", "21 99999-1234");
    Cliente(2, "12 IRMÃOS LTDA", "11.222.333/0001-81", "NITEROI", "21 3333-0000");
    Cliente(12, "MARIA DAS DORES", "", "RIO DE JANEIRO", "");
    PreparaBuscaProdutos(ambiente.Banco());
  }
  void Produto(const std::string& codigo, const std::string& nome, const std::string& barra,
               const std::string& referencia, double preco, int situacao = 0) {
    ambiente.Executa(
        "insert into ESTOQUE (CODIGO, NOME, COD_BARRA, REFERENCIA, PRECO_VENDA, UNIDADE, SITUACAO, IAT, IPPT,"
        " FCP_PERCENT, SEM_GTIN, ESTOQUE, TAMANHO, COR, CSOSN, CFOP) values (:c, :n, :b, :r, :p, 'UN', :s, 'A', 'T',"
        " 0, 0, 10, 'M', 'AZUL', '102', '5102')",
        {{"c", codigo}, {"n", nome}, {"b", barra}, {"r", referencia}, {"p", preco}, {"s", situacao}});
  }
  void Cliente(int codigo, const std::string& nome, const std::string& cpf, const std::string& cidade,
               const std::string& telefone) {
    ambiente.Executa(
        "insert into CLIENTE (CODIGO, NOME, CPF, CIDADE, UF, TELEFONE1, ENDERECO, BAIRRO, LIMITE, DISPONIVEL, EMAIL,"
        " SITUACAO) values (:c, :n, :cpf, :cid, 'RJ', :t, 'RUA A, 10', 'CENTRO', 500, 120, 'CLI@EX.COM', 1)",
        {{"c", codigo}, {"n", nome}, {"cpf", cpf}, {"cid", cidade}, {"t", telefone}});
  }
  static std::vector<std::string> Codigos(const std::vector<TProduto>& lista) {
    std::vector<std::string> codigos;
    for (const TProduto& p : lista) codigos.push_back(p.Codigo);
    return codigos;
  }
  static std::vector<int64_t> Codigos(const std::vector<TCliente>& lista) {
    std::vector<int64_t> codigos;
    for (const TCliente& c : lista) codigos.push_back(c.Codigo);
    return codigos;
  }
  TAmbiente ambiente;
};

TEST_P(Buscas, TheSaleFindsByCodeBarcodeLabelReferenceAndName) {
  struct Caso {
    const char* texto;
    const char* codigo;  // null: not found
    double qtde = 1;
    double total = 0;
  };
  const Caso casos[] = {
      {"789700", "7"},                         // barcode
      {"7", "7"},                              // a short number that is no barcode: the code
      {"123", "000123"},                       // a code stored with zeros in front
      {"3X789800", "8", 3},                    // quantity prefix
      {"2,5*789800", "8", 2.5},
      {"2001234012345", "50", 1, 12.34},       // scale label: code 1234 as a barcode, R$ 12,34
      {"20012340123456", nullptr},             // 14 characters: no label
      {"789700789700789700", nullptr},         // longer than any barcode
      {"ref-sab", "7"},                        // a reference, anywhere in it, case aside
      {"CAMPOLO2026", "11"},                   // a long text that is a reference
      {"sabone", "8"},                         // a name
      {"açaí na", "000123"},                   // a name with accents, case aside
      {"789900", nullptr},                     // inactive
      {"999999", nullptr},                     // nothing
      {"' or 1=1 --", nullptr},                // texts are values
      {"100%", nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    const TProdutoLocalizado r = LocalizaProduto(ambiente.Banco(), c.texto, 6, nullptr, false);
    EXPECT_EQ(r.Produto.has_value(), c.codigo != nullptr);
    if (!r.Produto || !c.codigo) continue;
    EXPECT_EQ(r.Produto->Codigo, c.codigo);
    EXPECT_DOUBLE_EQ(r.Qtde, c.qtde);
    EXPECT_DOUBLE_EQ(r.Total, c.total);
    EXPECT_FALSE(r.Produto->Grade);
  }
}

TEST_P(Buscas, AGridBarcodeSellsTheGridEntry) {
  const TProdutoLocalizado r = LocalizaProduto(ambiente.Banco(), "55500011", 6, nullptr, false);
  ASSERT_TRUE(r.Produto);
  EXPECT_TRUE(r.Produto->Grade);
  EXPECT_EQ(r.Produto->Codigo, "11");
  EXPECT_EQ(r.Produto->Nome, "CAMISA POLO G");
  EXPECT_EQ(r.Produto->Barra, "55500011");
  EXPECT_EQ(r.Produto->Cor, "VERDE");
  EXPECT_EQ(r.Produto->Tamanho, "M");
  EXPECT_EQ(r.Produto->Preco, Currency(55));
}

// A name is found with or without its accents, whichever way it was
// stored or typed; an inactive product stays unseen.
TEST_P(Buscas, ANameIsFoundWhateverItsAccents) {
  TConnection& banco = ambiente.Banco();
  const std::pair<const char*, const char*> casos[] = {
      {"acai", "000123"},        {"açaí na", "000123"},     {"AÇAI NA TIGELA", "000123"}, {"café torrado", "14"},
      {"Café Solúvel", "15"},    {"sabao em po", "7"},      {"SABÃO EM PÓ", "7"},         {"queijo prato", "50"},
      {"tigêla", "000123"},      {"café velho", nullptr},   {"cafe_", nullptr},           {"açúcar", nullptr}};
  for (const auto& [texto, codigo] : casos) {
    const TProdutoLocalizado r = LocalizaProduto(banco, texto, 6, nullptr, false);
    if (!codigo) {
      EXPECT_FALSE(r.Produto) << texto;
      continue;
    }
    ASSERT_TRUE(r.Produto) << texto;
    EXPECT_EQ(r.Produto->Codigo, codigo) << texto;
    EXPECT_FALSE(r.VariosNomes) << texto;
  }
}

TEST_P(Buscas, ANameOfSeveralProductsIsTheFirstOrTheOneChosen) {
  TConnection& banco = ambiente.Banco();
  TProdutoLocalizado r = LocalizaProduto(banco, "cafe", 6, nullptr, false);
  ASSERT_TRUE(r.Produto);
  EXPECT_TRUE(r.VariosNomes);
  EXPECT_EQ(r.Produto->Codigo, "15");  // SOLUVEL before TORRADO; the inactive one is not seen

  std::vector<std::string> perguntas;
  auto escolhe = [&](int codigo) {
    return [&perguntas, codigo](const std::string& texto) {
      perguntas.push_back(texto);
      return codigo;
    };
  };
  r = LocalizaProduto(banco, "cafe", 6, escolhe(14), true);
  ASSERT_TRUE(r.Produto);
  EXPECT_EQ(r.Produto->Codigo, "14");
  // Nothing chosen: nothing found, and no grid barcode looked for.
  EXPECT_FALSE(LocalizaProduto(banco, "cafe", 6, escolhe(0), true).Produto);
  // An empty text asks the search at once; an inactive product chosen is
  // not sold.
  r = LocalizaProduto(banco, "", 6, escolhe(8), false);
  ASSERT_TRUE(r.Produto);
  EXPECT_EQ(r.Produto->Codigo, "8");
  EXPECT_FALSE(LocalizaProduto(banco, "", 6, escolhe(9), false).Produto);
  EXPECT_EQ(perguntas, (std::vector<std::string>{"cafe", "cafe", "", ""}));
}

TEST_P(Buscas, TheProductSearchListsActiveProductsFromTheBeginning) {
  TConnection& banco = ambiente.Banco();
  EXPECT_EQ(Codigos(ProdutosPorBarras(banco, "4321", TProdutosVistos::pvAtivos)), std::vector<std::string>{"000123"});
  EXPECT_EQ(Codigos(ProdutosPorCodigo(banco, 123, TProdutosVistos::pvAtivos)), std::vector<std::string>{"000123"});
  EXPECT_TRUE(ProdutosPorBarras(banco, "789900", TProdutosVistos::pvAtivos).empty());
  EXPECT_TRUE(ProdutosPorCodigo(banco, 9, TProdutosVistos::pvAtivos).empty());
  // References and names from their beginning, case and accents aside, in
  // their order; never the inactive ones.
  EXPECT_EQ(Codigos(ProdutosPorInicio(banco, "ca", TColunaInicio::ciReferencia)(0, 10)),
            std::vector<std::string>{"11"});
  EXPECT_EQ(Codigos(ProdutosPorInicio(banco, "CAFÉ", TColunaInicio::ciNome)(0, 10)),
            (std::vector<std::string>{"15", "14"}));
  EXPECT_TRUE(ProdutosPorInicio(banco, "torrado", TColunaInicio::ciNome)(0, 10).empty());
  // A page at a time.
  const TPaginasProdutos s = ProdutosPorInicio(banco, "s", TColunaInicio::ciNome);
  EXPECT_EQ(Codigos(s(0, 1)), std::vector<std::string>{"7"});
  EXPECT_EQ(Codigos(s(1, 1)), std::vector<std::string>{"8"});
  EXPECT_TRUE(s(2, 1).empty());
  // The touch view's group lists inactive products too.
  ambiente.Executa("update ESTOQUE set GRUPO = '000002' where CODIGO in ('9', '8')");
  EXPECT_EQ(Codigos(ProdutosDoGrupo(banco, "000002")), (std::vector<std::string>{"9", "8"}));
}

TEST_P(Buscas, PromotionsAndRefusals) {
  TProduto p;
  p.Preco = 10;
  p.PrecoPromocao = 8;
  p.InicioPromocao = EncodeDate(2026, 3, 1) + EncodeTime(9, 0, 0, 0);
  p.FinalPromocao = EncodeDate(2026, 3, 10);
  // Both days of the period included.
  EXPECT_EQ(p.PrecoVigente(EncodeDate(2026, 3, 1)), Currency(8));
  EXPECT_EQ(p.PrecoVigente(EncodeDate(2026, 3, 10)), Currency(8));
  EXPECT_EQ(p.PrecoVigente(EncodeDate(2026, 3, 11)), Currency(10));
  EXPECT_EQ(p.PrecoVigente(EncodeDate(2026, 2, 28)), Currency(10));
  p.PrecoPromocao = 0;
  EXPECT_FALSE(p.EmPromocao(EncodeDate(2026, 3, 5)));
  // A flash promotion past its end, and a product without CFOP, are not sold.
  EXPECT_FALSE(p.PromocaoRelampagoVencida(Now()));
  p.PromocaoRelampago = Now() - 1;
  EXPECT_TRUE(p.PromocaoRelampagoVencida(Now()));
  ambiente.Executa("update ESTOQUE set CFOP = ' ' where CODIGO = '8'");
  const TProdutoLocalizado r = LocalizaProduto(ambiente.Banco(), "789800", 6, nullptr, false);
  ASSERT_TRUE(r.Produto);
  EXPECT_TRUE(r.Produto->SemDadosFiscais());
}

TEST_P(Buscas, TheCustomerSearchByNameCodeAndDocument) {
  TConnection& banco = ambiente.Banco();
  EXPECT_EQ(Codigos(PesquisaClientes(banco, "jose")), std::vector<int64_t>{1});
  // A name beginning with 12 wins over the code 12.
  EXPECT_EQ(Codigos(PesquisaClientes(banco, "12")), std::vector<int64_t>{2});
  EXPECT_EQ(Codigos(PesquisaClientes(banco, "11.222.333/0001-81")), std::vector<int64_t>{2});
  EXPECT_TRUE(PesquisaClientes(banco, "11222333000181").empty());
  EXPECT_TRUE(PesquisaClientes(banco, "529.982.247-25 529.982.247-25").empty());  // longer than any document
  ambiente.Executa("delete from CLIENTE where CODIGO = 2");
  EXPECT_EQ(Codigos(PesquisaClientes(banco, "12")), std::vector<int64_t>{12});
  const std::optional<TCliente> maria = ClientePorCodigo(banco, 12);
  ASSERT_TRUE(maria);
  EXPECT_EQ(maria->Nome, "MARIA DAS DORES");
  EXPECT_EQ(maria->Disponivel, Currency(120));
  EXPECT_EQ(maria->Situacao, 1);
  EXPECT_FALSE(ClientePorCodigo(banco, 99));
}

TEST_P(Buscas, TheLocatorFindsATextAnywhere) {
  TConnection& banco = ambiente.Banco();
  // A part of a telephone; a city the city table does not know.
  std::vector<TCliente> achados = LocalizaClientes(banco, "3333", 0, 100);
  ASSERT_EQ(Codigos(achados), std::vector<int64_t>{2});
  EXPECT_EQ(achados[0].CodigoMunicipio, "");
  EXPECT_EQ(achados[0].Email, "CLI@EX.COM");
  // A name without its accents, with the city's code; the document.
  achados = LocalizaClientes(banco, "JOSE DA", 0, 100);
  ASSERT_EQ(Codigos(achados), std::vector<int64_t>{1});
  EXPECT_EQ(achados[0].CodigoMunicipio, "3304557");
  EXPECT_EQ(Codigos(LocalizaClientes(banco, "247-2", 0, 100)), std::vector<int64_t>{1});
  // By name, a page at a time.
  EXPECT_EQ(Codigos(LocalizaClientes(banco, "A", 0, 2)), (std::vector<int64_t>{2, 1}));
  EXPECT_EQ(Codigos(LocalizaClientes(banco, "A", 2, 2)), std::vector<int64_t>{12});
  EXPECT_TRUE(LocalizaClientes(banco, "' OR 1=1 --", 0, 100).empty());
}

TEST_P(Buscas, TheLocatorFindsWhatTheCustomersHoldNow) {
  TConnection& banco = ambiente.Banco();
  ambiente.Executa("update CLIENTE set TELEFONE1 = '21 4444-0000' where CODIGO = 2");
  EXPECT_TRUE(LocalizaClientes(banco, "3333", 0, 100).empty());
  EXPECT_EQ(Codigos(LocalizaClientes(banco, "4444", 0, 100)), std::vector<int64_t>{2});
  ambiente.Executa("delete from CLIENTE where CODIGO = 1");
  EXPECT_TRUE(LocalizaClientes(banco, "SILVA", 0, 100).empty());
  // Quotes in a name are text like any other; found ones come by name.
  Cliente(30, "ZELIA SOUZA", "", "NITEROI", "");
  Cliente(31, "BAR DO \"ZE\"", "", "NITEROI", "");
  EXPECT_EQ(Codigos(LocalizaClientes(banco, "\"ZE\"", 0, 100)), std::vector<int64_t>{31});
  EXPECT_EQ(Codigos(LocalizaClientes(banco, "ZE", 0, 100)), (std::vector<int64_t>{31, 30}));
  EXPECT_EQ(Codigos(LocalizaClientes(banco, "A S", 0, 1)), std::vector<int64_t>{30});
  EXPECT_TRUE(LocalizaClientes(banco, "A S", 1, 1).empty());
  if (ambiente.Firebird) return;
  // A till made before the trigram index has it filled when it starts.
  for (const char* objeto : {"trigger CLIENTE_BUSCA_TRI_INS", "trigger CLIENTE_BUSCA_TRI_DEL", "table CLIENTE_BUSCA_TRI"})
    ambiente.Executa(std::string("drop ") + objeto);
  TDatabaseManager(banco).Update();
  EXPECT_EQ(Codigos(LocalizaClientes(banco, "4444", 0, 100)), std::vector<int64_t>{2});
  ambiente.Executa("update CLIENTE set TELEFONE1 = '21 5555-0000' where CODIGO = 2");
  EXPECT_EQ(Codigos(LocalizaClientes(banco, "5555", 0, 100)), std::vector<int64_t>{2});
}

INSTANTIATE_TEST_SUITE_P(Bancos, Buscas, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Firebird" : "SQLite"; });

}  // namespace
