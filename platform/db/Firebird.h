// Firebird's own calls on a connection's SOCI session, for what SOCI has no
// call for: the transaction's parameters (its lock wait), its prepared
// phase, transactions in limbo, an attach given up when the server does not
// answer it in time, and a call cut off when the server does not answer in
// time. Used by Database.cpp only.
#pragma once

#include <ibase.h>
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/Database.h"

namespace soci { class statement; }

// The client library's words for a failed call.
std::string FirebirdStatusText(const ISC_STATUS* status);

// Starts the session's transaction unless one is under way: snapshot, and a
// row another transaction holds waited for the connection's LockWaitTimeout
// seconds (0: until it is free), then refused. A row of a prepared
// transaction (in limbo until it is committed or rolled back, whether its
// session is still there or not) is read as it was before it, as MariaDB
// reads it, and refused at once to a change.
void FirebirdBegin(TConnection& c);

// The transaction under way prepared, its name kept as its message: the
// server lists it in RDB$TRANSACTIONS as in limbo from here on.
void FirebirdPrepare(soci::session& s, const std::string& xid);

// The transactions in limbo (prepared, neither committed nor rolled back):
// their ids and names.
std::vector<std::pair<int64_t, std::string>> FirebirdInLimbo(TConnection& c);
// The id of the transaction in limbo named `xid`; 0 when none.
int64_t FirebirdLimbo(TConnection& c, const std::string& xid);

// The transaction in limbo named `xid` committed or rolled back, from this
// connection: the server lets any session end it, its own one still there
// or not.
void FirebirdEndLimbo(TConnection& c, const std::string& xid, bool commit);

// A statement freed now, so that its destructor (which frees it, and
// cannot fail) has nothing left to do: the handle is let go of even when
// the free fails (its attachment gone, or cut by TFirebirdWatch once the
// statement had its answer), and that failure raised.
void FirebirdFree(soci::statement& st);

// A session whose server is gone, or that is closed, made safe to destroy:
// its attachment cut on this side, then its transaction handle let go, so
// that SOCI's destructor (which commits an open transaction and detaches,
// and cannot fail) neither waits for the server nor fails: a detach of it
// that still fails is taken as done. The server rolls back the transaction
// under way and keeps one prepared, in limbo.
void FirebirdForget(soci::session& s);

// The client library waits for a server that does not answer an attach
// as long as its system lets it: minutes for the connection to a machine
// that is off or out of reach, and for ever for an answer once it is
// connected (its first answer has a limit of minutes of its own). While
// one of these lives, the sockets an attach made on this thread connects
// are noted (FirebirdKeepSockets hands them to its session), and the
// attach is given `seconds` in all: past that, those sockets are shut
// down, and any it opens after fails at once, so that the attach returns
// failed with a network error (which Failed takes for a server that did
// not answer). No time limit for 0 seconds.
class TFirebirdConnectWatch {
public:
  using TSockets = std::vector<std::pair<int, ino_t>>;
  explicit TFirebirdConnectWatch(int seconds);
  ~TFirebirdConnectWatch();
  TFirebirdConnectWatch(const TFirebirdConnectWatch&) = delete;
  TFirebirdConnectWatch& operator=(const TFirebirdConnectWatch&) = delete;
  // Whether the time ran out.
  bool Expired();
  // A socket the attach connects, watched from now; false once the time ran
  // out (it is not to be connected).
  bool Watch(int socket);
  // The sockets the attach connected so far.
  TSockets Sockets();

private:
  std::mutex FMutex;
  std::condition_variable FDone;
  // The sockets, each with its inode: a number the attach closed may be
  // another thread's socket by the time the watch looks.
  TSockets FSockets;
  bool FOver = false, FExpired = false;
  std::thread FThread;
};

// The sockets the attach `watch` watched, noted as those of the session it
// made: TFirebirdWatch cuts a call on them.
void FirebirdKeepSockets(soci::session& s, TFirebirdConnectWatch& watch);

// Firebird 3 has no statement time-out: while a watch lives, a call on the
// connection that goes past its AnswerTimeout is cut off on this side, so
// that it returns with a network error or the attachment shut down (which
// Failed takes for a server that did not answer): the sockets of a
// server's session shut down, an embedded one's attachment aborted. No
// watch without a time-out or on another database.
class TFirebirdWatch {
public:
  explicit TFirebirdWatch(TConnection& c);
  ~TFirebirdWatch();
  TFirebirdWatch(const TFirebirdWatch&) = delete;
  TFirebirdWatch& operator=(const TFirebirdWatch&) = delete;

private:
  std::mutex FMutex;
  std::condition_variable FDone;
  bool FOver = false;
  std::thread FThread;
};
