// A till folder for one test: its settings file, its local database and the
// answerers that take the operator's place. It starts the program's objects
// in the program's order when asked and frees them at the end.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Dialogos.h"
#include "platform/db/Database.h"
#include "platform/Variants.h"
#include "testing/TestTools.h"

class QDialog;
class TFireDacFirebirdConnection;
class TfrmPrincipal;
class Tfrmmodulo;

// The text of a file the program writes (its logs, its terminal output);
// empty when there is none.
std::string LeArquivoTexto(const std::string& arquivo);
// The text of what the receipt printer was sent (a file port), read in the
// printer's code page.
std::string LeArquivoImpressora(const std::string& arquivo);
// The socket of the test run's MariaDB server; null when there is none.
const char* SocketMySQL();
// The back office's tables (testing/retaguarda.sql) created on the
// connection, a MariaDB or a Firebird database.
void CriaRetaguarda(TConnection& conexao);
// The fuel station's automation tables (testing/posto.sql) created on the
// connection, a MariaDB database.
void CriaPosto(TConnection& conexao);
// The till's local database, created when missing.
TConnectionParams BancoNovo(bool firebird);

class TAmbiente {
  fake::TempDir FPastaTemporaria;  // first: Pasta is made from it, and it goes last

public:
  explicit TAmbiente(bool firebird = false, std::vector<std::string> args = {});
  ~TAmbiente();
  TAmbiente(const TAmbiente&) = delete;
  TAmbiente& operator=(const TAmbiente&) = delete;

  const std::string Pasta;  // ends with "/"
  const bool Firebird;

  // A key of "cfg/cfg.ini". The back office starts pointing at a socket
  // nobody listens on, so that it fails at once.
  void Configura(const std::string& secao, const std::string& chave, const std::string& valor);

  // The local database before start (created when missing), brought up to
  // the model.
  TConnection& Banco();
  void Executa(const std::string& sql, const std::map<std::string, Variant>& parametros = {});
  Variant Valor(const std::string& sql);
  // A PARAMETROS row: every column 1 ("1" for texts) but the ones given.
  void LinhaParametros(const std::map<std::string, Variant>& valores = {});
  // An ADM user.
  void Usuario(int codigo, const std::string& nome, const std::string& senha, const std::string& nivel,
               int situacao = 1, const std::string& login = "");

  // The program's start up to the data module, and its end. The local
  // database is made first unless `criaBanco` is false.
  void Inicia(bool criaBanco = true);
  void Encerra();

  // Message boxes shown, and the answers to give (then: OK, or No).
  std::vector<TMensagem> Mensagens;
  std::deque<TRespostaMensagem> Respostas;
  // Drives each modal form as it shows (default: leaves it, which closes it).
  std::function<void(QDialog&)> Formulario;
  std::vector<std::string> Formularios;  // the modal forms shown, by objectName

  bool Mostrou(const std::string& texto) const;

private:
  std::unique_ptr<TConnection> FBanco;
  std::unique_ptr<TFireDacFirebirdConnection> FConexao;
  std::unique_ptr<TfrmPrincipal> FPrincipal;
  std::unique_ptr<Tfrmmodulo> FModulo;
};

// A Firebird back office of the till: the file retaguarda.fdb in its folder
// with the back office's tables, opened on `conexao` for the test to fill,
// and named in PARAMETROS.
void CriaRetaguardaFirebird(TAmbiente& ambiente, TConnection& conexao);

// What an administrator does to free what a gone till left prepared on the
// database of `base`: each of this program's transactions prepared there
// rolled back once the session that ran it has ended at the server. The
// server sees a cut client's end a moment after the cut, and until then the
// transaction is that session's own, which no other session may end.
void DesfazPreparadasNoServidor(TConnection& base);

// A database of its own on the test run's MariaDB server (SocketMySQL()),
// dropped at the end.
class TBancoMySQL {
public:
  explicit TBancoMySQL(const std::string& prefixo);
  ~TBancoMySQL();
  // The till's back office is on this server, reached as root.
  void Configura(TAmbiente& ambiente) const;

  const std::string Nome;
  TConnection Raiz;  // the server, as root
};
