// The commands that make a till folder ready, run from the terminal (the run
// command calls the first one before every start). No window opens: they
// speak on the terminal and in the log, and a failure ends with status 1.
//
//   quorsys -prepara [-firebird]   prepares a new till: the database with its
//       tables, the till row (till 1, the login at start, no back office) and
//       the first operator, a supervisor. All or nothing: a new database is
//       built under a name of its own ("BD/DATPDV.db.novo") and takes its
//       real name only when complete, so an interrupted preparation leaves no
//       database and the next run starts over. A database without any
//       operator (an older preparation that stopped half-way, an empty file)
//       is completed; a till that has operators is left as it is. With
//       "-demo" a till without products also gets a demo shop, three payment
//       forms and ten products, and prints its non-fiscal receipt into
//       "impressora.txt" in the till folder and as a PDF into "PDF" (the run
//       command asks for it). Every new till gets its document folders in
//       the till folder and the default consumer (customer 1). With
//       "-retaguarda <socket>" the till, new or prepared already, is then
//       pointed at the run command's demo back office on that MariaDB
//       socket (databases "retaguarda" and "f_auto", cfg/cfg.ini and the
//       till row), with the fuel its demo nozzle dispenses.
//   quorsys -operador [-firebird]  adds an operator to the till.
//
// The operator's name and password come from QUORSYS_OPERADOR and
// QUORSYS_SENHA (and, for -operador, QUORSYS_SUPERVISOR "S" for a
// supervisor), or are asked on the terminal. A password is never empty.
#pragma once

#include <string>

#include "platform/db/Database.h"

struct TOperadorNovo {
  std::string Nome;  // upper case, as the login types it
  std::string Senha;
  bool Supervisor = false;
};

int PreparaCaixa();
int CadastraOperador();

// On a database brought up to the model: the till row when there is none,
// set to show the login at start and with no server where an older start
// left "1", and the first operator; in one transaction.
void PreparaBanco(TConnection& conexao, const TOperadorNovo& operador);
// Adds the user with the next code, level "4" for a supervisor, else "1";
// raises when a user already has that name or login name.
void InsereOperador(TConnection& conexao, const TOperadorNovo& operador);
