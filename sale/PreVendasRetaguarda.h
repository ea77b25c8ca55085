// Pre-sales: orders prepared at another station of the shop and kept in the
// back office (header in c000074, items in c000075), open while their
// situacao is 1 (2: concluded at a till, 3: cancelled); a quote (tipo 9, 10
// once sold) is never one. The sale a till opens for a pre-sale takes it
// (1 -> 2) in one conditional statement before ringing it up, so that two
// tills never charge the same pre-sale.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Currency.h"
#include "platform/DateUtils.h"
#include "sale/ImportacaoRetaguarda.h"

class TConnection;

// One open pre-sale as the queue lists it.
struct TPreVenda {
  std::string Codigo;  // as the back office keys it
  TDateTime Data = 0;
  std::string Cliente, Vendedor;  // names
  Currency Total;
  std::string CodCliente, CodVendedor;
  Currency Desconto, Acrescimo;
};

// The open pre-sales (quotes, sold or not, are not pre-sales) with their
// customer's and seller's names, by code; also one whose seller or customer
// the back office lacks (the name then empty): left out, it could never be
// sold.
std::vector<TPreVenda> PreVendasAbertas(TConnection& servidor);

// The items of the pre-sale `codigo` with their products' names, barcodes
// and taxes, in the order they were written; `data` given: only the rows
// of that day.
std::vector<TItemRetaguarda> ItensPreVenda(TConnection& servidor, const std::string& codigo,
                                           std::optional<TDateTime> data = std::nullopt);

// Whether the pre-sale is still open.
bool PreVendaEmAberto(TConnection& servidor, const std::string& codigo);
// The pre-sale taken by this till for a merge (open -> concluded, with the
// merge's mark; what the mark replaced kept in it): false when another till
// concluded or cancelled it first; and given back as it was.
bool TomaPreVenda(TConnection& servidor, TOrigemVenda& preVenda);
void DevolvePreVenda(TConnection& servidor, const TOrigemVenda& preVenda);

// What the pre-sale hands to the sale it is imported into: its code and
// customer.
TOrigemVenda OrigemPreVenda(const TPreVenda& preVenda);

// An item row of a merge: the product, what is sold of it and its seller.
struct TItemConciliado {
  std::string CodProduto, Produto, Unidade, CodVendedor;
  double Qtde = 0;
  Currency Unitario, Desconto, Total;
};

// The new open pre-sale of a merge: the header (customer `codCliente`,
// the seller of the first item, till "000099", the total of the items as
// total and subtotal) and its item rows, with codes from the back office's
// counters, in one transaction. Its code.
std::string GravaPreVendaConciliada(TConnection& servidor, const std::string& codCliente,
                                    const std::vector<TItemConciliado>& itens);

// A merged item's total: unit price x quantity - discount.
Currency TotalItemConciliado(const Currency& unitario, double qtde, const Currency& desconto);
