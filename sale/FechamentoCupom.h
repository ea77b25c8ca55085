// The closing printout of the non-fiscal receipt: the totals block, one line
// per payment form and the footer, each step marked in the sale and in its
// recovery row so that it is never printed twice, the same closing added to
// the screen's copy of the receipt (the sale's lines), its footer from the
// lines the paper printed; and for a credit sale the credit-sale voucher,
// kept with the sale for its records. It prints as it goes: it is called
// once per attempt, never inside a retry of the records.
#pragma once

#include "app/CaixaDaVenda.h"
#include "sale/TelaDaVenda.h"
#include "sale/VendaAberta.h"

// The rest of the receipt and the credit-sale voucher, each step noted in
// the till's database. A printer step that fails (its answer, or the port's
// failure it raises) asks the cashier whether to try again (a till the
// order module drives asks nobody, and gives it up); false when it was
// given up (the sale open with its document, CONFIRMAR pressable again and
// going on from that step, the printer's answer on the message line, the
// step with it in the log and in the order module's answer). The screen
// draws it as it goes, as `tela` asks.
bool ImprimeFechamento(const TCaixaDaVenda& caixa, TVendaAberta& venda, TTelaDaVenda& tela);
