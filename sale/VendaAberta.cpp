/*
 * Keeps the state of the sale in progress, from its reset through its payment to its end. Inicia
 * clears items, totals and payment; the payment methods then work on Pagamento from the items'
 * figures and copy its discount and surcharge back into the sale's totals. Those two totals
 * therefore follow Pagamento.
 */
#include "sale/VendaAberta.h"

#include "app/funcoes.h"

std::string TOrigemVenda::Rodape() const {
  const TDadosTipoOrigem& tipo = DadosDaOrigem(Tipo);
  if (!tipo.Rodape) return "";
  if (!tipo.RodapeDoDav) return tipo.Rodape + Zerar(Codigo, 10);
  // A DAV number is known from the import on (a restart does not keep it).
  return Dav.empty() ? "" : tipo.Rodape + Zerar(Dav, 10);
}

TOrigemVenda OrigemOrdemServico(const TOrdemServicoEntregue& ordem) {
  // Going through an integer drops leading zeros ("0012" gives "12") and turns a code that is not
  // a number into 0 before Zerar gets it.
  TOrigemVenda origem{toOrdemServico, Zerar(IntToStr(StrToIntDef(ordem.Codigo, 0)), 6)};
  origem.Cliente = ordem.Cliente;
  origem.Dav = ordem.Dav;
  return origem;
}

// Aberta, Numero and the table and pump footers are left as they were.
void TVendaAberta::Inicia() {
  Itens.Limpa();
  rTotal_Venda = rTotal_Desconto = rTotal_Desconto_Promo = rTotal_Acrescimo = Currency();
  iTotal_Itens = 0;
  iItem = 1;
  bTotalizado = bPago1 = bPago2 = bPago3 = bFinalizado = false;
  Pagamento = TPagamentoVenda();
  Origem = TOrigemVenda();
  EsqueceEscolhasDoPedido();
}

// Items, totals and Pagamento stay readable after the end, until the next Inicia.
void TVendaAberta::Encerra() {
  Aberta = false;
  EsqueceEscolhasDoPedido();
  RodapeMesa.clear();
  RodapePosto.clear();
  Cliente.Email.clear();
}

// An open sale keeps the number it has.
void TVendaAberta::DocumentoImpresso(const std::string& numero) {
  if (!Aberta) Numero = numero;
}

void TVendaAberta::EsqueceEscolhasDoPedido() {
  Delivery = false;
  ImprimeDocumento = true;
  TaxaEntrega = Currency();
  Fiscal.reset();
}

TItensPagamento TVendaAberta::ItensDoPagamento(int casas) const {
  const TAjustesItens ajustes = AjustesItens(Itens, casas);
  return {rTotal_Venda, ajustes.Desconto, ajustes.Acrescimo, rTotal_Desconto_Promo};
}

void TVendaAberta::TotaisDoPagamento() {
  rTotal_Desconto = Pagamento.Desconto;
  rTotal_Acrescimo = Pagamento.Acrescimo;
}

TCampoPagamento TVendaAberta::AbrePagamento(const TRegrasPagamento& regras, TRecusaDesconto& recusa) {
  const TItensPagamento itens = ItensDoPagamento(regras.CasasDecimais);
  TCampoPagamento campo = Pagamento.Abre(itens, regras);
  // A promotion's discount is the sale's, worked out as a typed one.
  recusa = Pagamento.DescontoFixo ? Pagamento.DescontoOuAcrescimo(itens) : TRecusaDesconto();
  // The voucher the sale took pays it again, also after a restart.
  if (const std::optional<TCampoPagamento> voucher = Pagamento.RetomaVoucher()) campo = *voucher;
  // Comes last, since the steps above may change Pagamento.
  TotaisDoPagamento();
  return campo;
}

TRecusaDesconto TVendaAberta::DescontoDoPagamento() {
  // The decimals come from the rules held in Pagamento, which Inicia resets.
  const TRecusaDesconto recusa = Pagamento.DescontoOuAcrescimo(ItensDoPagamento(Pagamento.Regras.CasasDecimais));
  TotaisDoPagamento();
  return recusa;
}

TRecusaDesconto TVendaAberta::DescontoDoPagamento(int modo, Currency valor) {
  const TRecusaDesconto recusa =
      Pagamento.DescontoDaVenda(ItensDoPagamento(Pagamento.Regras.CasasDecimais), modo, valor);
  TotaisDoPagamento();
  return recusa;
}

// Nothing is worked out again: the totals take the restored discount and surcharge as they are.
void TVendaAberta::RestauraPagamento(const TPagamentoVenda& pagamento) {
  Pagamento = pagamento;
  TotaisDoPagamento();
}
