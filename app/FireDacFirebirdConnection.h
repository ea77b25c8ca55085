// The connection module of the schema update, created first at start: it
// chooses the local database from the command line ("-firebird" as first or
// second argument, any case: Firebird; otherwise SQLite) and hands the
// connection to the main window, which updates the schema through it.
#pragma once

#include <memory>
#include <string>

#include "platform/db/Database.h"

// "-firebird" among the first two arguments, compared without case.
bool UsaFirebirdLocal();

class TFireDacFirebirdConnection {
public:
  // DataModuleCreate: SQLite is connected at once, Firebird at first use.
  // A database that cannot be opened is not reported here: the data module
  // opens the same one next, reports why and ends the program.
  TFireDacFirebirdConnection();

  // Connects when not yet connected; false when the database cannot be
  // opened (Erro() says why).
  bool Conecta();
  const std::string& Erro() const { return FErro; }
  // The connection, connected; raises EDatabaseError when it cannot be.
  std::shared_ptr<TConnection> CreateConnection();
  // The schema update's dialect: "SQLite" or "Firebird".
  const std::string& SQLDialect() const { return FSQLDialect; }

private:
  std::shared_ptr<TConnection> Connection;
  TConnectionParams FParams;
  std::string FSQLDialect;
  std::string FErro;
};

extern TFireDacFirebirdConnection* FireDacFirebirdConnection;
