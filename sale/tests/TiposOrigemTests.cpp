// What the till says of each kind of document a sale comes from: the name
// its messages and log give it, and the receipt's footer.
#include <gtest/gtest.h>

#include <string>

#include "sale/ImportacaoRetaguarda.h"

namespace {

TEST(TiposOrigem, EachKindIsNamedAndFootedAsTheCashierReadsIt) {
  struct TCaso {
    TTipoOrigem Tipo;
    std::string Codigo, Dav, Nome, Rodape;
  };
  const TCaso casos[] = {
      {toNenhuma, "000055", "17", "", ""},
      {toPreVenda, "000055", "", "pré-venda nº 000055", "PV0000000055"},
      {toOrcamento, "000056", "17", "orçamento nº 000056", "DAV0000000017"},
      // A DAV number not known (a restart does not keep it): no footer.
      {toOrcamento, "000056", "", "orçamento nº 000056", ""},
      {toOrdemServico, "000057", "18", "O.S. nº 000057", "DAV-OS0000000018"},
      {toOrdemServico, "000057", "", "O.S. nº 000057", ""},
      {toMesa, "12", "", "mesa 12", ""},
      {toComanda, "7", "", "comanda 7", ""},
      {toAbastecimento, "4410", "", "abastecimento 4410", ""},
      // The dispensings of the sale's items, given back together.
      {toAbastecimento, "", "", "abastecimentos da venda", ""},
  };
  for (const TCaso& c : casos) {
    TOrigemVenda o{c.Tipo, c.Codigo};
    o.Dav = c.Dav;
    EXPECT_EQ(NomeDocumento(o), c.Nome) << c.Tipo;
    EXPECT_EQ(o.Rodape(), c.Rodape) << c.Tipo << " " << c.Dav;
  }
}

TEST(TiposOrigem, TheKindsAreToldApartAsTheyAreKept) {
  struct TCaso {
    TTipoOrigem Tipo;
    bool Retaguarda, Mesa, Posto;
  };
  const TCaso casos[] = {
      {toNenhuma, false, false, false},     {toPreVenda, true, false, false}, {toOrcamento, true, false, false},
      {toOrdemServico, true, false, false}, {toMesa, false, true, false},     {toComanda, false, true, false},
      {toAbastecimento, false, false, true},
  };
  for (const TCaso& c : casos) {
    const TOrigemVenda o{c.Tipo, "1"};
    EXPECT_EQ(o.Retaguarda(), c.Retaguarda) << c.Tipo;
    EXPECT_EQ(o.Mesa(), c.Mesa) << c.Tipo;
    EXPECT_EQ(o.Posto(), c.Posto) << c.Tipo;
  }
}

}  // namespace
