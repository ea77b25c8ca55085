// What the imports into the sale share: the back-office connection with the
// cashier's retry question, the document a sale is imported from taken on
// the back office by one till only and kept with the sale's recovery row,
// the items handed to the sale as the keyboard's are, and the document
// concluded when the sale is recorded, or given back (a pre-sale or a
// service order cancelled with its sale) when it is not.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/OrdemServico.h"
#include "platform/Variants.h"
#include "sale/VendaAberta.h"

class TConnection;

// An item row of a back-office document (pre-sale, quote, service order) as
// the sale takes it: product, unit, tax, barcode, quantity, unit price,
// total, discount and surcharge as the back office wrote them.
using TItemRetaguarda = TItemOrdemServico;

// The back office connected (a connection closed after an earlier use is
// opened again), asking the cashier after each failure whether to try
// again: `pergunta(erro)` when given, else the plain question (Yes/No, title
// "Erro", stop icon); No gives up, and a back office that keeps failing
// stops asking after a few tries. True when connected.
bool ConectaRetaguardaPerguntando(const std::function<std::string(const std::string& erro)>& pergunta = {});

// The question of the pre-sale import, with the connection's error, which
// the service-order and tab imports ask too.
std::string PerguntaConexaoPreVenda(const std::string& erro);

// The back-office connection, opened again from the till's settings when
// it was closed (raises when it cannot be opened).
TConnection& Retaguarda();

// One statement sets `coluna` of the row `codigo` of `tabela` to `para`
// only while it still holds `de`: true when this till changed it, false
// when someone else changed it first (another till took the document). The
// names come from code and are checked as identifiers.
bool MudaSeAinda(TConnection& servidor, const std::string& tabela, const std::string& coluna,
                 const std::string& codigo, const Variant& de, const Variant& para);

// ------------------------------------------------------------ the items

// An item a document hands to the sale: its row, the fuel dispensing it
// sells (0: none), and whether it is registered cancelled (a table's line
// the waiter cancelled).
struct TItemImportado {
  TItemRetaguarda Item;
  int64_t Abastecimento = 0;
  bool Cancelado = false;
};

// An item the sale refused: its name and why.
struct TItemRecusado {
  std::string Produto, Motivo;
};

// The one entry through which a document joins the open sale `venda`
// (document number `cupom`), with no screen: its origin kept in the sale and
// its recovery row, then each item added in order as the keyboard adds one
// (printed, written to its recovery row; one to be cancelled cancelled at
// once). The items refused, in order.
std::vector<TItemRecusado> ImportaDocumento(TConnection& pdv, TVendaAberta& venda, const std::string& cupom,
                                            const TOrigemVenda& origem, const std::vector<TItemImportado>& itens);

// ------------------------------------------------------------ the origin

// The origin of the open sale written to its recovery row (cupom_temp), and
// read back (none when there is no row).
void GravaOrigem(TConnection& pdv, const TOrigemVenda& origem);
TOrigemVenda LeOrigem(TConnection& pdv);

// The document taken for this till's sale on the back office, by one
// conditional statement: a pre-sale open (1 -> 2, never a quote), a quote
// (tipo 9 -> 10), a service order open ("ABERTA..." -> "FECHADA"). False
// when another till took it first, or it is gone. A table is taken when its
// sale is confirmed (Ganchos.TomaMesa).
bool TomaDocumento(TConnection& servidor, const TOrigemVenda& origem);
// The rows of c000074 that are pre-sales: a quote (9), sold or not (10), is
// none; a row with no kind is one.
inline constexpr const char* kCondicaoPreVenda = "coalesce(c000074.tipo, 0) not in (9, 10)";
// A document this sale took, back as it was before (pre-sale 2 -> 1, quote
// 10 -> 9, order "FECHADA" -> "ABERTA", a table put back); the sale did not
// happen.
void DevolveDocumento(TConnection& servidor, const TOrigemVenda& origem);
// The sale of the document given up by the cashier: a pre-sale cancelled
// (2 -> 3) and a service order "CANCELADA", as their cancellation through a
// sale does; a quote or a table given back.
void CancelaDocumento(TConnection& servidor, const TOrigemVenda& origem);
// The sale of a table taken recorded: the table concluded. Failures are
// logged.
void ConcluiDocumento(const TOrigemVenda& origem);
// The document's name for the cashier ("pré-venda nº 000050", "mesa 7").
std::string NomeDocumento(const TOrigemVenda& origem);
