// Database access over SOCI 4: a connection to SQLite (a file, the till's
// local default), Firebird (a file through the embedded engine, or a server)
// or MySQL/MariaDB, and a query class in the manner the programs use: SQL
// text with ":name" parameters, Open / ExecSQL, fields by name, First /
// Next / Eof. Values always travel as parameters; names of tables and
// columns that a program puts into SQL text pass CheckIdentifier first.
// Money travels as money: TParam::SetCurrency binds its exact decimal and
// TField::AsCurrency reads it back, never through a truncating double.
//
// An SQLite file is opened in write-ahead-log mode, and its upper() folds
// every letter, accented ones too, as the other databases' does.
//
// Outside an explicit transaction every statement commits on its own (the
// Firebird session is committed after each statement, so that a reader
// always sees what other connections committed; a MySQL statement that
// changes rows runs in a transaction of its own, so that one the server
// never answered was not done: only its commit can be left unconfirmed).
//
// A MySQL or Firebird connection with time-outs gives up on a server that
// stops answering: the statement fails as dfNoAnswer (or dfUnconfirmed for
// a commit), and the connection is dropped, so that the next use connects
// again (Firebird: the call is cut off by a watch, its attachment aborted on
// this side; an attach to a server, by a watch that shuts its sockets down).
//
// A transaction started with a name commits in two phases: Prepare, then
// Commit. Once prepared the server keeps it, with its locks, across a lost
// connection and its own restart, until it is committed or rolled back by
// its name from a connection other than a living one that runs it, and
// lists it meanwhile (MariaDB: XA START, END, PREPARE, COMMIT and XA
// RECOVER; Firebird: the transaction prepared with its name as the message,
// in limbo once its connection is gone, listed in RDB$TRANSACTIONS). The
// transaction writes its own name into the table quorsys_transacoes of its
// database as it starts (the table is made there the first time, unless an
// administrator made it for a user who may not make tables), so the name
// is there exactly when the transaction was committed: a client whose
// commit went unanswered learns for certain what the server did. It ends
// the old session (EndSession), then a transaction still prepared was not
// committed yet, and one no longer listed was committed if its name is in
// that table (WasCommitted), whoever ended it. SQLite has no such
// transactions.
//
// While a named transaction is under way on MariaDB, its session is ended
// by the server once its client has been silent for twice the answer's
// time (the session's wait_timeout, put back when the transaction ends), so
// that what a client gone with its route had prepared is freed from its
// session within a bounded time, for another client to commit. Firebird 3
// has no such limit (it sees a client gone with its route only through
// its system's keepalive, hours by default), but lets any session end a
// prepared transaction, its own session still there or not: one prepared
// that has lived twice the answer's time since it started is past its
// limit (PreparedPastLimit), for another client to commit; one not
// prepared past that limit (UnpreparedPastLimit) is of a client that is
// gone or gave up, whose session another client may end (EndSession), the
// server then rolling it back.
//
// A session can be tagged with a name of the client's (TagSession) for as
// long as it lasts, and the server tells which session holds a tag
// (TaggedSession): MariaDB as a named lock (GET_LOCK, IS_USED_LOCK),
// Firebird as a context variable of the session (MON$CONTEXT_VARIABLES). A
// client ends a session of its own only once the server shows it holds the
// client's tag, never by its id alone, which a restarted server gives anew.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Currency.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"

namespace soci {
class session;
class statement;
}

// What a failure means for the work under way, beyond the driver's words.
enum class TDbFailure {
  dfOther,        // the statement was refused (or the program erred): not done
  dfNoAnswer,     // the server did not answer, or could not be reached: not done
  dfUnconfirmed,  // the server did not answer a commit: it may have done it
  dfLocked,       // a row another connection held past the wait, or a deadlock: not done
};

class EDatabaseError : public Exception {
public:
  explicit EDatabaseError(const std::string& msg, TDbFailure failure = TDbFailure::dfOther)
      : Exception(msg), Failure(failure) {}
  TDbFailure Failure;
};

// The failure an exception stands for: dfOther for any that is not a
// database error.
TDbFailure DatabaseFailure(const std::exception& e);

enum class TSqlDialect { sdSQLite, sdFirebird, sdMySQL };

// A table a program keeps for itself on a server's database: its name and
// the statements that make it there, run in order.
struct TOwnTable {
  std::string Name;
  std::vector<std::string> Statements;
};

// Tables of the program's own missing from a database, which its user
// could not make (a user with data rights only): each one, for an
// administrator to make with its statements, and the server's refusal.
class EMissingTables : public EDatabaseError {
public:
  struct TMissing {
    TOwnTable Table;
    std::string Refusal;
  };
  explicit EMissingTables(std::vector<TMissing> missing);
  std::vector<TMissing> Missing;
};

struct TConnectionParams {
  TSqlDialect Dialect = TSqlDialect::sdSQLite;
  // SQLite: the file. Firebird: the file (on the server when Server is set,
  // else opened by the embedded engine). MySQL: the database name.
  std::string Database;
  std::string Server;    // Firebird or MySQL host; empty for an embedded Firebird file
  int Port = 0;          // MySQL; 0 for the default
  std::string Socket;    // MySQL local socket, used instead of host and port when set
  std::string UserName;
  std::string Password;
  bool CreateDatabase = false;  // create a missing SQLite or embedded Firebird file
  // In seconds (0: the driver's and the server's own): to connect (MySQL;
  // a Firebird server: the whole attach, its connection and its answers);
  // for the server to answer a statement (MySQL's read and write time-outs;
  // on Firebird a statement, a commit or a prepare); for a statement to wait
  // for a row another connection holds (MySQL's session lock waits,
  // Firebird's transactions' lock time-out; kept below the answer's).
  int ConnectTimeout = 5;
  int AnswerTimeout = 0;
  int LockWaitTimeout = 0;
};

// A name a program may put into SQL text: a letter or "_", then letters,
// digits or "_".
bool IsValidIdentifier(std::string_view name);
// Returns the name, or raises EDatabaseError when it is not an identifier.
const std::string& CheckIdentifier(const std::string& name);

class TConnection {
public:
  TConnection();
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  // Raises EDatabaseError with the driver's message.
  void Open(const TConnectionParams& params);
  // The session ended: a transaction under way is rolled back, one
  // prepared is left to the server, which keeps it.
  void Close();
  bool Connected() const;
  // Why the connection was dropped (its server did not answer); empty when
  // it was not, and once it is opened again.
  const std::string& Lost() const { return FLost; }
  const TConnectionParams& Params() const { return FParams; }
  TSqlDialect Dialect() const { return FParams.Dialect; }

  void StartTransaction();
  // A transaction named `xid` (1 to 64 of letters, digits, '.', '-', '_'),
  // committed in two phases: Prepare, then Commit. Rollback ends it,
  // prepared or not. A name is given once: committed, it is kept
  // (WasCommitted), and a second transaction of that name is refused.
  void StartTransaction(const std::string& xid);
  // The named transaction's work ended and prepared: from here the server
  // keeps it whatever happens to this connection.
  void Prepare();
  void Commit();
  void Rollback();
  bool InTransaction() const { return FInTransaction; }
  // The name of the transaction under way; empty for an unnamed one.
  const std::string& TransactionName() const { return FXid; }

  // The server's id of this connection's session (MariaDB CONNECTION_ID(),
  // Firebird CURRENT_CONNECTION), read when it opened.
  int64_t SessionId() const { return FSessionId; }
  // Ends another session of the same server and returns once it is gone
  // (none by that id: nothing to do); what it had not prepared the server
  // rolls back.
  void EndSession(int64_t id);
  // Whether the server holds a prepared transaction of that name.
  bool IsPrepared(const std::string& xid);
  // Whether the prepared transaction `xid`, the session that runs it still
  // there, has lived past the limit of a named transaction (twice its own
  // client's AnswerTimeout since it started, as it noted it; none without
  // one; this connection's for a transaction that noted none) on a server
  // that lets another session end it meanwhile (Firebird). Never on
  // MariaDB, which ends that session itself once it is idle that long.
  bool PreparedPastLimit(const std::string& xid);
  // The named transactions not prepared, of sessions other than this one,
  // that have lived past the limit of a named transaction (as for
  // PreparedPastLimit, by the server's clock) on a server that keeps the
  // session of a client gone silent (Firebird): each one's session and
  // name. None on MariaDB, which ends such a session itself once its
  // client is silent that long.
  std::vector<std::pair<int64_t, std::string>> UnpreparedPastLimit();
  // The names of every transaction the server holds prepared.
  std::vector<std::string> PreparedTransactions();
  // The table quorsys_transacoes as this program makes it on a database of
  // that kind.
  static TOwnTable Ledger(TSqlDialect dialect);
  // Whether this database has the table (MariaDB: of the connection's
  // database; a table the user has no right on is not seen there).
  bool HasTable(const std::string& name);
  // Each table made where it is missing, looked for first, so that a user
  // with data rights only works where an administrator made them; raises
  // EMissingTables for those still missing that the user could not make.
  void MakeTables(const std::vector<TOwnTable>& tables);

  // Whether the named transaction was committed: its name is in
  // quorsys_transacoes (false when that table does not exist yet).
  bool WasCommitted(const std::string& xid);
  // The names written before `days` days ago forgotten (a client that has
  // not asked for its answer by then never will).
  void ForgetCommitted(int days);
  // This session tagged `tag` (1 to 64 letters, digits, '.', '-', '_') until
  // it ends; raises EDatabaseError when another session holds that tag.
  void TagSession(const std::string& tag);
  // The tag this session holds (empty: none).
  const std::string& SessionTag() const { return FTag; }
  // The id of the session of this server that holds `tag`, 0 when none does.
  int64_t TaggedSession(const std::string& tag);
  // The prepared transaction of that name committed or rolled back, from
  // this connection (it must not be in a transaction of its own).
  void CommitPrepared(const std::string& xid);
  void RollbackPrepared(const std::string& xid);

  // Runs a statement without parameters (DDL, fixed statements).
  void ExecSQL(const std::string& sql);

  // Raises EDatabaseError when closed, as dfNoAnswer when it was dropped.
  soci::session& Session();
  // After a statement outside a transaction: make it durable and visible.
  void EndStatement(bool ok);
  // The failure of a statement or of the session's own work: the database
  // error it is, the connection dropped when the server did not answer.
  EDatabaseError Failed(const std::exception& e, bool commit = false);

  // An SQLite statement prepared before on this connection for that text
  // (its placeholders numbered), taken out of the cache; null when there is
  // none. Keep returns one that ran to its end, unbound, for the next run.
  std::unique_ptr<soci::statement> TakePrepared(const std::string& sql);
  void KeepPrepared(const std::string& sql, std::unique_ptr<soci::statement> statement);

private:
  void EndPrepared(const std::string& xid, bool commit);
  // Whether this database has quorsys_transacoes; made when it has not
  // (EMissingTables when it cannot be).
  bool HasLedger();
  void MakeLedger();
  // The seconds a named transaction of this client may live with it
  // silent: twice the answer's time (0: no limit).
  int NamedLimit() const { return std::max(FParams.AnswerTimeout, 0) * 2; }
  // MariaDB's idle limit of the session shortened while a named transaction
  // is under way, and put back.
  void LimitIdle(bool limit);
  void UnlimitIdle();
  std::unique_ptr<soci::session> FSession;
  // The statements kept, the last used first; emptied before the session
  // closes (and declared after it: gone first).
  std::list<std::pair<std::string, std::unique_ptr<soci::statement>>> FStatements;
  TConnectionParams FParams;
  bool FInTransaction = false;
  std::string FXid;        // the named transaction under way
  bool FPrepared = false;  // ... and prepared
  int64_t FSessionId = 0;
  std::string FTag;           // this session's tag
  bool FLedgerKnown = false;  // this session found (or made) quorsys_transacoes
  std::string FLost;          // why the connection was dropped
};

enum class TFieldType { ftString, ftInteger, ftLargeint, ftFloat, ftDateTime, ftBlob };

class TQuery;

// A column of the query's result, read at the current row.
class TField {
public:
  TField(const TQuery& query, int index, std::string name, TFieldType type)
      : FQuery(&query), FIndex(index), FFieldName(std::move(name)), FDataType(type) {}

  const std::string& FieldName() const { return FFieldName; }
  TFieldType DataType() const { return FDataType; }
  // The value at the current row; raises EDatabaseError when there is none.
  const Variant& Value() const;
  bool IsNull() const { return Value().IsNull(); }
  std::string AsString() const { return Value().AsString(); }
  int64_t AsInteger() const { return Value().AsInteger(); }
  double AsFloat() const { return Value().AsFloat(); }
  // Money to the ten-thousandth, from the decimal the column holds (a double
  // by its shortest text: 0.285 stays 0.285); null gives 0.
  Currency AsCurrency() const;
  TDateTime AsDateTime() const { return Value().AsDateTime(); }
  bool AsBoolean() const { return Value().AsBoolean(); }

private:
  const TQuery* FQuery;
  int FIndex;
  std::string FFieldName;
  TFieldType FDataType;
};

class TParam {
public:
  explicit TParam(std::string name) : FName(std::move(name)) {}
  const std::string& Name() const { return FName; }
  const Variant& Value() const { return FValue; }
  bool IsBlob() const { return FBlob; }
  // Set by SetCurrency: the money bound as its exact decimal.
  const std::optional<Currency>& Money() const { return FMoney; }
  bool Bound() const { return FBound; }

  void SetNull() { Set(Variant(), false); }
  void SetString(const std::string& v) { Set(Variant(v), false); }
  void SetInteger(int64_t v) { Set(Variant(static_cast<long long>(v)), false); }
  void SetFloat(double v) { Set(Variant(v), false); }
  // Money, bound as its exact decimal (a DECIMAL column rounds it to its
  // places half away from zero); Value() holds its nearest double.
  void SetCurrency(Currency v) {
    Set(Variant(v.ToDouble()), false);
    FMoney = v;
  }
  void SetDateTime(TDateTime v) { Set(Variant::FromDateTime(v), false); }
  void SetBoolean(bool v) { Set(Variant(v ? 1 : 0), false); }
  // Bytes for a binary (blob) column.
  void SetBlob(const std::string& bytes) { Set(Variant(bytes), true); }
  TParam& operator=(const Variant& v) { Set(v, false); return *this; }

private:
  void Set(Variant v, bool blob) { FValue = std::move(v); FBlob = blob; FBound = true; FMoney.reset(); }
  std::string FName;
  Variant FValue;
  std::optional<Currency> FMoney;
  bool FBlob = false;
  bool FBound = false;
};

class TQuery {
public:
  explicit TQuery(TConnection* connection = nullptr, std::string sql = "");
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;

  // The connection the query runs on; may be set or changed while closed.
  TConnection* Connection;

  const std::string& SQL() const { return FSQL; }
  // Replaces the text and forgets the parameters' values; closes the query.
  void SetSQL(std::string sql);
  // Appends one line to the text.
  void AddSQL(std::string_view line);
  // Parameter by name, ignoring case; created when the text has not got it
  // yet. Every parameter of the text needs a value before Open / ExecSQL.
  TParam& ParamByName(const std::string& name);

  // Runs a statement that gives rows and keeps them all; the first row is
  // current. Raises EDatabaseError with the driver's message.
  void Open();
  // Runs a statement without rows; returns the number of rows it changed.
  int64_t ExecSQL();
  void Close();

  bool Active() const { return FActive; }
  bool Eof() const { return FRecNo >= RecordCount(); }
  bool IsEmpty() const { return RecordCount() == 0; }
  int RecordCount() const { return static_cast<int>(FRows.size()); }
  int RecNo() const { return FRecNo; }
  void First() { FRecNo = 0; }
  void Next() { if (!Eof()) ++FRecNo; }

  int FieldCount() const { return static_cast<int>(FFields.size()); }
  const TField& Fields(int index) const;
  // The field of that name, ignoring case; raises EDatabaseError when absent.
  const TField& FieldByName(std::string_view name) const;
  const TField* FindField(std::string_view name) const;

  int64_t RowsAffected() const { return FRowsAffected; }

private:
  friend class TField;
  friend struct TQueryRunner;
  TConnection& Conn() const;
  std::string FSQL;
  std::deque<TParam> FParams;  // references stay valid as parameters are added
  std::vector<TField> FFields;
  std::vector<std::vector<Variant>> FRows;
  int FRecNo = 0;
  bool FActive = false;
  int64_t FRowsAffected = 0;
};
