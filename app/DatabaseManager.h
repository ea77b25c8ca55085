// The schema update: brings a local database (SQLite or Firebird) up to the
// entity model. It adds the tables, columns and references the database
// lacks and never drops or changes what exists; columns the model does not
// know stay as they are.
#pragma once

#include <string>
#include <vector>

#include "platform/db/Database.h"

class TDatabaseManager {
public:
  explicit TDatabaseManager(TConnection& connection) : FConnection(connection) {}

  // Runs the update; returns the statements it ran (none when the database
  // already matches the model). Raises EDatabaseError.
  std::vector<std::string> Update();

private:
  TConnection& FConnection;
};
