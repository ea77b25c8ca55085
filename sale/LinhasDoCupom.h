// The lines of the sale as the screen's copy of the receipt (the item
// grid's Texto column) shows them: an item, the discount and surcharge
// lines of an item registered at another price, a cancellation and an item
// discount.
#pragma once

#include <string>

// An item's line; `estoque` null: no stock column.
std::string LinhaItem(const std::string& item, const std::string& codigo, const std::string& nome,
                      const std::string& unidade, double qtde, double unitario, double total, const double* estoque);
std::string LinhaDescontoRegistro(double desconto);
std::string LinhaAcrescimoRegistro(double acrescimo);
std::string LinhaCancelamento(const std::string& item, double qtde, double unitario, double total);
std::string LinhaDescontoItem(const std::string& item, double qtde, double desconto, double unitario);
