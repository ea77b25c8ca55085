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
// The pre-sale taken by the till `caixa` for a merge (open -> concluded,
// with the till's merge's mark), within the transaction under way on
// `servidor`: false when another till concluded or cancelled it first.
bool TomaPreVenda(TConnection& servidor, const std::string& codigo, int caixa);

// What the pre-sale hands to the sale it is imported into: its code and
// customer.
TOrigemVenda OrigemPreVenda(const TPreVenda& preVenda);

// An item row of a merge: the product, what is sold of it and its seller.
struct TItemConciliado {
  std::string CodProduto, Produto, Unidade, CodVendedor;
  double Qtde = 0;
  Currency Unitario, Desconto, Total;
};

// A merge: the pre-sales it takes (their codes) and the new open pre-sale
// it writes for them: the header (customer `CodCliente`, the seller of the
// first item, till "000099", the total of the items as total and subtotal,
// dated `Data`) and its item rows.
struct TConciliacao {
  std::vector<std::string> PreVendas;
  std::string CodCliente;
  std::vector<TItemConciliado> Itens;
  TDateTime Data = 0;
  // The till that merges them.
  int Caixa = 0;
};

// What became of a merge, for the cashier.
struct TDesfechoConciliacao {
  enum TTipo {
    Feita,          // Codigo: the new pre-sale
    NaoAberta,      // Codigo: a pre-sale another till concluded or cancelled first; nothing done
    AnteriorFeita,  // Codigo: the new pre-sale of an earlier merge, found made; this one not tried
    NaoFeita,       // the back office failed it (Motivo, its words for the cashier); nothing done
    Incerta,        // the back office could not be asked whether this merge, or an earlier one, was made (Motivo)
  };
  TTipo Tipo = NaoFeita;
  std::string Codigo, Motivo;
};

// The merge as a step on the back office (app/PassoRemoto.h), shown as the
// queue's reads are: off the screen's thread, on the step's own connection,
// bounded by TempoLimite. The pre-sales are taken and the new one written in
// one transaction committed in two phases, all or nothing; the codes of the
// new rows come from the back office's counters first, in a transaction of
// their own (a merge not made skips them), so that a transaction left
// prepared holds no row the shop's other stations number with. An answer
// lost is resolved at once, by the transaction's name; where the back
// office cannot be asked, the merge stays noted in the local database
// (CONFIG) and the next merge learns what it did first, on the same
// connection, before it tries its own. `retaguarda`: the till's back office.
TDesfechoConciliacao Concilia(const TRetaguardaCaixa& retaguarda, const TConciliacao& conciliacao);

// A merge this till noted pending (its commit unanswered), asked of the back
// office as the till starts and as the queue opens, in a step shown as the
// queue's reads are: made, or not made, what the cashier is told of where
// its pre-sales are; not known (or none pending), nothing to tell: it is
// only logged and stays noted.
std::optional<std::string> AcertaConciliacao(const TRetaguardaCaixa& retaguarda);
// The cashier's words for a merge that could not be confirmed, found made
// (its pre-sales in the pre-sale `codigo`) or not made.
std::string MensagemConciliacaoAnterior(bool feita, const std::string& codigo);

// A merged item's total: unit price x quantity - discount.
Currency TotalItemConciliado(const Currency& unitario, double qtde, const Currency& desconto);
