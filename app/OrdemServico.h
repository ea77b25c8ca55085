// A service order of the back office (c000051) as the lines a sale takes:
// its services (c000053) as one line whose quantity is their total value
// at a unit price of 1, then its products (c000032 with their names from
// c000025), each as the back office wrote it. The service-order list reads
// them to cancel an order through a sale; the sale screen to charge one.
#pragma once

#include <string>
#include <vector>

#include "fiscal/base/Currency.h"

class TConnection;

struct TItemOrdemServico {
  int Codigo = 0;  // the product's code; 999999 for the services
  std::string Nome, Unidade, CST, Barra;
  double Aliquota = 0;
  double Qtde = 0;
  Currency Preco, Total, Desconto, Acrescimo;
};

// The services' line: the sum is its quantity and its total.
TItemOrdemServico LinhaServicos(Currency soma);

// The products of the order `codigo` (as the back office keys it), in the
// order they were written.
std::vector<TItemOrdemServico> ProdutosOrdemServico(TConnection& servidor, const std::string& codigo);

// The lines of the order `codigo` (as the back office keys it): the
// services' line when they add up to more than 0, then the products in the
// order they were written. Database errors are raised.
std::vector<TItemOrdemServico> ItensOrdemServico(TConnection& servidor, const std::string& codigo);

// The item buffer of the sale screen filled with the line, ready for its
// Registra_Item.
void PreencheItemVenda(const TItemOrdemServico& item);
