// A user of a test's database server with the rights a till's user needs
// (README), as an administrator who keeps the making of tables to himself
// gives them: the data rights (select, insert, update, delete) on the
// tables of one database, on Firebird the ending of its own sessions
// (delete on MON$ATTACHMENTS) too, and no right to make tables unless
// asked for. Made through the administrator's connection to that database
// (MariaDB's root, Firebird's SYSDBA), dropped at the end.
#pragma once

#include <string>

#include "platform/db/Database.h"

namespace fake {

class UsuarioDoCaixa {
public:
  // MariaDB: the rights on the whole database, tables made later included;
  // Firebird: on each table there now (Concede gives them on one made
  // later). `criaTabelas`: the right to make tables too.
  explicit UsuarioDoCaixa(TConnection& administrador, bool criaTabelas = false);
  ~UsuarioDoCaixa();
  UsuarioDoCaixa(const UsuarioDoCaixa&) = delete;
  UsuarioDoCaixa& operator=(const UsuarioDoCaixa&) = delete;

  const std::string& Nome() const { return nome_; }
  const std::string& Senha() const { return senha_; }
  // The administrator's database as this user.
  TConnectionParams Parametros() const;
  // Firebird: the data rights on a table made after the user.
  void Concede(const std::string& tabela);

private:
  TConnection& administrador_;
  std::string nome_, senha_;
};

}  // namespace fake
