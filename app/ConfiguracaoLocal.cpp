#include "app/ConfiguracaoLocal.h"

#include "app/Aplicacao.h"
#include "platform/IniFiles.h"

std::string ConfiguracaoLocal::Arquivo() { return Application::Folder() + "cfg/cfg.ini"; }

namespace {

// Relative paths are taken from the till folder.
std::string DaPasta(const std::string& caminho) {
  return StartsStr("/", caminho) ? caminho : Application::Folder() + caminho;
}

}  // namespace

std::string ConfiguracaoLocal::Ler(const std::string& secao, const std::string& chave, const std::string& def) {
  TMemIniFile ini(Arquivo());
  return ini.ReadString(secao, chave, def);
}

std::string ConfiguracaoLocal::Caminho(const std::string& secao, const std::string& chave, const std::string& def) {
  return DaPasta(Ler(secao, chave, def));
}

// Each reads the file once for all of its keys.
TConnectionParams ConfiguracaoLocal::BancoLocal(bool firebird) {
  const TMemIniFile ini(Arquivo());
  TConnectionParams p;
  p.CreateDatabase = true;
  if (firebird) {
    p.Dialect = TSqlDialect::sdFirebird;
    p.Database = DaPasta(ini.ReadString("BancoLocal", "ArquivoFirebird", "BD/DATPDV.FDB"));
    p.Server = ini.ReadString("BancoLocal", "ServidorFirebird", "");
    p.UserName = ini.ReadString("BancoLocal", "Usuario", "SYSDBA");
    p.Password = ini.ReadString("BancoLocal", "Senha", "");
  } else {
    p.Dialect = TSqlDialect::sdSQLite;
    p.Database = DaPasta(ini.ReadString("BancoLocal", "Arquivo", "BD/DATPDV.db"));
  }
  return p;
}

TConnectionParams ConfiguracaoLocal::BancoMySQL(const std::string& secao, const std::string& servidor,
                                                const std::string& banco) {
  const TMemIniFile ini(Arquivo());
  TConnectionParams p;
  p.Dialect = TSqlDialect::sdMySQL;
  p.Server = servidor;
  p.Database = banco;
  p.Port = StrToIntDef(ini.ReadString(secao, "Porta", ""), 0);
  p.Socket = ini.ReadString(secao, "Socket", "");
  p.UserName = ini.ReadString(secao, "Usuario", "");
  p.Password = ini.ReadString(secao, "Senha", "");
  return p;
}
