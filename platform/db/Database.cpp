#include "platform/db/Database.h"

#include <soci/firebird/soci-firebird.h>
#include <soci/mysql/soci-mysql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include <errmsg.h>
#include <ibase.h>
#include <iberror.h>

#include <algorithm>
#include <functional>
#include <cctype>
#include <ctime>
#include <utility>

#include <unistd.h>

#include "platform/ChaveBusca.h"
#include "platform/db/Firebird.h"

// ============================================================ identifiers

bool IsValidIdentifier(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

const std::string& CheckIdentifier(const std::string& name) {
  if (!IsValidIdentifier(name)) throw EDatabaseError("Nome inválido para tabela ou coluna: '" + name + "'");
  return name;
}

namespace {

// ============================================================ connecting

// A value of a SOCI connection string. SQLite and Firebird take it in double
// quotes; MySQL in single quotes with backslash escapes.
std::string ConnValue(TSqlDialect dialect, const std::string& v) {
  if (dialect == TSqlDialect::sdMySQL) {
    std::string out = "'";
    for (char c : v) {
      if (c == '\'' || c == '\\') out += '\\';
      out += c;
    }
    return out + "'";
  }
  if (v.find('"') != std::string::npos)
    throw EDatabaseError("Parâmetro de conexão com aspas duplas não é aceito: " + v);
  return "\"" + v + "\"";
}

std::string FirebirdService(const TConnectionParams& p) {
  return p.Server.empty() ? p.Database : p.Server + ":" + p.Database;
}

std::string QuoteSqlText(const std::string& v) {
  std::string out = "'";
  for (char c : v) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// A new database file for the embedded engine, in UTF-8.
void CreateFirebirdFile(const TConnectionParams& p) {
  std::string sql = "CREATE DATABASE " + QuoteSqlText(p.Database);
  if (!p.UserName.empty()) sql += " USER " + QuoteSqlText(p.UserName);
  if (!p.Password.empty()) sql += " PASSWORD " + QuoteSqlText(p.Password);
  sql += " PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8";
  ISC_STATUS_ARRAY status{};
  isc_db_handle db = 0;
  isc_tr_handle tr = 0;
  if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.c_str(), SQL_DIALECT_V6, nullptr))
    throw EDatabaseError(FirebirdStatusText(status));
  isc_detach_database(status, &db);
}

std::string ConnectString(const TConnectionParams& p) {
  auto q = [&](const std::string& v) { return ConnValue(p.Dialect, v); };
  std::string s;
  switch (p.Dialect) {
    case TSqlDialect::sdSQLite:
      s = "db=" + q(p.Database) + " timeout=10";
      break;
    case TSqlDialect::sdFirebird:
      s = "service=" + q(FirebirdService(p)) + " charset=UTF8";
      if (!p.UserName.empty()) s += " user=" + q(p.UserName);
      if (!p.Password.empty()) s += " password=" + q(p.Password);
      break;
    case TSqlDialect::sdMySQL:
      s = "db=" + q(p.Database) + " charset=utf8mb4 connect_timeout=" + IntToStr(p.ConnectTimeout);
      if (p.AnswerTimeout > 0)
        s += " read_timeout=" + IntToStr(p.AnswerTimeout) + " write_timeout=" + IntToStr(p.AnswerTimeout);
      if (!p.Socket.empty()) {
        s += " unix_socket=" + q(p.Socket);
      } else {
        s += " host=" + q(p.Server);
        if (p.Port) s += " port=" + IntToStr(p.Port);
      }
      if (!p.UserName.empty()) s += " user=" + q(p.UserName);
      if (!p.Password.empty()) s += " password=" + q(p.Password);
      break;
  }
  return s;
}

const soci::backend_factory& Factory(TSqlDialect dialect) {
  switch (dialect) {
    case TSqlDialect::sdSQLite: return *soci::factory_sqlite3();
    case TSqlDialect::sdFirebird: return *soci::factory_firebird();
    case TSqlDialect::sdMySQL: return *soci::factory_mysql();
  }
  return *soci::factory_sqlite3();
}

// (SOCI's SQLite header declares the SQLite interface in a namespace of its own.)
using namespace sqlite_api;

// SQLite's own upper() folds ASCII letters only: the connection's upper()
// folds every letter ("ação" gives "AÇÃO"), as the other databases do.
void UpperSqlite(sqlite3_context* ctx, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const std::string upper = AnsiUpperCase(std::string_view(text, sqlite3_value_bytes(args[0])));
  sqlite3_result_text(ctx, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
}

// CHAVE_BUSCA(texto): the lookups' key of a text (ChaveBusca), on which the
// name indexes are built.
void ChaveBuscaSqlite(sqlite3_context* ctx, int, sqlite3_value** args) {
  if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
  const std::string chave = ChaveBusca(std::string_view(text, sqlite3_value_bytes(args[0])));
  sqlite3_result_text(ctx, chave.data(), static_cast<int>(chave.size()), SQLITE_TRANSIENT);
}

// The till's SQLite connection: references enforced; the file read through
// memory mapping and a cache of its own and written through a write-ahead
// log (one sync per commit instead of a journal made and removed, and
// readers in other processes never wait for the writer); an upper() that
// folds every letter, and CHAVE_BUSCA. SOCI's SQLite session class has no type information
// in Debian's library, so this function stays out of the sanitizers'
// dynamic type check, which would need it for the cast.
__attribute__((no_sanitize("vptr"))) void ConfigureSqlite(soci::session& session) {
  sqlite3* db = static_cast<soci::sqlite3_session_backend*>(session.get_backend())->conn_;
  for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA mmap_size = 1073741824", "PRAGMA cache_size = -65536",
                             "PRAGMA journal_mode = WAL"})
    if (sqlite3_exec(db, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) throw EDatabaseError(sqlite3_errmsg(db));
  if (sqlite3_create_function_v2(db, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, UpperSqlite, nullptr,
                                 nullptr, nullptr) != SQLITE_OK ||
      sqlite3_create_function_v2(db, "CHAVE_BUSCA", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                 ChaveBuscaSqlite, nullptr, nullptr, nullptr) != SQLITE_OK)
    throw EDatabaseError(sqlite3_errmsg(db));
}

// A statement kept for its next run holds nothing meanwhile (a read left
// open by a statement that stopped at its first row would hold the
// database's snapshot). The back end's class is reached as in
// ConfigureSqlite.
__attribute__((no_sanitize("vptr"))) void ResetSqlite(soci::statement& st) {
  sqlite3_reset(static_cast<soci::sqlite3_statement_backend*>(st.get_backend())->stmt_);
}

// ============================================================ failures

// What the driver's error means. A commit the server never answered may
// have been done; one it could not be sent is not.
TDbFailure Classify(const std::exception& e, bool commit) {
  if (const auto* d = dynamic_cast<const EDatabaseError*>(&e)) return d->Failure;
  if (const auto* m = dynamic_cast<const soci::mysql_soci_error*>(&e)) {
    switch (m->err_num_) {
      case 1205:  // ER_LOCK_WAIT_TIMEOUT
      case 1213:  // ER_LOCK_DEADLOCK
        return TDbFailure::dfLocked;
      case CR_SERVER_LOST:
      case CR_SERVER_LOST_EXTENDED:
        return commit ? TDbFailure::dfUnconfirmed : TDbFailure::dfNoAnswer;
      case CR_CONNECTION_ERROR:
      case CR_CONN_HOST_ERROR:
      case CR_UNKNOWN_HOST:
      case CR_SERVER_GONE_ERROR:
      case 1053:  // ER_SERVER_SHUTDOWN
      case 1927:  // ER_CONNECTION_KILLED
        return TDbFailure::dfNoAnswer;
    }
    return TDbFailure::dfOther;
  }
  if (const auto* f = dynamic_cast<const soci::firebird_soci_error*>(&e)) {
    auto has = [f](std::initializer_list<ISC_STATUS> codes) {
      return std::any_of(f->status_.begin(), f->status_.end(), [codes](ISC_STATUS s) {
        return std::find(codes.begin(), codes.end(), s) != codes.end();
      });
    };
    // A row of a transaction in limbo is held until it is committed or
    // rolled back by its name.
    if (has({isc_deadlock, isc_lock_conflict, isc_update_conflict, isc_lock_timeout, isc_rec_in_limbo}))
      return TDbFailure::dfLocked;
    // The attachment shut down: its call cut off by TFirebirdWatch, or the
    // session ended from another connection; or an attach the server never
    // answered, cut off by TFirebirdConnectWatch, or refused (no server).
    if (has({isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection, isc_att_shutdown,
             isc_connect_reject}))
      return commit ? TDbFailure::dfUnconfirmed : TDbFailure::dfNoAnswer;
  }
  return TDbFailure::dfOther;
}

// ============================================================ values

// A time-of-day column comes without a valid date: its date part is 0.
TDateTime FromTm(const std::tm& t) {
  TDateTime date = 0, time = 0;
  if (!TryEncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, date)) date = 0;
  TryEncodeTime(t.tm_hour, t.tm_min, t.tm_sec, 0, time);
  return date < 0 ? date - time : date + time;
}

// ============================================================ parameters

bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Gives every ":name" of the text a name of its own (":p0", ":p1", ...) in
// order, and the original names in `names`: the back ends take each
// placeholder once and SOCI's Firebird one refuses a name used twice.
// Quoted texts and quoted names are left alone; comments are dropped (SOCI's
// MySQL back end would take a name in them for a placeholder). A name for
// which `numeric` holds takes its text as a number: CAST(:pN AS NUMERIC).
std::string NumberPlaceholders(const std::string& sql, std::vector<std::string>& names,
                               const std::function<bool(const std::string&)>& numeric = {}) {
  std::string out;
  out.reserve(sql.size() + 16);
  size_t i = 0;
  while (i < sql.size()) {
    char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      size_t end = sql.find(c, i + 1);
      end = end == std::string::npos ? sql.size() : end + 1;
      out.append(sql, i, end - i);
      i = end;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      size_t end = sql.find('\n', i);
      i = end == std::string::npos ? sql.size() : end;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? sql.size() : end + 2;
      out += ' ';
    } else if (c == ':' && i + 1 < sql.size() && (std::isalpha(static_cast<unsigned char>(sql[i + 1])) || sql[i + 1] == '_') &&
               (i == 0 || (sql[i - 1] != ':' && !IsIdentChar(sql[i - 1])))) {
      size_t end = i + 1;
      while (end < sql.size() && IsIdentChar(sql[end])) ++end;
      const std::string placeholder = ":p" + std::to_string(names.size());
      names.push_back(sql.substr(i + 1, end - i - 1));
      out += numeric && numeric(names.back()) ? "CAST(" + placeholder + " AS NUMERIC)" : placeholder;
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Firebird knows no count for structure statements.
int64_t RowsAffected(soci::statement& st) {
  try {
    return st.get_affected_rows();
  } catch (const soci::soci_error&) {
    return 0;
  }
}

// Storage for one value bound to a statement: it must outlive the execution.
struct Holder {
  std::string text;
  long long integer = 0;
  double real = 0;
  std::tm time{};
  std::unique_ptr<soci::blob> blob;
  soci::indicator ind = soci::i_ok;
};

// A transaction's name: it goes into SQL text as a quoted literal.
void CheckXid(const std::string& xid) {
  const bool ok = !xid.empty() && xid.size() <= 64 && std::all_of(xid.begin(), xid.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
  });
  if (!ok) throw EDatabaseError("Nome inválido para transação: '" + xid + "'");
}

}  // namespace

TDbFailure DatabaseFailure(const std::exception& e) {
  const auto* d = dynamic_cast<const EDatabaseError*>(&e);
  return d ? d->Failure : TDbFailure::dfOther;
}

namespace {

std::string MissingText(const std::vector<EMissingTables::TMissing>& missing) {
  std::string text;
  for (const EMissingTables::TMissing& m : missing)
    text += (text.empty() ? "" : "; ") + ("Tabela " + m.Table.Name) +
            " ausente na base de dados, e o usuário da conexão não pôde criá-la: " + m.Refusal;
  return text;
}

}  // namespace

EMissingTables::EMissingTables(std::vector<TMissing> missing)
    : EDatabaseError(MissingText(missing)), Missing(std::move(missing)) {}

// ============================================================ TConnection

TConnection::TConnection() = default;
// SOCI's Firebird session commits the transaction under way when it is
// destroyed: closing rolls it back first.
TConnection::~TConnection() { Close(); }

void TConnection::Open(const TConnectionParams& params) {
  Close();
  FParams = params;
  FLost.clear();
  try {
    if (params.Dialect == TSqlDialect::sdFirebird && params.CreateDatabase && params.Server.empty() &&
        !FileExists(params.Database)) {
      ForceDirectories(ExtractFileDir(params.Database));
      CreateFirebirdFile(params);
    }
    if (params.Dialect == TSqlDialect::sdSQLite && params.CreateDatabase)
      ForceDirectories(ExtractFileDir(params.Database));
    if (params.Dialect == TSqlDialect::sdSQLite && !params.CreateDatabase && !FileExists(params.Database))
      throw EDatabaseError("Arquivo de banco de dados não encontrado: " + params.Database);
    auto session = [&] {
      const bool server = params.Dialect == TSqlDialect::sdFirebird && !params.Server.empty();
      TFirebirdConnectWatch watch(server ? params.ConnectTimeout : 0);
      try {
        auto made = std::make_unique<soci::session>(Factory(params.Dialect), ConnectString(params));
        if (server) FirebirdKeepSockets(*made, watch);
        return made;
      } catch (const std::exception& e) {
        if (!watch.Expired()) throw;
        const int seconds = params.ConnectTimeout;
        throw EDatabaseError("O servidor não respondeu à conexão em " + IntToStr(seconds) +
                                 (seconds == 1 ? " segundo: " : " segundos: ") + e.what(),
                             TDbFailure::dfNoAnswer);
      }
    }();
    if (params.Dialect == TSqlDialect::sdSQLite) ConfigureSqlite(*session);
    // A row another connection holds is waited for a while, then refused
    // (InnoDB's rows, and the tables' definitions).
    if (params.Dialect == TSqlDialect::sdMySQL && params.LockWaitTimeout > 0)
      session->once << "SET SESSION innodb_lock_wait_timeout = " + IntToStr(params.LockWaitTimeout) +
                           ", lock_wait_timeout = " + IntToStr(params.LockWaitTimeout);
    FSession = std::move(session);
  } catch (const EDatabaseError&) {
    throw;
  } catch (const std::exception& e) {
    throw EDatabaseError(e.what(), Classify(e, false));
  }
  if (params.Dialect == TSqlDialect::sdSQLite) return;
  try {
    TQuery q(this, params.Dialect == TSqlDialect::sdMySQL ? "select connection_id()"
                                                          : "select current_connection from rdb$database");
    q.Open();
    FSessionId = q.Fields(0).AsInteger();
  } catch (const EDatabaseError&) {
    Close();
    throw;
  }
}

void TConnection::Close() {
  // Closing ends the session, which the server rolls back itself; a
  // transaction prepared it keeps, for its name.
  if (FSession && FInTransaction && !FPrepared) try {
      Rollback();
    } catch (const EDatabaseError&) {
    }
  FStatements.clear();
  if (FSession && Dialect() == TSqlDialect::sdFirebird) FirebirdForget(*FSession);
  FSession.reset();
  FInTransaction = false;
  FXid.clear();
  FPrepared = false;
  FSessionId = 0;
  FTag.clear();
  FLedgerKnown = false;
}

bool TConnection::Connected() const { return FSession != nullptr; }

soci::session& TConnection::Session() {
  if (!FSession) {
    if (!FLost.empty()) throw EDatabaseError(FLost, TDbFailure::dfNoAnswer);
    throw EDatabaseError("Conexão com o banco de dados não está aberta");
  }
  return *FSession;
}

EDatabaseError TConnection::Failed(const std::exception& e, bool commit) {
  const TDbFailure failure = Classify(e, commit);
  if ((failure == TDbFailure::dfNoAnswer || failure == TDbFailure::dfUnconfirmed) && FSession) {
    // The session is of no more use; a transaction under way stays open for
    // its Rollback, which only forgets it (the server rolls it back itself).
    FStatements.clear();
    if (Dialect() == TSqlDialect::sdFirebird) FirebirdForget(*FSession);
    FSession.reset();
    FTag.clear();
    FLedgerKnown = false;
    FLost = std::string("O servidor de banco de dados não respondeu: ") + e.what();
  }
  return EDatabaseError(e.what(), failure);
}

void TConnection::StartTransaction() {
  if (FInTransaction) throw EDatabaseError("Transação já iniciada");
  try {
    // Firebird's session may have a transaction open: close it so that the
    // new one starts from now.
    if (Dialect() == TSqlDialect::sdFirebird) {
      TFirebirdWatch watch(*this);
      Session().commit();
      FirebirdBegin(*this);
    } else {
      Session().begin();
    }
  } catch (const std::exception& e) {
    throw Failed(e);
  }
  FInTransaction = true;
}

void TConnection::StartTransaction(const std::string& xid) {
  if (FInTransaction) throw EDatabaseError("Transação já iniciada");
  CheckXid(xid);
  if (Dialect() == TSqlDialect::sdSQLite) throw EDatabaseError("O SQLite não tem transações em duas fases");
  MakeLedger();
  try {
    if (Dialect() == TSqlDialect::sdMySQL) {
      LimitIdle(true);
      Session().once << "XA START " + QuoteSqlText(xid);
    } else {
      TFirebirdWatch watch(*this);
      Session().commit();
      FirebirdBegin(*this);
    }
  } catch (const std::exception& e) {
    const EDatabaseError failure = Failed(e);
    if (Connected()) UnlimitIdle();
    throw failure;
  }
  FInTransaction = true;
  FXid = xid;
  FPrepared = false;
  try {
    // Firebird shows no other session's work: the name goes into the
    // transaction's own context, where another session finds it
    // (UnpreparedPastLimit), with this client's limit, which another
    // session judges it by whatever its own.
    if (Dialect() == TSqlDialect::sdFirebird) {
      TQuery nome(this,
                  "select rdb$set_context('USER_TRANSACTION', 'QUORSYS_XID', :xid),"
                  " rdb$set_context('USER_TRANSACTION', 'QUORSYS_LIMITE', :limite) from rdb$database");
      nome.ParamByName("xid").SetString(xid);
      nome.ParamByName("limite").SetString(IntToStr(int64_t{NamedLimit()} * 1000));
      nome.Open();
    }
    TQuery q(this, "insert into quorsys_transacoes (xid, momento) values (:xid, current_timestamp)");
    q.ParamByName("xid").SetString(xid);
    q.ExecSQL();
  } catch (const EDatabaseError&) {
    try {
      Rollback();
    } catch (const EDatabaseError&) {
    }
    throw;
  }
}

TOwnTable TConnection::Ledger(TSqlDialect dialect) {
  if (dialect == TSqlDialect::sdMySQL)
    return {"quorsys_transacoes",
            {"create table quorsys_transacoes (xid varchar(64) not null primary key, momento datetime not null,"
             " key quorsys_transacoes_momento (momento)) engine=InnoDB"}};
  return {"quorsys_transacoes",
          {"create table quorsys_transacoes (xid varchar(64) not null primary key, momento timestamp not null)",
           "create index quorsys_transacoes_momento on quorsys_transacoes (momento)"}};
}

bool TConnection::HasTable(const std::string& name) {
  TQuery q(this, Dialect() == TSqlDialect::sdMySQL
                     ? "select count(*) from information_schema.tables where table_schema = database()"
                       " and table_name = :name"
                     : "select count(*) from rdb$relations where rdb$relation_name = :name");
  q.ParamByName("name").SetString(Dialect() == TSqlDialect::sdMySQL ? name : UpperCase(name));
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

void TConnection::MakeTables(const std::vector<TOwnTable>& tables) {
  std::vector<EMissingTables::TMissing> missing;
  for (const TOwnTable& table : tables) {
    // Looked for first: making one, even "if not exists", needs a right
    // that a user with data rights only has not.
    if (HasTable(table.Name)) continue;
    try {
      for (const std::string& sql : table.Statements) ExecSQL(sql);
    } catch (const EDatabaseError& e) {
      // Another client may have made it meanwhile.
      if (!HasTable(table.Name)) missing.push_back({table, e.what()});
    }
  }
  if (!missing.empty()) throw EMissingTables(std::move(missing));
}

bool TConnection::HasLedger() {
  if (!FLedgerKnown) FLedgerKnown = HasTable(Ledger(Dialect()).Name);
  return FLedgerKnown;
}

void TConnection::MakeLedger() {
  if (HasLedger()) return;
  MakeTables({Ledger(Dialect())});
  FLedgerKnown = true;
}

void TConnection::LimitIdle(bool limit) {
  if (Dialect() != TSqlDialect::sdMySQL || NamedLimit() == 0) return;
  Session().once << (limit ? "SET SESSION wait_timeout = " + IntToStr(NamedLimit())
                           : std::string("SET SESSION wait_timeout = DEFAULT"));
}

// Once the transaction ended, its answer heard: a session that cannot be
// given its idle limit back is of no more use.
void TConnection::UnlimitIdle() {
  try {
    LimitIdle(false);
  } catch (const std::exception& e) {
    Failed(e);
  }
}

void TConnection::Prepare() {
  if (!FInTransaction || FXid.empty()) throw EDatabaseError("Nenhuma transação em duas fases iniciada");
  try {
    if (Dialect() == TSqlDialect::sdMySQL) {
      Session().once << "XA END " + QuoteSqlText(FXid);
      Session().once << "XA PREPARE " + QuoteSqlText(FXid);
    } else {
      TFirebirdWatch watch(*this);
      FirebirdPrepare(Session(), FXid);
    }
  } catch (const std::exception& e) {
    // Unanswered, it may have been prepared: the caller looks it up.
    throw Failed(e, true);
  }
  FPrepared = true;
}

void TConnection::Commit() {
  if (!FInTransaction) throw EDatabaseError("Nenhuma transação iniciada");
  FInTransaction = false;
  const std::string xid = std::exchange(FXid, std::string());
  const bool prepared = std::exchange(FPrepared, false);
  try {
    if (!xid.empty() && Dialect() == TSqlDialect::sdMySQL) {
      if (!prepared) Session().once << "XA END " + QuoteSqlText(xid);
      Session().once << "XA COMMIT " + QuoteSqlText(xid) + (prepared ? "" : " ONE PHASE");
    } else {
      TFirebirdWatch watch(*this);
      Session().commit();
    }
  } catch (const std::exception& e) {
    throw Failed(e, true);
  }
  if (!xid.empty()) UnlimitIdle();
}

void TConnection::Rollback() {
  if (!FInTransaction) throw EDatabaseError("Nenhuma transação iniciada");
  FInTransaction = false;
  const std::string xid = std::exchange(FXid, std::string());
  const bool prepared = std::exchange(FPrepared, false);
  if (!FSession && !FLost.empty()) return;
  try {
    if (!xid.empty() && Dialect() == TSqlDialect::sdMySQL) {
      if (!prepared) Session().once << "XA END " + QuoteSqlText(xid);
      Session().once << "XA ROLLBACK " + QuoteSqlText(xid);
    } else {
      TFirebirdWatch watch(*this);
      Session().rollback();
    }
  } catch (const std::exception& e) {
    throw Failed(e);
  }
  if (!xid.empty()) UnlimitIdle();
}

void TConnection::EndSession(int64_t id) {
  if (id == 0 || id == FSessionId) return;
  try {
    if (Dialect() == TSqlDialect::sdMySQL) {
      try {
        Session().once << "KILL CONNECTION " + IntToStr(id);
      } catch (const soci::mysql_soci_error& e) {
        if (e.err_num_ != 1094) throw;  // ER_NO_SUCH_THREAD: gone already
      }
    } else if (Dialect() == TSqlDialect::sdFirebird) {
      TQuery q(this, "delete from mon$attachments where mon$attachment_id = :id");
      q.ParamByName("id").SetInteger(id);
      q.ExecSQL();
    } else {
      return;
    }
  } catch (const EDatabaseError&) {
    throw;
  } catch (const std::exception& e) {
    throw Failed(e);
  }
  // The server ends a session at its own pace: waited for, within the time
  // the server has to answer.
  const std::string sql = Dialect() == TSqlDialect::sdMySQL
                              ? "select count(*) from information_schema.processlist where id = :id"
                              : "select count(*) from mon$attachments where mon$attachment_id = :id";
  const int limite = std::max(FParams.AnswerTimeout, 5) * 20;
  for (int i = 0;; ++i) {
    TQuery q(this, sql);
    q.ParamByName("id").SetInteger(id);
    q.Open();
    if (q.Fields(0).AsInteger() == 0) return;
    if (i == limite)
      throw EDatabaseError("A sessão " + IntToStr(id) + " do servidor não terminou", TDbFailure::dfNoAnswer);
    usleep(50000);
  }
}

bool TConnection::IsPrepared(const std::string& xid) {
  CheckXid(xid);
  const std::vector<std::string> prepared = PreparedTransactions();
  return std::find(prepared.begin(), prepared.end(), xid) != prepared.end();
}

namespace {

// A Firebird transaction `t`'s limit in milliseconds, as its client noted
// it (none of a client that had none); the observer's (`:limite`) for a
// transaction that noted none.
const std::string kLimiteFirebird =
    "coalesce((select cast(l.mon$variable_value as bigint) from mon$context_variables l"
    " where l.mon$transaction_id = t.mon$transaction_id and l.mon$variable_name = 'QUORSYS_LIMITE'), :limite)";

}  // namespace

bool TConnection::PreparedPastLimit(const std::string& xid) {
  CheckXid(xid);
  if (Dialect() != TSqlDialect::sdFirebird) return false;
  const int64_t id = FirebirdLimbo(*this, xid);
  if (id == 0) return false;
  // Listed for as long as its session lives, with the moment it started,
  // both by the server's clock.
  TQuery q(this, "select count(*) from mon$transactions t where t.mon$transaction_id = :id and " + kLimiteFirebird +
                     " > 0 and datediff(millisecond from t.mon$timestamp to current_timestamp) > " + kLimiteFirebird);
  q.ParamByName("id").SetInteger(id);
  q.ParamByName("limite").SetInteger(int64_t{NamedLimit()} * 1000);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

std::vector<std::pair<int64_t, std::string>> TConnection::UnpreparedPastLimit() {
  std::vector<std::pair<int64_t, std::string>> found;
  if (Dialect() != TSqlDialect::sdFirebird) return found;
  // Its name is a variable of its transaction, whose session and start the
  // server lists for as long as it runs, by the server's clock.
  TQuery q(this,
           "select t.mon$attachment_id, v.mon$variable_value from mon$context_variables v"
           " join mon$transactions t on t.mon$transaction_id = v.mon$transaction_id"
           " where v.mon$variable_name = 'QUORSYS_XID' and t.mon$attachment_id <> current_connection and " +
               kLimiteFirebird + " > 0 and datediff(millisecond from t.mon$timestamp to current_timestamp) > " +
               kLimiteFirebird);
  q.ParamByName("limite").SetInteger(int64_t{NamedLimit()} * 1000);
  for (q.Open(); !q.Eof(); q.Next()) found.emplace_back(q.Fields(0).AsInteger(), q.Fields(1).AsString());
  if (found.empty()) return found;
  // One prepared meanwhile is in limbo, for its name to be committed.
  const std::vector<std::string> prepared = PreparedTransactions();
  std::erase_if(found, [&prepared](const auto& f) {
    return std::find(prepared.begin(), prepared.end(), f.second) != prepared.end();
  });
  return found;
}

std::vector<std::string> TConnection::PreparedTransactions() {
  std::vector<std::string> names;
  if (Dialect() == TSqlDialect::sdFirebird) {
    for (auto& [id, name] : FirebirdInLimbo(*this)) names.push_back(std::move(name));
  } else if (Dialect() == TSqlDialect::sdMySQL) {
    TQuery q(this, "XA RECOVER");
    for (q.Open(); !q.Eof(); q.Next()) names.push_back(q.FieldByName("data").AsString());
  }
  return names;
}

bool TConnection::WasCommitted(const std::string& xid) {
  CheckXid(xid);
  if (Dialect() == TSqlDialect::sdSQLite || !HasLedger()) return false;
  TQuery q(this, "select count(*) from quorsys_transacoes where xid = :xid");
  q.ParamByName("xid").SetString(xid);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

void TConnection::ForgetCommitted(int days) {
  if (Dialect() == TSqlDialect::sdSQLite || !HasLedger()) return;
  TQuery q(this, Dialect() == TSqlDialect::sdMySQL
                     ? "delete from quorsys_transacoes where momento < now() - interval " + IntToStr(days) + " day"
                     : "delete from quorsys_transacoes where momento < dateadd(-" + IntToStr(days) +
                           " day to current_timestamp)");
  q.ExecSQL();
}

void TConnection::TagSession(const std::string& tag) {
  CheckXid(tag);
  if (Dialect() == TSqlDialect::sdMySQL) {
    TQuery q(this, "select get_lock(:tag, 0)");
    q.ParamByName("tag").SetString(tag);
    q.Open();
    if (q.Fields(0).IsNull() || q.Fields(0).AsInteger() != 1)
      throw EDatabaseError("A marca '" + tag + "' já é de outra sessão do servidor");
  } else if (Dialect() == TSqlDialect::sdFirebird) {
    if (TaggedSession(tag) != 0) throw EDatabaseError("A marca '" + tag + "' já é de outra sessão do servidor");
    TQuery q(this, "select rdb$set_context('USER_SESSION', 'QUORSYS_SESSAO', :tag) from rdb$database");
    q.ParamByName("tag").SetString(tag);
    q.Open();
  }
  FTag = tag;
}

int64_t TConnection::TaggedSession(const std::string& tag) {
  if (Dialect() == TSqlDialect::sdSQLite) return 0;
  TQuery q(this, Dialect() == TSqlDialect::sdMySQL
                     ? "select is_used_lock(:tag)"
                     : "select min(mon$attachment_id) from mon$context_variables"
                       " where mon$variable_name = 'QUORSYS_SESSAO' and mon$variable_value = :tag");
  q.ParamByName("tag").SetString(tag);
  q.Open();
  return q.Fields(0).IsNull() ? 0 : q.Fields(0).AsInteger();
}

void TConnection::CommitPrepared(const std::string& xid) { EndPrepared(xid, true); }

void TConnection::RollbackPrepared(const std::string& xid) { EndPrepared(xid, false); }

void TConnection::EndPrepared(const std::string& xid, bool commit) {
  CheckXid(xid);
  if (FInTransaction) throw EDatabaseError("Transação já iniciada");
  try {
    if (Dialect() == TSqlDialect::sdMySQL)
      Session().once << (commit ? "XA COMMIT " : "XA ROLLBACK ") + QuoteSqlText(xid);
    else if (Dialect() == TSqlDialect::sdFirebird)
      FirebirdEndLimbo(*this, xid, commit);
    else
      throw EDatabaseError("O SQLite não tem transações em duas fases");
  } catch (const EDatabaseError&) {
    throw;
  } catch (const std::exception& e) {
    throw Failed(e, commit);
  }
}

// A few: the statements a sale runs over and over.
constexpr size_t kStatementsKept = 64;

std::unique_ptr<soci::statement> TConnection::TakePrepared(const std::string& sql) {
  if (Dialect() != TSqlDialect::sdSQLite) return nullptr;
  for (auto it = FStatements.begin(); it != FStatements.end(); ++it)
    if (it->first == sql) {
      std::unique_ptr<soci::statement> st = std::move(it->second);
      FStatements.erase(it);
      return st;
    }
  return nullptr;
}

void TConnection::KeepPrepared(const std::string& sql, std::unique_ptr<soci::statement> statement) {
  FStatements.emplace_front(sql, std::move(statement));
  if (FStatements.size() > kStatementsKept) FStatements.pop_back();
}

void TConnection::EndStatement(bool ok) {
  if (FInTransaction || Dialect() != TSqlDialect::sdFirebird) return;
  TFirebirdWatch watch(*this);
  if (ok)
    Session().commit();
  else
    Session().rollback();
}

void TConnection::ExecSQL(const std::string& sql) {
  TQuery q(this, sql);
  q.ExecSQL();
}

// ============================================================ TField

const Variant& TField::Value() const {
  if (!FQuery->FActive || FQuery->Eof()) throw EDatabaseError("Sem registro atual para o campo '" + FFieldName + "'");
  return FQuery->FRows[FQuery->FRecNo][FIndex];
}

Currency TField::AsCurrency() const {
  const Variant& v = Value();
  Currency c;
  switch (v.VarType()) {
    case TVarType::varNull: return c;
    case TVarType::varBoolean:
    case TVarType::varInteger: return Currency(v.AsInteger());
    case TVarType::varString:
      if (Currency::TryFromString(v.AsString(), c)) return c;
      break;
    default: break;
  }
  return Currency(v.AsFloat());
}

// ============================================================ TQuery

// The work of running one statement on SOCI.
struct TQueryRunner {
  TQuery& q;
  TConnection& conn;
  std::vector<Holder> params;
  soci::row row;  // lives as long as the statement's binding to it

  // Binds every placeholder of the numbered text to its parameter's value.
  void BindParams(soci::statement& st, const std::vector<std::string>& names) {
    params.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      const TParam* p = nullptr;
      for (const TParam& cand : q.FParams)
        if (SameText(cand.Name(), names[i])) p = &cand;
      if (!p || !p->Bound()) throw EDatabaseError("Parâmetro '" + names[i] + "' sem valor");
      Holder& h = params[i];
      const std::string name = "p" + std::to_string(i);
      if (p->Money()) {
        BindMoney(st, i, *p->Money(), h, name);
        continue;
      }
      const Variant& v = p->Value();
      switch (v.VarType()) {
        case TVarType::varNull:
          h.ind = soci::i_null;
          st.exchange(soci::use(h.text, h.ind, name));
          break;
        case TVarType::varBoolean:
        case TVarType::varInteger:
          h.integer = v.AsInteger();
          st.exchange(soci::use(h.integer, name));
          break;
        case TVarType::varDouble:
          h.real = v.AsFloat();
          st.exchange(soci::use(h.real, name));
          break;
        case TVarType::varDate:
          h.time = DateTimeToTm(v.AsDateTime());
          st.exchange(soci::use(h.time, name));
          break;
        case TVarType::varString:
          h.text = v.AsString();
          if (p->IsBlob() && conn.Dialect() == TSqlDialect::sdFirebird) {
            h.blob = std::make_unique<soci::blob>(conn.Session());
            if (!h.text.empty()) h.blob->append(h.text.data(), h.text.size());
            st.exchange(soci::use(*h.blob, name));
          } else {
            st.exchange(soci::use(h.text, name));
          }
          break;
      }
    }
  }

  // Money as its exact decimal. MariaDB takes the text: a DECIMAL column
  // rounds it half away from zero, a DOUBLE one reads it. Firebird's client
  // reads a double into a NUMERIC by its binary digits (0.285, a little
  // less, as 0.28) and cuts a longer text: the parameter gets the text with
  // its column's places, rounded half away from zero as the server rounds,
  // or the nearest double when it is floating. SQLite takes the text as a
  // number where the statement names it (Run: CAST(:pN AS NUMERIC)), as its
  // DECIMAL columns take a decimal: a whole amount an INTEGER, any other
  // the nearest REAL, which is what those columns have always held and what
  // an expression compares as a number. (The parameters' description is the
  // back end's own, as in FetchFirebird.)
  __attribute__((no_sanitize("vptr"))) void BindMoney(soci::statement& st, size_t i, Currency v, Holder& h, const std::string& name) {
    h.text = v.ToString();
    switch (conn.Dialect()) {
      case TSqlDialect::sdSQLite:
      case TSqlDialect::sdMySQL: break;
      case TSqlDialect::sdFirebird: {
        const XSQLDA& da = *static_cast<soci::firebird_statement_backend*>(st.get_backend())->sqlda2p_;
        if (static_cast<int>(i) >= da.sqld) break;
        const XSQLVAR& var = da.sqlvar[i];
        switch (var.sqltype & ~1) {
          case SQL_SHORT: case SQL_LONG: case SQL_INT64: {
            const int casas = -var.sqlscale;
            h.text = v.Rounded(std::min(casas, 4)).ToString(casas);
            break;
          }
          case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT:
            h.real = v.ToDouble();
            st.exchange(soci::use(h.real, name));
            return;
        }
        break;
      }
    }
    st.exchange(soci::use(h.text, name));
  }

  void FetchDynamic(soci::statement& st) {
    soci::row& r = row;
    st.exchange(soci::into(r));
    st.define_and_bind();
    bool got = st.execute(true);
    for (size_t i = 0; i < r.size(); ++i) {
      const soci::column_properties& cp = r.get_properties(i);
      TFieldType type = TFieldType::ftString;
      switch (cp.get_data_type()) {
        case soci::dt_string: case soci::dt_xml: type = TFieldType::ftString; break;
        case soci::dt_date: type = TFieldType::ftDateTime; break;
        case soci::dt_double: type = TFieldType::ftFloat; break;
        case soci::dt_integer: type = TFieldType::ftInteger; break;
        case soci::dt_long_long: case soci::dt_unsigned_long_long: type = TFieldType::ftLargeint; break;
        case soci::dt_blob: type = TFieldType::ftBlob; break;
      }
      q.FFields.emplace_back(q, static_cast<int>(i), cp.get_name(), type);
    }
    while (got) {
      std::vector<Variant> values(r.size());
      for (size_t i = 0; i < r.size(); ++i) {
        if (r.get_indicator(i) == soci::i_null) continue;
        switch (r.get_properties(i).get_data_type()) {
          case soci::dt_date: values[i] = Variant::FromDateTime(FromTm(r.get<std::tm>(i))); break;
          case soci::dt_double: values[i] = r.get<double>(i); break;
          case soci::dt_integer: values[i] = r.get<int>(i); break;
          case soci::dt_long_long: values[i] = r.get<long long>(i); break;
          case soci::dt_unsigned_long_long: values[i] = static_cast<long long>(r.get<unsigned long long>(i)); break;
          default: values[i] = r.get<std::string>(i); break;
        }
      }
      q.FRows.push_back(std::move(values));
      got = st.fetch();
    }
  }

  // SOCI's Firebird back end cannot describe blob columns for rows of
  // unknown shape (its public describe_column refuses them), so the columns
  // are read from the statement's own description and bound one by one.
  // That description is reached through the back end's class, whose type
  // information Debian's libsoci_firebird does not export: this function
  // and BindMoney stay out of the sanitizers' dynamic type check, which
  // needs it.
  __attribute__((no_sanitize("vptr"))) void FetchFirebird(soci::statement& st) {
    auto* be = static_cast<soci::firebird_statement_backend*>(st.get_backend());
    const int n = be->prepare_for_describe();
    std::vector<Holder> cols(n);
    for (int i = 0; i < n; ++i) {
      const XSQLVAR& var = be->sqldap_->sqlvar[i];
      std::string name(var.aliasname, var.aliasname_length);
      TFieldType type;
      Holder& h = cols[i];
      switch (var.sqltype & ~1) {
        case SQL_TEXT: case SQL_VARYING:
          type = TFieldType::ftString;
          st.exchange(soci::into(h.text, h.ind));
          break;
        case SQL_SHORT: case SQL_LONG: case SQL_INT64:
          if (var.sqlscale < 0) {
            type = TFieldType::ftFloat;
            st.exchange(soci::into(h.real, h.ind));
          } else {
            type = (var.sqltype & ~1) == SQL_INT64 ? TFieldType::ftLargeint : TFieldType::ftInteger;
            st.exchange(soci::into(h.integer, h.ind));
          }
          break;
        case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT:
          type = TFieldType::ftFloat;
          st.exchange(soci::into(h.real, h.ind));
          break;
        case SQL_TIMESTAMP: case SQL_TYPE_DATE: case SQL_TYPE_TIME:
          type = TFieldType::ftDateTime;
          st.exchange(soci::into(h.time, h.ind));
          break;
        case SQL_BLOB:
          type = TFieldType::ftBlob;
          h.blob = std::make_unique<soci::blob>(conn.Session());
          st.exchange(soci::into(*h.blob, h.ind));
          break;
        default:
          throw EDatabaseError("Tipo de coluna não suportado: " + name);
      }
      q.FFields.emplace_back(q, i, name, type);
    }
    st.define_and_bind();
    bool got = st.execute(true);
    while (got) {
      std::vector<Variant> values(n);
      for (int i = 0; i < n; ++i) {
        const Holder& h = cols[i];
        if (h.ind == soci::i_null) continue;
        switch (q.FFields[i].DataType()) {
          case TFieldType::ftString: values[i] = h.text; break;
          case TFieldType::ftInteger: case TFieldType::ftLargeint: values[i] = h.integer; break;
          case TFieldType::ftFloat: values[i] = h.real; break;
          case TFieldType::ftDateTime: values[i] = Variant::FromDateTime(FromTm(h.time)); break;
          case TFieldType::ftBlob: {
            std::string bytes(h.blob->get_len(), '\0');
            if (!bytes.empty()) h.blob->read(0, bytes.data(), bytes.size());
            values[i] = bytes;
            break;
          }
        }
      }
      q.FRows.push_back(std::move(values));
      got = st.fetch();
    }
  }

  void Execute(const std::string& sql, const std::vector<std::string>& names, bool withRows) {
    // Watched from the start: a Firebird transaction is begun at the server.
    TFirebirdWatch watch(conn);
    if (conn.Dialect() == TSqlDialect::sdFirebird) FirebirdBegin(conn);
    std::unique_ptr<soci::statement> prepared = conn.TakePrepared(sql);
    const bool novo = !prepared;
    if (novo) prepared = std::make_unique<soci::statement>(conn.Session());
    soci::statement& st = *prepared;
    try {
      // Prepared first: Firebird describes the parameters money binds by. A
      // prepare that fails (the connection lost) is freed below like any
      // other failure, since the driver frees it in its destructor and raises
      // there when the free fails too, which would end the program.
      if (novo) {
        st.alloc();
        st.prepare(sql);
      }
      BindParams(st, names);
      if (!withRows) {
        st.define_and_bind();
        st.execute(true);
        q.FRowsAffected = RowsAffected(st);
      } else if (conn.Dialect() == TSqlDialect::sdFirebird) {
        FetchFirebird(st);
      } else {
        FetchDynamic(st);
      }
      // Freed here, where a free that fails is this statement's failure:
      // the connection can be lost, or cut by the watch, right after the
      // answer came.
      if (conn.Dialect() == TSqlDialect::sdFirebird) FirebirdFree(st);
    } catch (const std::exception&) {
      // One that failed is not kept; its own failure is the one to report.
      if (conn.Dialect() == TSqlDialect::sdFirebird) try {
          FirebirdFree(st);
        } catch (const std::exception&) {
        }
      throw;
    }
    // Kept for the next run, without this run's values and row.
    if (conn.Dialect() == TSqlDialect::sdSQLite) {
      ResetSqlite(st);
      st.bind_clean_up();
      conn.KeepPrepared(sql, std::move(prepared));
    }
  }

  void Run(bool withRows) {
    std::vector<std::string> names;
    // SQLite has no parameter of a decimal kind: money's text is cast there.
    std::function<bool(const std::string&)> numeric;
    if (conn.Dialect() == TSqlDialect::sdSQLite)
      numeric = [this](const std::string& name) {
        bool money = false;
        for (const TParam& p : q.FParams)
          if (SameText(p.Name(), name)) money = p.Money().has_value();
        return money;
      };
    const std::string sql = NumberPlaceholders(q.FSQL, names, numeric);
    // A MySQL change outside a transaction runs in one of its own.
    const bool own = !withRows && conn.Dialect() == TSqlDialect::sdMySQL && !conn.InTransaction();
    try {
      if (own) conn.Session().begin();
      Execute(sql, names, withRows);
    } catch (const std::exception& e) {
      // The statement's own error is the one to report.
      const EDatabaseError error = conn.Failed(e);
      try {
        if (own && conn.Connected())
          conn.Session().rollback();
        else if (conn.Connected())
          conn.EndStatement(false);
      } catch (const std::exception&) {
      }
      throw error;
    }
    try {
      if (own)
        conn.Session().commit();
      else
        conn.EndStatement(true);
    } catch (const std::exception& e) {
      throw conn.Failed(e, true);
    }
  }
};

TQuery::TQuery(TConnection* connection, std::string sql) : Connection(connection), FSQL(std::move(sql)) {}

TConnection& TQuery::Conn() const {
  if (!Connection) throw EDatabaseError("Consulta sem conexão");
  return *Connection;
}

void TQuery::SetSQL(std::string sql) {
  Close();
  FSQL = std::move(sql);
  FParams.clear();
}

void TQuery::AddSQL(std::string_view line) {
  Close();
  if (!FSQL.empty()) FSQL += "\n";
  FSQL += line;
}

TParam& TQuery::ParamByName(const std::string& name) {
  for (TParam& p : FParams)
    if (SameText(p.Name(), name)) return p;
  return FParams.emplace_back(name);
}

void TQuery::Open() {
  Close();
  TQueryRunner runner{*this, Conn(), {}, {}};
  try {
    runner.Run(true);
  } catch (...) {
    FFields.clear();
    FRows.clear();
    throw;
  }
  FActive = true;
}

int64_t TQuery::ExecSQL() {
  Close();
  TQueryRunner runner{*this, Conn(), {}, {}};
  runner.Run(false);
  return FRowsAffected;
}

void TQuery::Close() {
  FActive = false;
  FFields.clear();
  FRows.clear();
  FRecNo = 0;
}

const TField& TQuery::Fields(int index) const {
  if (index < 0 || index >= FieldCount()) throw EDatabaseError("Índice de campo fora dos limites: " + IntToStr(index));
  return FFields[index];
}

const TField* TQuery::FindField(std::string_view name) const {
  for (const TField& f : FFields)
    if (SameText(f.FieldName(), name)) return &f;
  return nullptr;
}

const TField& TQuery::FieldByName(std::string_view name) const {
  const TField* f = FindField(name);
  if (!f) throw EDatabaseError("Campo '" + std::string(name) + "' não encontrado");
  return *f;
}
