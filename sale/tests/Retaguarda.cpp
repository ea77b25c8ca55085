/*
 * Points a test till at a back office database and then works on that database through the
 * program's own connection. The constructor writes the till's settings, so it has to run before
 * the program starts; the remaining calls go through the global frmmodulo and need the program
 * running. On MariaDB, Cria must come before Cadastros, which inserts into the tables it makes.
 */
#include "Retaguarda.h"

#include "Caixa.h"
#include "app/modulo.h"
#include "app/tests/Ambiente.h"
#include "platform/IniFiles.h"
#include "platform/db/Database.h"

TRetaguardaVenda::TRetaguardaVenda(TCaixa& caixa, bool firebird) : FFirebird(firebird) {
  if (firebird) {
    const std::string arquivo = caixa.Pasta + "retaguarda.fdb";
    TConnectionParams p;
    p.Dialect = TSqlDialect::sdFirebird;
    p.Database = arquivo;
    p.UserName = "SYSDBA";
    p.CreateDatabase = true;
    // A connection local to this block creates the file and its tables, which is why Cria has
    // nothing left to do for Firebird.
    TConnection conexao;
    conexao.Open(p);
    CriaRetaguarda(conexao);
    caixa.Parametro("BANCO_HOST", "");
    caixa.Parametro("BANCO_CAMINHO_BASE", arquivo);
    return;
  }
  // Without a server this returns before FBanco or any setting is made, so callers check
  // Disponivel() first.
  if (!SocketMySQL()) {
    FDisponivel = false;
    return;
  }
  FBanco = std::make_unique<TBancoMySQL>("venda_");
  TIniFile cfg(caixa.Pasta + "cfg/cfg.ini");
  cfg.WriteString("Retaguarda", "Socket", SocketMySQL());
  cfg.WriteString("Retaguarda", "Usuario", "root");
  caixa.Parametro("BANCO_HOST", "localhost");
  caixa.Parametro("BANCO_CAMINHO_BASE", FBanco->Nome);
}

// Defined here because unique_ptr needs the complete TBancoMySQL to delete it, and the header only
// forward-declares it.
TRetaguardaVenda::~TRetaguardaVenda() = default;

void TRetaguardaVenda::Cria() {
  if (!FFirebird) CriaRetaguarda(Conexao());
}

TConnection& TRetaguardaVenda::Conexao() {
  if (!frmmodulo->Conexao_server.Connected()) frmmodulo->ConectaRetaguarda();
  return frmmodulo->Conexao_server;
}

void TRetaguardaVenda::Executa(const std::string& sql, const std::map<std::string, Variant>& parametros) {
  TQuery q(&Conexao(), sql);
  for (const auto& [nome, valor] : parametros) q.ParamByName(nome) = valor;
  q.ExecSQL();
}

Variant TRetaguardaVenda::Valor(const std::string& sql, const std::map<std::string, Variant>& parametros) {
  TQuery q(&Conexao(), sql);
  for (const auto& [nome, valor] : parametros) q.ParamByName(nome) = valor;
  q.Open();
  // Only the first row's first column is returned; no rows gives a default Variant.
  return q.IsEmpty() ? Variant() : q.Fields(0).Value();
}

void TRetaguardaVenda::Cadastros() {
  Executa("insert into c000007 (codigo, nome, cpf) values ('000001', 'JOANA D''ARC', '123.456.789-09')");
  Executa("insert into c000007 (codigo, nome, cpf) values ('000002', 'PEDRO ÁLVARES', '')");
  Executa("insert into c000025 (codigo, produto, codbarra, cst, aliquota) values ('000010',"
          " 'CORREIA DENTADA', '7890000000010', '000', 18)");
  Executa("insert into c000025 (codigo, produto, codbarra, cst, aliquota) values ('000011', 'ÓLEO 1L',"
          " '7890000000011', '060', 0)");
}
