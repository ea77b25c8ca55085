/*
 * Creates a database user with limited rights through an administrator's connection and drops it
 * on destruction. The administrator is held by reference and must outlive this object, since later
 * grants, the connection parameters and the final drop go through it. Firebird gets one grant per
 * table, MariaDB one grant for the whole database.
 */
#include "testing/bancos/UsuarioDoCaixa.h"

#include <unistd.h>

#include <atomic>
#include <vector>

namespace fake {

namespace {

constexpr const char* kDireitos = "select, insert, update, delete";

bool Firebird(const TConnection& c) { return c.Dialect() == TSqlDialect::sdFirebird; }

}  // namespace

UsuarioDoCaixa::UsuarioDoCaixa(TConnection& administrador, bool criaTabelas) : administrador_(administrador) {
  // Users are the server's, shared by every test program that runs on it.
  static std::atomic<int> usuarios{0};
  // The process id separates programs and the counter separates users within one: process 4321
  // makes quorsys_dados_4321_1, then quorsys_dados_4321_2.
  nome_ = "quorsys_dados_" + std::to_string(getpid()) + "_" + std::to_string(++usuarios);
  senha_ = "Senha-" + nome_;
  if (Firebird(administrador_)) {
    administrador_.ExecSQL("create user " + nome_ + " password '" + senha_ + "'");
    std::vector<std::string> tabelas;
    // The names are all read before the first grant runs; trim removes the blanks that pad the
    // catalog's fixed-width names.
    TQuery q(&administrador_,
             "select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0");
    for (q.Open(); !q.Eof(); q.Next()) tabelas.push_back(q.Fields(0).AsString());
    for (const std::string& tabela : tabelas) Concede(tabela);
    // Firebird 3 lets a user see its own sessions, but end them only with
    // this right.
    administrador_.ExecSQL("grant delete on mon$attachments to user " + nome_);
    if (criaTabelas) administrador_.ExecSQL("grant create table to user " + nome_);
    return;
  }
  const std::string quem = "'" + nome_ + "'@'localhost'";
  const std::string base = "`" + administrador_.Params().Database + "`.*";
  administrador_.ExecSQL("create user " + quem + " identified by '" + senha_ + "'");
  administrador_.ExecSQL("grant " + std::string(kDireitos) + (criaTabelas ? ", create" : "") + " on " + base +
                         " to " + quem);
}

UsuarioDoCaixa::~UsuarioDoCaixa() {
  // An exception leaving a destructor would end the program. MariaDB knows an account by user and
  // host, so the drop repeats the host given at creation.
  try {
    administrador_.ExecSQL(Firebird(administrador_) ? "drop user " + nome_ : "drop user '" + nome_ + "'@'localhost'");
  } catch (const EDatabaseError&) {
    // The server gone with the test's end: its users with it.
  }
}

TConnectionParams UsuarioDoCaixa::Parametros() const {
  TConnectionParams p = administrador_.Params();
  p.UserName = nome_;
  p.Password = senha_;
  p.CreateDatabase = false;
  return p;
}

void UsuarioDoCaixa::Concede(const std::string& tabela) {
  administrador_.ExecSQL("grant " + std::string(kDireitos) + " on " + CheckIdentifier(tabela) + " to user " + nome_);
}

}  // namespace fake
