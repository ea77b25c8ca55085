// The sale's running figures: money rounded and formatted to the sale's
// decimal places, the items' discounts and surcharges, and the promotion
// engine.
#pragma once

#include <string>

#include "platform/Currency.h"
#include "sale/ItensVenda.h"
#include "sale/PagamentoVenda.h"
#include "sale/VendaAberta.h"

class TConnection;
class TCaixaDaVenda;

// The display formats of money to the till's places, `casas`: on the
// screen (thousands grouped) and in the grid's lines.
std::string FormatoValor(int casas);
std::string FormatoGrade(int casas);
// The places the sale shows its money with once this item is looked up
// (TVendaAberta::CasasExibidas): on a till that checks them
// (CONFERE_CASA_DECIMAL 1), three when the 4th and 5th characters of the
// item's total as plain decimal text read as a number above zero; two
// otherwise. Rounding keeps the till's places all the same.
int CasasExibidasDoItem(Currency totalItem, int confereCasaDecimal);
// An amount in the lists of documents brought from the back office
// (quotations, pre-sales): two places, thousands grouped.
std::string ValorDaLista(Currency valor);

// formatfloat: rounds to `casas` places (ABNT) and formats.
std::string formatfloat(const std::string& formato, double valor, int casas);
std::string formatfloat(const std::string& formato, Currency valor, int casas);
// A quantity as sold (0,437 kg stays 0,437): formatted without the money's
// rounding first.
std::string formatqtde(const std::string& formato, double qtde);

// The promotion discount of these lines: the active promotions of the till
// whose conditions the sale meets (its item total, a customer identified).
Currency DescontoPromocoes(TConnection& banco, const TItensVenda& itens, Currency totalVenda, bool clienteIdentificado,
                           int casas);
// The sale's promotion discount (rTotal_Desconto_Promo) from its lines and
// the promotions of the till's database, to the till's places.
void AtualizarDescontoTotal(const TCaixaDaVenda& caixa, TVendaAberta& venda);
// The sale's rTotal_Desconto and rTotal_Acrescimo: those of its live items.
void AtualizarTotaisDesc_Acres(TVendaAberta& venda, int casas);
// Whether a unit discount is more than `maximo` percent of the unit price,
// compared exactly: a discount of just the maximum is within it.
bool DescontoAcimaDoMaximo(Currency desconto, Currency preco, double maximo);
// A line at the product's price: price x quantity, rounded.
Currency ValorBrutoItem(Currency preco, double qtde, int casas);
double CalcDescRetorno(int tipo, double preco, double desconto, double quantidade, double valor);
