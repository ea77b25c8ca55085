/*
 * Reads the till's settings file for paths, credentials and time-outs, and opens the local
 * database, naming the cause when it cannot. Each reader loads the file for itself and the code
 * here keeps nothing between calls. BancoLocal and BancoMySQL only fill in connection parameters;
 * AbreBancoLocal takes such parameters, looks at the file on disk, opens the connection and then
 * proves it with a first query.
 */
#include "app/ConfiguracaoLocal.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/Aplicacao.h"
#include "platform/IniFiles.h"

std::string ConfiguracaoLocal::Arquivo() { return Application::Folder() + "cfg/cfg.ini"; }

namespace {

// Relative paths are taken from the till folder.
std::string DaPasta(const std::string& caminho) {
  // Only a leading slash marks a path as absolute: "BD/DATPDV.db" gets the till folder in front,
  // and an empty value becomes the folder itself.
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
  LeTempos(secao, p);
  return p;
}

void ConfiguracaoLocal::LeTempos(const std::string& secao, TConnectionParams& p) {
  const TMemIniFile ini(Arquivo());
  // A server that stops answering is given up within seconds; a row another
  // till holds is waited for less than that, so that a wait is never taken
  // for a silent server.
  const int tempo = std::max(1, StrToIntDef(ini.ReadString(secao, "TempoLimite", ""), 5));
  p.ConnectTimeout = p.AnswerTimeout = tempo;
  // The wait is held between 1 and one second under the limit: with TempoLimite 10 and
  // EsperaBloqueio 30 it becomes 9. std::clamp needs an upper bound that is not below the lower
  // one, hence the inner max: with TempoLimite 1 both come out as 1.
  p.LockWaitTimeout =
      std::clamp(StrToIntDef(ini.ReadString(secao, "EsperaBloqueio", ""), 2), 1, std::max(1, tempo - 1));
}

namespace {

std::string CausaDoSistema(int erro) {
  switch (erro) {
    case EACCES:
    case EPERM: return "sem permissão";
    case EROFS: return "o sistema de arquivos está montado somente para leitura";
    case ENOSPC: return "o disco está cheio";
    case ENOTDIR: return "uma parte do caminho não é uma pasta";
    case EIO: return "erro de leitura no disco";
  }
  return SysErrorMessage(erro);
}

// Why the file cannot hold the till's database; empty when it can. SQLite
// also writes its journal in the file's folder.
std::string ProblemaDoArquivo(const std::string& arquivo, bool sqlite) {
  const std::string pasta = ExtractFileDir(arquivo);
  struct stat st {};
  if (::stat(arquivo.c_str(), &st) != 0) {
    const int erro = errno;
    if (erro != ENOENT) return CausaDoSistema(erro);
    return (DirectoryExists(pasta) ? "o arquivo não existe" : "a pasta " + pasta + " não existe") +
           std::string(". Confira [BancoLocal] em cfg/cfg.ini; um caixa novo é preparado com \"quorsys -prepara\"");
  }
  // stat follows links, so a link to a regular file passes, while a folder or a device does not.
  if (!S_ISREG(st.st_mode)) return "não é um arquivo";
  // SQLite takes an empty file for a new, empty database, so without this test it would open and
  // even answer the first query.
  if (st.st_size == 0) return "o arquivo está vazio (0 bytes)";
  if (::access(arquivo.c_str(), R_OK) != 0) return "sem permissão de leitura (" + CausaDoSistema(errno) + ")";
  if (::access(arquivo.c_str(), W_OK) != 0) return "não pode ser gravado (" + CausaDoSistema(errno) + ")";
  if (sqlite && ::access(pasta.c_str(), W_OK) != 0)
    return "a pasta " + pasta + " não pode ser gravada (" + CausaDoSistema(errno) + ")";
  return "";
}

}  // namespace

void ConfiguracaoLocal::AbreBancoLocal(TConnection& conexao, const TConnectionParams& params) {
  const std::string nome = "Banco de dados local " + params.Database + ": ";
  const bool sqlite = params.Dialect == TSqlDialect::sdSQLite;
  // With a Firebird server the file is the server's to open and may not be visible from here, so
  // only SQLite and the embedded engine have it checked on disk.
  if (sqlite || params.Server.empty())
    if (const std::string problema = ProblemaDoArquivo(params.Database, sqlite); !problema.empty())
      throw EDatabaseError(nome + problema + ".");
  TConnectionParams p = params;
  // The parameters arrive const, so a copy carries the change: a file that vanishes after the
  // check must not be replaced by a new database.
  p.CreateDatabase = false;
  try {
    conexao.Open(p);
  } catch (const std::exception& e) {
    // SQLite reads the file's header already while the connection is set up.
    const std::string causa = e.what();
    // The cause is recognised by the driver's English words; a text that matches none of them gets
    // the general message, with those words kept in brackets.
    if (causa.find("file is not a database") != std::string::npos)
      throw EDatabaseError(nome + "não é um banco de dados válido (" + causa + ").");
    if (causa.find("disk I/O error") != std::string::npos || causa.find("disk is full") != std::string::npos)
      throw EDatabaseError(nome + "não foi possível abri-lo: erro de leitura ou gravação no disco, que pode estar cheio (" +
                           causa + ").");
    throw EDatabaseError(nome + "não foi possível abri-lo (" + causa + ").");
  }
  // A file of something else opens as well: the first read tells.
  try {
    // The count itself is not used; what matters is that the system table can be read.
    TQuery q(&conexao, sqlite ? "select count(*) from sqlite_master" : "select count(*) from rdb$database");
    q.Open();
  } catch (const std::exception& e) {
    // Closed before raising, so that the caller is not left with an open connection to an unusable
    // file.
    conexao.Close();
    throw EDatabaseError(nome + "não é um banco de dados válido (" + e.what() + ").");
  }
}
