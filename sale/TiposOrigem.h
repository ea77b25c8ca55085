// The kinds of document a sale is imported from, in one table that every
// place telling them apart reads: how the till names each one to the
// cashier and in its log, the receipt's footer, where the document is kept
// and how it is taken, given back and cancelled there. A kind is known by
// the number kept in cupom_temp.ORIGEM_TIPO: its index here.
#pragma once

#include <string>

enum TTipoOrigem {
  toNenhuma = 0, toPreVenda = 1, toOrcamento = 2, toOrdemServico = 3, toMesa = 4, toComanda = 5, toAbastecimento = 6
};
inline constexpr int TIPOS_ORIGEM = 7;

// The rows of c000074 that are pre-sales: a quote (9), sold or not (10), is
// none; a row with no kind is one.
inline constexpr const char* kCondicaoPreVenda = "coalesce(c000074.tipo, 0) not in (9, 10)";

// Where a kind's document is kept, which decides how it is taken.
enum class TBaseOrigem {
  Nenhuma,
  Documento,     // a pre-sale or quote of the back office (c000074), by its column's number
  OrdemServico,  // a service order of the back office (c000051), by its situacao's text
  Mesa,          // a table's or tab's lines on the back office (app/Mesa.h)
  Posto          // the fuel dispensings on the fuel database (app/Posto.h)
};

struct TDadosTipoOrigem {
  // How messages and the log name it: the word before its code (none: no
  // name); and, for a kind that may have no code, what names it then.
  const char* Nome;
  const char* NomeSemCodigo;
  // The receipt's footer: its prefix before ten digits of the code, or of
  // the DAV number when `RodapeDoDav` (none while that is not known); no
  // prefix, no footer.
  const char* Rodape;
  bool RodapeDoDav;
  TBaseOrigem Base;
  // A document of c000074: the column that holds its state, and the state
  // open, taken for a sale and cancelled with it (0: it is given back
  // instead); the condition its changes add (a row of its kind).
  const char* Coluna;
  int Aberto, Tomado, Cancelado;
  const char* Condicao;
  // The merge of pre-sales takes it for the sale it makes: already taken,
  // under the merge's mark, which counts as this sale's.
  bool DaConciliacao;
  // Its sale given up by a cancellation cancels it (recorded as sold and
  // cancelled, as a finished sale); otherwise it goes back as it was.
  bool CanceladoComAVenda;
  // It carries no mark of the sale, and while this sale cancels it nothing
  // else can take it: a row still taken then is this sale's.
  bool SoEstaVendaCancela;
  // A sale of it is cancelled on paper once its record says so (a stop
  // before the record gives the sale up again at the restart, which prints
  // it then); a sale of none of these is cancelled on its receipt first.
  bool CancelaNoPapelDepois;
};

// clang-format off
inline constexpr TDadosTipoOrigem TiposDeOrigem[TIPOS_ORIGEM] = {
    // name            with no code               footer    DAV    kept where
    //   c000074: column, open, taken, cancelled, condition; merge, cancelled, only this sale, paper after
    {nullptr,          nullptr,                   nullptr,  false, TBaseOrigem::Nenhuma,
     nullptr,    0, 0,  0, nullptr,           false, false, false, false},
    {"pré-venda nº ",  nullptr,                   "PV",     false, TBaseOrigem::Documento,
     "situacao", 1, 2,  3, kCondicaoPreVenda, true,  true,  false, true},
    {"orçamento nº ",  nullptr,                   "DAV",    true,  TBaseOrigem::Documento,
     "tipo",     9, 10, 0, nullptr,           false, false, false, true},
    {"O.S. nº ",       nullptr,                   "DAV-OS", true,  TBaseOrigem::OrdemServico,
     nullptr,    0, 0,  0, nullptr,           false, true,  true,  true},
    {"mesa ",          nullptr,                   nullptr,  false, TBaseOrigem::Mesa,
     nullptr,    0, 0,  0, nullptr,           false, false, false, true},
    {"comanda ",       nullptr,                   nullptr,  false, TBaseOrigem::Mesa,
     nullptr,    0, 0,  0, nullptr,           false, false, false, true},
    {"abastecimento ", "abastecimentos da venda", nullptr,  false, TBaseOrigem::Posto,
     nullptr,    0, 0,  0, nullptr,           false, false, false, false},
};
// clang-format on

constexpr const TDadosTipoOrigem& DadosDaOrigem(TTipoOrigem tipo) { return TiposDeOrigem[tipo]; }

// Whether c000074's tipo is a quote's, open or sold: such a row is no
// pre-sale (kCondicaoPreVenda).
constexpr bool TipoDeOrcamento(long long tipo) {
  return tipo == DadosDaOrigem(toOrcamento).Aberto || tipo == DadosDaOrigem(toOrcamento).Tomado;
}
