// The restaurant's open tables and tabs on the back office: the list with
// each table's running total, a table's or tab's consumption read for the
// sale and the check printed for the customer. The sale's claim on the
// table, which clears the lines sold once however many tills and waiters
// act on it, is app/Mesa.h. Every value is bound; the connection is the
// back office's.
#pragma once

#include <optional>
#include <string>
#include <vector>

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

// "ECF: 001 - Conferência de Mesa - CER No. 00-1 - COO No. 000123 - Mesa:
// 000005" of the table's row (its fields empty when it has none).
std::string DescricaoMesa(const std::optional<TRegistroMesa>& registro, int numero);

// The table or tab read again, to be handed to the sale; nothing when it has
// neither its row nor lines (concluded elsewhere, or never opened).
std::optional<TConsumoMesa> LeConsumo(TConnection& conexao, int numero, bool comanda);

// The table check on the receipt printer, in its groups: a group that fails
// is printed again as a whole when the cashier asks so.
std::vector<std::string> CabecalhoConferencia(int numero, const std::optional<TRegistroMesa>& registro);
std::vector<std::string> TituloItensConferencia();
// Item `ordem` (from 1, cancelled items numbered too).
std::vector<std::string> ItemConferencia(int ordem, const TLinhaMesa& linha);
// The rule and the total of the lines not cancelled.
std::vector<std::string> TotalConferencia(const std::vector<TLinhaMesa>& linhas);
