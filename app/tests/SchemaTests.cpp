// The local schema: the entity model, and the update that creates and
// extends a database from it on SQLite and on Firebird.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "Ambiente.h"
#include "app/DatabaseManager.h"
#include "app/Entities.h"
#include "app/TiposPagamento.h"

namespace {

TEST(ModeloEntidades, ThirtyEightTablesWithTheirKeysAndReferences) {
  const auto& entidades = Entidades();
  ASSERT_EQ(entidades.size(), 38u);
  size_t colunas = 0;
  for (const TEntidade& e : entidades) {
    colunas += e.Colunas.size();
    ASSERT_NE(e.Coluna(e.Chave), nullptr) << e.Tabela;
  }
  // The recovery row of the open sale also keeps its confirmation's
  // document, the SAT session it was sent in and its payment panel with who
  // authorised its discount (20 columns); the NFC-e whose outcome the
  // authority never told waits in NFCE_PENDENTE (10); the service orders'
  // DAV counter is SEQUENCIA.OS;
  // the exchange vouchers' key counter is SEQUENCIA.TROCA, and a voucher
  // keeps the sale it paid (TROCA.CUPOM_RESGATE); a write-off line keeps the
  // order module's command it came from (BAIXA_ITENS.COMANDO_MODULO and
  // ARQUIVO_MODULO); SEQUENCIA.GERENCIAL, which tills already have and
  // nothing uses any more (every document takes SEQUENCIA.NUMERO); the
  // recovery rows keep the document the sale was imported from (5: it, what
  // its marking replaced on the back office, and the commit of the step
  // noted committing), whether its customer came with it (1), and each
  // item's name and fuel dispensing (2), and the sale's seller and the
  // till's non-fiscal counters its closing records (4), and what else is
  // the sale's own: whether its seller is identified, whether its receipt
  // prints the vehicle, the order's kind of document and the customer's
  // address (4); a fuel station's nozzles keep their day-meter rows
  // (POSTO_BICO_MOVIMENTO, 6).
  EXPECT_EQ(colunas, 709u);
  EXPECT_EQ(Entidade("CUPOM_TEMP").Colunas.size(), 45u);
  EXPECT_EQ(Entidade("CUPOM_TEMP").Coluna("COD_VENDEDOR")->Tipo, TTipoColuna::tcInteiro);
  EXPECT_EQ(Entidade("CUPOM_TEMP").Coluna("PEDIDO_FISCAL")->Tipo, TTipoColuna::tcInteiro);
  EXPECT_EQ(Entidade("CUPOM_TEMP").Coluna("EMAIL_CLIENTE")->Tamanho, 80);
  EXPECT_EQ(Entidade("CUPOM_TEMP").Coluna("ORIGEM_CONSUMO")->Tipo, TTipoColuna::tcBlob);
  EXPECT_EQ(Entidade("CUPOM_ITEM_TEMP").Coluna("NUMABAST")->Tipo, TTipoColuna::tcInteiro);
  EXPECT_EQ(Entidade("NFCE_PENDENTE").Colunas.size(), 10u);
  EXPECT_EQ(Entidade("SEQUENCIA").Coluna("OS")->Tipo, TTipoColuna::tcInteiro);
  EXPECT_EQ(Entidade("SEQUENCIA").Coluna("TROCA")->Tipo, TTipoColuna::tcInteiro);
  EXPECT_EQ(Entidade("SEQUENCIA").Coluna("GERENCIAL")->Tipo, TTipoColuna::tcInteiro);
  EXPECT_EQ(Entidade("TROCA").Coluna("CUPOM_RESGATE")->Tipo, TTipoColuna::tcTexto);
  EXPECT_EQ(Entidade("parametros").Chave, "NFCE_ID_TOKEN");
  EXPECT_EQ(Entidade("PARAMETROS").Colunas.size(), 95u);
  EXPECT_EQ(Entidade("PARAMETROS").Preenchimento, 1);
  EXPECT_EQ(Entidade("CUPOM").Preenchimento, 0);
  EXPECT_TRUE(Entidade("ENCERRANTES").ChaveGerada);
  EXPECT_TRUE(Entidade("TABELA_PRECO").ChaveGerada);
  EXPECT_TRUE(Entidade("POSTO_BICO_MOVIMENTO").ChaveGerada);
  EXPECT_FALSE(Entidade("ADM").ChaveGerada);

  // A reference takes the type of the key it holds.
  const TColunaEntidade* cupom = Entidade("CUPOM_ITEM").Coluna("COD_CUPOM");
  ASSERT_NE(cupom, nullptr);
  EXPECT_EQ(cupom->Referencia, "CUPOM");
  EXPECT_EQ(cupom->Tipo, TTipoColuna::tcTexto);
  EXPECT_EQ(cupom->Tamanho, 50);
  EXPECT_TRUE(cupom->Obrigatoria);
  const TColunaEntidade* cliente = Entidade("CUPOM").Coluna("COD_CLIENTE");
  EXPECT_EQ(cliente->Tipo, TTipoColuna::tcInteiro);
  EXPECT_FALSE(cliente->Obrigatoria);
  EXPECT_EQ(Entidade("CUPOM_CONSUMIDOR").Chave, "CODIGO");
  EXPECT_EQ(Entidade("CUPOM_CONSUMIDOR").Coluna("CODIGO")->Referencia, "CUPOM");

  const TColunaEntidade* valor = Entidade("CUPOM").Coluna("VALOR_TOTAL");
  EXPECT_EQ(valor->Tipo, TTipoColuna::tcDecimal);
  EXPECT_EQ(valor->Tamanho, 15);
  EXPECT_EQ(valor->Escala, 2);
  EXPECT_EQ(Entidade("ESTOQUE").Coluna("FOTO")->Tipo, TTipoColuna::tcBlob);
  EXPECT_EQ(Entidade("CUPOM_TEMP").Coluna("HORA")->Tipo, TTipoColuna::tcHora);
  EXPECT_THROW(Entidade("c000025"), Exception);
}

// The structure of the database as text: tables, columns with type, size
// and nullability, keys and references.
std::string Esquema(TConnection& conn) {
  std::string texto;
  if (conn.Dialect() == TSqlDialect::sdSQLite) {
    TQuery q(&conn, "select type, name, sql from sqlite_master order by name");
    for (q.Open(); !q.Eof(); q.Next())
      texto += q.Fields(0).AsString() + " " + q.Fields(1).AsString() + ": " + q.Fields(2).AsString() + "\n";
    return texto;
  }
  TQuery q(&conn,
           "select rf.rdb$relation_name, rf.rdb$field_name, rf.rdb$field_position, f.rdb$field_type,"
           " f.rdb$field_length, f.rdb$field_scale, f.rdb$field_sub_type, rf.rdb$null_flag, rf.rdb$identity_type,"
           " rf.rdb$default_source"
           " from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source"
           " join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name"
           " where coalesce(r.rdb$system_flag, 0) = 0 order by 1, 3");
  for (q.Open(); !q.Eof(); q.Next()) {
    for (int i = 0; i < q.FieldCount(); ++i) texto += Trim(q.Fields(i).AsString()) + "|";
    texto += "\n";
  }
  q.SetSQL(
      "select c.rdb$relation_name, c.rdb$constraint_name, c.rdb$constraint_type, s.rdb$field_name"
      " from rdb$relation_constraints c left join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name"
      " where c.rdb$constraint_type in ('PRIMARY KEY', 'FOREIGN KEY') order by 1, 2");
  for (q.Open(); !q.Eof(); q.Next()) {
    for (int i = 0; i < q.FieldCount(); ++i) texto += Trim(q.Fields(i).AsString()) + "|";
    texto += "\n";
  }
  return texto;
}

std::set<std::string> Colunas(TConnection& conn, const std::string& tabela) {
  TQuery q(&conn, "select * from " + tabela + " where 1 = 0");
  q.Open();
  std::set<std::string> nomes;
  for (int i = 0; i < q.FieldCount(); ++i) nomes.insert(UpperCase(q.Fields(i).FieldName()));
  return nomes;
}

// The closing record's totals by kind are the columns F_ of FECHAMENTOS, in
// the kinds' order, each the column the kinds' table names.
TEST(ModeloEntidades, TheClosingRecordHasAColumnPerKindOfPayment) {
  std::vector<std::string> colunas, doModelo;
  for (const TDadosTipoPagamento& d : TiposDePagamento) colunas.push_back(d.ColunaFechamento);
  for (const TColunaEntidade& c : Entidade("FECHAMENTOS").Colunas)
    if (c.Nome.rfind("F_", 0) == 0) doModelo.push_back(c.Nome);
  EXPECT_EQ(doModelo, colunas);
}

class EsquemaTest : public ::testing::TestWithParam<bool> {};

TEST_P(EsquemaTest, AnEmptyDatabaseGetsTheModelAndASecondUpdateChangesNothing) {
  TAmbiente ambiente(GetParam());
  TConnection conn;
  conn.Open(BancoNovo(GetParam()));
  const std::vector<std::string> primeira = TDatabaseManager(conn).Update();
  // Firebird adds the 8 references apart; both add the 7 indexes; SQLite
  // also the lookups' 2 name indexes, the customers' key table (the table,
  // its index, its rows and 3 triggers) and its trigram index (the index,
  // its filling and 2 triggers).
  EXPECT_EQ(primeira.size(), GetParam() ? 38u + 8u + 7u : 38u + 7u + 8u + 4u);
  for (const TEntidade& e : Entidades()) {
    std::set<std::string> esperadas;
    for (const TColunaEntidade& c : e.Colunas) esperadas.insert(UpperCase(c.Nome));
    EXPECT_EQ(Colunas(conn, e.Tabela), esperadas) << e.Tabela;
  }
  const std::string antes = Esquema(conn);
  EXPECT_TRUE(TDatabaseManager(conn).Update().empty());
  EXPECT_EQ(Esquema(conn), antes);
}

TEST_P(EsquemaTest, KeysReferencesAndGeneratedKeysHold) {
  TAmbiente ambiente(GetParam());
  ambiente.Executa("insert into encerrantes (bico) values (1)");
  ambiente.Executa("insert into encerrantes (bico) values (2)");
  EXPECT_EQ(ambiente.Valor("select max(id) from encerrantes").AsInteger(), 2);
  ambiente.Executa("insert into tabela_preco (cod_produto) values (7)");
  EXPECT_EQ(ambiente.Valor("select codigo from tabela_preco").AsInteger(), 1);

  ambiente.Executa("insert into adm (codigo, info1) values (1, 'A')");
  EXPECT_THROW(ambiente.Executa("insert into adm (codigo, info1) values (1, 'B')"), EDatabaseError);
  // An item must belong to a sale that exists.
  const std::string item =
      "insert into cupom_item (codigo, item, unidade, qtde, valor_unitario, valor_subtotal, valor_desconto,"
      " valor_acrescimo, valor_total, cst, aliquota, cod_totalizador, cancelado, cod_cupom)"
      " values ('I1', 1, 'UN', 1, 1, 1, 0, 0, 1, '000', 0, 'T', 0, 'C1')";
  EXPECT_THROW(ambiente.Executa(item), EDatabaseError);
  ambiente.Executa("insert into cupom (codigo, cancelado, cod_caixa) values ('C1', 0, 1)");
  EXPECT_NO_THROW(ambiente.Executa(item));
}

TEST_P(EsquemaTest, AnOlderParametrosGainsItsColumnsAndKeepsItsRows) {
  TAmbiente ambiente(GetParam());
  {
    TConnection antiga;
    antiga.Open(BancoNovo(GetParam()));
    antiga.ExecSQL(
        "create table PARAMETROS (NFCE_ID_TOKEN varchar(10) not null primary key, COD_CAIXA integer,"
        " BANCO_HOST varchar(50), IMPRESSORA_TIPO integer not null)");
    antiga.ExecSQL("insert into PARAMETROS (NFCE_ID_TOKEN, COD_CAIXA, BANCO_HOST, IMPRESSORA_TIPO) values ('T1', 7, 'srv', 0)");
    antiga.ExecSQL("insert into PARAMETROS (NFCE_ID_TOKEN, COD_CAIXA, BANCO_HOST, IMPRESSORA_TIPO) values ('T2', 8, null, 1)");
  }
  TConnection& conn = ambiente.Banco();  // brought up to the model
  EXPECT_EQ(Colunas(conn, "PARAMETROS").size(), 95u);
  TQuery q(&conn, "select * from parametros order by cod_caixa");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("NFCE_ID_TOKEN").AsString(), "T1");
  EXPECT_EQ(q.FieldByName("BANCO_HOST").AsString(), "srv");
  EXPECT_EQ(q.FieldByName("IMPRESSORA_TIPO").AsInteger(), 0);
  // Required columns are filled for the rows that were there; the others stay empty.
  EXPECT_EQ(q.FieldByName("HAB_TOUCH").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("FORMAS_PGTO").AsString(), "1");
  EXPECT_TRUE(q.FieldByName("PERGUNTA_PLACA").IsNull());
  EXPECT_TRUE(q.FieldByName("HOST_POSTO").IsNull());

  // Start-up then fills the first row's empty settings with 1 (an empty
  // server stays empty), and only that row's.
  ambiente.Inicia();
  TConnection& depois = ambiente.Banco();
  TQuery r(&depois, "select cod_caixa, pergunta_placa, host_posto, banco_host from parametros order by cod_caixa");
  r.Open();
  EXPECT_EQ(r.FieldByName("cod_caixa").AsInteger(), 7);
  EXPECT_EQ(r.FieldByName("pergunta_placa").AsInteger(), 1);
  EXPECT_EQ(r.FieldByName("host_posto").AsString(), "");
  EXPECT_FALSE(r.FieldByName("host_posto").IsNull());
  EXPECT_EQ(r.FieldByName("banco_host").AsString(), "srv");
  r.Next();
  EXPECT_EQ(r.FieldByName("cod_caixa").AsInteger(), 8);
  EXPECT_TRUE(r.FieldByName("pergunta_placa").IsNull());
  EXPECT_TRUE(r.FieldByName("banco_host").IsNull());
}

// A PARAMETROS from before the NFC-e columns: every till row gets the same
// token, and start-up fills the empty settings of the first till alone.
TEST_P(EsquemaTest, AnOlderParametrosWithoutTheTokenKeepsTheOtherTillsSettings) {
  TAmbiente ambiente(GetParam());
  {
    TConnection antiga;
    antiga.Open(BancoNovo(GetParam()));
    antiga.ExecSQL("create table PARAMETROS (COD_CAIXA integer, HOST_POSTO varchar(80), IMPRESSORA_PORTA varchar(100))");
    antiga.ExecSQL("insert into PARAMETROS (COD_CAIXA, HOST_POSTO, IMPRESSORA_PORTA) values (7, null, 'LPT1')");
    antiga.ExecSQL("insert into PARAMETROS (COD_CAIXA, HOST_POSTO, IMPRESSORA_PORTA) values (8, 'posto8', null)");
  }
  ambiente.Inicia();
  ambiente.Encerra();
  TQuery r(&ambiente.Banco(), "select cod_caixa, host_posto, impressora_porta from parametros order by cod_caixa");
  r.Open();
  ASSERT_EQ(r.RecordCount(), 2);
  EXPECT_EQ(r.FieldByName("host_posto").AsString(), "");
  EXPECT_EQ(r.FieldByName("impressora_porta").AsString(), "LPT1");
  r.Next();
  EXPECT_EQ(r.FieldByName("cod_caixa").AsInteger(), 8);
  EXPECT_EQ(r.FieldByName("host_posto").AsString(), "posto8");
  EXPECT_TRUE(r.FieldByName("impressora_porta").IsNull());
}

TEST_P(EsquemaTest, ColumnsTheModelDoesNotKnowStay) {
  TAmbiente ambiente(GetParam());
  {
    TConnection antiga;
    antiga.Open(BancoNovo(GetParam()));
    antiga.ExecSQL("create table FORMAS (CODIGO varchar(10) not null primary key, FORMA_PGTO varchar(120) not null, EXTRA integer)");
    antiga.ExecSQL("insert into FORMAS (CODIGO, FORMA_PGTO, EXTRA) values ('1', 'DINHEIRO', 5)");
  }
  TConnection& conn = ambiente.Banco();
  EXPECT_EQ(Colunas(conn, "FORMAS"), (std::set<std::string>{"CODIGO", "FORMA_PGTO", "EXTRA", "TIPO"}));
  EXPECT_EQ(ambiente.Valor("select extra from formas").AsInteger(), 5);
}

INSTANTIATE_TEST_SUITE_P(Bancos, EsquemaTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Firebird" : "SQLite");
                         });

// The update on each kind of local database: the whole model on a new
// one, and the columns the model has grown widened on an older one.
enum class TBancoLocal { SQLite, Firebird, MySQL };

class AtualizacaoTest : public ::testing::TestWithParam<TBancoLocal> {
protected:
  void SetUp() override {
    if (GetParam() == TBancoLocal::MySQL) {
      if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
      mysql = std::make_unique<TBancoMySQL>("esquema_");
      TConnectionParams p;
      p.Dialect = TSqlDialect::sdMySQL;
      p.Socket = SocketMySQL();
      p.UserName = "root";
      p.Database = mysql->Nome;
      conn.Open(p);
    } else {
      conn.Open(BancoNovo(GetParam() == TBancoLocal::Firebird));
    }
  }
  Variant Valor(const std::string& sql) {
    TQuery q(&conn, sql);
    q.Open();
    return q.IsEmpty() ? Variant() : q.Fields(0).Value();
  }
  TAmbiente ambiente{GetParam() == TBancoLocal::Firebird};
  std::unique_ptr<TBancoMySQL> mysql;
  TConnection conn;
};

TEST_P(AtualizacaoTest, ANewDatabaseGetsTheWholeModelOnce) {
  EXPECT_FALSE(TDatabaseManager(conn).Update().empty());
  for (const TEntidade& e : Entidades()) {
    std::set<std::string> esperadas;
    for (const TColunaEntidade& c : e.Colunas) esperadas.insert(UpperCase(c.Nome));
    EXPECT_EQ(Colunas(conn, e.Tabela), esperadas) << e.Tabela;
  }
  EXPECT_TRUE(TDatabaseManager(conn).Update().empty());
  // Keys generated by the database, references, and the time of day.
  TQuery q(&conn, "insert into ENCERRANTES (BICO, HORA) values (3, :hora)");
  q.ParamByName("hora").SetDateTime(EncodeTime(14, 5, 9, 0));
  q.ExecSQL();
  EXPECT_EQ(Valor("select ID from ENCERRANTES").AsInteger(), 1);
  EXPECT_EQ(FormatDateTime("hh:nn:ss", Valor("select HORA from ENCERRANTES").AsDateTime()), "14:05:09");
  EXPECT_THROW(conn.ExecSQL("insert into CUPOM_ITEM (CODIGO, ITEM, UNIDADE, QTDE, VALOR_UNITARIO, VALOR_SUBTOTAL,"
                            " VALOR_DESCONTO, VALOR_ACRESCIMO, VALOR_TOTAL, CST, ALIQUOTA, COD_TOTALIZADOR, CANCELADO,"
                            " COD_CUPOM) values ('I1', 1, 'UN', 1, 1, 1, 0, 0, 1, '000', 0, 'T', 0, 'NENHUM')"),
               EDatabaseError);
}

// A till whose vouchers and counters came before the voucher's counter and
// the sale it paid: both columns added, the rows kept.
TEST_P(AtualizacaoTest, VouchersAndCountersOfAnOlderTillGetTheirNewColumns) {
  const std::string data = GetParam() == TBancoLocal::Firebird ? "timestamp" : "datetime";
  conn.ExecSQL("create table TROCA (CODIGO integer not null primary key, IDENT varchar(50) not null,"
               " COD_CUPOM varchar(50) not null, DATA_ABERTO " + data + ", VALOR decimal(15,3), OPERADOR integer,"
               " DATA_RESGATE " + data + ", VALOR_FINAL decimal(15,3))");
  conn.ExecSQL("insert into TROCA (CODIGO, IDENT, COD_CUPOM, VALOR) values (7, '000012345678', '000120', 12.5)");
  conn.ExecSQL("create table SEQUENCIA (NUMERO varchar(12) not null primary key, SANGRIA integer, SUPRIMENTO integer,"
               " BAIXA integer, FECHAMENTO integer, AFERICAO integer, PRODUTO integer, OS integer)");
  conn.ExecSQL("insert into SEQUENCIA (NUMERO, OS) values ('122', 4)");
  EXPECT_FALSE(TDatabaseManager(conn).Update().empty());
  EXPECT_TRUE(Valor("select TROCA from SEQUENCIA").IsNull());
  EXPECT_TRUE(Valor("select GERENCIAL from SEQUENCIA").IsNull());
  EXPECT_EQ(Valor("select OS from SEQUENCIA").AsInteger(), 4);
  EXPECT_TRUE(Valor("select CUPOM_RESGATE from TROCA").IsNull());
  EXPECT_EQ(Valor("select IDENT from TROCA where CODIGO = 7").AsString(), "000012345678");
  EXPECT_TRUE(TDatabaseManager(conn).Update().empty());
}

TEST_P(AtualizacaoTest, GrownColumnsAreWidenedKeepingEveryRow) {
  conn.ExecSQL("create table FECHAMENTOS (CODIGO integer not null primary key, DATA " +
               std::string(GetParam() == TBancoLocal::Firebird ? "timestamp" : "datetime") +
               " not null, OPERADOR varchar(20), F_VALE_REF integer, EX integer default 0 not null)");
  conn.ExecSQL("insert into FECHAMENTOS (CODIGO, DATA, OPERADOR, F_VALE_REF, EX) values (1, '2024-05-02 18:00:00',"
               " 'MARIA', 37, 0)");
  conn.ExecSQL("create table NAO_FISCAL (CODIGO varchar(10) not null primary key, VALOR decimal(15,2), MOTIVO varchar(60))");
  conn.ExecSQL("insert into NAO_FISCAL (CODIGO, VALOR, MOTIVO) values ('CX001SAN7', 30, 'TROCO')");
  const std::vector<std::string> feitos = TDatabaseManager(conn).Update();
  EXPECT_FALSE(feitos.empty());

  TQuery q(&conn, "select CODIGO, OPERADOR, F_VALE_REF, EX from FECHAMENTOS");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("OPERADOR").AsString(), "MARIA");
  EXPECT_DOUBLE_EQ(q.FieldByName("F_VALE_REF").AsFloat(), 37);
  EXPECT_EQ(Valor("select CODIGO from NAO_FISCAL").AsString(), "CX001SAN7");
  EXPECT_EQ(Valor("select MOTIVO from NAO_FISCAL").AsString(), "TROCO");

  // What the closing and the receipts write now fits.
  q.SetSQL("insert into FECHAMENTOS (CODIGO, DATA, OPERADOR, F_VALE_REF, EX, WEB_EX) values (2, :d, :o, 12.34, 0, 0)");
  q.ParamByName("d").SetDateTime(Now());
  q.ParamByName("o").SetString(std::string(60, 'O'));
  q.ExecSQL();
  EXPECT_DOUBLE_EQ(Valor("select F_VALE_REF from FECHAMENTOS where CODIGO = 2").AsFloat(), 12.34);
  EXPECT_EQ(Valor("select OPERADOR from FECHAMENTOS where CODIGO = 2").AsString(), std::string(60, 'O'));
  const std::string recibo = "00000000000000000CX0010010000000001234";
  q.SetSQL("insert into NAO_FISCAL (CODIGO, VALOR) values (:c, 5)");
  q.ParamByName("c").SetString(recibo);
  q.ExecSQL();
  EXPECT_EQ(Valor("select count(*) from NAO_FISCAL").AsInteger(), 2);
  // The key is still a key.
  EXPECT_THROW(conn.ExecSQL("insert into NAO_FISCAL (CODIGO, VALOR) values ('CX001SAN7', 1)"), EDatabaseError);
  EXPECT_TRUE(TDatabaseManager(conn).Update().empty());
}

// A till from before the service orders' DAV numbers: its counter row
// gains the column, every other counter kept, and the counter starts empty.
TEST_P(AtualizacaoTest, AnOlderSequenciaGainsTheServiceOrderCounter) {
  conn.ExecSQL("create table SEQUENCIA (NUMERO varchar(12) not null primary key, SANGRIA integer, SUPRIMENTO integer,"
               " BAIXA integer, FECHAMENTO integer, AFERICAO integer, PRODUTO integer)");
  conn.ExecSQL("insert into SEQUENCIA (NUMERO, SANGRIA, SUPRIMENTO, BAIXA, FECHAMENTO, AFERICAO, PRODUTO)"
               " values ('457', 3, 4, 41, 6, 2, 90)");
  EXPECT_FALSE(TDatabaseManager(conn).Update().empty());
  EXPECT_TRUE(Colunas(conn, "SEQUENCIA").count("OS"));
  TQuery q(&conn, "select * from SEQUENCIA");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("NUMERO").AsString(), "457");
  EXPECT_EQ(q.FieldByName("FECHAMENTO").AsInteger(), 6);
  EXPECT_EQ(q.FieldByName("PRODUTO").AsInteger(), 90);
  EXPECT_TRUE(q.FieldByName("OS").IsNull());
  conn.ExecSQL("update SEQUENCIA set OS = 15");
  EXPECT_EQ(Valor("select OS from SEQUENCIA").AsInteger(), 15);
  EXPECT_TRUE(TDatabaseManager(conn).Update().empty());
}

INSTANTIATE_TEST_SUITE_P(Bancos, AtualizacaoTest,
                         ::testing::Values(TBancoLocal::SQLite, TBancoLocal::Firebird, TBancoLocal::MySQL),
                         [](const ::testing::TestParamInfo<TBancoLocal>& info) {
                           return std::string(info.param == TBancoLocal::SQLite     ? "SQLite"
                                              : info.param == TBancoLocal::Firebird ? "Firebird"
                                                                                     : "MariaDB");
                         });

}  // namespace
