// The sale in progress as its steps share it, with no screen: its lines, its
// running figures and how far its closing went on paper (the recovery row
// cupom_temp keeps the same marks). The sale screen keeps one and shows it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/BaseRemota.h"
#include "app/ConsumoMesa.h"
#include "app/OrdemServico.h"
#include "platform/Currency.h"
#include "sale/ItensVenda.h"
#include "sale/PagamentoVenda.h"
#include "sale/TiposOrigem.h"

// The sale's customer: the registered one (its code as the till keeps it,
// "000001" for the final consumer; its name, address and document), the
// vehicle and seller of a plate sale, and the consumer identified on the
// document (from the identification or the imported pre-sale or order).
struct TClienteVenda {
  std::string Codigo, Nome, Endereco, EndNum, Complemento, Bairro, Cidade, CodigoMunicipio, UF, CEP, CPF;
  std::string Placa, Km, Motorista, Vendedor;
  std::string ConsumidorCPF, ConsumidorNome, ConsumidorEndereco;
  // Where this sale's document is offered to be mailed: the address of the
  // registered customer the cashier chose (none for anyone else). It goes
  // with the customer, so no later sale is mailed to it.
  std::string Email;
  // The customer came with an imported document (pre-sale, quote, service
  // order): shown, printed and recorded with the sale, but no recipient of
  // the fiscal document until the cashier identifies one.
  bool Importado = false;
  // The recipient the fiscal document names: the customer the cashier
  // identified; nobody for an imported one.
  TClienteVenda Destinatario() const { return Importado ? TClienteVenda() : *this; }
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

// How far the sale got with it on the back office, noted in the recovery
// row before each step there and after it, so that a restart finishes or
// undoes exactly that step: a step "under way" committed nothing there yet;
// one "committing" may have been committed (the server tells, asked for its
// transaction by name).
enum TEstadoOrigem {
  eoLivre = 0,             // nothing done there (a table until its sale is confirmed)
  eoTomada = 1,            // held for this sale, its items in the sale
  eoTomando = 2,           // to be taken: under way
  eoTomandoCommit = 3,     // taken: committing
  eoTomadaSemItens = 4,    // held, its items not all in the sale yet
  eoDevolvendo = 5,        // the sale given up, the document going back as it was: under way
  eoDevolvendoCommit = 6,  // going back: committing
  eoCancelando = 7,        // the sale given up, the document cancelled with it: under way
  eoCancelandoCommit = 8,  // cancelled: committing
  eoDevolvida = 9,         // gone back (or cancelled): the sale's record given up is all that is left
  eoLivreSemItens = 10     // not taken (a table), its items going into the sale: not all in yet
};
// What the sale was imported from (its kind: sale/TiposOrigem.h): a
// pre-sale, a quote or a service order of the back office (its code), a
// restaurant table or tab (its number, and its consumption as it was read: what goes back to the back office when the
// sale does not happen); or the fuel dispensings of a sale at a fuel station
// while one of them is being taken (its register number) or they are given
// back (no code: those of the sale's items). What a document of the back
// office hands to the sale opened for it: its customer (the till's code; 0:
// none) and its DAV number (a quote's or a service order's).
struct TOrigemVenda {
  TTipoOrigem Tipo = toNenhuma;
  std::string Codigo;
  std::optional<TConsumoMesa> Consumo;
  TEstadoOrigem Estado = eoLivre;
  // What the step marking the document for this sale replaced there, to be
  // put back when it goes back: a pre-sale's or quote's cupom_fiscal (none:
  // null), a service order's situacao.
  std::optional<std::string> Anterior;
  int Cliente = 0;
  std::string Dav{};
  // The commit of the step noted "committing": its transaction on the
  // server, asked for by name (no name: a row noted before the till named
  // them).
  TCommitNaBase Commit{};
  bool Mesa() const { return DadosDaOrigem(Tipo).Base == TBaseOrigem::Mesa; }
  // The fuel dispensings, on the fuel database.
  bool Posto() const { return DadosDaOrigem(Tipo).Base == TBaseOrigem::Posto; }
  bool Tomada() const { return Estado == eoTomada; }
  // A document of the back office, whose customer the sale takes.
  bool Retaguarda() const {
    return DadosDaOrigem(Tipo).Base == TBaseOrigem::Documento || DadosDaOrigem(Tipo).Base == TBaseOrigem::OrdemServico;
  }
  // What the receipt's footer says of it: the pre-sale's number, the
  // quote's or the service order's DAV.
  std::string Rodape() const;
  // The sale is being given up (its document going back or cancelled).
  bool Desistindo() const { return Estado >= eoDevolvendo && Estado <= eoDevolvida; }
};

// The origin of a sale of the service order the list handed over.
TOrigemVenda OrigemOrdemServico(const TOrdemServicoEntregue& ordem);

// The sale's seller: the one chosen as it opened, or its pre-sale's, and
// whether the sale identifies one (the till asked as it opened, or its
// pre-sale brought one): an identified seller is printed on the receipt
// and recorded with the sale; otherwise, or with code 0, the sale is the
// operator's.
struct TVendedorVenda {
  int Codigo = 0;
  std::string Nome;
  bool Identificado = false;
  // The seller the sale is recorded and shown with; 0: the operator's sale.
  int Registrado() const { return Identificado ? Codigo : 0; }
};

// The till's non-fiscal counters as they stood when the sale opened: of
// non-fiscal operations and of management reports, as the last report of
// the till left them; the credit-sale voucher is recorded with them.
struct TContadoresNaoFiscais {
  std::string GNF, GRG;
};

// The credit-sale voucher as the closing printed it (its management
// report), recorded with the sale.
struct TComprovanteCrediario {
  bool Fechado = false;
  std::string COO, GNF, GRG;
};

struct TVendaAberta {
  // A sale is open on the till.
  bool Aberta = false;
  // The number the sale goes by (its receipt's; once recorded as a credit
  // sale, its voucher's), the number its records and log lines name, its
  // document counter, and the time it was opened (whole seconds, no date).
  // With no sale open, the till's last document's number (the newest sale's,
  // or a table's check printed since): what the withdrawal's record names.
  // The reprint and the cancellation of the last sale read the newest sale
  // recorded instead.
  std::string Numero, NumeroVenda, Contador;
  TDateTime Hora = 0;
  // An order module's delivery and its fee; whether the sale's document is
  // printed (an order may say not). Each sale starts with none and printed.
  bool Delivery = false, ImprimeDocumento = true;
  Currency TaxaEntrega;
  // Whether the vehicle (plate, km, driver) goes in the fiscal documents'
  // footer: the cashier's last answer to the closing's question, which
  // stands until the next answer.
  bool PlacaNoDocumento = false;
  // Whether the receipt's footer prints the vehicle (plate, km, the
  // customer's seller): the fuel panel's choice as the sale opened
  // (TModeloPosto::PlacaNasVendas).
  bool CadastraPlaca = false;
  // The kind of document the order module's order asked for this sale: 1
  // fiscal (NFC-e or CF-e), 0 a receipt; none, the till's run mode
  // (TAjustesVenda::Fiscal). Each sale starts with none.
  std::optional<int> Fiscal;
  // What the receipt's footer says of the table and of the fuel dispensing
  // the sale was rung up for (each set once the sale is open).
  std::string RodapeMesa, RodapePosto;
  TItensVenda Itens;
  // Kept across Inicia: the screen sets the customer before the first item
  // and clears it once the sale is done.
  TClienteVenda Cliente;
  TProgressoDocumento Documento;
  // The places the sale's money is shown with on the screen, in its lines
  // and on its closing printout (CasasExibidasDoItem), switched by each item
  // looked up; its rounding keeps the till's places. Kept across Inicia: the
  // next sale shows as the last item looked up switched it until its own
  // first item.
  int CasasExibidas = 2;
  // The live items' total as the customer pays them; the discounts and
  // surcharges of the items, and of the sale once the closing sets them; the
  // promotions' discount; the live items; the number the next item takes.
  Currency rTotal_Venda, rTotal_Desconto, rTotal_Desconto_Promo, rTotal_Acrescimo;
  int iTotal_Itens = 0, iItem = 1;
  // The closing on paper: the totals block, each payment form, the footer.
  bool bTotalizado = false, bPago1 = false, bPago2 = false, bPago3 = false, bFinalizado = false;
  // The payment, its voucher and its authorised discount or surcharge.
  TPagamentoVenda Pagamento;
  // The document the sale was imported from. The fuel dispensings it took
  // are its items' (TItemVenda::Abastecimento), the exchange voucher it took
  // is its payment's; the recovery rows keep all three.
  TOrigemVenda Origem;
  // The credit-sale voucher of this closing.
  TComprovanteCrediario Crediario;
  // What the closing hands over besides the lines and the payment, kept with
  // the recovery row so that a sale finished at a restart is recorded as it
  // would have been at once.
  TVendedorVenda Vendedor;
  TContadoresNaoFiscais Contadores;

  // A new sale: no lines, no figures, nothing printed.
  void Inicia();
  // The sale is over (recorded or given up): no sale open, and neither the
  // order module's choices, the table's or dispensing's footer nor the
  // customer's address reach the next one.
  void Encerra();
  // A document printed outside a sale (a table's check) is the till's last:
  // with no sale open, the till goes by its number.
  void DocumentoImpresso(const std::string& numero);
  // The items as the payment takes them, rounded to `casas` places.
  TItensPagamento ItensDoPagamento(int casas) const;
  // The payment opened with the till's rules (the field that takes the
  // cashier first), its discount or surcharge worked out (typed, or given
  // by the order module), or read back from the recovery rows: the sale's
  // discount and surcharge totals follow it.
  TCampoPagamento AbrePagamento(const TRegrasPagamento& regras, TRecusaDesconto& recusa);
  TRecusaDesconto DescontoDoPagamento();
  TRecusaDesconto DescontoDoPagamento(int modo, Currency valor);
  void RestauraPagamento(const TPagamentoVenda& pagamento);

private:
  void TotaisDoPagamento();
  // No delivery, the document printed, of the till's kind.
  void EsqueceEscolhasDoPedido();
};
