// The order file ENV<id>.xml of the order module's whole sale (command 99
// of the bridge): its header, payments and items, which the sale screen
// rings up item by item, pays as the module says and confirms as the
// cashier's CONFIRMAR does, with one kitchen ticket per item and a pickup
// ticket with the order number (TTelaDoModulo::VendaDoModulo).
#pragma once

#include <string>
#include <vector>

#include "platform/Currency.h"

// A payment of the order: the position of its form in the payment panel's
// lists (from 1) and its amount.
struct TPagamentoModulo {
  int Forma = 0;
  Currency Valor = 0;
};

// An ordered item: its product code (the kind's code and the size letter),
// kind and size as the tickets print them, its fruits and extras as listed
// texts, and the codes of the extras sold with it.
struct TItemPedidoModulo {
  std::string Codigo, Classe, Tamanho, Frutas, Extras;
  std::vector<std::string> ExtrasVendidos;
};

// The order file: its header (read by position), payments and items.
struct TPedidoModulo {
  bool ImprimirCupom = true, Delivery = false, Fiscal = false, NomeNoTicket = false;
  Currency Desconto = 0, Acrescimo = 0, TaxaEntrega = 0;
  // The registered customer's code ("-1" or "9999999": none), and the
  // consumer's CPF or CNPJ ("SEMCPF": none), or the name on the tickets.
  std::string Cliente, Documento;
  std::vector<TPagamentoModulo> Pagamentos;
  std::vector<TItemPedidoModulo> Itens;

  bool ClienteCadastrado() const { return Cliente != "-1" && Cliente != "9999999"; }
  // The name printed on the tickets: one blank when there is none.
  std::string NomeTicket() const { return NomeNoTicket ? Documento : " "; }
};

// The order file read whole; raises in Portuguese on anything missing or
// not a number, and on none or more than three payments.
TPedidoModulo LePedidoModulo(const std::string& arquivo, const std::string& nomeModulo);
