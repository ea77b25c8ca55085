#include "testing/TelaVirtual.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

#include "platform/desktop/XcbReply.h"
#include "testing/Programas.h"

namespace fake {

namespace {

bool Espera(const std::function<bool()>& pronto, int ms = 10000) {
  for (int passado = 0; passado <= ms; passado += 20) {
    if (pronto()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The X server notes a SIGTERM and ends at its next wake-up; one that comes
// just before it goes to sleep waits for an event that, with its clients
// gone, never comes. So the signal is sent again until it ends, and a
// program that outlives every try is killed.
void Encerra(pid_t pid) {
  if (pid <= 0) return;
  for (int vez = 0; vez < 300; ++vez) {
    kill(pid, SIGTERM);
    for (int olhada = 0; olhada < 10; ++olhada) {
      if (waitpid(pid, nullptr, WNOHANG) != 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// One connection to the display named by DISPLAY, for one question.
class Conexao {
public:
  Conexao() : c_(xcb_connect(nullptr, nullptr)) {
    if (const int erro = xcb_connection_has_error(c_)) {
      xcb_disconnect(c_);
      throw std::runtime_error("tela virtual inacessível (erro " + std::to_string(erro) + ")");
    }
    raiz_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
  }
  ~Conexao() { xcb_disconnect(c_); }

  xcb_atom_t Atomo(const char* nome) const {
    auto r = OwnReply(xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(nome), nome), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  }
  std::vector<uint32_t> Lista(xcb_window_t w, const char* propriedade) const {
    auto r = OwnReply(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, Atomo(propriedade), XCB_ATOM_ANY, 0, 4096),
                                         nullptr));
    if (!r || r->format != 32) return {};
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
    return {v, v + xcb_get_property_value_length(r.get()) / 4};
  }
  std::string Titulo(xcb_window_t w) const {
    auto r = OwnReply(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 1024),
                                         nullptr));
    return r ? std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                           static_cast<size_t>(xcb_get_property_value_length(r.get())))
             : "";
  }
  bool Gerenciada() const { return !Lista(raiz_, "_NET_SUPPORTING_WM_CHECK").empty(); }
  // The top-level windows from the bottom of the stack up: the manager's
  // clients, or the shown children of the root.
  std::vector<uint32_t> Pilha() const {
    if (Gerenciada()) return Lista(raiz_, "_NET_CLIENT_LIST_STACKING");
    std::vector<uint32_t> r;
    auto arvore = OwnReply(xcb_query_tree_reply(c_, xcb_query_tree(c_, raiz_), nullptr));
    if (!arvore) return r;
    const xcb_window_t* filhos = xcb_query_tree_children(arvore.get());
    for (int i = 0; i < xcb_query_tree_children_length(arvore.get()); ++i) {
      auto a = OwnReply(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, filhos[i]), nullptr));
      if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) r.push_back(filhos[i]);
    }
    return r;
  }
  uint32_t Foco() const {
    if (Gerenciada()) {
      const std::vector<uint32_t> ativa = Lista(raiz_, "_NET_ACTIVE_WINDOW");
      return ativa.empty() ? 0 : ativa[0];
    }
    auto r = OwnReply(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return r ? r->focus : 0;
  }

private:
  xcb_connection_t* c_;
  xcb_window_t raiz_ = 0;
};

// Whether the display named by DISPLAY answers a request.
bool TelaResponde() {
  try {
    Conexao().Foco();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace

std::string TelaVirtual::Falta(bool gerenciador) {
  if (NoCaminho("Xvfb").empty()) return "Xvfb não instalado (pacote xvfb)";
  if (gerenciador && NoCaminho("openbox").empty()) return "openbox não instalado (pacote openbox)";
  return "";
}

std::string TelaVirtual::ProgramaJanela() { return QUORSYS_JANELA_FALSA; }

TelaVirtual::TelaVirtual(bool gerenciador) : gerenciador_(gerenciador) {
  try {
    Inicia();
  } catch (...) {
    Para();
    throw;
  }
}

void TelaVirtual::Inicia() {
  // The server writes its display number to descriptor 3 once it takes
  // connections.
  int canal[2];
  if (pipe2(canal, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const std::string log = dir_.File("Xvfb.log");
  servidor_ = Executa({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"}, log,
                      {}, "", canal[1]);
  close(canal[1]);
  // The number and its line break come in two writes: the server ends when
  // the second finds the pipe closed.
  std::string numero;
  const TPrazo prazo = std::chrono::steady_clock::now() + kLimiteDoInicio;
  pollfd espera{canal[0], POLLIN, 0};
  char c;
  while (servidor_ > 0 && numero.find('\n') == std::string::npos && std::chrono::steady_clock::now() < prazo &&
         poll(&espera, 1, 1000) >= 0) {
    if (espera.revents == 0) continue;
    if (read(canal[0], &c, 1) != 1) break;
    numero += c;
  }
  close(canal[0]);
  if (numero.find('\n') == std::string::npos)
    FalhaDoServidor("TelaVirtual: o Xvfb não disse o número da tela em " + std::to_string(kLimiteDoInicio.count()) +
                        " s",
                    log);
  nome_ = ":" + std::to_string(std::atoi(numero.c_str()));
  display_.emplace("DISPLAY", nome_.c_str());
  wayland_.emplace("WAYLAND_DISPLAY", nullptr);
  EsperaResposta(servidor_, "TelaVirtual", "uma consulta à tela " + nome_, [](TPrazo) { return TelaResponde(); },
                 {log});
  if (!gerenciador_) return;
  // Ready once it runs its start-up command and has taken the display: a
  // window shown while it still starts may be left unmanaged.
  const std::string pronto = dir_.File("openbox.pronto");
  wm_ = Executa({"openbox", "--sm-disable", "--startup", "touch " + pronto}, dir_.File("openbox.log"));
  if (wm_ < 0) throw std::runtime_error("openbox não iniciou");
  EsperaResposta(
      wm_, "TelaVirtual", "o gerenciador de janelas (openbox) na tela " + nome_,
      [&](TPrazo) { return access(pronto.c_str(), F_OK) == 0 && Conexao().Gerenciada(); }, {dir_.File("openbox.log")});
}

TelaVirtual::~TelaVirtual() { Para(); }

void TelaVirtual::Para() {
  for (pid_t j : janelas_) Encerra(j);
  janelas_.clear();
  Encerra(wm_);
  wm_ = -1;
  Encerra(servidor_);
  servidor_ = -1;
  display_.reset();
  wayland_.reset();
}

pid_t TelaVirtual::AbreJanela(const std::string& titulo, bool comPid, const std::string& programa) {
  const std::string log = dir_.File("janelas.log");
  pid_t pid = Executa({programa}, log,
                      {"JANELA_FALSA_TITULO=" + titulo, comPid ? "JANELA_FALSA_SEM_PID" : "JANELA_FALSA_SEM_PID=1"});
  if (pid < 0) throw std::runtime_error(programa + " não iniciou");
  EsperaResposta(
      pid, "TelaVirtual",
      "a janela \"" + titulo + "\" na tela " + nome_ + (gerenciador_ ? ", com o teclado" : ""),
      [&](TPrazo) { return Janela(titulo) != 0 && (!gerenciador_ || Ativa() == Janela(titulo)); }, {log});
  janelas_.push_back(pid);
  return pid;
}

uint32_t TelaVirtual::Janela(const std::string& titulo) const {
  const Conexao c;
  for (uint32_t w : c.Pilha())
    if (c.Titulo(w) == titulo) return w;
  return 0;
}

uint32_t TelaVirtual::Ativa() const { return Conexao().Foco(); }

uint32_t TelaVirtual::NoTopo() const {
  const std::vector<uint32_t> pilha = Conexao().Pilha();
  return pilha.empty() ? 0 : pilha.back();
}

bool TelaVirtual::NaPilha(uint32_t janela) const {
  const std::vector<uint32_t> pilha = Conexao().Pilha();
  return std::find(pilha.begin(), pilha.end(), janela) != pilha.end();
}

bool TelaVirtual::EsperaNaFrente(const std::string& titulo) const {
  return Espera([&] {
    const uint32_t w = Janela(titulo);
    return w != 0 && Ativa() == w && NoTopo() == w;
  });
}

}  // namespace fake
