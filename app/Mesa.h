// The claim of a restaurant table or tab on the back office (r000001,
// r000002, r000003) by the sale that charges it: checked, taken before the
// sale's document, concluded once the sale is recorded and given back when
// it does not happen, on the back office's connection the caller gives.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "app/BaseRemota.h"
#include "app/ConsumoMesa.h"

class TConnection;

// The table's own row of r000001 (TRegistroMesa).
std::optional<TRegistroMesa> LeRegistroMesa(TConnection& conexao, int numero);
// The table's lines whose product the back office knows, in their order.
std::vector<TLinhaMesa> LinhasMesa(TConnection& conexao, int numero);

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
// held by someone else past the wait, or a deadlock, get one more attempt,
// once what tills that are gone left prepared there is committed
// (ConcluiSemDono, app/BaseRemota.h), before the failure (dfLocked) is
// raised. A commit whose answer was lost is resolved as ConfirmaNaBase says.
TEstadoConsumo TomaMesa(TConnection& conexao, const TConsumoMesa& consumo,
                        const TAntesDoCommit& antesDoCommit = {});
// Once the sale of a table taken is recorded: a table with lines left keeps
// (or gets back) its row; one left without lines nor row has its number
// recorded in r000003 (its failure only logged).
void ConcluiMesa(TConnection& conexao, const TConsumoMesa& consumo);
// A table taken for a sale that did not happen, back as it was read: its
// row (when it had one and has none now) and every line that is not there,
// in one transaction whose commit `antesDoCommit` precedes; false when all
// was there (nothing put back). Rows held by a till that is gone are freed
// as for the claim (RepeteSeLiberou).
bool DevolveMesa(TConnection& conexao, const TConsumoMesa& consumo, const TAntesDoCommit& antesDoCommit = {});
