// What a list of the back office (the tables and their consumption, the
// tabs, the service orders, the pre-sale queue, the quotes) reads there, as
// the cashier waits: each read is a step on the back office
// (app/PassoRemoto.h) shown as the sale screen shows its own
// (Ganchos.EsperaRetaguarda: input held, its keys kept for after it,
// "AGUARDE... CONSULTANDO A RETAGUARDA" on the message line), its statements
// run off the screen's thread, the list's timers ticking, and bounded as a
// whole by TempoLimite. It reads on the step's own connection
// (TTrabalhoDoPasso::Conexao), never on the data module's shared one: a
// connection lost by one read is never reused, and the next read connects
// again.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "app/PassoRemoto.h"

class TConnection;

// The step a list's read runs in, as the cashier sees it, while it lives.
std::shared_ptr<void> EsperaDaLista();
// A list's read is under way: a refresh that comes meanwhile (a timer of
// the list, ticking while it waits) starts none.
bool LendoNaRetaguarda();
// The back office's connection of the data module, which the step's work
// stands for.
TConnection& RetaguardaDaLista();

// A list's read that failed: its cause logged under `lista` and the cashier
// told in the back office's words ("Não foi possível se conectar ao
// servidor!", then why).
void AvisaLeituraFalhou(const std::string& lista, const std::exception& e);
// The same for a list's refresh, told only when no failure was told since a
// read last answered: a refresh ticking on while the back office stays
// silent, even under the message of the cashier's own read, only logs.
void AvisaAtualizacaoFalhou(const std::string& lista, const std::exception& e);
// A read answered: the next failure is told again.
void LeituraRespondeu();

// `leitura(servidor)` run as said above, or `leitura(servidor, passo)` for
// a read that asks the screen too (passo.NaTela); its result returned here,
// its failure raised here (a silent back office as EDatabaseError).
template <class F>
auto LeNaRetaguarda(F leitura) {
  const std::shared_ptr<void> espera = EsperaDaLista();
  TConnection* principal = &RetaguardaDaLista();
  auto le = [leitura = std::move(leitura), principal](const TTrabalhoDoPasso& passo) mutable {
    if constexpr (std::is_invocable_v<F&, TConnection&, const TTrabalhoDoPasso&>)
      return leitura(passo.Conexao(*principal), passo);
    else
      return leitura(passo.Conexao(*principal));
  };
  if constexpr (std::is_void_v<decltype(le(std::declval<const TTrabalhoDoPasso&>()))>) {
    ForaDaTela(std::move(le));
    LeituraRespondeu();
  } else {
    auto lido = ForaDaTela(std::move(le));
    LeituraRespondeu();
    return lido;
  }
}

// The same, a failure told as AvisaLeituraFalhou tells it and none returned.
template <class F>
auto LeOuAvisa(const std::string& lista, F leitura) -> std::optional<decltype(LeNaRetaguarda(std::declval<F>()))> {
  try {
    return LeNaRetaguarda(std::move(leitura));
  } catch (const std::exception& e) {
    AvisaLeituraFalhou(lista, e);
    return std::nullopt;
  }
}

