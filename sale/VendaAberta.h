// The sale in progress as its steps share it, with no screen: its lines, its
// running figures and how far its closing went on paper (the recovery row
// cupom_temp keeps the same marks). The sale screen keeps one and shows it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/ConsumoMesa.h"
#include "fiscal/base/Currency.h"
#include "sale/ItensVenda.h"

// A payment form of the sale: its name, amount and position in the payment
// panel (1 to 3); the exchange voucher it redeems (its number), if any.
struct TFormaVenda {
  std::string Forma;
  double Valor = 0;
  int Prestacao = 0;
  std::string Voucher{};
};

// The sale's customer: the registered one (its code as the till keeps it,
// "000001" for the final consumer; its name, address and document), the
// vehicle and seller of a plate sale, and the consumer identified on the
// document (from the identification or the imported pre-sale or order).
struct TClienteVenda {
  std::string Codigo, Nome, Endereco, EndNum, Complemento, Bairro, Cidade, CodigoMunicipio, UF, CEP, CPF;
  std::string Placa, Km, Motorista, Vendedor;
  std::string ConsumidorCPF, ConsumidorNome, ConsumidorEndereco;
};

// The approximate taxes of a document (the IBPT table's shares of its
// products).
struct TTributosAproximados {
  double Federal = 0, Estadual = 0, Municipal = 0;
};

// How far the sale's document went: the number it is issued with (NFC-e:
// PARAMETROS.NFCE_NUMERO; receipt: the sale's number), whether it was
// authorised or is a contingency (or receipt) one, whether building it
// failed; the last document built (number, infNFe Id, approximate taxes).
// Kept from one sale to the next: each issue sets it before the
// confirmation reads it.
struct TProgressoDocumento {
  int Numero = 0, NumeroEmitido = 0;
  std::string ChaveEmitida;
  bool Autorizada = false, Contingencia = false, FalhaGeracao = false;
  TTributosAproximados Tributos;
};

// The sale's discount or surcharge as a supervisor authorised it: the
// payment panel's mode and value, and who did (0: nobody). A value of the
// same mode up to the one authorised needs no second password.
struct TAutorizacaoDesconto {
  int Modo = -1;
  double Valor = 0;
  int Supervisor = 0;
  bool Cobre(int modo, double valor) const { return Supervisor != 0 && modo == Modo && valor <= Valor + 0.00001; }
};

struct TVendaAberta {
  TItensVenda Itens;
  // Kept across Inicia: the screen sets the customer before the first item
  // and clears it once the sale is done.
  TClienteVenda Cliente;
  TProgressoDocumento Documento;
  // The live items' total as the customer pays them; the discounts and
  // surcharges of the items, and of the sale once the closing sets them; the
  // promotions' discount; the live items; the number the next item takes.
  double rTotal_Venda = 0, rTotal_Desconto = 0, rTotal_Desconto_Promo = 0, rTotal_Acrescimo = 0;
  int iTotal_Itens = 0, iItem = 1;
  // The closing on paper: the totals block, each payment form, the footer.
  bool bTotalizado = false, bPago1 = false, bPago2 = false, bPago3 = false, bFinalizado = false;
  // The payment: the forms with an amount, in the panel's order; what is to
  // pay, what was paid and the change.
  std::vector<TFormaVenda> Formas;
  double ValorTotal = 0, ValorPago = 0, ValorTroco = 0;
  // The exchange voucher typed into this sale (its number and value): the
  // payment "TROCA" in form 1 redeems it.
  std::string VoucherTroca;
  Currency ValorVoucherTroca;
  // The restaurant table or tab this sale charges, as it was read from the
  // back office: checked again before the document, concluded once sold.
  std::optional<TConsumoMesa> Mesa;
  // The discount or surcharge of the sale a supervisor authorised, recorded
  // with the sale (COD_SUP_AUT).
  TAutorizacaoDesconto AutorizacaoDesconto;

  // A new sale: no lines, no figures, nothing printed.
  void Inicia();
};
