#include "app/Aplicacao.h"

#include <QCoreApplication>

#include "app/Dialogos.h"

void Abort() { throw EAbort(); }

namespace {
std::vector<std::string> parametros;
std::string pasta;
std::string titulo = "QuorSys";
bool terminada = false;
}  // namespace

void Application::Initialize(std::vector<std::string> args, std::string folder) {
  parametros = std::move(args);
  pasta = IncludeTrailingPathDelimiter(folder.empty() ? ExtractFileDir(ParamStr0()) : folder);
  terminada = false;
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

void Application::Terminate() {
  terminada = true;
  QCoreApplication::exit(0);
}

bool Application::Terminated() { return terminada; }

void Application::HandleException(const std::exception& e) {
  if (dynamic_cast<const EAbort*>(&e)) return;
  MessageBox(e.what(), Title(), TBotoesMensagem::bmOk, TIconeMensagem::imErro);
}

void Application::Protect(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    HandleException(e);
  }
}

void Application::ProcessMessages() { QCoreApplication::processEvents(); }
