/*
 * Works out how one sale is paid, with up to three forms of payment, and writes the result to the
 * coupon's payment rows. RegrasDoCaixa copies the till's settings into plain rules; Abre resets
 * the state with them, DescontoOuAcrescimo fixes TotalPagar, and ValorInformado then moves from
 * form to form, keeping Totalizador and Troco in step. A discount or surcharge has to be settled
 * before the amounts, since working it out clears the second and third forms. The checks answer
 * with a refusal text, empty when the payment passes, and FormasPagas yields the list that
 * GravaFormas stores.
 */
#include "sale/PagamentoVenda.h"

#include <algorithm>
#include <random>

#include "app/funcoes.h"
#include "app/CaixaDaVenda.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"

namespace {

std::vector<std::string> Nomes(const TStringList& lista) { return {lista.begin(), lista.end()}; }

// Letters and digits at random, for the keys of the temporary payment rows.
std::string Aleatorio(int tamanho) {
  // Seeded once and kept between calls, so that keys made one after the other continue a single
  // sequence.
  static std::mt19937 gerador{std::random_device{}()};
  std::string texto;
  for (int i = 0; i < tamanho; ++i) {
    // The kind of character is drawn first, then the character, so a given digit (1 in 30) comes
    // up more often than a given letter (1 in 78).
    switch (std::uniform_int_distribution<int>(0, 2)(gerador)) {
      case 0: texto += static_cast<char>('a' + std::uniform_int_distribution<int>(0, 25)(gerador)); break;
      case 1: texto += static_cast<char>('A' + std::uniform_int_distribution<int>(0, 25)(gerador)); break;
      default: texto += static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(gerador)); break;
    }
  }
  return texto;
}

// Exact integer power; an exponent of 0 gives 1, and int64_t holds results up to 10^18. Percentual
// asks for 10^10 at most.
int64_t PotenciaDeDez(int expoente) {
  int64_t p = 1;
  for (int i = 0; i < expoente; ++i) p *= 10;
  return p;
}

}  // namespace

// ============================================================ the till's forms and rules

std::string TFormasCaixa::Seguinte(const std::string& nome) const {
  // The form after `nome` in the till's list, wrapping at the end and passing over TROCA: in {A,
  // TROCA, B}, A leads to B and B back to A. A name not in the list starts from the first one. The
  // loop takes at most n steps, so a list holding nothing but TROCA still ends, and returns TROCA.
  const int n = static_cast<int>(Nomes.size());
  if (n == 0) return "";
  const auto atual = std::find(Nomes.begin(), Nomes.end(), nome);
  int proxima = atual == Nomes.end() ? 0 : static_cast<int>(atual - Nomes.begin() + 1) % n;
  for (int passo = 0; passo < n && FormaTroca(Nomes[proxima]); ++passo) proxima = (proxima + 1) % n;
  return Nomes[proxima];
}

// Whether change may be given from this form: its name is looked for, ignoring case, among those
// of the type that TipoDoTroco names.
bool TFormasCaixa::DaTroco(const std::string& nome) const { return NaLista(Tipos[TipoDoTroco()], nome); }

// DescAcre holds one character per mode, '1' meaning allowed: "0110" allows modes 1 and 2 alone. A
// string too short for the mode refuses it. As DescontoOuAcrescimo uses them, 0 and 1 are
// discounts, 2 and 3 surcharges; the even ones are percentages, the odd ones amounts.
bool TRegrasPagamento::ModoPermitido(int modo) const {
  return modo >= 0 && static_cast<size_t>(modo) < DescAcre.size() && DescAcre[modo] == '1';
}

TFormasCaixa FormasDoCaixa(const TCaixaDaVenda& caixa) {
  TFormasCaixa formas;
  for (const TFormaPgto& f : caixa.FormasPagamento()) {
    const std::string nome = Trim(f.Nome);
    const std::string maiuscula = AnsiUpperCase(nome);
    // These two names stand in the till's list but are not ways to pay; left in, Seguinte could
    // offer them and Abre could open the sale with one.
    if (nome.empty() || maiuscula == "VALOR RECEBIDO" || maiuscula == "TROCO") continue;
    formas.Nomes.push_back(nome);
  }
  const TAjustesVenda& ajustes = caixa.Ajustes();
  for (int tipo = 0; tipo < TIPOS_PAGAMENTO; ++tipo) formas.Tipos[tipo] = Nomes(ajustes.Formas[tipo]);
  return formas;
}

TRegrasPagamento RegrasDoCaixa(const TCaixaDaVenda& caixa) {
  const TAjustesVenda& a = caixa.Ajustes();
  // Initialised by position: the order here has to follow the order of the fields in
  // TRegrasPagamento.
  return {FormasDoCaixa(caixa), a.DescontoAcrescimo, a.SenhaDescontoAcrescimo, a.ModuloExterno, a.TEF, a.CasasDecimais};
}

// Rounded to ten-thousandths first, 1,5 % of 82,33 (1,23495) would become
// the half 1,2350 and take a cent too many.
double Arredonda(double valor, int casas) { return RoundABNT(valor, casas, 0.00001); }
Currency Arredonda(Currency valor, int casas) { return RoundABNT(valor, casas); }

bool FormaTroca(const std::string& nome) { return AnsiUpperCase(Trim(nome)) == "TROCA"; }

// Percentage in whole numbers, with a half going to the even neighbour. With 2 places, 1,5 % of
// 82,33 is 823300 * 15000 = 12349500000, which over 10^8 is 123,495 and gives 1,23. The product of
// two raw values may not fit in 64 bits, hence the 128-bit type.
Currency Percentual(Currency valor, Currency percentual, int casas) {
  using int128 = __int128;
  const int c = std::clamp(casas, 0, 4);  // no finer than the money keeps
  // Raw times raw counts 10^-10 of the money; the result counts 10^-c.
  const int128 produto = int128(valor.Raw()) * percentual.Raw();
  const int128 divisor = PotenciaDeDez(10 - c);
  // Rounded without its sign, which is put back at the end, so that a negative value rounds as its
  // positive twin does.
  const int128 absoluto = produto < 0 ? -produto : produto;
  int128 arredondado = absoluto / divisor;
  const int128 resto = absoluto % divisor;
  // Up when past the half, or at the half when the quotient is odd: 2,5 % of 1,00 gives 0,02 and
  // 3,5 % gives 0,04.
  if (2 * resto > divisor || (2 * resto == divisor && arredondado % 2 != 0)) ++arredondado;
  const int128 raw = arredondado * PotenciaDeDez(4 - c);
  return Currency::FromRaw(static_cast<int64_t>(produto < 0 ? -raw : raw));
}

bool NaLista(const std::vector<std::string>& lista, const std::string& nome) {
  const std::string u = AnsiUpperCase(nome);
  return std::any_of(lista.begin(), lista.end(), [&u](const std::string& n) { return AnsiUpperCase(n) == u; });
}

// ============================================================ the forms

Currency TPagamentoVenda::Valor(int forma) const {
  // Forms are numbered from 1, and at() throws for a number outside the panel. The first form
  // always counts; the others count only while in use, so an amount left in an unused one does not
  // reach the sums.
  const TFormaPainel& f = Formas.at(static_cast<size_t>(forma - 1));
  return forma == 1 || f.EmUso ? f.Valor : Currency();
}

const std::string& TPagamentoVenda::Nome(int forma) const { return Formas.at(static_cast<size_t>(forma - 1)).Forma; }

int TPagamentoVenda::Parcelas(int forma) const {
  return std::max(1, Formas.at(static_cast<size_t>(forma - 1)).Parcelas);
}

std::vector<TFormaVenda> TPagamentoVenda::FormasPagas() const {
  // Each paid form keeps its own number, gaps included: with the second one at zero, the list has
  // forms 1 and 3.
  std::vector<TFormaVenda> formas;
  for (int f = 1; f <= 3; ++f)
    if (Valor(f) > Currency()) formas.push_back({Nome(f), Valor(f), f, f == 1 ? VoucherDaForma1() : "", Parcelas(f)});
  return formas;
}

// The voucher counts only while the first form is TROCA. Choosing another form there leaves
// Voucher stored but out of the payment, and RetomaVoucher can bring it back.
std::string TPagamentoVenda::VoucherDaForma1() const { return FormaTroca(Nome(1)) ? Voucher.Ident : ""; }

void TPagamentoVenda::Zera(int forma) { Formas[forma - 1] = TFormaPainel(); }

void TPagamentoVenda::Totaliza(Currency entrado) {
  Totalizador = entrado;
  // Negative while the forms do not reach the total; Confere refuses it then.
  Troco = Arredonda(Totalizador - TotalPagar, Regras.CasasDecimais);
}

void TPagamentoVenda::ProximaForma(int forma) {
  // Proposes the form that follows the previous slot's, so `forma` must be 2 or 3. In a list with
  // a single form the proposal repeats it, which RecusaRepetida catches.
  Formas[forma - 1] = {Regras.Formas.Seguinte(Nome(forma - 1)), Currency(), 0, true};
}

// ============================================================ opening, discount or surcharge

TCampoPagamento TPagamentoVenda::Abre(const TItensPagamento& itens, const TRegrasPagamento& regras) {
  // Saved before the whole object is reset: the supervisor's authorisation and the voucher outlive
  // a reopening of the payment, while everything else starts anew.
  const TAutorizacaoDesconto autorizacao = Autorizacao;
  const TVoucherPagamento voucher = Voucher;
  *this = TPagamentoVenda();
  Regras = regras;
  Autorizacao = autorizacao;
  Voucher = voucher;
  TotalPagar = Totalizador = itens.Total;
  Desconto = itens.Desconto;
  Acrescimo = itens.Acrescimo;
  Formas[0] = {Regras.Formas.Nomes.empty() ? "" : Regras.Formas.Nomes[0], itens.Total, 0, true};
  if (itens.Promocao > Currency()) {
    Modo = 1;
    // The promotion is only set up here as a discount in money; TotalPagar still has the full
    // total until DescontoOuAcrescimo runs.
    DescAcre = Arredonda(itens.Promocao, Regras.CasasDecimais);
    DescontoFixo = true;
  } else if (itens.Desconto > Currency()) {
    // The items' own discounts, in their total already: shown, not given again.
    Modo = 1;
    DescAcre = itens.Desconto;
    DescontoFixo = DescontoDosItens = true;
  }
  // With the discount already settled the cashier goes straight to the first form; otherwise the
  // discount field comes first.
  return DescontoFixo ? TCampoPagamento{TCampoPagamento::cpForma, 1} : TCampoPagamento{TCampoPagamento::cpDescAcre};
}

// Recomputes the totals from the items each time, never from the last result, so it can be
// repeated without discounting twice. Every path that gets past the negative check leaves the
// first form with the whole amount and the other two cleared.
TRecusaDesconto TPagamentoVenda::DescontoOuAcrescimo(const TItensPagamento& itens) {
  if (DescAcre < Currency()) return {TRecusaDesconto::rdNegativo, "Valor não pode ser negativo!"};
  // Rounded to cents once, here: the screen, the records, the documents and
  // the paper take the sale's discount or surcharge from these totals.
  Desconto = itens.Desconto;
  Acrescimo = itens.Acrescimo;
  Currency pagar = itens.Total;
  TRecusaDesconto recusa;
  if (DescontoDosItens) {
    // Nothing to work out: the items' total has it.
  } else if (DescAcre <= Currency()) {
    // With nothing to give, the earlier authorisation goes too, and a later discount has to be
    // authorised again.
    Autorizacao = {};
  } else if (!Regras.ModoPermitido(Modo)) {
    // MudaModo zeroes DescAcre before the call below, which therefore takes the branch for no
    // discount and cannot recurse further. The totals are then those of the items alone.
    recusa = {TRecusaDesconto::rdModo, MudaModo(Modo, DescAcre)};
    DescontoOuAcrescimo(itens);
    return recusa;
  } else if (Regras.SenhaDescAcre && itens.Promocao <= Currency() && !Regras.ModuloExterno &&
             !Autorizacao.Cobre(Modo, DescAcre)) {
    // Given once a supervisor authorises it; meanwhile the sale goes without.
    recusa = {TRecusaDesconto::rdSupervisor, ""};
  } else {
    const int casas = Regras.CasasDecimais;
    const bool percentual = Modo == 0 || Modo == 2;
    const Currency ajuste = percentual ? Percentual(itens.Total, DescAcre, casas) : Arredonda(DescAcre, casas);
    if (Modo <= 1) {
      // The items' total already lacks their own discounts, so only `ajuste` leaves it, while
      // Desconto adds up both: 95,00 after 5,00 off the items, with 10,00 more, gives Desconto
      // 15,00 and 85,00 to pay.
      Desconto = Arredonda(Desconto + ajuste, casas);
      pagar = Arredonda(itens.Total - ajuste, casas);
    } else {
      Acrescimo = Arredonda(Acrescimo + ajuste, casas);
      pagar = Arredonda(itens.Total + ajuste, casas);
    }
    // A discount never takes the whole sale or more.
    if (pagar <= Currency()) {
      // Zeroed before recomputing, which restores the totals without the discount and ends the
      // recursion.
      DescAcre = Currency();
      DescontoOuAcrescimo(itens);
      return {TRecusaDesconto::rdMaiorQueTotal, "DESCONTO MAIOR QUE O TOTAL DO CUPOM!"};
    }
  }
  TotalPagar = Totalizador = pagar;
  Formas[0].Valor = pagar;
  Troco = Currency();
  Zera(2);
  Zera(3);
  return recusa;
}

TRecusaDesconto TPagamentoVenda::DescontoDaVenda(const TItensPagamento& itens, int modo, Currency valor) {
  Modo = modo;
  DescAcre = valor;
  // Both flags fall first: with DescontoDosItens still set, DescontoOuAcrescimo would skip the sum
  // and ignore the value given here.
  DescontoFixo = DescontoDosItens = false;
  return DescontoOuAcrescimo(itens);
}

std::string TPagamentoVenda::MudaModo(int modo, Currency valor) {
  if (!Regras.ModoPermitido(modo)) {
    // An index outside 0 to 3 takes the first description, so that the table is not read past its
    // end.
    const std::string recusa =
        std::string("Sistema não é permitido a dar ") + MODOS_DESC_ACRE[modo >= 0 && modo <= 3 ? modo : 0];
    Modo = 0;
    DescAcre = Currency();
    return recusa;
  }
  Modo = modo;
  DescAcre = valor;
  return "";
}

// Ties the authorisation to the mode and value of this moment. The totals do not change until
// DescontoOuAcrescimo runs again and finds it covered.
void TPagamentoVenda::Autoriza(int supervisor) { Autorizacao = {Modo, DescAcre, supervisor}; }

// ============================================================ the forms typed

std::string TPagamentoVenda::RecusaRepetida(int forma) const {
  const std::string& nome = Nome(forma);
  // The first form is never the repeated one, as it is the later form that gets refused. TEF may
  // appear more than once.
  if (forma < 2 || nome.empty() || nome == "TEF") return "";
  for (int outra = 1; outra <= 3; ++outra)
    if (outra != forma && (outra == 1 || Formas[outra - 1].EmUso) && Nome(outra) == nome)
      return "Meio de Pagamento já utilizado!";
  return "";
}

std::string TPagamentoVenda::RecusaTroca(int forma) const {
  // TROCA takes a voucher's value (Shift+Ctrl+Y), never an amount typed.
  if (FormaTroca(Nome(forma)) && (forma != 1 || VoucherDaForma1().empty()))
    return "TROCA SOMENTE COM VOUCHER (CTRL+SHIFT+Y)!";
  return "";
}

TCampoPagamento TPagamentoVenda::FormaEscolhida(int forma) {
  // Credit without TEF asks for the instalments first, starting at 1; with TEF, or for any other
  // form, the amount comes next.
  if (NaLista(Regras.Formas.Tipos[tpCartaoCredito], Nome(forma)) && !Regras.TEF) {
    TFormaPainel& f = Formas[forma - 1];
    if (f.Parcelas == 0) f.Parcelas = 1;
    return {TCampoPagamento::cpParcelas, forma};
  }
  return {TCampoPagamento::cpValor, forma};
}

void TPagamentoVenda::AplicaVoucher() {
  // DescontoOuAcrescimo fills the first form with the whole total; this puts the voucher's value
  // back.
  if (!VoucherDaForma1().empty()) Formas[0].Valor = Voucher.Valor;
}

TCampoPagamento TPagamentoVenda::VoucherNaForma1(const TVoucherPagamento& voucher, const std::string& troca) {
  Voucher = voucher;
  Formas[0].Forma = troca;
  AplicaVoucher();
  // Handled as a typed amount: a voucher of 30,00 on a sale of 100,00 opens the second form with
  // 70,00, and one that covers the sale goes to the confirmation.
  return ValorInformado(1);
}

std::optional<TCampoPagamento> TPagamentoVenda::RetomaVoucher() {
  if (Voucher.Ident.empty()) return std::nullopt;
  // A till whose list lost its TROCA still shows the form the voucher pays.
  const std::vector<std::string>& nomes = Regras.Formas.Nomes;
  const auto troca = std::find_if(nomes.begin(), nomes.end(), FormaTroca);
  return VoucherNaForma1(Voucher, troca == nomes.end() ? "TROCA" : *troca);
}

TCampoPagamento TPagamentoVenda::ValorInformado(int forma) {
  // In cents: two forms that pay the sale to the cent pay it.
  const Currency a1 = Valor(1), a2 = Valor(2), a3 = Valor(3);
  // The first form covering the sale alone discards the others, and what exceeds the total becomes
  // change.
  if (forma == 1) {
    if (a1 >= TotalPagar) {
      Zera(2);
      Zera(3);
      Totaliza(a1);
      return {TCampoPagamento::cpConfirmar};
    }
    Totaliza(a1 + a2 + a3);
    // A second form already in use keeps its name and amount; only an unused one gets a proposal
    // with what is missing.
    if (!Formas[1].EmUso) {
      Zera(3);
      ProximaForma(2);
      Formas[1].Valor = TotalPagar - a1 - a2 - a3;
    }
    return {TCampoPagamento::cpForma, 2};
  }
  if (forma == 2) {
    // The order module gives its forms at once.
    if (Regras.ModuloExterno) return {};
    // The first two are enough: the third is cleared before the sum, or its old amount would stay
    // among the paid forms.
    if (a1 + a2 >= TotalPagar) {
      Zera(3);
      Totaliza(a1 + a2);
      return {TCampoPagamento::cpConfirmar};
    }
    Totaliza(a1 + a2 + a3);
    if (!Formas[2].EmUso) {
      ProximaForma(3);
      Formas[2].Valor = TotalPagar - a1 - a2 - a3;
    }
    return {TCampoPagamento::cpForma, 3};
  }
  // There is no fourth form to open, so only the sums are updated; any shortfall is left in Troco
  // for Confere to refuse.
  Totaliza(a1 + a2 + a3);
  return {};
}

TCampoPagamento TPagamentoVenda::QuitaCom(int posicao) {
  const std::vector<std::string>& nomes = Regras.Formas.Nomes;
  // A position outside the list leaves the form without a name. As the amount equals the total,
  // ValorInformado clears the other forms and goes to the confirmation.
  Formas[0].Forma = posicao >= 0 && static_cast<size_t>(posicao) < nomes.size() ? nomes[posicao] : "";
  Formas[0].Valor = TotalPagar;
  return ValorInformado(1);
}

void TPagamentoVenda::PagaCom(const std::vector<std::pair<std::string, Currency>>& formas, Currency taxaEntrega) {
  Currency pago;
  for (size_t i = 0; i < formas.size() && i < Formas.size(); ++i) {
    Formas[i] = {formas[i].first, formas[i].second, 0, true};
    pago += formas[i].second;
  }
  Totalizador = Arredonda(pago, Regras.CasasDecimais);
  // The delivery fee comes out of the change and is not added to TotalPagar: 120,00 paid on a sale
  // of 100,00 with a fee of 10,00 leaves 10,00.
  Troco = Arredonda(pago - TotalPagar - taxaEntrega, Regras.CasasDecimais);
}

// ============================================================ the checks and the sums

std::string TPagamentoVenda::Confere() const {
  // A voucher's TROCA first: it is the one form the change may come from
  // besides cash.
  for (int f = 1; f <= 3; ++f)
    if (Valor(f) > Currency() && FormaTroca(Nome(f)) && (f != 1 || Voucher.Ident.empty()))
      return "TROCA SOMENTE COM VOUCHER (CTRL+SHIFT+Y)!";
  // A voucher is used whole: its value may exceed the sale and give change, but the amount in the
  // form cannot differ from it.
  if (!VoucherDaForma1().empty() && Valor(1) != Voucher.Valor) return "Valor da TROCA diferente do voucher!";
  // Change must come out of cash or the voucher, and less than all of it. On a sale of 80,00, card
  // 50,00 and cash 50,00 give 20,00 back and pass; card 80,00 and cash 20,00 are refused, as the
  // cash paid for nothing.
  if (Troco > Currency()) {
    Currency dinheiro;
    bool algum = false;
    for (int f = 1; f <= 3; ++f)
      if (Valor(f) > Currency() && (Regras.Formas.DaTroco(Nome(f)) || (f == 1 && FormaTroca(Nome(f))))) {
        dinheiro += Valor(f);
        algum = true;
      }
    if (!algum) return "Troco somente com formas em dinheiro";
    if (dinheiro <= Troco) return "Valor em dinheiro menor que o troco";
    if (Valor(1) + Valor(2) + Valor(3) - dinheiro >= Totalizador) return "Formas sem dinheiro maiores que o valor da nota";
  }
  if (Troco < Currency()) return "Troco não pode ser negativo!";
  for (int f = 1; f <= 3; ++f)
    if (Valor(f) < Currency()) return "Pagamento não pode ser negativo!";
  if (DescAcre < Currency() || TotalPagar < Currency() || Totalizador < Currency()) return "Existe valor negativo!";
  if (TotalPagar > Totalizador) return "Valor lançado é inferior ao total do cupom!";
  return "";
}

TCartoesPagamento TPagamentoVenda::Cartoes() const {
  // Tipos and Valores run in parallel, one entry per form found: debit first, then credit, then
  // wallets, whatever order they were typed in.
  TCartoesPagamento cartoes;
  auto adiciona = [this, &cartoes](TTipoPagamento tipo) {
    for (const std::string& nome : Regras.Formas.Tipos[tipo])
      for (int f = 1; f <= 3; ++f)
        if (Valor(f) > Currency() && AnsiUpperCase(nome) == AnsiUpperCase(Nome(f))) {
          cartoes.Total += Valor(f);
          cartoes.Tipos.push_back(DadosDoTipo(tipo).TPag);
          cartoes.Valores.push_back(Valor(f));
        }
  };
  adiciona(tpCartaoDebito);
  adiciona(tpCartaoCredito);
  // A digital wallet goes to the card routine, but not into the card total.
  for (int f = 1; f <= 3; ++f)
    if (Valor(f) > Currency() && AnsiUpperCase(Nome(f)) == "CARTEIRA DIGITAL") {
      cartoes.Tipos.push_back("05");
      cartoes.Valores.push_back(Valor(f));
    }
  return cartoes;
}

std::string TPagamentoVenda::ConfereCartoes() const {
  // Wallets are outside Total, so this limit does not reach them.
  return Cartoes().Total > TotalPagar ? "Valor em Cartão maior que o cupom!" : "";
}

bool TPagamentoVenda::FormaTEF() const {
  // Goes by the name alone, whatever the amount.
  for (int f = 1; f <= 3; ++f)
    if (Nome(f) == "TEF") return true;
  return false;
}

Currency TPagamentoVenda::Soma(const std::vector<std::string>& nomes) const {
  Currency soma;
  // Goes through the forms rather than the names, so a name repeated in the list does not add its
  // form twice.
  for (int f = 1; f <= 3; ++f)
    if (Valor(f) > Currency() && NaLista(nomes, Nome(f))) soma += Valor(f);
  return soma;
}

// ============================================================ its rows

void GravaFormas(const TCaixaDaVenda& caixa, const std::vector<TFormaVenda>& formas, const std::string& cupom) {
  const bool temporaria = cupom == kCupomTemp;
  TQuery q(&caixa.Banco(),
           "insert into CUPOM_FORMA (ex, codigo, cod_cupom, forma, valor, prestacao, tipo, parcelas, forma_tipo) "
           "values (0, :codigo, :cod_cupom, :forma, :valor, :prestacao, 'CUPOM NAO FISCAL', :parcelas, :forma_tipo)");
  for (const TFormaVenda& f : formas) {
    // Cut before both uses, so that the type is looked up by the same name the row stores.
    const std::string nome = LeftStrNativeString(f.Forma, 30);
    // Temporary rows all share one coupon code, so a random tail keeps their keys apart. A final
    // row's key is built from the coupon and the form's number, so the same form of the same
    // coupon always gets the same key.
    q.ParamByName("codigo").SetString(temporaria ? IntToStr(f.Prestacao) + Aleatorio(10)
                                                 : cupom + Zerar(IntToStr(f.Prestacao), 3));
    q.ParamByName("cod_cupom").SetString(cupom);
    q.ParamByName("forma").SetString(nome);
    q.ParamByName("valor").SetCurrency(f.Valor);
    q.ParamByName("prestacao").SetInteger(f.Prestacao);
    q.ParamByName("parcelas").SetInteger(f.Parcelas);
    q.ParamByName("forma_tipo").SetInteger(caixa.TipoDaForma(nome));
    q.ExecSQL();
  }
}

void DeletaFormaTemp(TConnection& c) {
  // The shared code finds every temporary row, so their random keys need not be known.
  TQuery q(&c, "delete from CUPOM_FORMA where COD_CUPOM = :COD_CUPOM");
  q.ParamByName("COD_CUPOM").SetString(kCupomTemp);
  q.ExecSQL();
}

