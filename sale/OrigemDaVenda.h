// What the sale holds on the back office (a pre-sale, a quote, a service
// order, a table or tab) or the fuel database (its dispensings): taken for
// it, given back or cancelled when it is given up, and settled when a stop
// (a crash, a back office that did not answer) left a step of that under
// way. The recovery row notes each step before and after it
// (ImportacaoRetaguarda.h), so that the settling finishes or undoes exactly
// that step, and a sale never sells what it does not hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/CaixaDaVenda.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/TelaDaVenda.h"
#include "sale/VendaAberta.h"

// What a settling left: the sale goes on; or it was given up (the cashier
// told why); or the back office did not answer (told: the sale stays as it
// is).
enum class TAcertoOrigem { Segue, Desistida, SemResposta };

class TOrigemDaVenda {
public:
  TOrigemDaVenda(const TCaixaDaVenda& caixa, TVendaAberta& venda, TTelaDaVenda& tela)
      : FCaixa(caixa), FVenda(venda), FTela(tela) {}

  // The document taken for the sale just opened for it (from this till's
  // merge when `daConciliacao`); false, the cashier told and the sale given
  // up, when another till has it or the back office does not answer.
  bool Toma(TOrigemVenda& origem, bool daConciliacao = false);
  // Before the document: the sale's table or tab taken off the back office
  // while still as it was read, and kept so with the recovery row; false
  // when it could not be (the cashier told, the sale given up when another
  // till sold it or changed it).
  bool TomaMesaDaVenda();
  // The sale's document settled before the sale goes on or is given up: a
  // step on the back office a stop left under way finished or undone, and
  // at a restart (`reinicio`), or after a back office that did not answer,
  // what the sale holds checked there. At the start of a sale recovered
  // (`conferida` false) nothing it holds counts as checked until the back
  // office says so.
  TAcertoOrigem Acerta(bool reinicio, bool conferida = true);
  // A dispensing being taken or given back for an item when the run (or the
  // fuel database) stopped: settled, and the sale opened for it given up
  // (the cashier told) when it never got its item.
  TAcertoOrigem AcertaAbastecimento(bool reinicio);
  // What the sale holds goes back (cancelled with it when `cancela`, for a
  // pre-sale or a service order), noted so that a restart finishes it;
  // false (the cashier told) when the back office did not answer.
  bool Devolve(bool cancela);
  // The mark this sale leaves on what it takes.
  std::string Marca() const;
  // The fuel dispensings of the sale's live items.
  std::vector<int64_t> Abastecimentos() const;

private:
  // The dispensing being taken or given back for an item settled: its item
  // in the sale, the sale's; otherwise given back when the sale holds it.
  // The origin cleared. Whether this gave it back; none (the cashier told)
  // when the fuel database did not answer.
  std::optional<bool> AcertaCobranca();
  // The sale's table (`mesa`), whose claim reached its commit, settled as at
  // a restart: true when the sale holds it. Otherwise the cashier told on
  // the message line what is known: not taken, when the back office says
  // so; taken for this sale when `feita` (its commit prepared, which is
  // always committed, or made and only its note refused), with `motivo`,
  // why it is not settled yet; maybe taken, when nothing says.
  bool ConfereMesaTomada(const std::string& mesa, bool feita, const std::string& motivo);
  // The supervisor asked, where no row of the back office says, whether the
  // document is with this sale.
  bool PerguntaPosse(const TOrigemVenda& origem, TNaRetaguarda situacao);
  // The cashier told (and the log).
  void Avisa(const std::string& texto);

  const TCaixaDaVenda& FCaixa;
  TVendaAberta& FVenda;
  TTelaDaVenda& FTela;
  // What the sale holds was checked on the back office (false after a
  // restart whose back office did not answer).
  bool FConferida = true;
};
