#include "app/JanelaFrente.h"

#include <unistd.h>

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

void Grava(const std::string& nota) {
  try {
    if (nota.empty())
      DeleteFile(ArquivoFrente());
    else
      ReplaceFileBytes(ArquivoFrente(), nota);
  } catch (const std::exception&) {
  }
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
