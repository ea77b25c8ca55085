// An X server of the test's own: Xvfb on a display number it picks itself,
// with openbox as its window manager when asked, and windows of other
// programs on it (JanelaFalsa, testing/janela/). While it lives DISPLAY
// names it and WAYLAND_DISPLAY is cleared; both are given back afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "testing/TestTools.h"

namespace fake {

class TelaVirtual {
public:
  // Empty when the server (and the manager, when asked) are installed;
  // otherwise what is missing, for the test's skip message.
  static std::string Falta(bool gerenciador);
  // The window program, for a test that has it started under another name.
  static std::string ProgramaJanela();

  // Starts the server (and the manager) and waits until they answer: the
  // display a request, the manager the display's question of who manages
  // it; throws std::runtime_error, naming what it waited for, with the log,
  // when one ends first or has not answered within kLimiteDoInicio.
  explicit TelaVirtual(bool gerenciador);
  ~TelaVirtual();
  TelaVirtual(const TelaVirtual&) = delete;
  TelaVirtual& operator=(const TelaVirtual&) = delete;

  const std::string& Nome() const { return nome_; }

  // Starts the window program (or that copy or link of it) with that title,
  // naming its process in _NET_WM_PID or not, and waits until its window is
  // shown and, with a manager, has the keyboard (raising as the display
  // does when it is not). Ended with the display.
  pid_t AbreJanela(const std::string& titulo, bool comPid = true, const std::string& programa = ProgramaJanela());

  // The shown top-level window of that title; 0 when there is none.
  uint32_t Janela(const std::string& titulo) const;
  // The window with the keyboard: the manager's active window, or the
  // input focus without a manager.
  uint32_t Ativa() const;
  // The top-level window above all others.
  uint32_t NoTopo() const;
  // Whether that window is among the top-level ones: with a manager, those
  // it manages, where a window that is gone stays until the manager has
  // dealt with its end (what is on top is only known then).
  bool NaPilha(uint32_t janela) const;

  // Waits up to 10 s for the window of that title to be active and on top.
  bool EsperaNaFrente(const std::string& titulo) const;

private:
  void Inicia();
  void Para();

  TempDir dir_;
  std::string nome_;
  bool gerenciador_ = false;
  std::optional<VariavelAmbiente> display_, wayland_;
  pid_t servidor_ = -1, wm_ = -1;
  std::vector<pid_t> janelas_;
};

}  // namespace fake
