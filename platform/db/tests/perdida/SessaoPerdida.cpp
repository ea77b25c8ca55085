// A till that dies in the middle of its work: opens the embedded Firebird
// file given, changes the name of item 1 in a transaction (named, when a
// name is given), prepares it when asked, and ends the process without
// closing anything, as a crash or a power cut would.
//   firebird_sessao_perdida <file> <new name> [<transaction name> [prepara]]
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/db/Database.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "uso: %s <arquivo> <nome> [<transação> [prepara]]\n", argv[0]);
    return 2;
  }
  // Never closed: _exit runs no destructor.
  TConnection conn;
  try {
    TConnectionParams p;
    p.Dialect = TSqlDialect::sdFirebird;
    p.Database = argv[1];
    p.UserName = "SYSDBA";
    conn.Open(p);
    if (argc > 3)
      conn.StartTransaction(argv[3]);
    else
      conn.StartTransaction();
    TQuery q(&conn, "update itens set nome = :nome where codigo = 1");
    q.ParamByName("nome").SetString(argv[2]);
    q.ExecSQL();
    if (argc > 4 && std::string(argv[4]) == "prepara") conn.Prepare();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    _exit(1);
  }
  _exit(0);
}
