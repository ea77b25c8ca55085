// A restaurant table's or tab's consumption as the till takes it from the
// back office (r000001, r000002) to charge it: plain records that the
// table list and the tab dialog hand to the sale, which registers each line
// as an item, takes the table off the back office when the sale is
// confirmed, and puts it back as it was read when the sale does not happen.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Currency.h"
#include "platform/DateUtils.h"

// One consumption line of r000002 with its product (c000025).
struct TLinhaMesa {
  int Codigo = 0;          // r000002.codigo: the line's order on the table
  std::string CodProduto;  // as stored; the item's code is its number
  std::string Produto, Unidade, Cst, CodBarra;
  double Aliquota = 0;
  double Qtde = 0;
  Currency Unitario, Total;
  bool Cancelado = false;  // cancelled by the waiter: registered, then cancelled in the sale
  int FormaPagamento = 0;  // position of the payment form in the payment panel's list
  bool Impresso = false;   // its kitchen ticket printed
  bool NaoAguarda = false;  // paid on ordering: the table closes at once
};

// The table's own row of r000001: when it was opened and what its last
// check left (ecf, Cer, coo as stored).
struct TRegistroMesa {
  TDateTime Data = 0, Hora = 0;
  std::string Ecf, Cer, Coo;
};

struct TConsumoMesa {
  bool Comanda = false;    // a tab, else a table
  int Numero = 0;
  std::string Descricao;   // the sale's table footer (TVendaAberta::RodapeMesa)
  std::vector<TLinhaMesa> Linhas;  // in their order; cancelled lines included
  std::optional<TRegistroMesa> Registro;  // the table's row, when it had one
};

// What a conclusion found of the consumption handed over.
enum class TEstadoConsumo {
  Intacto,     // every line still there as it was read
  Alterado,    // some lines changed or went away meanwhile
  JaConcluido  // another till concluded it: none of its lines is left
};

// The cashier's message for a consumption that is not intact.
std::string AvisoConsumo(const TConsumoMesa& consumo, TEstadoConsumo estado);
