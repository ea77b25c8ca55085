// A whole sale taken by the order module (command 99 of the bridge): the
// order file ENV<id>.xml rung up item by item into the sale, paid as the
// module says and confirmed as the cashier's CONFIRMAR does, with one
// kitchen ticket per item and a pickup ticket with the order number.
#pragma once

#include <string>
#include <vector>

class TfrmVenda;
class TModuloExterno;

// A payment of the order: the position of its form in the payment panel's
// lists (from 1) and its amount.
struct TPagamentoModulo {
  int Forma = 0;
  double Valor = 0;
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
  double Desconto = 0, Acrescimo = 0, TaxaEntrega = 0;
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
TPedidoModulo LePedidoModulo(const std::string& arquivo);

// Command 99 with its argument: "REALIZAR" rings the order of ENV<id>.xml
// up and confirms it, answering "REALIZADA" with the order number;
// "CONTINUA" does the same (a failed order leaves no sale behind to go on
// with); "CANCELA" drops the order file and answers "CANCELA". Any failure
// raises for the bridge's "ERRO" answer with the order file in place, and
// the sale it opened is given up. A missing order file sets `tipo` to -1.
void VendaDoModulo(TModuloExterno& modulo, TfrmVenda& venda, const std::string& texto, const std::string& id,
                   int& tipo);
