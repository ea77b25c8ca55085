/*
 * Builds the surroundings a test of the till needs: a temporary folder with settings, a local
 * database, canned answers to dialogs and, on request, the program's own objects. A test usually
 * fills the database through Banco, Executa and the row helpers, then calls Inicia, which drops
 * the test's connection and builds the program's objects; Encerra takes them down again. Back
 * offices come from SQL scripts, run on a Firebird file or on a MariaDB database that TBancoMySQL
 * creates and drops.
 */
#include "Ambiente.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "app/Aplicacao.h"
#include "app/BaseRemota.h"
#include "app/ConfiguracaoLocal.h"
#include "app/DatabaseManager.h"
#include "app/Entities.h"
#include "app/FireDacFirebirdConnection.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/principal.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"
#include "platform/IniFiles.h"

std::string LeArquivoTexto(const std::string& arquivo) { return FileExists(arquivo) ? ReadFileBytes(arquivo) : ""; }

std::string LeArquivoImpressora(const std::string& arquivo) {
  return CodePageToUtf8(LeArquivoTexto(arquivo), CP_IMPRESSORA);
}

const char* SocketMySQL() { return std::getenv("QUORSYS_TEST_MYSQL_SOCKET"); }

namespace {

// The statements of a file of testing/, one per ";", comments ("--" to the
// end of the line) taken off.
void ExecutaArquivo(TConnection& conexao, const std::string& nome) {
  const std::string arquivo = std::string(QUORSYS_SOURCE_DIR) + "/testing/" + nome;
  std::ifstream entrada(arquivo);
  // A fatal assertion leaves only this function: the test is marked failed, but the caller goes on
  // without the tables.
  ASSERT_TRUE(entrada) << arquivo;
  std::string comando, linha;
  auto executa = [&] {
    // A statement of blanks alone is skipped, such as what is left after the last ";" of the file.
    if (comando.find_first_not_of(" \t") != std::string::npos) conexao.ExecSQL(comando);
    comando.clear();
  };
  while (std::getline(entrada, linha)) {
    // The cut knows nothing of quotes, and neither does the split at ";" below: a script must not
    // have "--" or ";" inside a text literal.
    linha = linha.substr(0, linha.find("--"));
    // With "a; b; c" the loop runs "a" and " b" and leaves " c" in linha, which starts the
    // statement that the next lines continue.
    for (size_t fim; (fim = linha.find(';')) != std::string::npos; linha.erase(0, fim + 1)) {
      comando += linha.substr(0, fim);
      executa();
    }
    // The blank stands for the line break, so that words on successive lines do not run together.
    comando += linha + " ";
  }
  // Runs a last statement that has no ";" after it.
  executa();
}

}  // namespace

void CriaRetaguarda(TConnection& conexao) { ExecutaArquivo(conexao, "retaguarda.sql"); }

void CriaPosto(TConnection& conexao) { ExecutaArquivo(conexao, "posto.sql"); }

void CriaRetaguardaFirebird(TAmbiente& ambiente, TConnection& conexao) {
  const std::string arquivo = ambiente.Pasta + "retaguarda.fdb";
  TConnectionParams p;
  p.Dialect = TSqlDialect::sdFirebird;
  p.Database = arquivo;
  p.UserName = "SYSDBA";
  p.CreateDatabase = true;
  conexao.Open(p);
  CriaRetaguarda(conexao);
  // An update, so the PARAMETROS row must already be there, for instance from LinhaParametros. It
  // goes to the till's local database, not to `conexao`.
  ambiente.Executa("update PARAMETROS set BANCO_HOST = '', BANCO_CAMINHO_BASE = :arquivo", {{"arquivo", Variant(arquivo)}});
}

TConnectionParams BancoNovo(bool firebird) {
  TConnectionParams p = ConfiguracaoLocal::BancoLocal(firebird);
  p.CreateDatabase = true;
  return p;
}

namespace {

// The program's command line in the till folder; whether it chose Firebird
// (the switch may also come in `args`).
bool Inicializa(const std::string& pasta, bool firebird, std::vector<std::string> args) {
  // The result is asked of the program after Initialize, so "-firebird" given in `args` counts as
  // much as the parameter.
  if (firebird) args.insert(args.begin(), "-firebird");
  Application::Initialize(args, pasta);
  return UsaFirebirdLocal();
}

}  // namespace

// Members are built in the order of their declaration: the temporary folder, then Pasta, then
// Firebird, whose initialiser already starts the application in that folder. Changing that order
// in the class would pass on a path not yet made.
TAmbiente::TAmbiente(bool firebird, std::vector<std::string> args)
    : Pasta(FPastaTemporaria.Path() + "/"), Firebird(Inicializa(Pasta, firebird, std::move(args))) {
  Configura("Retaguarda", "Socket", Pasta + "sem-servidor.sock");
  // A till starts with its input free; a form closed by an earlier test
  // (the consumer identification blocks it again as it closes) may have
  // left the program's block on.
  if (xBlockInput) xBlockInput(false);
  Dialogos::DefinirRespondedores(
      [this](const TMensagem& m) {
        // Recorded before it is answered, so a test can check messages whose answer it did not
        // plan. Planned answers are used up in order, one for each message.
        Mensagens.push_back(m);
        if (!Respostas.empty()) {
          const TRespostaMensagem r = Respostas.front();
          Respostas.pop_front();
          return r;
        }
        return m.Botoes == TBotoesMensagem::bmOk ? TRespostaMensagem::rmOk : TRespostaMensagem::rmNao;
      },
      [this](QDialog& form) {
        Formularios.push_back(form.objectName().toStdString());
        if (Formulario) Formulario(form);
      });
}

TAmbiente::~TAmbiente() {
  // The objects go while the answerers still stand, as closing them may show a message. The
  // answerers are then removed, since they hold a pointer to this object.
  Encerra();
  Dialogos::DefinirRespondedores({}, {});
}

void TAmbiente::Configura(const std::string& secao, const std::string& chave, const std::string& valor) {
  ForceDirectories(Pasta + "cfg");
  TIniFile ini(Pasta + "cfg/cfg.ini");
  ini.WriteString(secao, chave, valor);
}

TConnection& TAmbiente::Banco() {
  // Opened and updated on first use, then shared by later calls. After Inicia or Encerra has
  // dropped it, the next call opens a new connection.
  if (!FBanco) {
    FBanco = std::make_unique<TConnection>();
    FBanco->Open(BancoNovo(Firebird));
    TDatabaseManager(*FBanco).Update();
  }
  return *FBanco;
}

void TAmbiente::Executa(const std::string& sql, const std::map<std::string, Variant>& parametros) {
  TQuery q(&Banco(), sql);
  for (const auto& [nome, valor] : parametros) q.ParamByName(nome) = valor;
  q.ExecSQL();
}

Variant TAmbiente::Valor(const std::string& sql) {
  TQuery q(&Banco(), sql);
  q.Open();
  return q.IsEmpty() ? Variant() : q.Fields(0).Value();
}

void TAmbiente::LinhaParametros(const std::map<std::string, Variant>& valores) {
  std::string colunas, marcas;
  std::map<std::string, Variant> parametros;
  // The columns come from the entity model, so a new one is filled without a change here. For
  // columns A and B this gives "A, B" and ":A, :B". A key in `valores` that matches no column name
  // exactly is ignored without an error.
  for (const TColunaEntidade& c : Entidade("PARAMETROS").Colunas) {
    colunas += (colunas.empty() ? "" : ", ") + c.Nome;
    marcas += (marcas.empty() ? ":" : ", :") + c.Nome;
    auto dado = valores.find(c.Nome);
    parametros[c.Nome] = dado != valores.end() ? dado->second
                         : c.Tipo == TTipoColuna::tcTexto ? Variant("1")
                                                          : Variant(1);
  }
  Executa("insert into parametros (" + colunas + ") values (" + marcas + ")", parametros);
}

void TAmbiente::Usuario(int codigo, const std::string& nome, const std::string& senha, const std::string& nivel,
                        int situacao, const std::string& login) {
  Executa("insert into adm (codigo, info1, info2, info3, info4, situacao) values (:c, :n, :s, :nv, :l, :st)",
          {{"c", codigo}, {"n", nome}, {"s", senha}, {"nv", nivel}, {"l", login.empty() ? Variant() : Variant(login)},
           {"st", situacao}});
}

void TAmbiente::Inicia(bool criaBanco) {
  if (criaBanco) Banco();
  // The test's own connection is let go before the program opens its own on the same database.
  FBanco.reset();
  FConexao = std::make_unique<TFireDacFirebirdConnection>();
  // Set before the main window and the data module are built, so that both find the global
  // connection in place.
  FireDacFirebirdConnection = FConexao.get();
  FPrincipal = std::make_unique<TfrmPrincipal>();
  FModulo = std::make_unique<Tfrmmodulo>();
}

void TAmbiente::Encerra() {
  // The reverse of the order in Inicia, with the global pointer cleared once its object is gone.
  // Resetting an empty pointer does nothing, so a test may call this itself before the destructor
  // does.
  FModulo.reset();
  FPrincipal.reset();
  FConexao.reset();
  FireDacFirebirdConnection = nullptr;
  FBanco.reset();
}

bool TAmbiente::Mostrou(const std::string& texto) const {
  for (const TMensagem& m : Mensagens)
    if (m.Texto == texto) return true;
  return false;
}

void DesfazPreparadasNoServidor(TConnection& base) {
  TConnection administrador;
  // A second connection with the same parameters does the work, so `base` itself is not used for
  // the waiting or the rollbacks.
  administrador.Open(base.Params());
  for (const std::string& xid : PreparadasDestaBase(administrador)) {
    fake::EsperaAte([&] { return SessaoDaTransacao(administrador, xid) == 0; },
                    "o fim, no servidor, da sessão do caixa que preparou " + xid);
    administrador.RollbackPrepared(xid);
  }
}

// The process number keeps test programs running at once apart: prefix "loja" in process 4321
// gives "loja4321". Within one process, two objects alive together need different prefixes.
TBancoMySQL::TBancoMySQL(const std::string& prefixo) : Nome(prefixo + IntToStr(getpid())) {
  TConnectionParams p;
  p.Dialect = TSqlDialect::sdMySQL;
  p.Socket = SocketMySQL();
  p.UserName = "root";
  Raiz.Open(p);
  Raiz.ExecSQL("create database " + Nome);
}

TBancoMySQL::~TBancoMySQL() {
  try {
    // Connected anew: a test may have restarted the server meanwhile.
    Raiz.Open(Raiz.Params());
    // What a failed test left prepared holds the database: freed, so that
    // the failure stays its own and the next test finds no database left.
    TConnectionParams p = Raiz.Params();
    p.Database = Nome;
    TConnection base;
    base.Open(p);
    DesfazPreparadasNoServidor(base);
    // Closed first, so that this connection is not still using the database when it is dropped.
    base.Close();
    Raiz.ExecSQL("drop database " + Nome);
  } catch (const std::exception& e) {
    // An exception leaving a destructor would end the whole test program; it is reported as a
    // failure of this test instead.
    ADD_FAILURE() << e.what();
  }
}

void TBancoMySQL::Configura(TAmbiente& ambiente) const {
  // Needs a test server: SocketMySQL() must not be null, as a std::string cannot be made from a
  // null pointer.
  ambiente.Configura("Retaguarda", "Socket", SocketMySQL());
  ambiente.Configura("Retaguarda", "Usuario", "root");
}
