// The schema update: brings a local database (SQLite, Firebird or
// MariaDB/MySQL) up to the entity model. It adds the tables, columns,
// references and indexes the database lacks, and widens a column the model
// has grown (a longer text, or a number with decimals where the database
// keeps an integer) keeping every row; it never drops or narrows anything,
// and columns the model does not know stay as they are.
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
