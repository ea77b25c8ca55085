#include "app/ConfiguracaoLocal.h"

#include "app/Aplicacao.h"
#include "platform/IniFiles.h"

std::string ConfiguracaoLocal::Arquivo() { return Application::Folder() + "cfg/cfg.ini"; }

std::string ConfiguracaoLocal::Ler(const std::string& secao, const std::string& chave, const std::string& def) {
  TMemIniFile ini(Arquivo());
  return ini.ReadString(secao, chave, def);
}

std::string ConfiguracaoLocal::Caminho(const std::string& secao, const std::string& chave, const std::string& def) {
  const std::string caminho = Ler(secao, chave, def);
  return StartsStr("/", caminho) ? caminho : Application::Folder() + caminho;
}

TConnectionParams ConfiguracaoLocal::BancoLocal(bool firebird) {
  TConnectionParams p;
  p.CreateDatabase = true;
  if (firebird) {
    p.Dialect = TSqlDialect::sdFirebird;
    p.Database = Caminho("BancoLocal", "ArquivoFirebird", "BD/DATPDV.FDB");
    p.Server = Ler("BancoLocal", "ServidorFirebird");
    p.UserName = Ler("BancoLocal", "Usuario", "SYSDBA");
    p.Password = Ler("BancoLocal", "Senha");
  } else {
    p.Dialect = TSqlDialect::sdSQLite;
    p.Database = Caminho("BancoLocal", "Arquivo", "BD/DATPDV.db");
  }
  return p;
}

TConnectionParams ConfiguracaoLocal::BancoMySQL(const std::string& secao, const std::string& servidor,
                                                const std::string& banco) {
  TConnectionParams p;
  p.Dialect = TSqlDialect::sdMySQL;
  p.Server = servidor;
  p.Database = banco;
  p.Port = StrToIntDef(Ler(secao, "Porta"), 0);
  p.Socket = Ler(secao, "Socket");
  p.UserName = Ler(secao, "Usuario");
  p.Password = Ler(secao, "Senha");
  return p;
}
