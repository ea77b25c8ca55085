// The restart of a sale the till left open: the sale rebuilt from its
// recovery rows (RecuperacaoVenda.h) and its lines' rows, what it holds
// settled, the cashier spoken to only through the sale's screen
// (TTelaDaVenda).
#pragma once

#include "app/CaixaDaVenda.h"
#include "platform/db/Database.h"
#include "sale/VendaAberta.h"

struct TTelaDaVenda;
class TOrigemDaVenda;
class TConfirmacaoVenda;

// The open sale rebuilt from its recovery rows: its number, counter and
// time, its customer, its seller, its receipt's vehicle, the order's kind of
// document, its marks on paper, its lines and figures, its origin and the
// voucher it took, its money to the till's places; false when there is no
// row.
bool LeVendaAberta(const TCaixaDaVenda& caixa, TVendaAberta& venda);

// What the restart left for the screen to do: nothing (the sale goes on, or
// was given up by what it held); cancel the open sale that had no row;
// finish with its document a sale whose document exists; give it up as F4
// does (the cashier said no).
enum class TRetomadaVenda { Segue, Desistida, SemRegistro, DocumentoEmitido, Cancelar };

// The restart of a sale the till left open.
class TRecuperacaoVenda {
public:
  TRecuperacaoVenda(const TCaixaDaVenda& caixa, TVendaAberta& venda, TTelaDaVenda& tela, TOrigemDaVenda& origem,
                    TConfirmacaoVenda& confirmacao)
      : FCaixa(caixa), FVenda(venda), FTela(tela), FOrigem(origem), FConfirmacao(confirmacao) {}
  // The sale rebuilt and drawn; a sale with its document has its payment
  // restored, the cashier told; otherwise what it holds is settled and the
  // cashier asked whether to go on.
  TRetomadaVenda Retoma();

private:
  const TCaixaDaVenda& FCaixa;
  TVendaAberta& FVenda;
  TTelaDaVenda& FTela;
  TOrigemDaVenda& FOrigem;
  TConfirmacaoVenda& FConfirmacao;
};
