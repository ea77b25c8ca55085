// The sale's payment, with no screen: the discount or surcharge of the
// sale, up to three payment forms with their amounts and instalments, what
// is to pay, what was entered and the change, with the rules the payment
// panel keeps on them: the discount worked out and refused, the cascade of
// forms as amounts are typed, the checks before the confirmation, the sums
// by kind of payment. The panel draws it and writes into it what the cashier
// types; the order module fills it through the same operations; the
// confirmation, the documents, the recovery rows and the records read it.
// Money is Currency.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/TiposPagamento.h"
#include "platform/Currency.h"

class TConnection;

// The payment forms the till offers, in the order of its payment-form table
// (the panel's lists), and its names of each kind (indexed by the kind).
struct TFormasCaixa {
  std::vector<std::string> Nomes;
  std::array<std::vector<std::string>, TIPOS_PAGAMENTO> Tipos;

  // Whether the name (ignoring case) is of the kind the change is given in.
  bool DaTroco(const std::string& nome) const;

  // The form after `nome` in the list, the first after the last (or when
  // `nome` is none of them), passing over TROCA, which only a voucher fills;
  // empty when the till has no form.
  std::string Seguinte(const std::string& nome) const;
};

// What the till's settings let the payment do: its forms; the kinds of
// discount or surcharge allowed (the character at kind + 1 is "1"); whether
// a supervisor authorises the sale's discount or surcharge; whether the
// order module drives the panel; whether cards go through the TEF client;
// the decimal places its amounts are rounded to.
struct TRegrasPagamento {
  TFormasCaixa Formas;
  std::string DescAcre;
  bool SenhaDescAcre = false, ModuloExterno = false, TEF = false;
  int CasasDecimais = 2;

  bool ModoPermitido(int modo) const;
};

class TCaixaDaVenda;

// The till's forms and rules as its settings hold them now.
TFormasCaixa FormasDoCaixa(const TCaixaDaVenda& caixa);
TRegrasPagamento RegrasDoCaixa(const TCaixaDaVenda& caixa);

// The kinds of the sale's discount or surcharge, in the panel's order.
inline const char* const MODOS_DESC_ACRE[] = {"Desconto - %:", "Desconto - R$:", "Acréscimo - %:", "Acréscimo - R$:"};

// ABNT rounding to the sale's decimal places, `casas` (the till's).
double Arredonda(double valor, int casas);
Currency Arredonda(Currency valor, int casas);

// A percent of an amount worked out exactly and rounded once to the sale's
// decimal places, `casas` (ABNT: an exact half to the even digit, anything
// past it up).
Currency Percentual(Currency valor, Currency percentual, int casas);

// The payment form a voucher fills (its name in any case): no other way
// puts an amount on it.
bool FormaTroca(const std::string& nome);

// Whether the name is one of the list's, ignoring case.
bool NaLista(const std::vector<std::string>& lista, const std::string& nome);

// The sale's discount or surcharge as a supervisor authorised it: its kind
// and value, and who did (0: nobody). A value of the same kind up to the
// one authorised needs no second password.
struct TAutorizacaoDesconto {
  int Modo = -1;
  Currency Valor;
  int Supervisor = 0;
  bool Cobre(int modo, Currency valor) const { return Supervisor != 0 && modo == Modo && valor <= Valor; }
};

// A form of the payment panel: the name chosen (empty: none), its amount,
// the instalments asked for a credit card paid without TEF (0: none asked),
// and whether the payment takes it (form 1 always; forms 2 and 3 once the
// forms before them fall short of what is to pay).
struct TFormaPainel {
  std::string Forma;
  Currency Valor;
  int Parcelas = 0;
  bool EmUso = false;
};

// A form that pays part of the sale, as its rows, its documents and its
// records take it: its name, amount, position in the panel (1 to 3), the
// exchange voucher it redeems (a TROCA in form 1) and its instalments (1
// when none were asked).
struct TFormaVenda {
  std::string Forma;
  Currency Valor;
  int Prestacao = 0;
  std::string Voucher{};
  int Parcelas = 1;
};

// The exchange voucher typed into the sale: its number and value (the
// amount of form 1 while form 1 is TROCA).
struct TVoucherPagamento {
  std::string Ident;
  Currency Valor;
};

// The sale's items as the payment takes them: their total as the customer
// pays them (their own discounts and surcharges in it), those discounts and
// surcharges, and the promotions' discount over them.
struct TItensPagamento {
  Currency Total, Desconto, Acrescimo, Promocao;
};

// A field of the payment panel: the discount, a form's choice, its
// instalments or its amount (form 1 to 3), CONFIRMAR; none: where it is.
struct TCampoPagamento {
  enum TTipo { cpNenhum, cpDescAcre, cpForma, cpParcelas, cpValor, cpConfirmar };
  TTipo Tipo = cpNenhum;
  int Forma = 0;
  friend bool operator==(const TCampoPagamento&, const TCampoPagamento&) = default;
};

// Why the sale's discount or surcharge was not given: a negative value (the
// payment stays as it was), a supervisor still to authorise it (the payment
// without it meanwhile), a kind the till does not allow or a discount of the
// whole sale (the payment without it); the cashier's message.
struct TRecusaDesconto {
  enum TMotivo { rdNenhuma, rdNegativo, rdSupervisor, rdModo, rdMaiorQueTotal };
  TMotivo Motivo = rdNenhuma;
  std::string Mensagem;
  explicit operator bool() const { return Motivo != rdNenhuma; }
};

// The card forms of the payment as the card routine takes them, in its
// order (the debit forms, the credit forms, the digital wallets), with the
// payment type codes ("04", "03", "05"), and their total without the
// wallets.
struct TCartoesPagamento {
  std::vector<std::string> Tipos;
  std::vector<Currency> Valores;
  Currency Total;
};

class TPagamentoVenda {
public:
  // The till's rules, taken when the payment opens.
  TRegrasPagamento Regras;
  // What the cashier chose and typed: the kind of the sale's discount or
  // surcharge (0 discount in %, 1 discount in R$, 2 surcharge in %, 3
  // surcharge in R$) and its value, and the three forms.
  int Modo = 0;
  Currency DescAcre;
  std::array<TFormaPainel, 3> Formas;
  // The discount shown is not the cashier's to give: the items' own (in
  // their total already) or the promotions'.
  bool DescontoFixo = false, DescontoDosItens = false;
  // What the operations work out: what is to pay, what was entered, the
  // change (negative: what is missing), and the sale's discount and
  // surcharge totals (the items' with the sale's own).
  Currency TotalPagar, Totalizador, Troco, Desconto, Acrescimo;
  // Who authorised the sale's discount or surcharge; the voucher typed.
  TAutorizacaoDesconto Autorizacao;
  TVoucherPagamento Voucher;

  // Form 1 to 3: its amount (0 when the payment does not take it), name and
  // instalments (1 when none were asked).
  Currency Valor(int forma) const;
  const std::string& Nome(int forma) const;
  int Parcelas(int forma) const;
  // The forms that have an amount, in the panel's order; form 1 TROCA with
  // the voucher it redeems.
  std::vector<TFormaVenda> FormasPagas() const;
  // The voucher form 1 redeems (empty: none, or form 1 is not TROCA).
  std::string VoucherDaForma1() const;

  // The panel opened over the sale's items with the till's rules: all to
  // pay in the first form of the list; the items' or the promotions'
  // discount shown and fixed, when there is one. The authorisation and the
  // voucher typed stay. The field that takes the cashier first.
  TCampoPagamento Abre(const TItensPagamento& itens, const TRegrasPagamento& regras);
  // The sale's discount or surcharge of the kind and value typed worked out
  // over the items: what is to pay, all of it in form 1, forms 2 and 3 out,
  // no change. A refused one is taken out (a kind not allowed goes back to
  // the first kind), except a negative value, which changes nothing.
  TRecusaDesconto DescontoOuAcrescimo(const TItensPagamento& itens);
  // The same for a kind and value given at once (the order module).
  TRecusaDesconto DescontoDaVenda(const TItensPagamento& itens, int modo, Currency valor);
  // The kind of the discount or surcharge changed (F6), with the value
  // typed: the refusal of a kind the till does not allow (the payment back
  // to the first kind with no value, to be worked out again), empty when
  // none.
  std::string MudaModo(int modo, Currency valor);
  // The discount or surcharge typed authorised by that supervisor.
  void Autoriza(int supervisor);

  // Form 2 or 3 chosen with a name another form in use has (TEF may
  // repeat): the refusal, empty when none.
  std::string RecusaRepetida(int forma) const;
  // The form chosen: the refusal of a TROCA without a voucher (empty when
  // none); otherwise the field it leads to, its instalments (a credit card
  // without TEF) or its amount.
  std::string RecusaTroca(int forma) const;
  TCampoPagamento FormaEscolhida(int forma);
  // Form 1 the voucher's TROCA: its amount is the voucher's value.
  void AplicaVoucher();
  // The voucher typed, in form 1 as `troca` (the list's TROCA); the field
  // that follows, as after form 1's amount.
  TCampoPagamento VoucherNaForma1(const TVoucherPagamento& voucher, const std::string& troca);
  // The voucher the sale took, again in form 1 as the list's TROCA (a
  // restart, F3 again), with the rest in the next form: the field that
  // follows; none when the sale took no voucher.
  std::optional<TCampoPagamento> RetomaVoucher();
  // The amount of a form typed: what was entered and the change worked out;
  // a form short of what is to pay brings the next one in with the rest.
  // The field that follows.
  TCampoPagamento ValorInformado(int forma);
  // Quick payment: the form at that position of the list (none past its
  // end) takes all that is to pay.
  TCampoPagamento QuitaCom(int posicao);
  // The forms given at once (the order module), each in use as given: what
  // was entered is their sum, and the change what passes the amount to pay
  // and the delivery fee they include.
  void PagaCom(const std::vector<std::pair<std::string, Currency>>& formas, Currency taxaEntrega);

  // The checks before the confirmation: the refusal, empty when none.
  std::string Confere() const;
  // The card forms for the card routine; the refusal of a card total above
  // what is to pay; whether the sale's cards go through TEF because a form
  // is named so.
  TCartoesPagamento Cartoes() const;
  std::string ConfereCartoes() const;
  bool FormaTEF() const;
  // What the forms of those names pay together.
  Currency Soma(const std::vector<std::string>& nomes) const;

private:
  void Zera(int forma);
  void Totaliza(Currency entrado);
  void ProximaForma(int forma);
};

// ------------------------------------------------------------ its rows

// The payment rows (CUPOM_FORMA) of the sale whose key is `cupom`, in the
// caller's transaction: the open sale's ("temp", each with a key of its own,
// written again whole each time) or the recorded sale's. The one writer of
// the sale's payment rows.
inline constexpr const char* kCupomTemp = "temp";
void GravaFormas(const TCaixaDaVenda& caixa, const std::vector<TFormaVenda>& formas, const std::string& cupom);
// The open sale's temporary payment rows deleted (written and read with
// the recovery row: RecuperacaoVenda.h).
void DeletaFormaTemp(TConnection& c);
