#include "platform/db/Firebird.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <soci/firebird/soci-firebird.h>
#include <soci/soci.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

// SOCI's back end class has no type information in Debian's library, hence
// no vptr check on the cast.
__attribute__((no_sanitize("vptr"))) soci::firebird_session_backend& Backend(soci::session& s) {
  return *static_cast<soci::firebird_session_backend*>(s.get_backend());
}

// SOCI keeps the session's transaction handle private, and its library
// exports no call that reaches it. An explicit instantiation may name a
// private member: this one hands out the member's pointer.
using TTransactionMember = isc_tr_handle soci::firebird_session_backend::*;
TTransactionMember TransactionMember();
template <TTransactionMember Member>
struct TTransactionAccess {
  friend TTransactionMember TransactionMember() { return Member; }
};
template struct TTransactionAccess<&soci::firebird_session_backend::trhp_>;

// The session's transaction handle: 0 when none is under way. SOCI starts
// one with its own parameters on the next statement when it is 0.
__attribute__((no_sanitize("vptr"))) isc_tr_handle& Transaction(soci::session& s) {
  return Backend(s).*TransactionMember();
}

// The session's attachment handle (the vptr check left out as for Backend).
__attribute__((no_sanitize("vptr"))) isc_db_handle* Attachment(soci::session& s) { return &Backend(s).dbhp_; }

[[noreturn]] void Raise(const ISC_STATUS* status) {
  throw soci::firebird_soci_error(FirebirdStatusText(status), status);
}

// The watch of the attach under way on this thread, if any.
thread_local TFirebirdConnectWatch* connectWatch = nullptr;

// The attachments FirebirdForget let go of, by the address of the session's
// handle, until the session's destructor detaches them.
std::mutex forgottenMutex;
std::unordered_set<isc_db_handle*> forgotten;

void MarkForgotten(isc_db_handle* db) {
  std::lock_guard lock(forgottenMutex);
  forgotten.insert(db);
}

bool TakeForgotten(isc_db_handle* db) {
  std::lock_guard lock(forgottenMutex);
  return forgotten.erase(db) > 0;
}

// The sockets of the sessions of a server, by the address of the session's
// attachment handle, from the attach until FirebirdForget.
std::mutex socketsMutex;
std::unordered_map<isc_db_handle*, TFirebirdConnectWatch::TSockets> sessionSockets;

TFirebirdConnectWatch::TSockets SessionSockets(isc_db_handle* db) {
  std::lock_guard lock(socketsMutex);
  const auto found = sessionSockets.find(db);
  return found == sessionSockets.end() ? TFirebirdConnectWatch::TSockets{} : found->second;
}

// Each socket that is still the one noted (its number not taken by another
// since) shut down, not closed: a call of the client library that uses it
// on another thread returns with a network error, and its number stays the
// library's until the library closes it itself.
void ShutDown(const TFirebirdConnectWatch::TSockets& sockets) {
  for (const auto& [socket, inode] : sockets)
    if (struct stat st{}; ::fstat(socket, &st) == 0 && st.st_ino == inode) ::shutdown(socket, SHUT_RDWR);
}

}  // namespace

// SOCI's session detaches in its destructor and raises when the detach
// fails, which ends the program. An attachment let go of by FirebirdForget
// can fail there: the server ended it, the way to the server broke while
// the detach was being sent, or the abort left nothing to send it on. Its
// transaction is forgotten and the connection's failure already reported,
// so the server has nothing more to be told: that detach is taken as done
// and its handle let go. Every other call passes through unchanged.
extern "C" ISC_STATUS isc_detach_database(ISC_STATUS* status, isc_db_handle* db) {
  static const auto next =
      reinterpret_cast<ISC_STATUS (*)(ISC_STATUS*, isc_db_handle*)>(dlsym(RTLD_NEXT, "isc_detach_database"));
  const ISC_STATUS failed = next(status, db);
  if (!TakeForgotten(db) || !failed) return failed;
  *db = 0;
  status[0] = isc_arg_gds;
  status[1] = 0;
  status[2] = isc_arg_end;
  return 0;
}

// The client library's connect() reaches the system's through this one:
// the program's own definition comes before the system library's for every
// library it loads, and the system's is the next one found. Outside an
// attach that is watched it only passes the call on.
extern "C" int connect(int socket, const sockaddr* address, socklen_t length) {
  static const auto next = reinterpret_cast<int (*)(int, const sockaddr*, socklen_t)>(dlsym(RTLD_NEXT, "connect"));
  if (connectWatch && !connectWatch->Watch(socket)) {
    errno = ETIMEDOUT;
    return -1;
  }
  return next(socket, address, length);
}

TFirebirdConnectWatch::TFirebirdConnectWatch(int seconds) {
  connectWatch = this;
  if (seconds <= 0) return;
  FThread = std::thread([this, seconds] {
    std::unique_lock lock(FMutex);
    if (FDone.wait_for(lock, std::chrono::seconds(seconds), [this] { return FOver; })) return;
    FExpired = true;
    ShutDown(FSockets);
  });
}

TFirebirdConnectWatch::~TFirebirdConnectWatch() {
  connectWatch = nullptr;
  if (!FThread.joinable()) return;
  {
    std::lock_guard lock(FMutex);
    FOver = true;
  }
  FDone.notify_one();
  FThread.join();
}

bool TFirebirdConnectWatch::Expired() {
  std::lock_guard lock(FMutex);
  return FExpired;
}

bool TFirebirdConnectWatch::Watch(int socket) {
  std::lock_guard lock(FMutex);
  if (FExpired) return false;
  struct stat st{};
  if (::fstat(socket, &st) == 0) FSockets.emplace_back(socket, st.st_ino);
  return true;
}

TFirebirdConnectWatch::TSockets TFirebirdConnectWatch::Sockets() {
  std::lock_guard lock(FMutex);
  return FSockets;
}

void FirebirdKeepSockets(soci::session& s, TFirebirdConnectWatch& watch) {
  std::lock_guard lock(socketsMutex);
  sessionSockets[Attachment(s)] = watch.Sockets();
}

std::string FirebirdStatusText(const ISC_STATUS* status) {
  std::string text;
  char buf[512];
  const ISC_STATUS* p = status;
  while (fb_interpret(buf, sizeof buf, &p)) {
    if (!text.empty()) text += "\n";
    text += buf;
  }
  return text;
}

void FirebirdBegin(TConnection& c) {
  soci::session& s = c.Session();
  isc_tr_handle& tr = Transaction(s);
  if (tr) return;
  std::string tpb = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait, isc_tpb_ignore_limbo};
  if (const int wait = c.Params().LockWaitTimeout; wait > 0) {
    tpb += static_cast<char>(isc_tpb_lock_timeout);
    tpb += static_cast<char>(sizeof(ISC_LONG));
    for (size_t i = 0; i < sizeof(ISC_LONG); ++i) tpb += static_cast<char>((wait >> (8 * i)) & 0xff);
  }
  ISC_STATUS_ARRAY status{};
  if (isc_start_transaction(status, &tr, 1, Attachment(s), static_cast<unsigned short>(tpb.size()), tpb.data()))
    Raise(status);
}

void FirebirdPrepare(soci::session& s, const std::string& xid) {
  ISC_STATUS_ARRAY status{};
  if (isc_prepare_transaction2(status, &Transaction(s), static_cast<unsigned short>(xid.size()),
                               reinterpret_cast<const ISC_UCHAR*>(xid.data())))
    Raise(status);
}

// RDB$TRANSACTIONS gets a row when a transaction is prepared with a message
// (state 1, in limbo; the message as the description, a blob). Committed by
// its own session, the row goes; committed from another one it stays with
// state 2, and rolled back with state 3.
std::vector<std::pair<int64_t, std::string>> FirebirdInLimbo(TConnection& c) {
  TQuery q(&c,
           "select rdb$transaction_id, rdb$transaction_description from rdb$transactions"
           " where rdb$transaction_state = 1");
  std::vector<std::pair<int64_t, std::string>> limbo;
  for (q.Open(); !q.Eof(); q.Next()) limbo.emplace_back(q.Fields(0).AsInteger(), q.Fields(1).AsString());
  return limbo;
}

int64_t FirebirdLimbo(TConnection& c, const std::string& xid) {
  for (const auto& [id, nome] : FirebirdInLimbo(c))
    if (nome == xid) return id;
  return 0;
}

void FirebirdEndLimbo(TConnection& c, const std::string& xid, bool commit) {
  const int64_t id = FirebirdLimbo(c, xid);
  if (id == 0) throw EDatabaseError("Transação preparada não encontrada: " + xid);
  TFirebirdWatch watch(c);
  ISC_STATUS_ARRAY status{};
  isc_tr_handle tr = 0;
  const ISC_ULONG id32 = static_cast<ISC_ULONG>(id);
  if (isc_reconnect_transaction(status, Attachment(c.Session()), &tr, sizeof id32,
                                reinterpret_cast<const ISC_SCHAR*>(&id32)))
    Raise(status);
  if (commit ? isc_commit_transaction(status, &tr) : isc_rollback_transaction(status, &tr)) {
    const std::string text = FirebirdStatusText(status);
    ISC_STATUS_ARRAY ignored{};
    fb_disconnect_transaction(ignored, &tr);
    throw soci::firebird_soci_error(text, status);
  }
}

__attribute__((no_sanitize("vptr"))) void FirebirdFree(soci::statement& st) {
  auto* be = static_cast<soci::firebird_statement_backend*>(st.get_backend());
  ISC_STATUS_ARRAY status{};
  if (!be || !be->stmtp_ || !isc_dsql_free_statement(status, &be->stmtp_, DSQL_drop)) return;
  be->stmtp_ = 0;
  Raise(status);
}

void FirebirdForget(soci::session& s) {
  ISC_STATUS_ARRAY status{};
  // The attachment cut first: a transaction handle let go of while the
  // server still hears this client is rolled back there, a prepared one
  // too, which the server is to keep.
  fb_cancel_operation(status, Attachment(s), fb_cancel_abort);
  MarkForgotten(Attachment(s));
  {
    std::lock_guard lock(socketsMutex);
    sessionSockets.erase(Attachment(s));
  }
  if (isc_tr_handle& tr = Transaction(s)) {
    fb_disconnect_transaction(status, &tr);
    tr = 0;
  }
}

TFirebirdWatch::TFirebirdWatch(TConnection& c) {
  const int seconds = c.Params().AnswerTimeout;
  if (c.Dialect() != TSqlDialect::sdFirebird || seconds <= 0 || !c.Connected()) return;
  isc_db_handle* db = Attachment(c.Session());
  // A server's session is cut by its sockets: the client library's abort
  // closes the socket, and a call on this connection's thread that was about
  // to wait on it then waited on whatever took its number next, for ever.
  // Shut down, the socket wakes the call, and the library closes it when
  // the connection is forgotten, on its own thread.
  FThread = std::thread([this, db, seconds, sockets = SessionSockets(db)] {
    std::unique_lock lock(FMutex);
    if (FDone.wait_for(lock, std::chrono::seconds(seconds), [this] { return FOver; })) return;
    if (!sockets.empty()) return ShutDown(sockets);
    ISC_STATUS_ARRAY status{};
    fb_cancel_operation(status, db, fb_cancel_abort);
  });
}

TFirebirdWatch::~TFirebirdWatch() {
  if (!FThread.joinable()) return;
  {
    std::lock_guard lock(FMutex);
    FOver = true;
  }
  FDone.notify_one();
  FThread.join();
}
