// The sale's records on the till's database: the header row (cupom) of a
// confirmed sale or of an open sale given up, its item rows (cupom_item),
// the recovery rows of its lines (cupom_item_temp) and the lines rebuilt
// from them, and the retries of a step on the till's database.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/CaixaDaVenda.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"
#include "sale/DocumentoVenda.h"
#include "sale/ItensVenda.h"
#include "sale/VendaAberta.h"

// The header row (cupom) of a sale: the confirmed sale, or an open sale
// stored as given up. Till and operator are the till's; the customer the sale's.
struct TCupomVenda {
  std::string Codigo, Numero, CCF;
  TDateTime Hora = 0;
  int QtdeItem = 0;
  Currency ValorProduto, Desconto, Acrescimo, Total, Pago, Troco;
  int Cancelado = 0;
  bool ComConsumidor = true;  // the consumer's CPF and name (null without)
  int Vendedor = 0;
  int Supervisor = 0;  // who authorised its discount or surcharge (COD_SUP_AUT)
  TClienteVenda Cliente;
  // The document issued with the sale: its number and series, and its key,
  // protocol and state when it has a kind (all null when not given).
  std::optional<int> NFCeNum, NFCeSerie;
  TDocumentoVenda Documento;
};

// The fiscal totaliser code of a line by its CST and rate.
std::string CodTotalizador(const std::string& cst, double aliquota);
// The recovery row (cupom_item_temp) of a line of the sale `cupom` of the
// till of series `serie`: an item
// (cancelado 0), a cancellation line (1) or an item discount line (2); its
// key is the item's followed by `sufixo`; its amount at the product's price
// rounded to the till's `casas` places, as in the item rows.
void GravaItemTemp(TConnection& c, const std::string& serie, const std::string& cupom, const TItemVenda& linha,
                   const std::string& sufixo, int casas);
// The item's discount on its recovery rows (cupom_item_temp, the item
// number's rows).
void GravaDescontoItemTemp(TConnection& c, int item, Currency desconto);
// The item rows (cupom_item) of the sale whose key is `K`, in the caller's
// transaction: each item number once, in the lines' order, a cancelled line
// with its flag, or every line flagged when the whole sale is cancelled (the
// open sale given up).
void GravaItens(TConnection& c, const TItensVenda& itens, const std::string& K, bool vendaCancelada, int casas);
// The sale's header row, in the caller's transaction.
void GravaCupom(const TCaixaDaVenda& caixa, const TCupomVenda& cupom);
// The header of the open sale with its items' figures (the amounts paid and
// the document are the caller's).
TCupomVenda CupomDaVenda(const std::string& serie, const TVendaAberta& venda);
// The closed sale's records, in one transaction, with its payment, its
// credit-sale voucher and its document as the recovery row keeps it; then
// what other databases and folders keep of it (failures there only logged).
void GravaVenda(const TCaixaDaVenda& caixa, TVendaAberta& venda);
// The open sale given up, in one transaction: its recovery rows deleted, no
// sale open on the till, and the record a confirmation already wrote for its
// number cancelled with its items, else a record written cancelled: a sale
// keyed at the till with its items and payment; one imported from a
// pre-sale or a service order, or a fuel dispensings' sale, with its header
// only. The record's key.
enum TVendaDesistida { vdComum, vdImportada, vdAbastecimento };
std::string GravaVendaDesistida(const TCaixaDaVenda& caixa, const TVendaAberta& venda, TVendaDesistida tipo);

// The lines of an unfinished sale rebuilt from its recovery rows
// (cupom_item_temp), and its figures: the item total, the live items and the
// number the next item takes; money rounded to the till's `casas` places
// and shown with the sale's `exibidas`.
struct TItensRecuperados {
  Currency Total;
  int TotalItens = 0;
  int ProximoItem = 1;
};
TItensRecuperados RecuperaItens(TConnection& c, TItensVenda& linhas, int casas, int exibidas);

// A step on the till's database, tried three times within a few seconds (a
// database another program holds is waited for briefly); false, with the
// last failure's cause (logged with `oque`), when no try succeeded.
bool TentaNoBanco(TConnection& c, const std::string& oque, const std::function<void()>& passo, std::string& causa);
// What failed on the till's database, for the cashier, from the failure's
// own text ("O disco do caixa está cheio.").
std::string FalhaDoBancoDoCaixa(const std::string& causa);
// A document issued that the till's database did not take: the cashier was
// told, the document is kept for the next CONFIRMAR.
class EVendaNaoGravada : public Exception {
public:
  EVendaNaoGravada() : Exception("A venda não foi gravada: o banco de dados do caixa não a aceitou.") {}
};
// What the cashier reads when a confirmation could not record the sale: what
// happened and what to do, from the failure's own text (logged as it is).
std::string MensagemVendaNaoGravada(const std::string& causa);
// The same when the payment could not be kept before the document: nothing
// was issued and the cards were undone.
std::string MensagemVendaNaoConcluida(const std::string& causa);

// While it lives, the till's database waits about a second for another
// program's lock instead of the usual ten (the sale's records are tried
// again meanwhile).
class TEsperaCurtaBanco {
public:
  explicit TEsperaCurtaBanco(TConnection& c);
  ~TEsperaCurtaBanco();
  TEsperaCurtaBanco(const TEsperaCurtaBanco&) = delete;
  TEsperaCurtaBanco& operator=(const TEsperaCurtaBanco&) = delete;

private:
  TConnection& FConexao;
};
