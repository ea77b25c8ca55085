#include "app/Aplicacao.h"

#include <QCoreApplication>
#include <QThread>

#include "app/ArquivoLog.h"
#include "app/Dialogos.h"
#include "platform/db/Database.h"

void Abort() { throw EAbort(); }

namespace {
std::vector<std::string> parametros;
std::string pasta;
std::string titulo = "QuorSys";
bool terminada = false;
int codigoSaida = 0;
}  // namespace

void Application::Initialize(std::vector<std::string> args, std::string folder) {
  parametros = std::move(args);
  pasta = IncludeTrailingPathDelimiter(folder.empty() ? ExtractFileDir(ParamStr0()) : folder);
  terminada = false;
  codigoSaida = 0;
}

std::string Application::ParamStr(int index) {
  if (index < 1 || index > ParamCount()) return "";
  return parametros[index - 1];
}

int Application::ParamCount() { return static_cast<int>(parametros.size()); }

const std::string& Application::Folder() {
  if (pasta.empty()) pasta = IncludeTrailingPathDelimiter(ExtractFileDir(ParamStr0()));
  return pasta;
}

const std::string& Application::Title() { return titulo; }
void Application::SetTitle(const std::string& title) { titulo = title; }

// Qt's exit() outside any event loop would make every later loop (a
// dialog's too) return at once: the flag alone keeps the loop from starting.
void Application::Terminate() {
  terminada = true;
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

bool Application::Terminated() { return terminada; }

int Application::ExitCode() { return codigoSaida; }
void Application::SetExitCode(int code) { codigoSaida = code; }

namespace {

// The operator's words for an error: a database server that did not answer,
// or a record in use elsewhere, in Portuguese (the driver's own words go to
// the log); any other error as it says itself.
std::string TextoDoErro(const std::exception& e) {
  switch (DatabaseFailure(e)) {
    case TDbFailure::dfNoAnswer:
    case TDbFailure::dfUnconfirmed:
      return "O servidor de banco de dados não respondeu.\rVerifique a rede e o servidor e tente outra vez.";
    case TDbFailure::dfLocked: return "Outro caixa ou terminal está usando o mesmo registro.\rTente outra vez.";
    case TDbFailure::dfOther: break;
  }
  return e.what();
}

}  // namespace

void Application::HandleException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  // The log keeps the error's own words (run from the terminal, the message
  // itself goes there).
  if (!Dialogos::ModoTexto()) try {
      LogPDV(std::string("Erro: ") + e.what());
    } catch (const std::exception&) {
    }
  MessageBox(TextoDoErro(e), Title(), TBotoesMensagem::bmOk, TIconeMensagem::imErro);
}

void Application::Protect(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    HandleException(e);
  }
}

void Application::ProcessMessages() { QCoreApplication::processEvents(); }
