// The one entry through which an item joins the sale in progress: the
// keyboard and every import (pre-sales, quotes, service orders, tables,
// fuel dispensings, the order module, exchanges) hand it a product and what
// is sold of it, and get back the lines added or the refusal; and the one
// through which an item is cancelled.
#pragma once

#include <string>

#include "app/CaixaDaVenda.h"
#include "app/Produtos.h"
#include "platform/Currency.h"
#include "sale/VendaAberta.h"

// What is sold of it: the quantity, the product's unit price and what the
// customer pays for the whole line (a total other than price x quantity,
// rounded, is the line's discount or surcharge), and an import's extras.
struct TEntradaItem {
  double Qtde = 0;
  Currency Preco, Total;
  int Abastecimento = 0;  // the fuel dispensing's number, 0 for none
};

struct TItemAdicionado {
  std::string Recusa;  // empty when the item was added
  int Linha = -1;      // the item's line; its discount or surcharge line follows it
  int Linhas = 0;      // the lines added
  bool Adicionado() const { return Recusa.empty(); }
};

// Prints the item on the till's receipt printer, writes its recovery row
// (cupom_item_temp) of the sale `cupom` in the till's database, adds its
// line (and the line of its discount or surcharge) to the sale with the next
// item number, and updates the sale's figures. The price is the caller's
// (the one in force, a price table's, an import's); the line shows the
// product's stock when the till is set so. An item without quantity, price
// or total, or that the printer refuses, adds nothing.
TItemAdicionado AdicionaItem(const TCaixaDaVenda& caixa, TVendaAberta& venda, const std::string& cupom,
                             const TProduto& produto, const TEntradaItem& entrada);

// The data of an item its cancellation or discount line carries.
TItemVenda CopiaItem(const TItemVenda& de);

// The item of the line `linha` cancelled in the sale `cupom`: the
// cancellation printed on the till's receipt printer, its recovery row
// written, the cancellation line added, the item marked cancelled (no longer
// tied to its fuel dispensing) and the sale's figures updated. The printer's refusal
// (empty: cancelled); a refused cancellation changes nothing.
std::string CancelaItem(const TCaixaDaVenda& caixa, TVendaAberta& venda, const std::string& cupom, int linha);
