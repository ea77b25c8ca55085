// The restaurant's open tables and tabs on the back office: the list with
// each table's running total, a table's or tab's consumption read for the
// sale, the check printed for the customer, and the conclusion that clears
// the lines sold, once, however many tills and waiters act on the table.
// Every value is bound; the connection is the back office's.
#pragma once

#include <string>
#include <vector>

#include <functional>
#include <optional>

#include "app/ConsumoMesa.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"

class TConnection;

// A row of the table list: tables without lines are not listed; the
// consumption is what the check and the sale charge, cancelled lines left
// out.
struct TMesaAberta {
  int Codigo = 0;
  TDateTime Data = 0, Hora = 0;
  Currency Consumo;
};
std::vector<TMesaAberta> MesasAbertas(TConnection& conexao);

// The table's own row of r000001 (TRegistroMesa).
std::optional<TRegistroMesa> LeRegistroMesa(TConnection& conexao, int numero);
// The table's lines whose product the back office knows, in their order.
std::vector<TLinhaMesa> LinhasMesa(TConnection& conexao, int numero);

// "ECF: 001 - Conferência de Mesa - CER No. 00-1 - COO No. 000123 - Mesa:
// 000005" of the table's row (its fields empty when it has none).
std::string DescricaoMesa(const std::optional<TRegistroMesa>& registro, int numero);

// The table or tab read again, to be handed to the sale; nothing when it has
// neither its row nor lines (concluded elsewhere, or never opened).
std::optional<TConsumoMesa> LeConsumo(TConnection& conexao, int numero, bool comanda);

// Whether the consumption handed over is still on the back office as it was
// read.
TEstadoConsumo ConfereConsumo(TConnection& conexao, const TConsumoMesa& consumo);
// The table taken for the sale that charges it, before its fiscal document,
// so that a second till on the table is told before it charges it again:
// in one transaction, the lines handed over are deleted only when every one
// of them is still there as it was read, and the table's row goes when no
// line is left; `antesDoCommit` runs right before the commit. A line ordered
// meanwhile keeps the table open: one its count could not see yet gets the
// row back, as it was read, once the claim is committed (a failure of that
// only logged). Anything but Intacto leaves the back office as it was. Only
// the table's own rows are locked (a locking search of the lines by table
// would lock every table's, the back office having no index there); rows
// held by someone else past the wait, or a deadlock, get one more attempt
// before the failure (dfLocked) is raised. A commit the server did not
// answer counts as done (app/BaseRemota.h).
TEstadoConsumo TomaMesa(TConnection& conexao, const TConsumoMesa& consumo,
                        const std::function<void()>& antesDoCommit = {});
// Once the sale of a table taken is recorded: a table with lines left keeps
// (or gets back) its row; one left without lines nor row has its number
// recorded in r000003 (its failure only logged).
void ConcluiMesa(TConnection& conexao, const TConsumoMesa& consumo);
// A table taken for a sale that did not happen, back as it was read: its
// row (when it had one and has none now) and every line that is not there,
// in one transaction whose commit `antesDoCommit` precedes; false when all
// was there (nothing put back).
bool DevolveMesa(TConnection& conexao, const TConsumoMesa& consumo, const std::function<void()>& antesDoCommit = {});

// The table check on the receipt printer, in its groups: a group that fails
// is printed again as a whole when the cashier asks so.
std::vector<std::string> CabecalhoConferencia(int numero, const std::optional<TRegistroMesa>& registro);
std::vector<std::string> TituloItensConferencia();
// Item `ordem` (from 1, cancelled items numbered too).
std::vector<std::string> ItemConferencia(int ordem, const TLinhaMesa& linha);
// The rule and the total of the lines not cancelled.
std::vector<std::string> TotalConferencia(const std::vector<TLinhaMesa>& linhas);
