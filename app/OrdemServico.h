// A service order of the back office (c000051) as the lines a sale takes:
// its services (c000053) as one line whose quantity is their total value
// at a unit price of 1, then its products (c000032 with their names from
// c000025), each as the back office wrote it. The service-order list reads
// them to cancel an order through a sale; the sale screen to charge one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/PassoRemoto.h"
#include "platform/Currency.h"

class TConnection;
class TQuery;

// A service order the list hands to the sale screen: its code as the back
// office keys it, its customer (the till's code; 0: none) and its DAV
// number.
struct TOrdemServicoEntregue {
  std::string Codigo;
  int Cliente = 0;
  std::string Dav;
};

struct TItemOrdemServico {
  int Codigo = 0;  // the product's code; 999999 for the services
  std::string Nome, Unidade, CST, Barra;
  double Aliquota = 0;
  double Qtde = 0;
  Currency Preco, Total, Desconto, Acrescimo;
};

// A product line of a back-office document as the query stands on it, with
// the fields codproduto, produto, unidade, cst, codbarra, aliquota, qtde,
// unitario, total, desconto and acrescimo.
TItemOrdemServico ItemDaLinha(const TQuery& q);

// The services' line: the sum is its quantity and its total.
TItemOrdemServico LinhaServicos(Currency soma);

// The products of the order `codigo` (as the back office keys it), in the
// order they were written.
std::vector<TItemOrdemServico> ProdutosOrdemServico(TConnection& servidor, const std::string& codigo);

// The lines of the order `codigo` (as the back office keys it): the
// services' line when they add up to more than 0, then the products in the
// order they were written. Database errors are raised.
std::vector<TItemOrdemServico> ItensOrdemServico(TConnection& servidor, const std::string& codigo);


// ------------------------------------------------------------ DAV numbers
// The numbers of the auxiliary sale documents (service orders, quotes) come
// from the local counter SEQUENCIA.OS.

// "9000" followed by the counter left-padded with "0" to 6 digits.
std::string NumeroDAV(int64_t contador);

// Takes a DAV number: the value of SEQUENCIA.OS (1 when it is empty), which
// is advanced in the same statement, so that tills sharing the counter
// never take the same value; a number `usado` says the back office already
// holds (the counter of another till's database) is passed over. Raises
// when the counter has no row. From a step's work (`passo`,
// app/PassoRemoto.h) the counter is advanced on the screen's thread.
std::string ReservaNumeroDAV(const TTrabalhoDoPasso& passo, TConnection& pdv,
                             const std::function<bool(const std::string& numero)>& usado);

// The till's record of a DAV (table DAV) with its title ("OS", "ORÇAMENTO").
void GravaDAV(TConnection& pdv, const std::string& codigo, const std::string& coo, const std::string& numero,
              const std::string& titulo, Currency valor);

// The DAV `numero` charged in the sale of that document number and counter
// (COO_CUPOM_FISCAL, CCF).
void DAVNoCupom(TConnection& pdv, const std::string& numero, const std::string& coo, const std::string& ccf);
