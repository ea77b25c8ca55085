#include "app/JanelaFrente.h"

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "app/Aplicacao.h"

namespace {

// A process is known by its id and its start time (clock ticks after boot,
// field 22 of /proc/<pid>/stat): an id taken again by a later process
// after the till ended does not count as the till. Empty when it is gone.
std::string Inicio(pid_t processo) {
  std::string stat;
  try {
    stat = ReadFileBytes("/proc/" + std::to_string(processo) + "/stat");
  } catch (const std::exception&) {
    return "";
  }
  // The name in parentheses may hold blanks; the fields after it do not.
  const size_t fim = stat.rfind(')');
  if (fim == std::string::npos) return "";
  std::istringstream campos(stat.substr(fim + 1));
  std::string campo;
  for (int i = 3; i <= 22 && campos >> campo; ++i)
    if (i == 22) return campo;
  return "";
}

std::string Nota(TTipoFrente tipo) {
  return std::to_string(getpid()) + (tipo == TTipoFrente::tfLogin ? " L " : " M ") + Inicio(getpid());
}

std::string Le() {
  try {
    return ReadFileBytes(ArquivoFrente());
  } catch (const std::exception&) {
    return "";
  }
}

// Whole or not at all for a reader (a new file takes the name), but not
// forced to the disk: the note is worth nothing after a restart.
void Grava(const std::string& nota) {
  if (nota.empty()) {
    DeleteFile(ArquivoFrente());
    return;
  }
  const std::string nova = ArquivoFrente() + "." + std::to_string(getpid());
  try {
    WriteFileBytes(nova, nota);
  } catch (const std::exception&) {
    return;
  }
  if (std::rename(nova.c_str(), ArquivoFrente().c_str()) != 0) DeleteFile(nova);
}

}  // namespace

std::string ArquivoFrente() { return Application::Folder() + "QuorSys - Frente.pid"; }

TJanelaFrente::TJanelaFrente(TTipoFrente tipo) : FAnterior(Le()), FNota(Nota(tipo)) { Grava(FNota); }

TJanelaFrente::~TJanelaFrente() {
  if (Le() == FNota) Grava(FAnterior);
}

TOutraFrente OutraInstanciaNaFrente() {
  std::istringstream nota(Le());
  pid_t processo = 0;
  std::string tipo, inicio;
  if (!(nota >> processo >> tipo >> inicio) || processo == getpid() || Inicio(processo) != inicio)
    return TOutraFrente::ofNenhuma;
  return tipo == "L" ? TOutraFrente::ofLogin : TOutraFrente::ofMensagem;
}
