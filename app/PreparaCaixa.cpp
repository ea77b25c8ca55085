#include "app/PreparaCaixa.h"

#include <QString>

#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/ConfiguracaoLocal.h"
#include "app/DatabaseManager.h"
#include "app/FireDacFirebirdConnection.h"
#include "app/modulo.h"

namespace {

void Diz(const std::string& texto) {
  std::cout << texto << std::endl;
  try {
    LogPDV(texto);
  } catch (const std::exception&) {
  }
}

int Falha(const std::string& texto) {
  std::cerr << texto << std::endl;
  try {
    LogPDV(texto);
  } catch (const std::exception&) {
  }
  return 1;
}

// ------------------------------------------------------------ the terminal

termios terminalOriginal;

// Ctrl-C while the password is typed: the terminal gets its echo back first.
void RestauraTerminal(int sinal) {
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalOriginal);
  std::signal(sinal, SIG_DFL);
  std::raise(sinal);
}

class TSemEco {
public:
  TSemEco() : FAtivo(tcgetattr(STDIN_FILENO, &terminalOriginal) == 0) {
    if (!FAtivo) return;
    termios t = terminalOriginal;
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    std::signal(SIGINT, RestauraTerminal);
    std::signal(SIGTERM, RestauraTerminal);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &t);
  }
  ~TSemEco() {
    if (!FAtivo) return;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalOriginal);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::cerr << std::endl;
  }

private:
  bool FAtivo;
};

std::string Pergunta(const std::string& texto, bool oculta = false) {
  std::cerr << texto << std::flush;
  std::string linha;
  bool lida;
  if (oculta) {
    const TSemEco semEco;
    lida = static_cast<bool>(std::getline(std::cin, linha));
  } else {
    lida = static_cast<bool>(std::getline(std::cin, linha));
  }
  if (!lida) throw Exception("a entrada do terminal terminou antes da resposta");
  return linha;
}

std::string Ambiente(const char* nome) {
  const char* valor = std::getenv(nome);
  return valor ? valor : "";
}

// As the login's user field types it.
std::string NomeDeLogin(const std::string& nome) { return QString::fromStdString(nome).trimmed().toUpper().toStdString(); }

// The operator from the environment, or asked on the terminal. The first
// operator of a new till may go without a name ("CAIXA"), never without a
// password.
TOperadorNovo LeOperador(bool primeiro) {
  TOperadorNovo operador;
  operador.Nome = Ambiente("QUORSYS_OPERADOR");
  operador.Senha = Ambiente("QUORSYS_SENHA");
  operador.Supervisor = primeiro || NomeDeLogin(Ambiente("QUORSYS_SUPERVISOR")) == "S";
  const bool terminal = isatty(STDIN_FILENO);
  if (operador.Senha.empty() && terminal) {
    if (operador.Nome.empty())
      operador.Nome = Pergunta(primeiro ? "Nome do primeiro operador [CAIXA]: " : "Nome do operador: ");
    if (!primeiro && Ambiente("QUORSYS_SUPERVISOR").empty())
      operador.Supervisor = NomeDeLogin(Pergunta("Supervisor (S/N) [N]: ")) == "S";
    while (operador.Senha.empty()) {
      operador.Senha = Pergunta("Senha do operador: ", true);
      if (operador.Senha.empty()) std::cerr << "A senha não pode ficar vazia." << std::endl;
    }
  }
  operador.Nome = NomeDeLogin(operador.Nome);
  if (operador.Nome.empty() && primeiro) operador.Nome = "CAIXA";
  if (operador.Nome.empty())
    throw Exception("o nome do operador não foi informado (QUORSYS_OPERADOR, ou rode o comando num terminal)");
  if (operador.Senha.empty())
    throw Exception("a senha do operador não foi informada (QUORSYS_SENHA, ou rode o comando num terminal)");
  return operador;
}

bool TemOperador(TConnection& conexao) {
  TQuery q(&conexao, "select count(*) from adm");
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

std::string Descricao(const TOperadorNovo& operador) {
  return "Operador " + operador.Nome + " cadastrado" + (operador.Supervisor ? " (supervisor)." : ".");
}

}  // namespace

void InsereOperador(TConnection& conexao, const TOperadorNovo& operador) {
  TQuery q(&conexao, "select count(*) from adm where upper(info1) = :nome or upper(info4) = :nome");
  q.ParamByName("nome").SetString(operador.Nome);
  q.Open();
  if (q.Fields(0).AsInteger() > 0) throw Exception("já existe um usuário chamado " + operador.Nome);
  q.SetSQL("select coalesce(max(codigo), 0) + 1 from adm");
  q.Open();
  const int64_t codigo = q.Fields(0).AsInteger();
  q.SetSQL(
      "insert into adm (codigo, info1, info2, info3, info4, situacao) values (:codigo, :nome, :senha, :nivel, :nome, 1)");
  q.ParamByName("codigo").SetInteger(codigo);
  q.ParamByName("nome").SetString(operador.Nome);
  q.ParamByName("senha").SetString(operador.Senha);
  q.ParamByName("nivel").SetString(operador.Supervisor ? "4" : "1");
  q.ExecSQL();
}

void PreparaBanco(TConnection& conexao, const TOperadorNovo& operador) {
  conexao.StartTransaction();
  try {
    TQuery q(&conexao, "select count(*) from parametros");
    q.Open();
    if (q.Fields(0).AsInteger() == 0) InsereLinhaCaixa(conexao);
    q.Close();
    conexao.ExecSQL("update parametros set caixa_alogin = 0");
    for (const char* coluna : {"banco_host", "banco_caminho_base", "host_posto"})
      conexao.ExecSQL("update parametros set " + std::string(coluna) + " = '' where " + coluna + " = '1'");
    InsereOperador(conexao, operador);
    conexao.Commit();
  } catch (...) {
    // A failed commit has already ended the transaction.
    if (conexao.InTransaction()) conexao.Rollback();
    throw;
  }
}

int PreparaCaixa() {
  const TConnectionParams params = ConfiguracaoLocal::BancoLocal(UsaFirebirdLocal());
  // A database on a Firebird server is never a missing or empty file here.
  const bool arquivo = params.Dialect == TSqlDialect::sdSQLite || params.Server.empty();
  const bool novo = arquivo && FileSize(params.Database) <= 0;
  const std::string provisorio = params.Database + ".novo";
  try {
    if (novo) {
      const TOperadorNovo operador = LeOperador(true);
      Diz("Preparando o caixa novo em " + Application::Folder());
      DeleteFile(provisorio);
      DeleteFile(provisorio + "-journal");
      {
        TConnectionParams p = params;
        p.Database = provisorio;
        p.CreateDatabase = true;
        TConnection conexao;
        conexao.Open(p);
        TDatabaseManager(conexao).Update();
        PreparaBanco(conexao, operador);
      }
      // Replaces an empty file of the same name at once.
      if (::rename(provisorio.c_str(), params.Database.c_str()) != 0)
        throw EOSError("não foi possível dar o nome " + params.Database + " ao banco novo", errno);
      Diz(Descricao(operador));
      return 0;
    }
    TConnection conexao;
    ConfiguracaoLocal::AbreBancoLocal(conexao, params);
    TDatabaseManager(conexao).Update();
    if (TemOperador(conexao)) {
      std::cout << "O caixa em " << Application::Folder() << " já está preparado." << std::endl;
      return 0;
    }
    const TOperadorNovo operador = LeOperador(true);
    Diz("Completando a preparação do caixa em " + Application::Folder());
    PreparaBanco(conexao, operador);
    Diz(Descricao(operador));
    return 0;
  } catch (const std::exception& e) {
    if (novo) {
      DeleteFile(provisorio);
      DeleteFile(provisorio + "-journal");
    }
    return Falha("Não foi possível preparar o caixa: " + std::string(e.what()));
  }
}

int CadastraOperador() {
  try {
    TConnection conexao;
    ConfiguracaoLocal::AbreBancoLocal(conexao, ConfiguracaoLocal::BancoLocal(UsaFirebirdLocal()));
    const TOperadorNovo operador = LeOperador(false);
    InsereOperador(conexao, operador);
    Diz(Descricao(operador));
    return 0;
  } catch (const std::exception& e) {
    return Falha("Não foi possível cadastrar o operador: " + std::string(e.what()));
  }
}
