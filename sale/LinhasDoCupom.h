// The lines of the sale as the screen's copy of the receipt (the item
// grid's Texto column) shows them: an item, the discount and surcharge
// lines of an item registered at another price, a cancellation and an item
// discount. Their money is rounded to the till's `casas` places and shown
// with the sale's `exibidas` (TVendaAberta::CasasExibidas).
#pragma once

#include <string>

#include "platform/Currency.h"

// An item's line; `estoque` null: no stock column.
std::string LinhaItem(const std::string& item, const std::string& codigo, const std::string& nome,
                      const std::string& unidade, double qtde, Currency unitario, Currency total, const double* estoque,
                      int casas, int exibidas);
std::string LinhaDescontoRegistro(Currency desconto, int casas, int exibidas);
std::string LinhaAcrescimoRegistro(Currency acrescimo, int casas, int exibidas);
std::string LinhaCancelamento(const std::string& item, double qtde, Currency unitario, Currency total, int casas,
                              int exibidas);
std::string LinhaDescontoItem(const std::string& item, double qtde, Currency desconto, Currency unitario, int casas,
                              int exibidas);
// A line of plain text (the closing's footer as the paper printed it),
// shown as it is: safe inside the grid's HTML.
std::string LinhaSimples(const std::string& texto);
