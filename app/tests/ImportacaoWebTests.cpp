// The web import of back-office files: a RECV file with its six sections
// fills the local tables in one transaction, the issuer's city code from the
// program's own municipality table; a file that declares entities or holds
// a text longer than its column is refused. The main window's timer takes
// one file per tick once it has stopped changing, deletes it once imported
// and moves a failed one to "rcv_errors" with its cause in the log.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>

#include "Ambiente.h"
#include "app/Aplicacao.h"
#include "app/Estado.h"
#include "app/ImportacaoWeb.h"
#include "app/modulo.h"
#include "app/principal.h"
#include "platform/DateUtils.h"

namespace {

// The sections of a file; each one's inner XML, or absent.
struct TArquivoWeb {
  // The defaults make up a complete file that imports without error, so a test replaces only the
  // section it is about. The second product has nothing but a barcode, to show the column
  // defaults, and the promotion's two dates use different zone notations, -03:00 and Z.
  std::map<std::string, std::string> Secoes = {
      {"produtos",
       "<item><movimentacao>1</movimentacao><quantidade>7.5</quantidade><produto><codbarra>7891000100103</codbarra>"
       "<nome>CAFE TORRADO 500G</nome><preco_venda>12.5</preco_venda><unidade>PC</unidade><ncm>09012100</ncm>"
       "<cfop>5405</cfop><csosn>500</csosn><cest>1709600</cest><cst>060</cst><aliquota>18</aliquota></produto></item>"
       "<item><produto><codbarra>7891000200206</codbarra></produto></item>"},
      {"promocoes",
       "<p><id>3</id><descricao>LEVE 3 PAGUE 2</descricao><tipo>1</tipo><tipo_entrada>2</tipo_entrada>"
       "<entrada>7891000100103</entrada><tipo_desconto>1</tipo_desconto><desconto>33.3</desconto>"
       "<data_inicio>2026-12-01T08:00:00-03:00</data_inicio><data_fim>2026-12-31T23:00:00Z</data_fim>"
       "<data_indeterminada>false</data_indeterminada></p>"},
      {"clientes",
       "<c><codigo>21</codigo><razao_social_nome>MERCADO BOA VISTA LTDA</razao_social_nome>"
       "<cpf_cnpj>11222333000181</cpf_cnpj><cep>24020-005</cep><endereco>RUA DA CONCEICAO</endereco>"
       "<numero>15</numero><complemento>LOJA 2</complemento><uf>RJ</uf><bairro>CENTRO</bairro></c>"},
      {"funcionarios",
       "<f><id>31</id><funcionario_loginpdv>carla</funcionario_loginpdv>"
       "<funcionario_senhapdv>s3gr3d0</funcionario_senhapdv></f>"},
      {"formas", "<f><id>5</id><forma>10</forma><finalizadora>CONVENIO EMPRESA</finalizadora></f>"},
      {"emitente",
       "<id>4</id><cnpj>33444555000172</cnpj><ie>81234567</ie><im>998877</im><razao_social>PADARIA ICARAI LTDA</razao_social>"
       "<nome_fantasia>PADARIA ICARAI</nome_fantasia><cep>24230-060</cep><endereco>RUA MORAES E VALE</endereco>"
       "<numero>120</numero><complemento>A</complemento><uf>RJ</uf><cidade>Niterói</cidade><bairro>ICARAI</bairro>"
       "<crt>1</crt><nfce_serie>2</nfce_serie><nfce_numero>1501</nfce_numero>"},
  };

  std::string Xml() const {
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<sync>";
    // The sections are written in this fixed order, not in the map's alphabetical one. A key of
    // Secoes that is not in this list is silently left out of the file, so a new section has to be
    // added here too.
    for (const char* nome : {"produtos", "promocoes", "clientes", "funcionarios", "formas", "emitente"}) {
      const auto s = Secoes.find(nome);
      // An erased key leaves its element out altogether, while an empty text still writes an empty
      // element. The case of the missing section depends on that difference.
      if (s != Secoes.end()) xml += std::string("<") + nome + ">" + s->second + "</" + nome + ">";
    }
    return xml + "</sync>\n";
  }
};

// googletest builds a new fixture object for each test, so the tables and files of one test do not
// reach the next. The members are public because the check functions of TCasoWeb are not members
// and reach them through a reference.
class ImportacaoWebTest : public ::testing::Test {
public:
  void SetUp() override {
    // The row of PARAMETROS that the import writes the issuer's id, series and number into. Tests
    // that expect a refused file to change nothing look for its nfce_serie still being 1.
    ambiente.LinhaParametros({{"CAIXA_ALOGIN", 1}});
    // The counter starts at 40, so the two products of the default file take 40 and 41 and leave
    // it at 42. A refused file must leave it at 40.
    ambiente.Executa("insert into sequencia (numero, produto) values ('0', 40)");
    // The placeholder issuer. Its CNPJ of nines lets a test tell whether this row is still the one
    // in the table or a file's issuer has taken its place.
    ambiente.Executa("insert into emitente (codigo, cnpj, cod_emp) values ('1', '99999999999999', 1)");
  }
  // The file written into rcv/ by a writer that finished with it a minute
  // ago.
  std::string Grava(const TArquivoWeb& arquivo, const std::string& nome = "RECV1.XML") {
    return Grava(arquivo.Xml(), nome, true);
  }
  // With parado false the file keeps the time of this write, as if its writer were still at work.
  // Writing the same name again stands for the writer going on with the same file.
  std::string Grava(const std::string& texto, const std::string& nome, bool parado) {
    ForceDirectories(ambiente.Pasta + "rcv");
    const std::string caminho = ambiente.Pasta + "rcv/" + nome;
    fake::WriteBinaryFile(caminho, texto);
    // The timer leaves a file alone until its last write is old enough. One minute is more than
    // the longest wait set in these tests, 30000 ms, so such a file is due at the very next tick
    // without the test having to sleep.
    if (parado) std::filesystem::last_write_time(caminho, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    return caminho;
  }
  // Goes straight to the import without the main window, so an EImportacaoWeb reaches the test
  // instead of ending up in the log. Each call writes the same name, RECV1.XML.
  void Importa(const TArquivoWeb& arquivo) { ImportaArquivoWeb(ambiente.Banco(), Grava(arquivo)); }
  int64_t Conta(const std::string& tabela) {
    // The argument is pasted right after "from", so a caller can add a condition to the table
    // name, as in "cliente where codigo = 2".
    return ambiente.Valor("select count(*) from " + tabela).AsInteger();
  }
  std::string Log() {
    // No log file yet counts as an empty log, so a search for a message fails as an ordinary
    // expectation that can print what was there.
    return FileExists(ambiente.Pasta + "logPDV.txt") ? LeArquivoTexto(ambiente.Pasta + "logPDV.txt") : "";
  }
  TAmbiente ambiente;
};

TEST_F(ImportacaoWebTest, AFileWithItsSixSectionsFillsTheLocalTables) {
  Importa(TArquivoWeb());

  // Both codes have two digits, so the order is the same whether CODIGO sorts as text or as a
  // number.
  TQuery p(&ambiente.Banco(), "select * from estoque order by codigo");
  p.Open();
  // An ASSERT, because the checks below read both rows and would mean nothing with fewer.
  ASSERT_EQ(p.RecordCount(), 2);
  EXPECT_EQ(p.FieldByName("CODIGO").AsString(), "40");  // from SEQUENCIA, which moves on
  EXPECT_EQ(p.FieldByName("COD_BARRA").AsString(), "7891000100103");
  EXPECT_EQ(p.FieldByName("NOME").AsString(), "CAFE TORRADO 500G");
  EXPECT_DOUBLE_EQ(p.FieldByName("PRECO_VENDA").AsFloat(), 12.5);
  // The quantity stands in the item, beside the product element and not inside it.
  EXPECT_DOUBLE_EQ(p.FieldByName("ESTOQUE").AsFloat(), 7.5);
  EXPECT_DOUBLE_EQ(p.FieldByName("ALIQUOTA").AsFloat(), 18);
  EXPECT_EQ(p.FieldByName("UNIDADE").AsString(), "PC");
  EXPECT_EQ(p.FieldByName("NCM").AsString(), "09012100");
  EXPECT_EQ(p.FieldByName("CFOP").AsString(), "5405");
  EXPECT_EQ(p.FieldByName("CSOSN").AsString(), "500");
  EXPECT_EQ(p.FieldByName("CEST").AsString(), "1709600");
  EXPECT_EQ(p.FieldByName("CST").AsString(), "060");
  // The file has no element for IAT, IPPT, ST, SITUACAO or SEM_GTIN: these values are the ones the
  // import itself gives a new product.
  EXPECT_EQ(p.FieldByName("IAT").AsString(), "1");
  EXPECT_EQ(p.FieldByName("IPPT").AsString(), "1");
  EXPECT_EQ(p.FieldByName("ST").AsString(), "0");
  EXPECT_EQ(p.FieldByName("SITUACAO").AsInteger(), 0);
  EXPECT_EQ(p.FieldByName("SEM_GTIN").AsInteger(), 0);
  p.Next();
  // A product with nothing but its barcode gets the defaults.
  EXPECT_EQ(p.FieldByName("CODIGO").AsString(), "41");
  EXPECT_EQ(p.FieldByName("NOME").AsString(), "SEM NOME");
  EXPECT_EQ(p.FieldByName("UNIDADE").AsString(), "UN");
  EXPECT_EQ(p.FieldByName("CFOP").AsString(), "5102");
  EXPECT_EQ(p.FieldByName("CSOSN").AsString(), "102");
  EXPECT_EQ(p.FieldByName("CST").AsString(), "040");
  EXPECT_DOUBLE_EQ(p.FieldByName("PRECO_VENDA").AsFloat(), 0);
  // 40 plus two new products: the counter holds the next code to give, not the last one given.
  EXPECT_EQ(ambiente.Valor("select produto from sequencia").AsInteger(), 42);

  TQuery pr(&ambiente.Banco(), "select * from promocao");
  pr.Open();
  ASSERT_EQ(pr.RecordCount(), 1);
  EXPECT_EQ(pr.FieldByName("CODIGO").AsString(), "3");
  EXPECT_EQ(pr.FieldByName("ATIVO").AsInteger(), 1);
  EXPECT_EQ(pr.FieldByName("DESCRICAO").AsString(), "LEVE 3 PAGUE 2");
  EXPECT_EQ(pr.FieldByName("TIPO").AsInteger(), 1);
  EXPECT_EQ(pr.FieldByName("TIPO_ENTRADA").AsInteger(), 2);
  EXPECT_EQ(pr.FieldByName("TIPO_DESC").AsInteger(), 1);
  EXPECT_DOUBLE_EQ(pr.FieldByName("DESCONTO").AsFloat(), 33.3);
  // Universal time: 08:00 at -03:00 is 11:00.
  EXPECT_NEAR(pr.FieldByName("DATA_INICIO").AsDateTime(), EncodeDateTime(2026, 12, 1, 11, 0, 0, 0), 1e-6);
  // A time ending in Z is universal already, so 23:00 stays 23:00. The dates count in days, so the
  // tolerance of 1e-6 is about 0.09 seconds: it absorbs rounding, but an error of one second would
  // fail.
  EXPECT_NEAR(pr.FieldByName("DATA_FIM").AsDateTime(), EncodeDateTime(2026, 12, 31, 23, 0, 0, 0), 1e-6);

  TQuery c(&ambiente.Banco(), "select * from cliente");
  c.Open();
  ASSERT_EQ(c.RecordCount(), 1);
  EXPECT_EQ(c.FieldByName("CODIGO").AsInteger(), 21);
  EXPECT_EQ(c.FieldByName("NOME").AsString(), "MERCADO BOA VISTA LTDA");
  EXPECT_EQ(c.FieldByName("CPF").AsString(), "11222333000181");
  EXPECT_EQ(c.FieldByName("END_NUM").AsString(), "15");
  EXPECT_EQ(c.FieldByName("CIDADE").AsString(), "RIO DE JANEIRO");  // the default city
  EXPECT_EQ(c.FieldByName("EX").AsInteger(), 0);

  TQuery a(&ambiente.Banco(), "select * from adm where codigo = 31");
  a.Open();
  ASSERT_EQ(a.RecordCount(), 1);
  // The login goes into two columns, INFO1 and INFO4, and the password into INFO2. The masking of
  // the log further down depends on INFO2 being the password.
  EXPECT_EQ(a.FieldByName("INFO1").AsString(), "carla");
  EXPECT_EQ(a.FieldByName("INFO2").AsString(), "s3gr3d0");
  EXPECT_EQ(a.FieldByName("INFO3").AsString(), "4");
  EXPECT_EQ(a.FieldByName("INFO4").AsString(), "carla");
  EXPECT_EQ(a.FieldByName("SITUACAO").AsInteger(), 1);

  EXPECT_EQ(ambiente.Valor("select tipo from formas where codigo = '5'").AsInteger(), 9);  // forma 10: agreement
  EXPECT_EQ(ambiente.Valor("select forma_pgto from formas where codigo = '5'").AsString(), "CONVENIO EMPRESA");

  TQuery e(&ambiente.Banco(), "select * from emitente");
  e.Open();
  ASSERT_EQ(e.RecordCount(), 1);  // the placeholder issuer is gone
  EXPECT_EQ(e.FieldByName("CODIGO").AsString(), "4");
  EXPECT_EQ(e.FieldByName("CNPJ").AsString(), "33444555000172");
  EXPECT_EQ(e.FieldByName("FILIAL").AsString(), "PADARIA ICARAI LTDA");
  EXPECT_EQ(e.FieldByName("FANTASIA").AsString(), "PADARIA ICARAI");
  // The one numero of the file fills two columns, NUMERO and ENDERECO_NUMERO.
  EXPECT_EQ(e.FieldByName("NUMERO").AsString(), "120");
  EXPECT_EQ(e.FieldByName("ENDERECO_NUMERO").AsString(), "120");
  EXPECT_EQ(e.FieldByName("CIDADE").AsString(), "Niterói");
  EXPECT_EQ(e.FieldByName("COD_MUNICIPIO_IBGE").AsString(), "3303302");  // the file's city, from the IBGE table
  EXPECT_EQ(e.FieldByName("CRT").AsString(), "1");
  EXPECT_EQ(e.FieldByName("COD_EMP").AsInteger(), 1);
  // The series and number of the NFC-e go to PARAMETROS and not to the issuer's row, and
  // id_emitente there has to follow the issuer's new code, from 1 to 4.
  EXPECT_EQ(ambiente.Valor("select id_emitente from parametros").AsString(), "4");
  EXPECT_EQ(ambiente.Valor("select nfce_serie from parametros").AsInteger(), 2);
  EXPECT_EQ(ambiente.Valor("select nfce_numero from parametros").AsInteger(), 1501);
}

TEST_F(ImportacaoWebTest, ASecondFileEditsTheRowsItFindsAndRemovesProducts) {
  Importa(TArquivoWeb());
  // Starts as the full default file, so promotions, customers, forms and issuer come a second time
  // unchanged. The counts of 1 at the end show that a known code is edited and not inserted twice.
  TArquivoWeb segundo;
  // The first item has no movimentacao and edits the product found by its barcode; movimentacao 2
  // on the second removes that product.
  segundo.Secoes["produtos"] =
      "<item><quantidade>3</quantidade><produto><codbarra>7891000100103</codbarra><nome>CAFE 500G</nome>"
      "<preco_venda>13.9</preco_venda></produto></item>"
      "<item><movimentacao>2</movimentacao><produto><codbarra>7891000200206</codbarra></produto></item>";
  segundo.Secoes["funcionarios"] =
      "<f><id>31</id><funcionario_loginpdv>carla.s</funcionario_loginpdv><funcionario_senhapdv>novo</funcionario_senhapdv></f>";
  Importa(segundo);
  EXPECT_EQ(Conta("estoque"), 1);
  EXPECT_EQ(ambiente.Valor("select codigo from estoque").AsString(), "40");  // the same row, edited
  EXPECT_EQ(ambiente.Valor("select nome from estoque").AsString(), "CAFE 500G");
  // The quantity replaces the stock and is not added to it: 3, not 7.5 + 3 = 10.5.
  EXPECT_DOUBLE_EQ(ambiente.Valor("select estoque from estoque").AsFloat(), 3);
  // Neither an edit nor a removal takes a code, so the counter stays where the first file left it.
  EXPECT_EQ(ambiente.Valor("select produto from sequencia").AsInteger(), 42);
  EXPECT_EQ(Conta("adm"), 1);
  EXPECT_EQ(ambiente.Valor("select info4 from adm").AsString(), "carla.s");
  EXPECT_EQ(Conta("promocao"), 1);
  EXPECT_EQ(Conta("cliente"), 1);
  EXPECT_EQ(Conta("emitente"), 1);
}

// The cases of the file's edge rules, each from the same tables.
struct TCasoWeb {
  // Shown with each failure inside the case, through SCOPED_TRACE, since all cases run in one
  // test.
  const char* Nome;
  // Changes the default file before it is written. The issuer section has already been cut to id 0
  // by then, so a case about the issuer puts in its own.
  std::function<void(TArquivoWeb&)> Arquivo;
  // Runs only after an import that went through. It is null for the failing cases, where calling
  // it would throw std::bad_function_call.
  std::function<void(ImportacaoWebTest&)> Confere;
  // True when the import must throw EImportacaoWeb and leave no rows behind.
  bool Falha = false;
};

TEST_F(ImportacaoWebTest, TheEdgeRulesOfTheFile) {
  const TCasoWeb casos[] = {
      {"removal of an absent product is skipped",
       [](TArquivoWeb& a) {
         a.Secoes["produtos"] = "<item><movimentacao>2</movimentacao><produto><codbarra>123</codbarra></produto></item>";
       },
       [](ImportacaoWebTest& t) {
         EXPECT_EQ(t.Conta("estoque"), 0);
         // A removal that finds nothing must not create the product or use up a code.
         EXPECT_EQ(t.ambiente.Valor("select produto from sequencia").AsInteger(), 40);
       }},
      {"an indefinite promotion runs from 1999 to 2999",
       [](TArquivoWeb& a) {
         // Promotion 8 has both dates, but its data_indeterminada overrides them. Promotion 9 has
         // a start and no end, and its start is dropped as well instead of giving a half-open
         // period.
         a.Secoes["promocoes"] =
             "<p><id>8</id><tipo>1</tipo><tipo_entrada>1</tipo_entrada><tipo_desconto>2</tipo_desconto>"
             "<desconto>1.5</desconto><data_inicio>2026-01-01T00:00:00-03:00</data_inicio>"
             "<data_fim>2026-02-01T00:00:00-03:00</data_fim><data_indeterminada>true</data_indeterminada></p>"
             "<p><id>9</id><tipo>1</tipo><tipo_entrada>1</tipo_entrada><tipo_desconto>2</tipo_desconto>"
             "<data_inicio>2026-01-01T00:00:00-03:00</data_inicio></p>";
       },
       [](ImportacaoWebTest& t) {
         for (const char* id : {"8", "9"}) {  // the second has no end: no dates
           TQuery q(&t.ambiente.Banco(), "select data_inicio, data_fim from promocao where codigo = :c");
           q.ParamByName("c").SetString(id);
           q.Open();
           // In a lambda a failed ASSERT returns from the lambda only, so the loop below still
           // resets the tables for the next case.
           ASSERT_FALSE(q.IsEmpty()) << id;
           // Both limits stand at 02:00 and not at midnight, so a comparison with a plain date
           // would be two hours off.
           EXPECT_NEAR(q.Fields(0).AsDateTime(), EncodeDateTime(1999, 1, 1, 2, 0, 0, 0), 1e-6) << id;
           EXPECT_NEAR(q.Fields(1).AsDateTime(), EncodeDateTime(2999, 1, 1, 2, 0, 0, 0), 1e-6) << id;
         }
       }},
      {"payment kind 10 is stored as 9, 1 as 0",
       [](TArquivoWeb& a) {
         a.Secoes["formas"] = "<f><id>5</id><forma>10</forma><finalizadora>CONV</finalizadora></f>"
                              "<f><id>6</id><forma>1</forma><finalizadora>DINHEIRO</finalizadora></f>";
       },
       [](ImportacaoWebTest& t) {
         EXPECT_EQ(t.ambiente.Valor("select tipo from formas where codigo = '5'").AsInteger(), 9);
         // The stored kind is one less than the file's in both forms: 10 gives 9 and 1 gives 0.
         EXPECT_EQ(t.ambiente.Valor("select tipo from formas where codigo = '6'").AsInteger(), 0);
       }},
      {"issuer id 0 leaves EMITENTE and PARAMETROS alone",
       [](TArquivoWeb& a) { a.Secoes["emitente"] = "<id>0</id><cnpj>1</cnpj><nfce_serie>9</nfce_serie>"; },
       [](ImportacaoWebTest& t) {
         EXPECT_EQ(t.ambiente.Valor("select cnpj from emitente").AsString(), "99999999999999");
         EXPECT_EQ(t.Conta("emitente"), 1);
         // The file's nfce_serie of 9 must not get through: id 0 skips the settings as well as the
         // issuer's row.
         EXPECT_EQ(t.ambiente.Valor("select nfce_serie from parametros").AsInteger(), 1);
       }},
      {"an issuer city written in capitals without accents is found",
       [](TArquivoWeb& a) {
         // The lower-case state, the spaces around the city and the missing accents all have to be
         // evened out before the municipality table is searched.
         a.Secoes["emitente"] = "<id>1</id><cnpj>33444555000172</cnpj><uf>rj</uf><cidade> SAO GONCALO </cidade>"
                                "<nfce_serie>1</nfce_serie><nfce_numero>1</nfce_numero>";
       },
       [](ImportacaoWebTest& t) {
         EXPECT_EQ(t.ambiente.Valor("select cod_municipio_ibge from emitente where codigo = '1'").AsString(), "3304904");
       }},
      {"a price written 12.5 is 12.5",
       [](TArquivoWeb& a) {
         // The element around a product is called i here and item in the default file: the import
         // goes by its place in the section, not by its name.
         a.Secoes["produtos"] = "<i><produto><codbarra>1</codbarra><preco_venda>12.5</preco_venda></produto></i>";
       },
       [](ImportacaoWebTest& t) { EXPECT_DOUBLE_EQ(t.ambiente.Valor("select preco_venda from estoque").AsFloat(), 12.5); }},
      {"a price written 1.234,56 fails the whole file",
       [](TArquivoWeb& a) {
         // The first product is good and comes before the bad one, so the empty ESTOQUE and the
         // counter at 40 checked below show that work already done is undone too.
         a.Secoes["produtos"] = "<i><produto><codbarra>1</codbarra><preco_venda>2</preco_venda></produto></i>"
                                "<i><produto><codbarra>2</codbarra><preco_venda>1.234,56</preco_venda></produto></i>";
       },
       nullptr, true},
      {"a missing section fails the file",
       [](TArquivoWeb& a) { a.Secoes.erase("formas"); }, nullptr, true},
      {"a non-numeric customer code fails the file",
       [](TArquivoWeb& a) { a.Secoes["clientes"] = "<c><codigo>A1</codigo></c>"; }, nullptr, true},
      {"an unreadable data_indeterminada fails the file",
       [](TArquivoWeb& a) {
         a.Secoes["promocoes"] = "<p><id>1</id><tipo>1</tipo><tipo_entrada>1</tipo_entrada><tipo_desconto>1</tipo_desconto>"
                                 "<data_indeterminada>talvez</data_indeterminada></p>";
       },
       nullptr, true},
  };
  for (const TCasoWeb& caso : casos) {
    SCOPED_TRACE(caso.Nome);
    TArquivoWeb arquivo;
    // Id 0 keeps the issuer out of the cases that are not about it. This has to come before
    // caso.Arquivo, which may put another issuer in its place.
    arquivo.Secoes["emitente"] = "<id>0</id>";
    caso.Arquivo(arquivo);
    if (caso.Falha) {
      EXPECT_THROW(Importa(arquivo), EImportacaoWeb);
      EXPECT_EQ(Conta("estoque"), 0);
      EXPECT_EQ(Conta("promocao"), 0);
      EXPECT_EQ(Conta("cliente"), 0);
      EXPECT_EQ(Conta("formas"), 0);
      // The counter belongs to the same transaction as the rows, so the codes taken before the
      // failure are given back.
      EXPECT_EQ(ambiente.Valor("select produto from sequencia").AsInteger(), 40);
    } else {
      EXPECT_NO_THROW(Importa(arquivo));
      caso.Confere(*this);
    }
    // The next case starts from the same tables.
    for (const char* tabela : {"estoque", "promocao", "cliente", "formas", "adm"})
      ambiente.Executa(std::string("delete from ") + tabela);
    // Keeps only the row with code 1. The cases use issuer ids 0 and 1, so that row is still
    // there; a case that imported another id would replace it, and the row would then have to be
    // inserted again here.
    ambiente.Executa("delete from emitente where codigo <> '1'");
    ambiente.Executa("update emitente set cnpj = '99999999999999', cod_municipio_ibge = null");
    // Only the series is put back, not nfce_numero or id_emitente. A new case that checks either
    // of those has to set it first.
    ambiente.Executa("update parametros set nfce_serie = 1");
    ambiente.Executa("update sequencia set produto = 40");
  }
}

// A till whose products came some other way (the demo's, a shop's own) may
// hold the codes the counter gives: a new product takes the next free one.
TEST_F(ImportacaoWebTest, ACodeAProductOfTheTillHoldsIsPassedOver) {
  // These products have no barcode, so the file's products cannot match them and have to be
  // inserted as new ones.
  for (const char* codigo : {"40", "41"})
    ambiente.Executa("insert into estoque (codigo, nome, iat, ippt, situacao, fcp_percent, sem_gtin) values (:c, "
                     "'DA LOJA', 'A', 'T', 0, 0, 0)",
                     {{"c", codigo}});
  TArquivoWeb arquivo;
  arquivo.Secoes["emitente"] = "<id>0</id>";
  ASSERT_NO_THROW(Importa(arquivo));
  // The counter says 40, but 40 and 41 are taken, so the first product gets 42 and the second 43,
  // and the counter ends at 44.
  EXPECT_EQ(ambiente.Valor("select codigo from estoque where cod_barra = '7891000100103'").AsString(), "42");
  EXPECT_EQ(ambiente.Valor("select codigo from estoque where cod_barra = '7891000200206'").AsString(), "43");
  // Passing over a code leaves its holder as it was; writing on top of it would have lost one of
  // the shop's own products.
  EXPECT_EQ(ambiente.Valor("select count(*) from estoque where nome = 'DA LOJA'").AsInteger(), 2);
  EXPECT_EQ(ambiente.Valor("select produto from sequencia").AsInteger(), 44);
}


// An issuer the program cannot give a city code would make every NFC-e
// fail at the counter: the file is refused, and nothing of it is kept.
TEST_F(ImportacaoWebTest, AnIssuerWhoseCityHasNoCodeIsRefused) {
  // Each pair holds the address fields of the issuer and the city/state text the message must end
  // up naming. With no city at all the part before the slash is empty.
  const std::pair<const char*, const char*> casos[] = {
      {"<uf>RJ</uf><cidade>Atlantida</cidade>", "Atlantida/RJ"},
      {"<uf>SP</uf><cidade>Niterói</cidade>", "Niterói/SP"},  // a city of another state
      {"<uf>XX</uf><cidade>Niterói</cidade>", "Niterói/XX"},
      {"<uf>RJ</uf>", "/RJ"},
  };
  for (const auto& [campos, nome] : casos) {
    SCOPED_TRACE(campos);
    TArquivoWeb arquivo;
    arquivo.Secoes["emitente"] = std::string("<id>4</id><cnpj>33444555000172</cnpj>") + campos +
                                 "<nfce_serie>2</nfce_serie><nfce_numero>1501</nfce_numero>";
    // Caught by hand and not with EXPECT_THROW, because the message and the step are checked as
    // well. ADD_FAILURE does not leave the test, so the checks of the tables still run after it.
    try {
      Importa(arquivo);
      ADD_FAILURE() << "importado";
    } catch (const EImportacaoWeb& e) {
      EXPECT_EQ(e.Message(), std::string("Cidade do emitente não encontrada na tabela de municípios do IBGE: ") + nome +
                                 ". Sem o código do município nenhuma NFC-e pode ser emitida: corrija a cidade do "
                                 "emitente na retaguarda");
      EXPECT_EQ(e.Passo, "LeituraEmitente");
    }
    EXPECT_EQ(Conta("emitente"), 1);
    EXPECT_EQ(ambiente.Valor("select cnpj from emitente").AsString(), "99999999999999");
    EXPECT_EQ(ambiente.Valor("select nfce_serie from parametros").AsInteger(), 1);
    // The products of this file are good; they are absent because a refused issuer takes the whole
    // file with it.
    EXPECT_EQ(Conta("estoque"), 0);
  }
}

// A small file whose entities would make a huge text, or read another file,
// is refused before any of it is read.
TEST_F(ImportacaoWebTest, AFileThatDeclaresADocumentTypeIsRefused) {
  // The target of the external entity in the second case. If the parser followed it, this text
  // would end up in the customer's name.
  fake::WriteBinaryFile(ambiente.Pasta + "segredo.txt", "SEGREDO");
  std::string referencias;
  // A thousand references to an entity of 4000 characters would expand to 4,000,000 characters
  // from a file of less than 20,000 bytes.
  for (int i = 0; i < 1000; ++i) referencias += "&e;";
  const std::string casos[] = {
      "<!DOCTYPE sync [<!ENTITY e \"" + std::string(4000, 'A') + "\">]>",
      "<!DOCTYPE sync [<!ENTITY e SYSTEM \"file://" + ambiente.Pasta + "segredo.txt\">]>",
  };
  for (const std::string& tipo : casos) {
    TArquivoWeb arquivo;
    arquivo.Secoes["clientes"] = "<c><codigo>1</codigo><razao_social_nome>" + referencias + "</razao_social_nome></c>";
    std::string xml = arquivo.Xml();
    // XML allows the document type only between the declaration and the root element, so it goes
    // in just before the sync tag.
    xml.insert(xml.find("<sync>"), tipo);
    // Keeps the file small, so that its size on disk cannot be what gets it refused.
    ASSERT_LT(xml.size(), 20000u);
    const std::string caminho = Grava(xml, "RECV1.XML", true);
    try {
      ImportaArquivoWeb(ambiente.Banco(), caminho);
      ADD_FAILURE() << "importado";
    } catch (const EImportacaoWeb& e) {
      // Both cases must give this same message, which names the declaration itself: neither the
      // expansion nor the reading of the other file is reached.
      EXPECT_EQ(e.Message(), "O arquivo XML não pode ser lido: o documento declara um tipo de documento (DOCTYPE), que "
                             "não é aceito");
    }
    EXPECT_EQ(Conta("cliente"), 0);
  }
}

// A text longer than its column refuses the file (in characters, not
// bytes); the log shows such a value by its start and its size.
TEST_F(ImportacaoWebTest, ATextLongerThanItsColumnRefusesTheFile) {
  auto arquivo = [](const std::string& nome) {
    TArquivoWeb a;
    a.Secoes["clientes"] = "<c><codigo>1</codigo><razao_social_nome>" + nome + "</razao_social_nome></c>";
    return a;
  };
  std::string cem;
  // This letter takes two bytes in UTF-8, so the name is 100 characters but 200 bytes long. A
  // limit counted in bytes would refuse it.
  for (int i = 0; i < 100; ++i) cem += "Ç";
  Importa(arquivo(cem));
  EXPECT_EQ(ambiente.Valor("select nome from cliente").AsString(), cem);
  // Empties the table so that the count of 0 after the refusal speaks of the second file alone.
  ambiente.Executa("delete from cliente");
  try {
    Importa(arquivo(cem + "A"));
    ADD_FAILURE() << "importado";
  } catch (const EImportacaoWeb& e) {
    EXPECT_EQ(e.Message(), "O campo NOME tem 101 caracteres; o máximo é 100");
    EXPECT_EQ(e.Passo, "LeituraClientes");
  }
  EXPECT_EQ(Conta("cliente"), 0);
  // Built by hand with its message, its step and the fields of the record, so that the log lines
  // can be checked without a failing import.
  const EImportacaoWeb erro("O campo NOME tem 5000 caracteres; o máximo é 100", "LeituraClientes",
                            {{"CODIGO", "1"}, {"NOME", std::string(5000, 'B')}});
  const std::vector<std::string> linhas = LinhasDoErroWeb(erro);
  // One line for the error and one for each of the two fields, so index 2 is NOME. An ASSERT,
  // since a shorter list would be read past its end.
  ASSERT_EQ(linhas.size(), 3u);
  EXPECT_EQ(linhas[2], "Campo: NOME. Valor: " + std::string(200, 'B') + "... (5000 caracteres)");
}

// ------------------------------------------------------------ the main window's timer

class TimerWebTest : public ImportacaoWebTest {
public:
  void SetUp() override {
    // The base class goes first because it makes the row of PARAMETROS that the next line updates;
    // in the other order the update would touch nothing.
    ImportacaoWebTest::SetUp();
    ambiente.Executa("update parametros set web = 0");
    ambiente.Inicia();
  }
  QTimer* Timer() { return frmPrincipal->tmrWeb; }
};

TEST_F(TimerWebTest, OneFilePerTickTheLastByNameAndOnlyUpperCaseRecv) {
  TArquivoWeb primeiro, segundo;
  primeiro.Secoes["clientes"] = "<c><codigo>1</codigo><razao_social_nome>PRIMEIRO</razao_social_nome></c>";
  segundo.Secoes["clientes"] = "<c><codigo>2</codigo><razao_social_nome>SEGUNDO</razao_social_nome></c>";
  Grava(primeiro, "RECV1.XML");
  Grava(segundo, "RECV2.xml");
  Grava(segundo, "recv3.xml");
  Grava(segundo, "RECV4.txt");
  // The tests call the timer's handler themselves, so each call is exactly one tick and nothing
  // waits for the interval to pass.
  frmPrincipal->tmrWebTimer();
  // RECV2.xml is the last by name among the files that count: the prefix must be in capitals,
  // while the extension may be in either case. The file with the lower-case prefix and the .txt
  // are passed over.
  EXPECT_EQ(Conta("cliente where codigo = 2"), 1);
  EXPECT_EQ(Conta("cliente where codigo = 1"), 0);
  EXPECT_FALSE(FileExists(ambiente.Pasta + "rcv/RECV2.xml"));
  EXPECT_TRUE(Timer()->isActive());
  frmPrincipal->tmrWebTimer();
  EXPECT_EQ(Conta("cliente where codigo = 1"), 1);
  EXPECT_FALSE(FileExists(ambiente.Pasta + "rcv/RECV1.XML"));
  // A tick with no file left to take: it must leave the other two where they are and keep the
  // timer running.
  frmPrincipal->tmrWebTimer();
  EXPECT_TRUE(FileExists(ambiente.Pasta + "rcv/recv3.xml"));
  EXPECT_TRUE(FileExists(ambiente.Pasta + "rcv/RECV4.txt"));
  EXPECT_TRUE(Timer()->isActive());
  EXPECT_EQ(Conta("cliente"), 2);
}

// A file its writer is still writing is left where it is, and taken once
// it has stopped changing (written last longer ago than the wait: its time
// set back, as a writer that stopped a while ago leaves it).
TEST_F(TimerWebTest, AFileStillGrowingIsTakenOnceItStops) {
  // Far longer than a loaded machine takes between two writes and a tick.
  frmPrincipal->EsperaArquivoWebMs = 30000;
  const std::string xml = TArquivoWeb().Xml();
  // A third of the file, with the time of writing left as it is. Against the wait of 30 seconds it
  // counts as still being written.
  const std::string arquivo = Grava(xml.substr(0, xml.size() / 3), "RECV1.XML", false);
  frmPrincipal->tmrWebTimer();
  Grava(xml.substr(0, 2 * xml.size() / 3), "RECV1.XML", false);
  frmPrincipal->tmrWebTimer();
  EXPECT_TRUE(FileExists(arquivo));
  // Had the cut-off XML been read, it would have failed and been moved here, and the writer would
  // have lost its file.
  EXPECT_FALSE(DirectoryExists(ambiente.Pasta + "rcv_errors"));
  EXPECT_EQ(Conta("cliente"), 0);
  EXPECT_TRUE(Timer()->isActive());
  // The time is set back 60 seconds, past the 30 of the wait, so the next tick takes the file at
  // once.
  Grava(xml, "RECV1.XML", true);
  frmPrincipal->tmrWebTimer();
  EXPECT_FALSE(FileExists(arquivo));
  EXPECT_EQ(Conta("cliente"), 1);
  EXPECT_TRUE(Timer()->isActive());
}

// The writer went on while the tick waited for it: the half it had written
// is not taken for a bad file, and is read again once whole.
TEST_F(TimerWebTest, AFileThatChangesWhileItIsReadIsReadAgain) {
  const std::string xml = TArquivoWeb().Xml();
  // Cut off, but with an old time: this one passes the check of its age, so only the change during
  // the wait can keep it from being treated as a bad file.
  const std::string arquivo = Grava(xml.substr(0, xml.size() / 3), "RECV1.XML", true);
  // flock belongs to the open file description, so this lock holds off the import even though both
  // run in one process. O_CLOEXEC keeps a program started by the tick from inheriting the
  // descriptor, which would hold the lock after the close here.
  const int fd = ::open(arquivo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  // The shot can fire only if events are processed while the tick waits for the lock. The
  // references it captures stay valid, as the tick returns before the test does.
  QTimer::singleShot(200, [&] {
    // flock is advisory, so the lock does not stop this write. The file grows first and the lock
    // is released after, so the import gets the lock on a file that is no longer the one it
    // picked.
    Grava(xml.substr(0, 2 * xml.size() / 3), "RECV1.XML", false);
    ::close(fd);
  });
  frmPrincipal->tmrWebTimer();
  EXPECT_TRUE(FileExists(arquivo));
  EXPECT_FALSE(DirectoryExists(ambiente.Pasta + "rcv_errors"));
  EXPECT_EQ(Conta("cliente"), 0);
  EXPECT_TRUE(Timer()->isActive());
  EXPECT_NE(Log().find("Arquivo do WEB alterado durante a leitura; será lido de novo: " + arquivo), std::string::npos);
  Grava(xml, "RECV1.XML", true);
  frmPrincipal->tmrWebTimer();
  EXPECT_FALSE(FileExists(arquivo));
  EXPECT_EQ(Conta("cliente"), 1);
}

// A user the database refuses: the file leaves none of its records, goes to
// rcv_errors, and the log tells the step and the record without the password.
TEST_F(TimerWebTest, AFailedFileLeavesNothingMovesToRcvErrorsAndTheLogMasksThePassword) {
  // The trigger makes SQLite refuse each insert into ADM with this text, which fails the file at
  // the users and lets the test look for the cause in the log.
  ambiente.Executa("create trigger adm_recusa before insert on adm begin select raise(abort, 'usuario recusado'); end");
  Grava(TArquivoWeb());
  frmPrincipal->tmrWebTimer();
  EXPECT_FALSE(FileExists(ambiente.Pasta + "rcv/RECV1.XML"));
  EXPECT_TRUE(FileExists(ambiente.Pasta + "rcv_errors/RECV1.XML"));
  EXPECT_EQ(Conta("estoque"), 0);
  EXPECT_EQ(Conta("promocao"), 0);
  EXPECT_EQ(Conta("cliente"), 0);
  // The products had their codes assigned within the same transaction, so the counter too is back
  // at 40.
  EXPECT_EQ(ambiente.Valor("select produto from sequencia").AsInteger(), 40);
  const std::string log = Log();
  EXPECT_NE(log.find("] : Erro ao receber dados do WEB modulo: "), std::string::npos) << log;
  EXPECT_NE(log.find("usuario recusado"), std::string::npos) << log;
  EXPECT_NE(log.find(". Passo: LeituraFuncionarios. Registro: "), std::string::npos) << log;
  EXPECT_NE(log.find("Campo: INFO1. Valor: carla"), std::string::npos) << log;
  EXPECT_NE(log.find("Campo: INFO2. Valor: ******"), std::string::npos) << log;
  // The masked field alone would not be enough: the password must not show up anywhere in the log,
  // not even within the text of the error.
  EXPECT_EQ(log.find("s3gr3d0"), std::string::npos) << log;
  // The timer stays off until the window shows again.
  EXPECT_FALSE(Timer()->isActive());
  // Showing the window again is what restarts the timer after a failure.
  frmPrincipal->FormShow();
  EXPECT_TRUE(Timer()->isActive());
}

// The companion's writer holds the file: the tick waits a few seconds, then
// leaves it for a later tick (logged once), importing nothing.
TEST_F(TimerWebTest, ALockedFileIsWaitedForABoundedTime) {
  const std::string arquivo = Grava(TArquivoWeb());
  const int fd = ::open(arquivo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Held through both ticks below, so each of them has to give up by itself.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  const uint64_t inicio = GetTickCount64();
  frmPrincipal->tmrWebTimer();
  frmPrincipal->tmrWebTimer();
  // The limit covers both ticks together, so the wait of one has to stay well below 15 seconds.
  EXPECT_LT(GetTickCount64() - inicio, 15000u);
  EXPECT_TRUE(FileExists(arquivo));
  EXPECT_EQ(Conta("cliente"), 0);
  EXPECT_TRUE(Timer()->isActive());
  const std::string log = Log();
  const std::string aviso = "Arquivo do WEB em uso por outro programa; será importado depois: " + arquivo;
  // This has to be an ASSERT: without a first match the next line would search from npos + 1,
  // which wraps round to 0, find nothing and pass.
  ASSERT_NE(log.find(aviso), std::string::npos) << log;
  // Searches from one character past the first match, so any hit is a second notice. The second
  // tick ran into the same lock and must not have logged it again.
  EXPECT_EQ(log.find(aviso, log.find(aviso) + 1), std::string::npos) << log;
  ::close(fd);
  // With the lock gone the same file is taken by an ordinary tick: giving up earlier neither moved
  // it nor stopped the timer.
  frmPrincipal->tmrWebTimer();
  EXPECT_FALSE(FileExists(arquivo));
  EXPECT_EQ(Conta("cliente"), 1);
}

// The issuer's NFC-e series comes with a file: the till's settings are read
// again, so the next sale takes it without a restart.
TEST_F(TimerWebTest, TheSeriesOfAnImportedIssuerIsTakenAtOnce) {
  ambiente.Executa("update parametros set nfce_serie = 1");
  // Loads the series of 1 into the settings held in memory, so that the 2 seen later can only come
  // from the tick reading them again.
  frmmodulo->LerParametrosTelas();
  ASSERT_EQ(frmmodulo->Ajustes.Parametros.NFCE_SERIE, 1);
  Grava(TArquivoWeb());
  frmPrincipal->tmrWebTimer();
  // Makes sure that the table has the new series first; a failure below then means that the
  // settings in memory were not read again.
  ASSERT_EQ(Conta("parametros where nfce_serie = 2"), 1);
  EXPECT_EQ(frmmodulo->Ajustes.Parametros.NFCE_SERIE, 2);
  EXPECT_EQ(frmmodulo->NumeroNFCe(), 1501);
}

// A payment form the file brings is offered by the next sale screen, with
// no restart.
TEST_F(TimerWebTest, AnImportedPaymentFormIsOfferedAtOnce) {
  auto oferece = [](const std::string& nome) {
    for (const TFormaPgto& f : frmmodulo->tbForma_Pgto)
      if (f.Nome == nome) return true;
    return false;
  };
  // The form must be missing at the start, or finding it after the import would prove nothing.
  ASSERT_FALSE(oferece("CONVENIO EMPRESA"));
  Grava(TArquivoWeb());
  frmPrincipal->tmrWebTimer();
  ASSERT_EQ(Conta("formas"), 1);
  // Looks in the list held in memory and not in the table, which the count above has already
  // covered.
  EXPECT_TRUE(oferece("CONVENIO EMPRESA"));
  EXPECT_EQ(frmmodulo->tbeFormaparaIntTipo("CONVENIO EMPRESA"), 5);  // an agreement
}

// The synchronisation companion of the settings is started; a missing one
// is logged once, not at every tick.
TEST_F(TimerWebTest, AMissingCompanionIsLoggedOnce) {
  // No file is waiting in rcv/, so the companion is looked for whether or not there is anything to
  // import.
  frmPrincipal->tmrWebTimer();
  frmPrincipal->tmrWebTimer();
  const std::string log = Log();
  const std::string aviso = "Programa companheiro não encontrado: " + ambiente.Pasta + "dovizur";
  ASSERT_NE(log.find(aviso), std::string::npos) << log;
  // Starts one character past the first match, as in the test of the locked file, and relies on
  // the ASSERT above in the same way.
  EXPECT_EQ(log.find(aviso, log.find(aviso) + 1), std::string::npos) << log;
}

}  // namespace
