// The sale's payment without the screen: the panel's cases worked out by
// the payment's own operations, money in cents.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sale/PagamentoVenda.h"

namespace {

Currency Centavos(int64_t centavos) { return Currency::FromRaw(centavos * (Currency::Scale / 100)); }

// Whole cents, or the test fails.
int64_t EmCentavos(Currency valor) {
  EXPECT_EQ(valor.Raw() % (Currency::Scale / 100), 0) << valor.ToString();
  return valor.Raw() / (Currency::Scale / 100);
}

TRegrasPagamento Regras(const char* modos, bool senha) {
  TRegrasPagamento r;
  r.Formas.Nomes = {"DINHEIRO", "CARTAO CREDITO", "CARTAO DEBITO", "CONVENIO", "CARTEIRA DIGITAL", "TROCA"};
  r.Formas.Tipos[tpDinheiro] = {"DINHEIRO"};
  r.Formas.Tipos[tpCartaoCredito] = {"CARTAO CREDITO"};
  r.Formas.Tipos[tpCartaoDebito] = {"CARTAO DEBITO"};
  r.Formas.Tipos[tpConvenio] = {"CONVENIO"};
  r.DescAcre = modos;
  r.SenhaDescAcre = senha;
  return r;
}

std::string Campo(const TCampoPagamento& c) {
  switch (c.Tipo) {
    case TCampoPagamento::cpDescAcre: return "desconto";
    case TCampoPagamento::cpForma: return "forma " + std::to_string(c.Forma);
    case TCampoPagamento::cpParcelas: return "parcelas " + std::to_string(c.Forma);
    case TCampoPagamento::cpValor: return "valor " + std::to_string(c.Forma);
    case TCampoPagamento::cpConfirmar: return "confirmar";
    case TCampoPagamento::cpNenhum: break;
  }
  return "";
}

// What the cashier does: the sale's discount or surcharge of a kind and a
// value (its "cents" are hundredths of a percent for the percent kinds), a
// form's amount, a form's name chosen, a quick payment with the form at a
// position of the list, a voucher typed, a supervisor's password.
enum TOperacao { opDesconto, opValor, opEscolhe, opQuita, opVoucher, opSupervisor };
struct TPasso {
  TOperacao Op;
  int Forma = 0;  // the form; the kind of the discount; the position of the quick payment
  int64_t Centavos = 0;
  const char* Nome = "";
};

// The payment opened over items of `Itens` cents (their own discount
// `DescontoItens`, the promotions' `Promocao`), its steps, and what the last
// step answered (the field that follows or the refusal), the figures, and
// the checks before the confirmation.
struct TCaso {
  const char* Nome;
  int64_t Itens;
  std::vector<TPasso> Passos;
  std::string Resposta;
  int64_t Pagar, Entrado, Troco;
  std::array<int64_t, 3> Formas;
  std::string Confere = "";
  const char* Forma2 = "";
  int64_t Desconto = 0, Acrescimo = 0;
  const char* Modos = "1111";
  bool Senha = false;
  int64_t DescontoItens = 0, Promocao = 0;
};

std::string Executa(TPagamentoVenda& p, const TItensPagamento& itens, const TPasso& passo) {
  switch (passo.Op) {
    case opDesconto: {
      p.Modo = passo.Forma;
      p.DescAcre = Centavos(passo.Centavos);
      return p.DescontoOuAcrescimo(itens).Mensagem;
    }
    case opValor:
      p.Formas[passo.Forma - 1].Valor = Centavos(passo.Centavos);
      return Campo(p.ValorInformado(passo.Forma));
    case opEscolhe: {
      p.Formas[passo.Forma - 1].Forma = passo.Nome;
      p.AplicaVoucher();
      if (std::string recusa = p.RecusaRepetida(passo.Forma); !recusa.empty()) return recusa;
      if (std::string recusa = p.RecusaTroca(passo.Forma); !recusa.empty()) return recusa;
      return Campo(p.FormaEscolhida(passo.Forma));
    }
    case opQuita: return Campo(p.QuitaCom(passo.Forma));
    case opVoucher: return Campo(p.VoucherNaForma1({"000000000123", Centavos(passo.Centavos)}, "TROCA"));
    case opSupervisor:
      p.Autoriza(7);
      return p.DescontoOuAcrescimo(itens).Mensagem;
  }
  return "";
}

const std::vector<TCaso> CASOS = {
    {"10% de desconto em 50,00", 5000, {{opDesconto, 0, 1000}}, "", 4500, 4500, 0, {4500, 0, 0}, "", "", 500},
    {"a forma 1 curta traz a seguinte com o resto",
     5000,
     {{opDesconto, 0, 1000}, {opValor, 1, 3000}},
     "forma 2",
     4500,
     3000,
     -1500,
     {3000, 1500, 0},
     "Troco não pode ser negativo!",
     "CARTAO CREDITO",
     500},
    {"a mesma forma duas vezes é recusada",
     5000,
     {{opValor, 1, 3000}, {opEscolhe, 2, 0, "DINHEIRO"}},
     "Meio de Pagamento já utilizado!",
     5000,
     3000,
     -2000,
     {3000, 2000, 0},
     "Troco não pode ser negativo!",
     "DINHEIRO"},
    {"TEF pode repetir", 5000, {{opEscolhe, 1, 0, "TEF"}, {opValor, 1, 3000}, {opEscolhe, 2, 0, "TEF"}}, "valor 2", 5000,
     3000, -2000, {3000, 2000, 0}, "Troco não pode ser negativo!", "TEF"},
    {"a forma 2 curta traz a terceira",
     5000,
     {{opDesconto, 0, 1000}, {opValor, 1, 3000}, {opEscolhe, 2, 0, "CARTAO DEBITO"}, {opValor, 2, 1000}},
     "forma 3",
     4500,
     4000,
     -500,
     {3000, 1000, 500},
     "Troco não pode ser negativo!",
     "CARTAO DEBITO",
     500},
    {"acréscimo de R$ 2,50", 5000, {{opDesconto, 3, 250}}, "", 5250, 5250, 0, {5250, 0, 0}, "", "", 0, 250},
    {"acréscimo de 10%", 3333, {{opDesconto, 2, 1000}}, "", 3666, 3666, 0, {3666, 0, 0}, "", "", 0, 333},
    {"um desconto de todo o cupom é recusado",
     5000,
     {{opDesconto, 1, 6000}},
     "DESCONTO MAIOR QUE O TOTAL DO CUPOM!",
     5000,
     5000,
     0,
     {5000, 0, 0}},
    {"valor negativo não muda nada",
     5000,
     {{opDesconto, 1, 500}, {opDesconto, 1, -100}},
     "Valor não pode ser negativo!",
     4500,
     4500,
     0,
     {4500, 0, 0},
     "Existe valor negativo!",
     "",
     500},
    {"um tipo que o caixa não permite volta ao primeiro",
     5000,
     {{opDesconto, 2, 1000}},
     "Sistema não é permitido a dar Acréscimo - %:",
     5000,
     5000,
     0,
     {5000, 0, 0},
     "",
     "",
     0,
     0,
     "1100"},
    {"o supervisor ainda não autorizou", 5000, {{opDesconto, 1, 500}}, "", 5000, 5000, 0, {5000, 0, 0}, "", "", 0, 0,
     "1111", true},
    {"autorizado pelo supervisor", 5000, {{opDesconto, 1, 500}, {opSupervisor}}, "", 4500, 4500, 0, {4500, 0, 0}, "", "",
     500, 0, "1111", true},
    {"com promoção o supervisor não é chamado", 5000, {{opDesconto, 1, 500}}, "", 4500, 4500, 0, {4500, 0, 0}, "", "",
     500, 0, "1111", true, 0, 200},
    {"duas formas exatas ao centavo (1,32 x 2)",
     264,
     {{opValor, 1, 1}, {opValor, 2, 263}},
     "confirmar",
     264,
     264,
     0,
     {1, 263, 0},
     "",
     "CARTAO CREDITO"},
    {"duas formas exatas ao centavo (30,45 x 2)",
     6090,
     {{opValor, 1, 2030}, {opValor, 2, 4060}},
     "confirmar",
     6090,
     6090,
     0,
     {2030, 4060, 0},
     "",
     "CARTAO CREDITO"},
    {"de volta à forma 1, a segunda sai",
     2040,
     {{opValor, 1, 2000}, {opValor, 1, 3000}},
     "confirmar",
     2040,
     3000,
     960,
     {3000, 0, 0}},
    {"troco só de dinheiro",
     4500,
     {{opEscolhe, 1, 0, "CARTAO CREDITO"}, {opValor, 1, 10000}},
     "confirmar",
     4500,
     10000,
     5500,
     {10000, 0, 0},
     "Troco somente com formas em dinheiro"},
    {"dinheiro igual ao troco",
     5000,
     {{opValor, 1, 1000}, {opValor, 2, 5000}},
     "confirmar",
     5000,
     6000,
     1000,
     {1000, 5000, 0},
     "Valor em dinheiro menor que o troco",
     "CARTAO CREDITO"},
    {"pagamento rápido com a segunda forma", 5000, {{opQuita, 1}}, "confirmar", 5000, 5000, 0, {5000, 0, 0}, "", ""},
    {"cartão de crédito sem TEF pede as parcelas", 5000, {{opEscolhe, 1, 0, "CARTAO CREDITO"}}, "parcelas 1", 5000, 5000, 0,
     {5000, 0, 0}},
    {"TROCA sem voucher é recusada", 5000, {{opEscolhe, 1, 0, "TROCA"}}, "TROCA SOMENTE COM VOUCHER (CTRL+SHIFT+Y)!", 5000,
     5000, 0, {5000, 0, 0}, "TROCA SOMENTE COM VOUCHER (CTRL+SHIFT+Y)!"},
    {"o voucher cobre a venda e dá troco", 2540, {{opVoucher, 0, 3000}}, "confirmar", 2540, 3000, 460, {3000, 0, 0}},
    {"o voucher curto traz o dinheiro com o resto",
     2540,
     {{opVoucher, 0, 598}},
     "forma 2",
     2540,
     598,
     -1942,
     {598, 1942, 0},
     "Troco não pode ser negativo!",
     "DINHEIRO"},
    {"a TROCA tem o valor do voucher",
     2540,
     {{opVoucher, 0, 598}, {opEscolhe, 1, 0, "DINHEIRO"}, {opValor, 1, 1000}, {opEscolhe, 1, 0, "TROCA"}, {opValor, 1, 598}},
     "forma 2",
     2540,
     2540,
     0,
     {598, 1942, 0},
     "",
     "DINHEIRO"},
    {"o desconto dos itens já está no total",
     4750,
     {{opValor, 1, 4750}},
     "confirmar",
     4750,
     4750,
     0,
     {4750, 0, 0},
     "",
     "",
     0,
     0,
     "1111",
     true,
     250},
};

TEST(Pagamento, CasosDoPainel) {
  for (const TCaso& c : CASOS) {
    SCOPED_TRACE(c.Nome);
    const TItensPagamento itens{Centavos(c.Itens), Centavos(c.DescontoItens), Currency(), Centavos(c.Promocao)};
    TPagamentoVenda p;
    p.Abre(itens, Regras(c.Modos, c.Senha));
    if (p.DescontoFixo) p.DescontoOuAcrescimo(itens);
    std::string resposta;
    for (const TPasso& passo : c.Passos) resposta = Executa(p, itens, passo);
    EXPECT_EQ(resposta, c.Resposta);
    EXPECT_EQ(EmCentavos(p.TotalPagar), c.Pagar);
    EXPECT_EQ(EmCentavos(p.Totalizador), c.Entrado);
    EXPECT_EQ(EmCentavos(p.Troco), c.Troco);
    for (int f = 1; f <= 3; ++f) EXPECT_EQ(EmCentavos(p.Valor(f)), c.Formas[f - 1]) << "forma " << f;
    EXPECT_EQ(p.Nome(2), c.Forma2);
    EXPECT_EQ(EmCentavos(p.Desconto), c.Desconto + c.DescontoItens);
    EXPECT_EQ(EmCentavos(p.Acrescimo), c.Acrescimo);
    EXPECT_EQ(p.Confere(), c.Confere);
  }
}

// A percent of the sale's total is worked out exactly and rounded once to
// the cent (an exact half to the even cent, anything past it up).
TEST(Pagamento, PercentualArredondadoUmaVez) {
  struct TPercentual {
    int Modo;
    int64_t Itens, Centesimos;  // the percent in hundredths
    int64_t Pagar;
  };
  const TPercentual casos[] = {
      {0, 8233, 150, 8110},  // 1,5 % of 82,33 is 1,23495: 1,23 off
      {0, 101, 50, 100},     // 0,5 % of 1,01 is 0,00505: 0,01 off
      {2, 8233, 150, 8356},  // the same 1,23495 added: 1,23
  };
  for (const TPercentual& c : casos) {
    SCOPED_TRACE(std::to_string(c.Itens) + " " + std::to_string(c.Centesimos) + " modo " + std::to_string(c.Modo));
    TPagamentoVenda p;
    const TItensPagamento itens{Centavos(c.Itens)};
    p.Abre(itens, Regras("1111", false));
    EXPECT_EQ(p.DescontoDaVenda(itens, c.Modo, Centavos(c.Centesimos)).Mensagem, "");
    EXPECT_EQ(EmCentavos(p.TotalPagar), c.Pagar);
    EXPECT_EQ(EmCentavos(c.Modo == 0 ? p.Desconto : p.Acrescimo), c.Modo == 0 ? c.Itens - c.Pagar : c.Pagar - c.Itens);
  }
}

// The payment rounds to the places of its till's rules: the same percent
// off, and the change, to the cent on a till of two places, to the tenth of
// a cent on one of three.
TEST(Pagamento, ArredondaAsCasasDasRegras) {
  const struct {
    int Casas;
    double Pagar, Troco;
  } casos[] = {{2, 81.10, 18.90}, {3, 81.095, 18.905}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.Casas);
    TRegrasPagamento regras = Regras("1111", false);
    regras.CasasDecimais = c.Casas;
    TPagamentoVenda p;
    const TItensPagamento itens{Centavos(8233)};
    p.Abre(itens, regras);
    // 1,5 % of 82,33 is 1,23495.
    EXPECT_EQ(p.DescontoDaVenda(itens, 0, Centavos(150)).Mensagem, "");
    EXPECT_EQ(p.TotalPagar, Currency(c.Pagar));
    p.PagaCom({{"DINHEIRO", Centavos(10000)}}, Currency());
    EXPECT_EQ(p.Troco, Currency(c.Troco));
  }
}

// Every total from 0,01 to 200,00 and every percent from 0,5 to 20 in steps
// of 0,5, against the exact figure in integers: total x half-percents / 200
// cents, an exact half to the even cent.
TEST(Pagamento, PercentualContraContaExata) {
  const auto exato = [](int64_t centavos, int64_t meios) {
    const int64_t produto = centavos * meios, quociente = produto / 200, resto = produto % 200;
    return quociente + (resto > 100 || (resto == 100 && quociente % 2 != 0) ? 1 : 0);
  };
  int diferentes = 0;
  TPagamentoVenda p;
  for (int64_t centavos = 1; centavos <= 20000; ++centavos) {
    const TItensPagamento itens{Centavos(centavos)};
    p.Abre(itens, Regras("1111", false));
    for (int64_t meios = 1; meios <= 40; ++meios) {
      const int64_t ajuste = exato(centavos, meios);
      p.DescontoDaVenda(itens, 0, Centavos(meios * 50));
      const int64_t desconto = p.TotalPagar.Raw(), esperadoDesconto = Centavos(centavos - ajuste).Raw();
      p.DescontoDaVenda(itens, 2, Centavos(meios * 50));
      const int64_t acrescimo = p.TotalPagar.Raw(), esperadoAcrescimo = Centavos(centavos + ajuste).Raw();
      if (desconto != esperadoDesconto || acrescimo != esperadoAcrescimo) {
        if (++diferentes <= 5)
          ADD_FAILURE() << centavos << " centavos, " << meios * 50 << " centésimos de %: desconto " << desconto
                        << " (" << esperadoDesconto << "), acréscimo " << acrescimo << " (" << esperadoAcrescimo << ")";
      }
    }
  }
  EXPECT_EQ(diferentes, 0);
}

// The kinds of payment the confirmation sums: the cards for the card
// routine (debit, credit, then wallets, which stay out of the card total),
// the agreement's forms, and a card total above what is to pay refused.
TEST(Pagamento, SomasPorTipo) {
  TPagamentoVenda p;
  p.Abre({Centavos(10000)}, Regras("1111", false));
  p.Formas = {{{"CARTAO CREDITO", Centavos(3000), 0, true},
               {"CARTEIRA DIGITAL", Centavos(2000), 0, true},
               {"CARTAO DEBITO", Centavos(5000), 0, true}}};
  const TCartoesPagamento cartoes = p.Cartoes();
  EXPECT_EQ(cartoes.Tipos, (std::vector<std::string>{"04", "03", "05"}));
  EXPECT_EQ(cartoes.Valores, (std::vector<Currency>{Centavos(5000), Centavos(3000), Centavos(2000)}));
  EXPECT_EQ(EmCentavos(cartoes.Total), 8000);
  EXPECT_EQ(p.ConfereCartoes(), "");
  EXPECT_EQ(EmCentavos(p.Soma({"cartao credito", "CARTAO DEBITO"})), 8000);
  EXPECT_FALSE(p.FormaTEF());
  p.Formas[1] = {"CARTAO CREDITO", Centavos(7001), 0, true};
  EXPECT_EQ(p.ConfereCartoes(), "Valor em Cartão maior que o cupom!");
  p.Formas[1].Forma = "TEF";
  EXPECT_TRUE(p.FormaTEF());
  // The forms the sale records: those with an amount, form 1's TROCA with
  // its voucher, the instalments asked.
  p.Voucher = {"000000000123", Centavos(3000)};
  p.Formas = {{{"TROCA", Centavos(3000), 0, true}, {"CARTAO CREDITO", Centavos(7000), 3, true}, {}}};
  const std::vector<TFormaVenda> formas = p.FormasPagas();
  ASSERT_EQ(formas.size(), 2u);
  EXPECT_EQ(formas[0].Voucher, "000000000123");
  EXPECT_EQ(formas[1].Parcelas, 3);
  EXPECT_EQ(formas[1].Prestacao, 2);
}

// The voucher the sale took (read back at a restart, or held at F3 again)
// pays form 1 as TROCA at its value: a smaller one brings the next form in
// with the rest, a bigger one gives change; a sale without one keeps the
// payment as opened.
TEST(Pagamento, VoucherDaVendaVoltaNaForma1) {
  struct TCaso {
    int64_t Voucher;
    const char* Campo;
    int64_t Forma2, Troco;
  };
  for (const TCaso& c : {TCaso{3000, "forma 2", 7000, -7000}, TCaso{12000, "confirmar", 0, 2000}}) {
    SCOPED_TRACE(c.Voucher);
    TPagamentoVenda p;
    p.Voucher = {"000000000123", Centavos(c.Voucher)};
    p.Abre({Centavos(10000)}, Regras("1111", false));
    const std::optional<TCampoPagamento> campo = p.RetomaVoucher();
    ASSERT_TRUE(campo.has_value());
    EXPECT_EQ(Campo(*campo), c.Campo);
    EXPECT_EQ(p.Nome(1), "TROCA");
    EXPECT_EQ(EmCentavos(p.Valor(1)), c.Voucher);
    EXPECT_EQ(EmCentavos(p.Valor(2)), c.Forma2);
    if (c.Forma2 > 0) EXPECT_EQ(p.Nome(2), "DINHEIRO");
    EXPECT_EQ(EmCentavos(p.Troco), c.Troco);
    EXPECT_EQ(p.VoucherDaForma1(), "000000000123");
  }
  TPagamentoVenda sem;
  sem.Abre({Centavos(10000)}, Regras("1111", false));
  EXPECT_FALSE(sem.RetomaVoucher().has_value());
  EXPECT_EQ(sem.Nome(1), "DINHEIRO");
}

}  // namespace
