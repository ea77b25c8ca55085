#include "ItensNoServidor.h"

#include <unistd.h>

#include "ServidorMySQL.h"
#include "testing/ProxyFirebird.h"
#include "testing/ProxyMySQL.h"
#include "testing/ServidorFirebird.h"
#include "testing/ServidorMariaDB.h"

std::string NomeServidor(const ::testing::TestParamInfo<TServidor>& info) {
  return info.param == TServidor::Firebird ? "Firebird" : "MariaDB";
}

// Here, where the servers' classes are whole.
ItensNoServidor::ItensNoServidor() = default;
ItensNoServidor::~ItensNoServidor() = default;

void ItensNoServidor::SetUp() {
  if (!Firebird() && !SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  if (!Firebird() && ServidorProprio())
    servidorMariaDB = std::make_unique<fake::ServidorMariaDB>(pasta.File("servidor"));
  Prepara(servidorMariaDB ? servidorMariaDB->Socket() : std::string(Firebird() ? "" : SocketMySQL()));
}

void ItensNoServidor::Prepara(const std::string& socketMariaDB) {
  TConnectionParams p;
  if (Firebird()) {
    fake::ServidorFirebird& servidor = fake::ServidorFirebirdDoPrograma();
    static int bases = 0;
    p.Dialect = TSqlDialect::sdFirebird;
    p.Server = servidor.Servidor();
    p.Database = servidor.CriaBase("itens-" + std::to_string(++bases) + ".fdb");
    p.UserName = servidor.Usuario();
    p.Password = servidor.Senha();
    direta.Open(p);
    auto firebird = std::make_unique<fake::ProxyFirebird>(servidor.Porta());
    parametros = p;
    parametros.Server = firebird->Servidor();
    proxy = std::move(firebird);
  } else {
    banco = "quorsys_itens_" + std::to_string(getpid());
    p = ServidorMySQL();
    p.Socket = socketMariaDB;
    direta.Open(p);
    direta.ExecSQL("drop database if exists " + banco);
    direta.ExecSQL("create database " + banco);
    p.Database = banco;
    direta.Open(p);
    auto mysql = std::make_unique<fake::ProxyMySQL>(socketMariaDB, pasta.File("proxy.sock"));
    parametros = p;
    parametros.Socket = mysql->Socket();
    proxy = std::move(mysql);
  }
  direta.ExecSQL("create table itens (codigo integer not null primary key, nome varchar(10))");
  direta.ExecSQL("insert into itens values (1, 'a')");
  parametros.ConnectTimeout = parametros.AnswerTimeout = parametros.LockWaitTimeout = 1;
  conn.Open(parametros);
}

void ItensNoServidor::TearDown() {
  if (proxy) proxy->Continua();
  conn.Close();
  if (Firebird()) {
    // Whatever the case did to it, the server is there for the next one.
    fake::ServidorFirebirdDoPrograma().Continua();
    fake::ServidorFirebirdDoPrograma().Inicia();
  } else if (direta.Connected()) {
    direta.ExecSQL("drop database " + banco);
  }
}

const char* ItensNoServidor::Trecho(TFase fase) const {
  switch (fase) {
    case TFase::FimDoTrabalho: return Firebird() ? nullptr : "XA END";
    case TFase::Prepara: return Firebird() ? fake::ProxyFirebird::kPrepara : "XA PREPARE";
    case TFase::Confirma: return Firebird() ? fake::ProxyFirebird::kConfirma : "XA COMMIT";
  }
  return nullptr;
}

std::string ItensNoServidor::Nome() {
  TQuery q(&direta, "select nome from itens where codigo = 1");
  q.Open();
  return q.Fields(0).AsString();
}

void ItensNoServidor::Muda(TConnection& c, const std::string& nome) {
  TQuery q(&c, "update itens set nome = :nome where codigo = 1");
  q.ParamByName("nome").SetString(nome);
  q.ExecSQL();
}

void ItensNoServidor::MataServidor() {
  if (Firebird())
    fake::ServidorFirebirdDoPrograma().Mata();
  else
    servidorMariaDB->Mata();
}

void ItensNoServidor::IniciaServidor() {
  if (Firebird())
    fake::ServidorFirebirdDoPrograma().Inicia();
  else
    servidorMariaDB->Inicia();
}
