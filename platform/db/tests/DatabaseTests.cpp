// The query class over the three back ends: values always as parameters,
// every column type back as it went in, transactions, and the errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ServidorMySQL.h"
#include "platform/db/Database.h"

namespace {

// mkdtemp writes the name it chose over the six X's in modelo's own buffer, so the string returned
// is the folder that now exists. Whoever calls this removes the folder.
std::string PastaTemporaria() {
  std::string modelo = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") + "/quorsys-db-XXXXXX";
  if (!mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp");
  return modelo;
}

// A database of its own on each back end: SQLite and Firebird files in a
// temporary folder, a MariaDB database on the test server.
class BancoTest : public ::testing::TestWithParam<TSqlDialect> {
protected:
  // Leaves conn open on an empty database that holds just the table itens. MariaDB takes two
  // opens: one without a database to create it, and one on the database by name.
  void SetUp() override {
    pasta = PastaTemporaria();
    TConnectionParams p;
    p.Dialect = GetParam();
    p.CreateDatabase = true;
    switch (p.Dialect) {
      case TSqlDialect::sdSQLite:
        p.Database = pasta + "/teste.db";
        break;
      case TSqlDialect::sdFirebird:
        p.Database = pasta + "/teste.fdb";
        p.UserName = "SYSDBA";
        break;
      case TSqlDialect::sdMySQL: {
        // The skip returns from here and the test's body is not run, but TearDown still is: with
        // banco empty and conn never opened, it has only the folder to remove.
        if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
        // Replaces p whole, the dialect and CreateDatabase set above included, so whatever the
        // MariaDB connection needs must come from ServidorMySQL.
        p = ServidorMySQL();
        // The process id keeps two runs on the same server apart. The tests of one process share
        // the name, which works because they run one after another and TearDown drops the database
        // each time.
        banco = "quorsys_db_" + std::to_string(getpid());
        conn.Open(p);
        // A run that ended before its TearDown may have left a database under the same process id,
        // and the create below would then fail.
        conn.ExecSQL("drop database if exists " + banco);
        conn.ExecSQL("create database " + banco + " character set utf8mb4");
        p.Database = banco;
        break;
      }
    }
    // The first open for SQLite and Firebird. For MariaDB it opens conn again, now on the database
    // just created.
    conn.Open(p);
    const bool fb = p.Dialect == TSqlDialect::sdFirebird;
    const bool my = p.Dialect == TSqlDialect::sdMySQL;
    // The column names are the same everywhere; only the types of data and foto follow the
    // dialect, so the tests can share their SQL.
    conn.ExecSQL(std::string("create table itens (codigo integer not null primary key, nome varchar(40), ") +
                 "valor decimal(15,2), fator double precision, data " + (fb ? "timestamp" : "datetime") +
                 ", hora time, foto " + (fb ? "blob sub_type 0" : my ? "longblob" : "blob") + ")");
  }
  // The drop goes over conn, so it has to come before Close. The folder is made for MariaDB too,
  // hence it is removed in every case.
  void TearDown() override {
    if (!banco.empty() && conn.Connected()) conn.ExecSQL("drop database " + banco);
    conn.Close();
    std::system(("rm -rf '" + pasta + "'").c_str());
  }
  // Takes a Variant so that Variant() writes a null. The columns not named here stay null, and a
  // code already in the table raises EDatabaseError.
  void Insere(int codigo, const Variant& nome) {
    TQuery q(&conn, "insert into itens (codigo, nome) values (:codigo, :nome)");
    q.ParamByName("codigo").SetInteger(codigo);
    q.ParamByName("nome") = nome;
    q.ExecSQL();
  }
  int Conta() {
    TQuery q(&conn, "select count(*) as n from itens");
    q.Open();
    return static_cast<int>(q.FieldByName("n").AsInteger());
  }

  // banco stays empty except on MariaDB, and TearDown takes a name in it to mean that there is a
  // database to drop.
  std::string pasta, banco;
  TConnection conn;
};

TEST_P(BancoTest, ValuesGoInAsParametersAndComeBackWithTheirTypes) {
  // The length is given because the first byte is zero: built from the literal alone, the string
  // would end there and be empty. The six bytes are 0, 1, 255, a single quote, a double quote and
  // a backslash.
  const std::string foto("\x00\x01\xff'\"\\", 6);
  const TDateTime quando = EncodeDateTime(2024, 2, 29, 13, 45, 10, 0);
  TQuery q(&conn,
           "insert into itens (codigo, nome, valor, fator, data, hora, foto)"
           " values (:codigo, :nome, :valor, :fator, :data, :hora, :foto)");
  q.ParamByName("codigo").SetInteger(1);
  // Put into the SQL text, the quote would end the literal and the rest would be read as SQL. As a
  // parameter it has to come back unchanged, accented letters included.
  q.ParamByName("nome").SetString("O'Brien; drop table itens -- ção");
  q.ParamByName("valor").SetFloat(1234.56);
  q.ParamByName("fator").SetFloat(0.125);
  q.ParamByName("data").SetDateTime(quando);
  q.ParamByName("hora").SetDateTime(EncodeTime(7, 8, 9, 0));
  q.ParamByName("foto").SetBlob(foto);
  EXPECT_EQ(q.ExecSQL(), 1);

  // The same query object takes a new text and new parameters. CODIGO finds :codigo, and NOME and
  // Fator find their columns below: names match whatever their case.
  q.SetSQL("select * from itens where codigo = :codigo");
  q.ParamByName("CODIGO").SetInteger(1);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("NOME").AsString(), "O'Brien; drop table itens -- ção");
  EXPECT_DOUBLE_EQ(q.FieldByName("valor").AsFloat(), 1234.56);
  EXPECT_DOUBLE_EQ(q.FieldByName("Fator").AsFloat(), 0.125);
  EXPECT_EQ(q.FieldByName("data").AsDateTime(), quando);
  // Only the time of day is compared, as text; whatever date comes with a time column is not
  // checked.
  EXPECT_EQ(FormatDateTime("hh:nn:ss", q.FieldByName("hora").AsDateTime()), "07:08:09");
  EXPECT_EQ(q.FieldByName("foto").AsString(), foto);
  EXPECT_EQ(q.FieldByName("codigo").AsInteger(), 1);
}

// A null in a row that exists reads as the zero of the kind asked for: 0, "0" or "". With no row
// at all, the same read raises.
TEST_P(BancoTest, NullsAndAMissingRow) {
  // Only codigo is given a value: nome is null by the Variant, valor and data because the insert
  // leaves them out.
  Insere(1, Variant());
  TQuery q(&conn, "select nome, valor, data from itens");
  q.Open();
  EXPECT_TRUE(q.FieldByName("nome").IsNull());
  EXPECT_TRUE(q.FieldByName("valor").IsNull());
  EXPECT_EQ(q.FieldByName("valor").AsInteger(), 0);
  EXPECT_EQ(q.FieldByName("valor").AsCurrency().ToString(), "0");
  EXPECT_EQ(q.FieldByName("nome").AsString(), "");

  q.SetSQL("select nome from itens where codigo = :c");
  q.ParamByName("c").SetInteger(99);
  q.Open();
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.FieldCount(), 1);  // the columns are known without rows
  EXPECT_THROW(q.FieldByName("nome").AsString(), EDatabaseError);
}

// Money goes in as its exact decimal, also where its double is not exact,
// and comes back to the ten-thousandth: a DECIMAL(15,2) column holds it
// rounded to cents half away from zero (SQLite's keep no places of their
// own), a DOUBLE one as it went in, and a parameter finds it there.
TEST_P(BancoTest, MoneyGoesInAsItsDecimalAndComesBackExact) {
  // Whether the valor column rounds to two places. For 0.285 the test then expects 0.29; on SQLite
  // it expects 0.285 as it went in.
  const bool casas = GetParam() != TSqlDialect::sdSQLite;
  // Amounts and what two places make of them. 2.675 and 1.005 have nearest doubles just below the
  // half, so rounding the double would give 2.67 and 1.00 instead of 2.68 and 1.01. 8.2049 becomes
  // 8.20, which ToString writes as 8.2.
  const struct {
    const char* valor;
    const char* centavos;
  } casos[] = {{"0.285", "0.29"},   {"-0.285", "-0.29"}, {"1234567.89", "1234567.89"}, {"-1234567.89", "-1234567.89"},
               {"2.675", "2.68"},   {"1.005", "1.01"},   {"0.57", "0.57"},             {"8.2049", "8.2"},
               {"0", "0"}};
  int codigo = 0;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.valor);
    const Currency valor = Currency::FromString(caso.valor);
    TQuery q(&conn, "insert into itens (codigo, valor, fator) values (:codigo, :valor, :fator)");
    q.ParamByName("codigo").SetInteger(++codigo);
    q.ParamByName("valor").SetCurrency(valor);
    q.ParamByName("fator").SetCurrency(valor);
    q.ExecSQL();

    // The row must also be found by fator, a double column compared with the money value; a
    // parameter that arrived as a slightly different number would find no row.
    q.SetSQL("select valor, fator from itens where codigo = :codigo and fator = :fator");
    q.ParamByName("codigo").SetInteger(codigo);
    q.ParamByName("fator").SetCurrency(valor);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("valor").AsCurrency().ToString(), casas ? caso.centavos : valor.ToString());
    EXPECT_EQ(q.FieldByName("fator").AsCurrency().ToString(), valor.ToString());
  }
  // A double written as such reads as its decimal, never cut short.
  TQuery q(&conn, "update itens set fator = :fator where codigo = 1");
  // Row 1 holds 0.285 already, written as money; this writes it again through SetFloat, so that
  // the reads below check the path of a plain double.
  q.ParamByName("fator").SetFloat(0.285);
  q.ExecSQL();
  q.SetSQL("select fator from itens where codigo = 1");
  q.Open();
  EXPECT_EQ(q.FieldByName("fator").AsCurrency().ToString(), "0.285");
  // Rounding gives 0.29 only if the double was read as 0.285; cut short to 0.2849 it would give
  // 0.28.
  EXPECT_EQ(q.FieldByName("fator").AsCurrency().Rounded(2).ToString(), "0.29");
}

// Both :c take the one value, 1, so the codes asked for are 1 and 2. The ':c' in quotes and the
// :naoparametro in the comment must not count as parameters, since one left without a value is an
// error.
TEST_P(BancoTest, ARepeatedParameterAndColonsInsideTexts) {
  Insere(1, "a:b");
  Insere(2, "x");
  TQuery q(&conn,
           "select codigo from itens where (codigo = :c or codigo = :c + 1) and nome <> ':c' "
           "-- :naoparametro\n order by codigo");
  q.ParamByName("c").SetInteger(1);
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("codigo").AsInteger(), 1);
  q.Next();
  EXPECT_EQ(q.FieldByName("codigo").AsInteger(), 2);
  q.Next();
  EXPECT_TRUE(q.Eof());
  // The rows can be gone through again after the end was reached, without another Open.
  q.First();
  EXPECT_EQ(q.FieldByName("codigo").AsInteger(), 1);
}

// The missing value is reported by Open, and the query stays usable: once the value is given, the
// same object opens.
TEST_P(BancoTest, AParameterWithoutValueIsAnError) {
  TQuery q(&conn, "select * from itens where codigo = :codigo");
  EXPECT_THROW(q.Open(), EDatabaseError);
  q.ParamByName("codigo").SetInteger(1);
  EXPECT_NO_THROW(q.Open());
}

TEST_P(BancoTest, TransactionsCommitOrRollBack) {
  conn.StartTransaction();
  Insere(1, "a");
  conn.Rollback();
  EXPECT_EQ(Conta(), 0);
  conn.StartTransaction();
  // Code 1 is free again only because the rollback took the first insert away; otherwise the
  // primary key would refuse it.
  Insere(1, "a");
  Insere(2, "b");
  conn.Commit();
  EXPECT_EQ(Conta(), 2);
  // Outside a transaction each statement stands on its own.
  EXPECT_THROW(Insere(1, "duplicado"), EDatabaseError);
  // The failed insert must leave the connection fit for use and undo nothing before it: rows 1 and
  // 2 are still there, and this one makes three.
  Insere(3, "c");
  EXPECT_EQ(Conta(), 3);
}

TEST_P(BancoTest, ASecondConnectionSeesWhatTheFirstCommitted) {
  TConnection outra;
  // Opens with the parameters of conn, CreateDatabase included where it was set, so opening a
  // database that already exists must keep its table.
  outra.Open(conn.Params());
  TQuery q(&outra, "select count(*) as n from itens");
  q.Open();
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 0);
  Insere(1, "a");
  // Open runs the query again. Had the first read left its snapshot open on this connection,
  // Firebird would still count 0 here.
  q.Open();
  EXPECT_EQ(q.FieldByName("n").AsInteger(), 1);
}

// The same statement run again and again (SQLite keeps it prepared on the
// connection): each run takes its own values, null or not, reads its
// own rows and counts its own changes; one that failed, a table changed
// meanwhile and a connection opened again change nothing of that.
TEST_P(BancoTest, AStatementRunAgainTakesItsOwnValuesEveryTime) {
  // The null stands between two texts, so a value left over from the run before, or a null that
  // stuck, would show in the rows read below.
  const Variant nomes[] = {Variant(std::string("a")), Variant(), Variant(std::string("c")), Variant(std::string("d"))};
  for (int i = 0; i < 4; ++i) Insere(i + 1, nomes[i]);
  EXPECT_THROW(Insere(1, "duplicado"), EDatabaseError);
  Insere(5, "e");
  // Gives "-" for no row and "null" for a row whose name is null, so that the two cases cannot be
  // taken for each other.
  auto nome = [this](int codigo) {
    TQuery q(&conn, "select nome from itens where codigo = :codigo");
    q.ParamByName("codigo").SetInteger(codigo);
    q.Open();
    return q.IsEmpty() ? std::string("-") : q.FieldByName("nome").IsNull() ? "null" : q.FieldByName("nome").AsString();
  };
  const std::pair<int, std::string> esperados[] = {{1, "a"}, {2, "null"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "-"}};
  for (const auto& [codigo, esperado] : esperados) EXPECT_EQ(nome(codigo), esperado) << codigo;
  // Returns the number of rows changed. With codes 1 to 5, above 3 means rows 4 and 5, above 4
  // only row 5, and above 9 none, which must give 0 and not the count of the run before.
  auto muda = [this](const std::string& novo, int acima) {
    TQuery q(&conn, "update itens set nome = :nome where codigo > :acima");
    q.ParamByName("nome").SetString(novo);
    q.ParamByName("acima").SetInteger(acima);
    return q.ExecSQL();
  };
  EXPECT_EQ(muda("x", 3), 2);
  EXPECT_EQ(muda("y", 4), 1);
  EXPECT_EQ(muda("z", 9), 0);
  // Changes the table on the same connection that ran the statements above; the select after it
  // has to show the new column along with the name already stored.
  conn.ExecSQL("alter table itens add extra integer");
  TQuery todos(&conn, "select * from itens where codigo = :codigo");
  todos.ParamByName("codigo").SetInteger(5);
  todos.Open();
  EXPECT_NE(todos.FindField("extra"), nullptr);
  EXPECT_EQ(todos.FieldByName("nome").AsString(), "y");
  // Opened again, the connection must run the same texts afresh: row 4 still has its "x", and the
  // update above 0 reaches all five rows.
  conn.Open(conn.Params());
  EXPECT_EQ(nome(4), "x");
  EXPECT_EQ(muda("w", 0), 5);
  EXPECT_EQ(nome(1), "w");
}

// The function at the end names each run after its back end; without it GoogleTest would number
// them 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(Dialetos, BancoTest,
                         ::testing::Values(TSqlDialect::sdSQLite, TSqlDialect::sdFirebird, TSqlDialect::sdMySQL),
                         [](const ::testing::TestParamInfo<TSqlDialect>& info) {
                           switch (info.param) {
                             case TSqlDialect::sdSQLite: return std::string("SQLite");
                             case TSqlDialect::sdFirebird: return std::string("Firebird");
                             default: return std::string("MySQL");
                           }
                         });

// SQLite has no decimal kind: money goes as its decimal text, which the
// statement takes as a number, as its DECIMAL columns take a decimal. What
// a column keeps is the INTEGER or REAL it has always held for that amount
// (a row written when money went as its nearest double is found by it),
// and an expression with no column to give it a kind compares it as the
// number it is, never as a text.
TEST(DinheiroNoSQLite, TakenAsTheNumberOfItsDecimal) {
  const std::string pasta = PastaTemporaria();
  // No dialect is set, so the test counts on SQLite being the default of TConnectionParams.
  TConnectionParams p;
  p.Database = pasta + "/dinheiro.db";
  p.CreateDatabase = true;
  TConnection conn;
  conn.Open(p);
  conn.ExecSQL("create table itens (codigo integer not null primary key, valor decimal(15,2), fator double precision)");
  // Each amount takes two codes, the odd one written as a double and the even one as money: 0.285
  // has rows 1 and 2, -0.285 has rows 3 and 4.
  int codigo = 0;
  for (const char* texto : {"0.285", "-0.285", "1234.56", "59.97", "19.99", "0.1", "0.0001", "10", "-7", "0",
                            "123456789.1234"}) {
    SCOPED_TRACE(texto);
    const Currency valor = Currency::FromString(texto);
    // A DECIMAL column in SQLite has numeric affinity and keeps a whole amount such as 10 as an
    // integer. DOUBLE PRECISION has real affinity, so fator is real even then.
    const bool inteiro = valor == valor.Rounded(0);
    TQuery q(&conn, "insert into itens (codigo, valor, fator) values (:codigo, :valor, :fator)");
    q.ParamByName("codigo").SetInteger(++codigo);
    q.ParamByName("valor").SetFloat(valor.ToDouble());  // as money went before
    q.ParamByName("fator").SetFloat(valor.ToDouble());
    q.ExecSQL();
    q.ParamByName("codigo").SetInteger(++codigo);
    q.ParamByName("valor").SetCurrency(valor);
    q.ParamByName("fator").SetCurrency(valor);
    q.ExecSQL();

    // Compares the money parameter with each column on either side of the sign, and with round(),
    // whose result has no column affinity. Both rows of the pair must pass every comparison.
    q.SetSQL("select typeof(valor) as tipo, typeof(fator) as tipo_fator, valor, fator from itens"
             " where codigo >= :de and valor = :v and :v = fator and round(valor, 4) = :v and :v = round(fator, 4)");
    // codigo is the second row of the pair, so codigo - 1 keeps the rows of earlier amounts out.
    q.ParamByName("de").SetInteger(codigo - 1);
    q.ParamByName("v").SetCurrency(valor);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    for (; !q.Eof(); q.Next()) {
      EXPECT_EQ(q.FieldByName("tipo").AsString(), inteiro ? "integer" : "real");
      EXPECT_EQ(q.FieldByName("tipo_fator").AsString(), "real");
      EXPECT_EQ(q.FieldByName("valor").AsCurrency(), valor);
      EXPECT_EQ(q.FieldByName("fator").AsCurrency(), valor);
    }

    // No column takes part here. SQLite ranks a text above any number, so 0.285 bound as a text
    // would be greater than 5 and maior would be 1 instead of 0.
    q.SetSQL("select typeof(:v) as tipo, :v > 5 as maior, :v * 2 as dobro");
    q.ParamByName("v").SetCurrency(valor);
    q.Open();
    EXPECT_EQ(q.FieldByName("tipo").AsString(), inteiro ? "integer" : "real");
    EXPECT_EQ(q.FieldByName("maior").AsInteger(), valor > 5 ? 1 : 0);
    EXPECT_EQ(q.FieldByName("dobro").AsCurrency(), valor * 2);
  }
  conn.Close();
  std::system(("rm -rf '" + pasta + "'").c_str());
}

TEST(Identificador, OnlyPlainNamesPass) {
  for (const char* nome : {"PARAMETROS", "cod_caixa", "_x1", "C000025"}) EXPECT_TRUE(IsValidIdentifier(nome)) << nome;
  // One reason each: empty, a digit first, a space, a semicolon, a dot, a quote, and letters
  // outside ASCII.
  for (const char* nome : {"", "1abc", "COD CAIXA", "x;drop", "a.b", "nome'", "ção"})
    EXPECT_FALSE(IsValidIdentifier(nome)) << nome;
  // CheckIdentifier raises where IsValidIdentifier says false, and otherwise hands the name back,
  // so the call can stand where the name is needed.
  EXPECT_THROW(CheckIdentifier("COD_CAIXA = 1 OR 1"), EDatabaseError);
  EXPECT_EQ(CheckIdentifier("COD_CAIXA"), "COD_CAIXA");
}

TEST(Conexao, AMissingSQLiteFileIsNotCreatedUnlessAsked) {
  const std::string pasta = PastaTemporaria();
  TConnectionParams p;
  // The folder sub does not exist either: with CreateDatabase set, Open has to make it as well as
  // the file.
  p.Database = pasta + "/sub/novo.db";
  TConnection c;
  EXPECT_THROW(c.Open(p), EDatabaseError);
  p.CreateDatabase = true;
  // The same connection object is used again, so a failed Open must not keep a later one from
  // working.
  EXPECT_NO_THROW(c.Open(p));
  EXPECT_TRUE(FileExists(p.Database));
  c.Close();
  std::system(("rm -rf '" + pasta + "'").c_str());
}

TEST(Conexao, AnUnreachableServerFailsWithTheDriversMessage) {
  TConnectionParams p;
  p.Dialect = TSqlDialect::sdMySQL;
  // A socket path that does not exist makes the connection fail without any server, so this test
  // needs no MariaDB and is never skipped.
  p.Socket = "/nonexistent/mysqld.sock";
  p.Database = "x";
  TConnection c;
  try {
    c.Open(p);
    FAIL() << "connected";
  } catch (const EDatabaseError& e) {
    // Only the socket's name is looked for, since the rest of the wording belongs to the driver.
    EXPECT_NE(std::string(e.what()).find("mysqld.sock"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(c.Connected());
}

TEST(Variante, ConversionsBetweenKinds) {
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  EXPECT_DOUBLE_EQ(Variant("24.69").AsFloat(), 24.69);
  // With a comma present, the dot groups thousands and the comma is the decimal sign; in "24.69"
  // above, with no comma, the dot is the decimal sign.
  EXPECT_DOUBLE_EQ(Variant("1.234,5").AsFloat(), 1234.5);
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // ties to even
  // Together with 2.5 this settles the rule: rounding halves up would make 2.5 into 3, and cutting
  // off the fraction would make 3.5 into 3.
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant("2024-01-02 10:03:04").AsDateTime(), EncodeDateTime(2024, 1, 2, 10, 3, 4, 0));
  EXPECT_TRUE(Variant("1").AsBoolean());
  EXPECT_FALSE(Variant(0).AsBoolean());
  EXPECT_THROW(Variant("abc").AsFloat(), EVariantError);
  EXPECT_TRUE(Variant().IsNull());
  EXPECT_EQ(Variant().AsString(), "");
}

TEST(Variante, OnlyNumbersThatFitBecomeIntegers) {
  // The C library's strtod takes "nan", "inf" and "-infinity" as numbers; here they are refused,
  // as are signs or a dot without a digit.
  for (const char* text : {"nan", "inf", "-infinity", "+-5", "+", "-", "."}) {
    double v = 0;
    EXPECT_FALSE(TryTextToFloat(text, v)) << text;
    EXPECT_THROW(Variant(text).AsFloat(), EVariantError) << text;
  }
  EXPECT_EQ(Variant("+5").AsInteger(), 5);
  EXPECT_EQ(Variant("-.5").AsFloat(), -0.5);
  // This is 2 to the 53rd, up to which a double holds every whole number exactly, so the value
  // survives even if it passes through one.
  EXPECT_EQ(Variant("9007199254740992,0").AsInteger(), 9007199254740992);
  // 9223372036854775808.0 is 2 to the 63rd, one more than the largest int64_t. Converting such a
  // double, or a NaN, to an integer is undefined in C++, so the range has to be checked before the
  // cast.
  for (const Variant& v : {Variant("1e30"), Variant(1e30), Variant(-1e19), Variant(9223372036854775808.0),
                           Variant(std::nan("")), Variant(HUGE_VAL), Variant::FromDateTime(1e300)})
    EXPECT_THROW(v.AsInteger(), EVariantError) << v.AsString();
  // The range is not symmetrical: minus 2 to the 63rd is INT64_MIN itself and fits, while the same
  // number without the sign is refused above.
  EXPECT_EQ(Variant(-9223372036854775808.0).AsInteger(), INT64_MIN);
}

}  // namespace
