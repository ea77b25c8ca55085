/*
 * Each search sets its statement on the caller's query, binds the text and leaves the query open
 * for the caller to read. The reference and name searches share BuscaContem, which on SQLite can
 * narrow the rows by the trigram table before it applies the same plain condition the other
 * databases get. PreparaBuscaProdutos must have run on a SQLite database before those two, since
 * they name the tables it creates.
 */
#include "sale/BuscaProdutos.h"

#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"

namespace {

bool Sqlite(const TQuery& q) { return q.Connection->Dialect() == TSqlDialect::sdSQLite; }

// Two rows at most, in each dialect's words.
std::string Limite2(const TQuery& q, const std::string& select) {
  // The six letters of "select" are cut off and put back with the limit, so the statement must
  // begin with exactly that word: "select e.* from" becomes "select first 2 e.* from".
  if (q.Connection->Dialect() == TSqlDialect::sdFirebird) return "select first 2" + select.substr(6);
  // The limit closes the statement, so the order by must already be in it.
  return select + " limit 2";
}

// coluna and ordem are joined into the SQL itself, so they must be fixed names given by the code;
// only texto is bound.
void BuscaContem(TQuery& q, const std::string& coluna, const std::string& ordem, const std::string& texto) {
  // The index holds the texts upper-cased: it is asked for the upper-cased
  // text (three characters at least, none of LIKE's own).
  const bool indice = Sqlite(q) && Utf8ToUtf32(texto).size() >= 3 && texto.find_first_of("%_\\") == std::string::npos;
  // Both beginnings end where a condition can follow ("and " or "where "), so the next line fits
  // either. Characters count here, not bytes: "pão" has three and uses the index, "pó" has two and
  // does not.
  std::string sql = indice ? "select e.* from ESTOQUE_BUSCA b join ESTOQUE_BUSCA_ID m on m.ID = b.rowid "
                             "join ESTOQUE e on e.CODIGO = m.CODIGO where b." + coluna + " like :indice and "
                           : "select e.* from ESTOQUE e where ";
  sql += "upper(e." + coluna + ") like :padrao escape '\\' and e.situacao <> 1 order by e." + ordem;
  q.SetSQL(Limite2(q, sql));
  // Only the indexed statement has this parameter.
  if (indice) q.ParamByName("indice").SetString("%" + AnsiUpperCase(texto) + "%");
  q.ParamByName("padrao").SetString(PadraoContem(texto));
  q.Open();
}

// count(*) gives one row even when nothing matches, so the field is read without a test for an
// empty result.
bool ExisteObjeto(TConnection& c, const std::string& tipo, const std::string& nome) {
  TQuery q(&c, "select count(*) from sqlite_master where type = :tipo and name = :nome");
  q.ParamByName("tipo").SetString(tipo);
  q.ParamByName("nome").SetString(nome);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

// The catalogue is asked first, so that a later start does not create the index again. Firebird
// keeps unquoted names in capitals: nome must come in capitals, or it would not be found there.
void IndiceFirebird(TConnection& c, const std::string& nome, const std::string& tabela, const std::string& coluna) {
  TQuery q(&c, "select count(*) from RDB$INDICES where RDB$INDEX_NAME = :nome");
  q.ParamByName("nome").SetString(nome);
  q.Open();
  if (q.Fields(0).AsInteger() == 0) c.ExecSQL("create index " + nome + " on " + tabela + " (" + coluna + ")");
}

}  // namespace

// Going byte by byte does not split accented letters, as the three escaped characters never occur
// inside a longer UTF-8 sequence. "50%_a" gives "%50\%\_A%"; an empty text gives "%%", which
// matches whatever is not null.
std::string PadraoContem(const std::string& texto) {
  std::string p = "%";
  for (char c : AnsiUpperCase(texto)) {
    if (c == '%' || c == '_' || c == '\\') p += '\\';
    p += c;
  }
  return p + "%";
}

void PreparaBuscaProdutos(TConnection& c) {
  if (c.Dialect() == TSqlDialect::sdFirebird) {
    IndiceFirebird(c, "IX_ESTOQUE_COD_BARRA", "ESTOQUE", "COD_BARRA");
    IndiceFirebird(c, "IX_ESTOQUE_GRADE_CODBARRA", "ESTOQUE_GRADE", "CODBARRA");
    return;
  }
  if (c.Dialect() != TSqlDialect::sdSQLite) return;
  c.ExecSQL("create index if not exists IX_ESTOQUE_COD_BARRA on ESTOQUE (COD_BARRA)");
  c.ExecSQL("create index if not exists IX_ESTOQUE_GRADE_CODBARRA on ESTOQUE_GRADE (CODBARRA)");
  // This table stands for the whole set: once it exists, the numbers, the texts and the triggers
  // are taken as done. They are therefore created in one transaction, since a part left behind
  // would not be completed by a later start.
  if (ExisteObjeto(c, "table", "ESTOQUE_BUSCA")) return;
  // The trigram index keeps its rows under a number of its own (ID), tied
  // to the product's code: numbers that never change, as the table's own
  // row numbers may.
  c.StartTransaction();
  try {
    c.ExecSQL("create table ESTOQUE_BUSCA_ID (ID integer primary key, CODIGO text not null unique)");
    c.ExecSQL("create virtual table ESTOQUE_BUSCA using fts5(NOME, REFERENCIA, tokenize = 'trigram', detail = 'column')");
    // The numbers come first, because the copy of the texts takes its rowid from them.
    c.ExecSQL("insert into ESTOQUE_BUSCA_ID (CODIGO) select CODIGO from ESTOQUE");
    c.ExecSQL("insert into ESTOQUE_BUSCA (rowid, NOME, REFERENCIA) select m.ID, upper(e.NOME), upper(e.REFERENCIA) "
              "from ESTOQUE_BUSCA_ID m join ESTOQUE e on e.CODIGO = m.CODIGO");
    // last_insert_rowid() is the ID given by the insert just before it, so the two inserts must
    // keep this order.
    c.ExecSQL(
        "create trigger ESTOQUE_BUSCA_INS after insert on ESTOQUE begin "
        "insert into ESTOQUE_BUSCA_ID (CODIGO) values (new.CODIGO); "
        "insert into ESTOQUE_BUSCA (rowid, NOME, REFERENCIA) values (last_insert_rowid(), upper(new.NOME), upper(new.REFERENCIA)); "
        "end");
    // The row of texts is found through the product's ID, so the ID is deleted last.
    c.ExecSQL(
        "create trigger ESTOQUE_BUSCA_DEL after delete on ESTOQUE begin "
        "delete from ESTOQUE_BUSCA where rowid = (select ID from ESTOQUE_BUSCA_ID where CODIGO = old.CODIGO); "
        "delete from ESTOQUE_BUSCA_ID where CODIGO = old.CODIGO; "
        "end");
    // The code is changed first and the ID then looked up by the new one, which also works when
    // only the name or the reference changed.
    c.ExecSQL(
        "create trigger ESTOQUE_BUSCA_UPD after update of CODIGO, NOME, REFERENCIA on ESTOQUE begin "
        "update ESTOQUE_BUSCA_ID set CODIGO = new.CODIGO where CODIGO = old.CODIGO; "
        "update ESTOQUE_BUSCA set NOME = upper(new.NOME), REFERENCIA = upper(new.REFERENCIA) "
        "where rowid = (select ID from ESTOQUE_BUSCA_ID where CODIGO = new.CODIGO); "
        "end");
    c.Commit();
  } catch (...) {
    c.Rollback();
    throw;
  }
}

void BuscaPorBarras(TQuery& q, const std::string& texto) {
  q.SetSQL("select * from ESTOQUE where cod_barra = :barra and situacao <> 1");
  q.ParamByName("barra").SetString(texto);
  q.Open();
}

void BuscaPorCodigo(TQuery& q, const std::string& codigo) {
  q.SetSQL("select * from ESTOQUE where codigo = :codigo and situacao <> 1");
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
}

// BuscaContem puts "e." before the first column only, so the ones after it bring their own.
void BuscaPorReferencia(TQuery& q, const std::string& texto) {
  BuscaContem(q, "REFERENCIA", "REFERENCIA, e.COR, e.TAMANHO", texto);
}

void BuscaPorNome(TQuery& q, const std::string& texto) { BuscaContem(q, "NOME", "NOME", texto); }

void BuscaGrade(TQuery& q, const std::string& codbarra) {
  q.SetSQL("select * from ESTOQUE_GRADE where codbarra = :barra");
  q.ParamByName("barra").SetString(codbarra);
  q.Open();
}

void BuscaProdutoGrade(TQuery& q, const std::string& codproduto) {
  q.SetSQL("select * from ESTOQUE where CODIGO = :codigo");
  q.ParamByName("codigo").SetString(codproduto);
  q.Open();
}
