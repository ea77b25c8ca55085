// The kinds of payment, in one table that every place sorting payments by
// kind reads: the till's lists of payment names (FORMAS.TIPO), its payment
// list and the number each sale's line stores (CUPOM_FORMA.FORMA_TIPO), the
// fiscal documents' payment means, the payment's change, the closing's
// totals, their columns of the closing record and the closing's blind
// count. A kind is known by the back office's number, FORMAS.TIPO: its
// index here, and the closing's order (FECHAMENTOS F_DINHEIRO ... F_OUTROS).
#pragma once

#include <array>
#include <string_view>

enum TTipoPagamento {
  tpDinheiro = 0, tpCheque = 1, tpCartaoCredito = 2, tpCartaoDebito = 3, tpCrediario = 4, tpValeAlimentacao = 5,
  tpValeRefeicao = 6, tpValePresente = 7, tpValeCombustivel = 8, tpConvenio = 9, tpOutros = 10
};
inline constexpr int TIPOS_PAGAMENTO = 11;

struct TDadosTipoPagamento {
  const char* Nome;
  // The till's own number of the kind: tbForma_Pgto.forma_tipo, kept in
  // CUPOM_FORMA.FORMA_TIPO.
  int Caixa;
  // Where its names come in the till's payment list, whose flags
  // (PARAMETROS.FORMAS_PGTO) hide them one by one.
  int OrdemNoCaixa;
  // A name in the lists of several kinds goes into the fiscal documents as
  // the kind of these that comes last.
  int OrdemFiscal;
  // The payment means of the NFC-e (tPag) and of the CF-e (cMP); and of the
  // closing summary, which sends an agreement as "others".
  const char* TPag;
  const char* TPagResumo;
  // The change is given in it.
  bool DaTroco;
  // The closing record's column of its total (FECHAMENTOS).
  const char* ColunaFechamento;
  // The blind count of the closing: its field, the field's label and the
  // divergence's label; a kind not counted (cheques, gift and fuel
  // vouchers) has none.
  struct TConferencia {
    const char* Campo;
    const char* Rotulo;
    const char* Divergencia;
  } Conferencia;
};

// The blind count's labels are as the screen and the closing's paper show
// them ("Dédito", the two blanks of "Crédito Loja R$  ", "Convenio").
inline constexpr TDadosTipoPagamento TiposDePagamento[TIPOS_PAGAMENTO] = {
    // name                 till  list  fiscal  tPag  summary  change  record column
    //   blind count: field, label, divergence
    {"Dinheiro",            0,    0,    0,      "01", "01",    true,   "F_DINHEIRO",
     {"ed_dinheiro", "Dinheiro:", "Dinheiro R$ "}},
    {"Cheque",              1,    1,    1,      "02", "02",    false,  "F_CHEQUE",    {}},
    {"Cartão de Crédito",   2,    2,    4,      "03", "03",    false,  "F_CART_CRED",
     {"ed_credito", "Cartão de Crédito:", "Cartão de Crédito R$ "}},
    {"Cartão de Débito",    3,    3,    3,      "04", "04",    false,  "F_CART_DEB",
     {"ed_debito", "Cartão de Dédito:", "Cartão de Débito R$ "}},
    {"Crediário",           4,    5,    2,      "05", "05",    false,  "F_CRED_LJ",
     {"ed_crediario", "Crédito Loja:", "Crédito Loja R$  "}},
    {"Vale Alimentação",    6,    6,    6,      "10", "10",    false,  "F_VALE_ALI",
     {"ed_alimentacao", "Vale Alimentação:", "Vale Alimentação R$ "}},
    {"Vale Refeição",       7,    7,    7,      "11", "11",    false,  "F_VALE_REF",
     {"ed_refeicao", "Vale Refeição:", "Vale Refeição R$ "}},
    {"Vale Presente",       9,    9,    9,      "12", "12",    false,  "F_VALE_PRE",  {}},
    {"Vale Combustível",    8,    8,    8,      "13", "13",    false,  "F_VALE_COM",  {}},
    {"Convênio",            5,    4,    5,      "05", "99",    false,  "F_CONVENIO",
     {"ed_convenio", "Convênio:", "Convenio R$ "}},
    {"Outras",              10,   10,   10,     "99", "99",    false,  "F_OUTROS",
     {"ed_outros", "Outros:", "Outros R$ "}},
};

constexpr const TDadosTipoPagamento& DadosDoTipo(TTipoPagamento tipo) { return TiposDePagamento[tipo]; }

// Whether a column numbers the kinds 0 to 10, each once.
constexpr bool NumeraOsTipos(int TDadosTipoPagamento::*coluna) {
  std::array<bool, TIPOS_PAGAMENTO> visto{};
  for (const TDadosTipoPagamento& d : TiposDePagamento) {
    const int n = d.*coluna;
    if (n < 0 || n >= TIPOS_PAGAMENTO || visto[n]) return false;
    visto[n] = true;
  }
  return true;
}
static_assert(NumeraOsTipos(&TDadosTipoPagamento::Caixa) && NumeraOsTipos(&TDadosTipoPagamento::OrdemNoCaixa) &&
                  NumeraOsTipos(&TDadosTipoPagamento::OrdemFiscal),
              "each numbering and order of the table takes every kind once");
static_assert(
    [] {
      int n = 0;
      for (const TDadosTipoPagamento& d : TiposDePagamento) n += d.DaTroco ? 1 : 0;
      return n;
    }() == 1,
    "the change is given in one kind");
// Each kind has a column of the closing record of its own, and a kind the
// blind count counts has its field, with a name of its own, and its labels.
constexpr bool Iguais(const char* a, const char* b) { return a && b && std::string_view(a) == b; }
static_assert(
    [] {
      for (int a = 0; a < TIPOS_PAGAMENTO; ++a) {
        const char* coluna = TiposDePagamento[a].ColunaFechamento;
        if (!coluna || std::string_view(coluna).substr(0, 2) != "F_") return false;
        for (int b = a + 1; b < TIPOS_PAGAMENTO; ++b)
          if (Iguais(coluna, TiposDePagamento[b].ColunaFechamento)) return false;
      }
      return true;
    }(),
    "each kind has a column F_ of the closing record of its own");
static_assert(
    [] {
      int contados = 0;
      for (int a = 0; a < TIPOS_PAGAMENTO; ++a) {
        const TDadosTipoPagamento::TConferencia& c = TiposDePagamento[a].Conferencia;
        if (!c.Campo != !c.Rotulo || !c.Campo != !c.Divergencia) return false;
        if (!c.Campo) continue;
        ++contados;
        for (int b = a + 1; b < TIPOS_PAGAMENTO; ++b)
          if (Iguais(c.Campo, TiposDePagamento[b].Conferencia.Campo)) return false;
      }
      return contados == 8;
    }(),
    "the blind count counts eight kinds, each with a field of its own and its labels");

// The kinds in the order a column of the table gives (OrdemNoCaixa,
// OrdemFiscal).
constexpr std::array<TTipoPagamento, TIPOS_PAGAMENTO> TiposNaOrdem(int TDadosTipoPagamento::*ordem) {
  std::array<TTipoPagamento, TIPOS_PAGAMENTO> tipos{};
  for (int t = 0; t < TIPOS_PAGAMENTO; ++t) tipos[TiposDePagamento[t].*ordem] = TTipoPagamento(t);
  return tipos;
}

// The kind whose number the till stores (Caixa); -1 for a number of none.
constexpr int TipoDoCaixa(int caixa) {
  for (int t = 0; t < TIPOS_PAGAMENTO; ++t)
    if (TiposDePagamento[t].Caixa == caixa) return t;
  return -1;
}

// The kind the change is given in.
constexpr TTipoPagamento TipoDoTroco() {
  int t = 0;
  while (!TiposDePagamento[t].DaTroco) ++t;
  return TTipoPagamento(t);
}
