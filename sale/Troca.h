// Exchanges of goods and their vouchers, without a screen. A customer brings
// back items of an earlier sale: their lines are flagged in the sale's
// records (the sale itself stands: its money was received) and a voucher
// worth what was paid for them is written to table TROCA and printed with
// an EAN-13 of its 12-digit number. The voucher later pays a sale as its
// payment "TROCA": the open sale takes it when it is typed (redeemed under
// the open sale's key, which no other sale can take), the transaction that
// records the sale redeems it under the sale's record, and it is open again
// when that sale is given up or cancelled.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Currency.h"
#include "platform/DateUtils.h"
#include "sale/PagamentoVenda.h"

class TConnection;

// A line of the sale being exchanged: the product's current name and price,
// the quantity sold and what the customer paid for the line (its price
// less its discounts plus its surcharges, and its share of the sale's own
// discount or surcharge, in cents); `Trocado` when the line is flagged
// already (exchanged before, or cancelled in the sale).
struct TItemTroca {
  std::string Codigo;  // cupom_item.CODIGO
  std::string Produto;
  std::string Nome;
  Currency Preco;
  double Qtde = 0;
  Currency Valor;
  bool Trocado = false;
};

struct TVendaTroca {
  std::string Codigo, Numero;  // cupom.CODIGO, cupom.NUMERO
  // Cancelled: nothing of it can be exchanged.
  bool Cancelada = false;
  // What the customer paid for the whole sale; none on a record without it.
  std::optional<Currency> Total;
  std::vector<TItemTroca> Itens;
};

struct TVoucherTroca {
  int64_t Codigo = 0;
  std::string Ident;  // 12 digits
  std::string CodCupom;  // the number of the sale the goods came from
  Currency Valor;
  TDateTime Aberto = 0;
};

// The sale of that number (by its NFC-e number when `porNFCe`; a sale
// number may be typed without its leading zeros) with its lines in their
// order; none when no sale has it.
std::optional<TVendaTroca> VendaParaTroca(TConnection& c, const std::string& numero, bool porNFCe);

// Why the ticked lines (their CODIGO) of the sale, as it was read, cannot
// be exchanged: the sale is cancelled or a line was exchanged already;
// empty when they can.
std::string RecusaDaTroca(const TVendaTroca& venda, const std::set<std::string>& linhas);

// Issues the voucher of the ticked lines (their CODIGO), in one
// transaction: the ticked lines flagged (the sale's header is left as it
// is: it stays a sale for every report), the voucher written with the next
// key of SEQUENCIA.TROCA and a 12-digit number no other voucher has. It is
// worth the lines' values, never more than the sale's total less the
// vouchers it gave before; the lines that leave the sale without a live
// line take exactly that rest, so that a sale returned in parts gives back
// what was paid, to the cent. Raises Exception with the message for the
// cashier (RecusaDaTroca, or a line flagged meanwhile): nothing is written
// then.
TVoucherTroca EmiteVoucherTroca(TConnection& c, const TVendaTroca& venda, const std::set<std::string>& linhas);

// The voucher number a cashier typed or scanned: a 13-digit EAN-13 with its
// check digit right gives its first 12 digits; anything else is kept.
std::string NumeroDoVoucher(const std::string& digitado);
// The open voucher of that number (typed or scanned); none when there is
// none or it was redeemed.
std::optional<TVoucherTroca> VoucherAberto(TConnection& c, const std::string& digitado);

// The open voucher taken for the open sale whose key is `venda`, with the
// sale's items total and the operator, by one conditional statement: false
// when it is not open (redeemed, or taken by another sale meanwhile).
bool TomaVoucher(TConnection& c, const std::string& ident, const std::string& venda, Currency totalVenda,
                 int operador);
// The voucher the open sale whose key is `venda` took; none.
std::optional<TVoucherTroca> VoucherDaVenda(TConnection& c, const std::string& venda);
// In the caller's transaction, which records the sale `cupom` (its key)
// that was open under the key `reserva` and whose items total
// `totalVenda`: the vouchers of its payments redeemed by `operador` under
// the sale's record, and any other voucher the open sale took open again.
// One found redeemed by another sale is logged: the sale stands.
void ResgataVouchers(TConnection& c, const std::vector<TFormaVenda>& formas, const std::string& reserva,
                     const std::string& cupom, Currency totalVenda, int operador);
// In the caller's transaction, which cancels the sale `cupom` (its key, or
// the open sale's): the vouchers it redeemed or took are open again.
void ReabreVouchers(TConnection& c, const std::string& cupom);
// The vouchers of the exchanges of the sale of that number still open.
std::vector<TVoucherTroca> VouchersAbertosDaVenda(TConnection& c, const std::string& numero);

// The voucher's printout where the till's reports go, without a window of
// its own; the PDF written, or empty when it went to a printer. Raises
// ERelatorio when it cannot.
std::string ImprimeVoucherTroca(const TVoucherTroca& voucher);
