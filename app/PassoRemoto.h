// A step of a sale on the back office or the fuel database (a document
// taken for the sale, the table taken at CONFIRMAR, a give-back, what the
// sale holds settled) as the screen waits for it. Its server work
// (ForaDaTela) runs on a thread of its own, on connections of its own to
// those databases, which the step hands to it (TTrabalhoDoPasso), while
// the screen goes on painting and running its timers (the caller holds the
// cashier's input and tells that it waits); and the step as a whole waits
// on its servers for TempoLimite seconds at most (`cfg/cfg.ini`),
// connecting included, however many statements it has.
//
// Past that the screen gives the work up and raises as a server that did
// not answer, the work's outcome not known (EDatabaseError dfUnconfirmed;
// EPostoSemResposta on the fuel database). The work, left to end within its
// connections' own time-outs, is refused whatever it still asks of the
// screen (TTrabalhoDoPasso::NaTela: the recovery row's notes), so that a
// change it had not noted "committing" is never committed, and one noted is
// learnt from the server by its name (app/BaseRemota.h). So the work
// touches only what it was given by value, the connections its step hands
// it and what NaTela runs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

class TConnection;

enum class TBaseRemota { Retaguarda, Posto };

class TPassoRemoto {
public:
  // On the screen's thread: the step's time (the TempoLimite of `base`)
  // starts; `aviso(true)` once a work of it has waited a moment, and
  // `aviso(false)` when that work ends. A step made while another lives is
  // part of that one.
  explicit TPassoRemoto(TBaseRemota base, std::function<void(bool esperando)> aviso = {});
  ~TPassoRemoto();
  TPassoRemoto(const TPassoRemoto&) = delete;
  TPassoRemoto& operator=(const TPassoRemoto&) = delete;

  // Why the back office left the step's last work on it without an answer
  // (none when it answered, and for a step inside another).
  std::optional<std::string> SilencioDaRetaguarda() const;

  struct TEstado;

private:
  std::shared_ptr<TEstado> FEstado;  // none for a step inside another
};

// What a step's work is handed: the step's own connections and its way
// back to the screen. One made by default stands for no step: the data
// module's connections, and the screen here and now.
class TTrabalhoDoPasso {
public:
  TTrabalhoDoPasso() = default;

  // The connection the work uses for `principal` (the data module's
  // back-office or fuel connection): in a step, the step's own to the same
  // database (opened when closed, with the settings it had when the step
  // began); with no step, `principal` itself.
  TConnection& Conexao(TConnection& principal) const;

  // `f` run on the screen's thread, the work waiting for it; raises
  // EDatabaseError (dfNoAnswer), `f` not run, once the screen gave the work
  // up. With no step `f` runs here and now.
  void NaTela(const std::function<void()>& f) const;

  // The step's time made to last `tempo` more from now at least, and its
  // own TempoLimite after that, for a work that learnt it must wait that
  // long for an answer that a shorter wait would lose (a till that must know whether its number's holder
  // lives); raises as NaTela once the screen gave the work up. With no step
  // nothing is bound.
  void Prolonga(std::chrono::milliseconds tempo) const;

private:
  friend void ExecutaForaDaTela(std::function<void(const TTrabalhoDoPasso&)> trabalho);
  explicit TTrabalhoDoPasso(std::shared_ptr<TPassoRemoto::TEstado> estado) : FEstado(std::move(estado)) {}
  std::shared_ptr<TPassoRemoto::TEstado> FEstado;
};

// `trabalho(passo)` run for the step under way on the screen's thread, off
// it, as said above, `passo` its step; its failure raised here. With no step
// under way, or off the screen's thread, it runs here and now, with no step.
void ExecutaForaDaTela(std::function<void(const TTrabalhoDoPasso&)> trabalho);
template <class F>
auto ForaDaTela(F trabalho) {
  using T = decltype(trabalho(std::declval<const TTrabalhoDoPasso&>()));
  if constexpr (std::is_void_v<T>) {
    ExecutaForaDaTela(std::move(trabalho));
  } else {
    // The work's own: a work given up writes what the screen no longer reads.
    auto resultado = std::make_shared<std::optional<T>>();
    ExecutaForaDaTela([trabalho = std::move(trabalho), resultado](const TTrabalhoDoPasso& passo) mutable {
      resultado->emplace(trabalho(passo));
    });
    return std::move(**resultado);
  }
}
