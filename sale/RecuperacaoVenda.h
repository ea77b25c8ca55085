// The open sale's recovery row (cupom_temp): written as the sale opens,
// with the payment's figures as CONFIRMAR keeps them and the closing's
// marks on paper; cleared once the sale is recorded or cancelled. The sale
// rebuilt from it when the till starts again: RetomadaVenda.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/CaixaDaVenda.h"
#include "platform/db/Database.h"
#include "sale/PagamentoVenda.h"
#include "sale/VendaAberta.h"

// The row of the sale just opened (its number, counter, the till's serial,
// the day and time, its customer and the address its document may be
// mailed to, its seller and whether it identifies one, the till's
// non-fiscal counters, whether its receipt prints the vehicle), in the
// caller's transaction.
void AbreRecuperacao(const TCaixaDaVenda& caixa, const TVendaAberta& venda);
// The open sale's seller changed (a pre-sale's taken after the opening).
void GravaVendedor(TConnection& c, const TVendedorVenda& vendedor);
// The kind of document the order module's order asked for the open sale
// (TVendaAberta::Fiscal; none: the till's).
void GravaFiscalDoPedido(TConnection& c, std::optional<int> fiscal);
// A step of the closing on paper (TOTALIZADO, PAGO1..PAGO3, FINALIZADO)
// marked; any other name marks nothing.
void MarcaNoPapel(TConnection& c, const std::string& marca);
// That step and every one before it marked (a receipt's printout a
// stopped till left had reached it); any other name marks nothing.
void MarcaNoPapelAte(TConnection& c, const std::string& marca);
// The recovery rows of the sale and its lines cleared.
void ApagaRecuperacao(TConnection& c);

// The payment kept with the open sale's recovery rows (its figures in
// cupom_temp, its forms in the temporary rows), in the caller's
// transaction; and read back (a payment of nothing when there is no row),
// form 1's TROCA with the voucher the open sale holds. The temporary
// payment rows read.
void GravaPagamento(const TCaixaDaVenda& caixa, const TPagamentoVenda& pagamento);
TPagamentoVenda LePagamento(const TCaixaDaVenda& caixa, const std::string& numero);
std::vector<TFormaVenda> FormasTemp(TConnection& c);
