// Whether a sale holds its document after a stop, from the step its
// recovery row notes and what the back office shows, for rows noted by a
// till from before the commits were named (the others ask the server):
// only what no till can know is uncertain.
#include <gtest/gtest.h>

#include "sale/ImportacaoRetaguarda.h"

namespace {

TEST(Posse, OnlyWhatNoTillCanKnowIsUncertain) {
  struct TCaso {
    TTipoOrigem Tipo;
    TEstadoOrigem Estado;
    TNaRetaguarda Situacao;
    TPosse Posse;
  };
  const TCaso casos[] = {
      // A service order this sale was cancelling, still FECHADA: no other
      // sale could take it meanwhile.
      {toOrdemServico, eoCancelandoCommit, TNaRetaguarda::Tomado, TPosse::Sim},
      {toOrdemServico, eoCancelandoCommit, TNaRetaguarda::Cancelado, TPosse::Nao},
      // Given back, it could be taken by another sale at once.
      {toOrdemServico, eoDevolvendoCommit, TNaRetaguarda::Tomado, TPosse::Incerta},
      {toOrdemServico, eoTomandoCommit, TNaRetaguarda::Tomado, TPosse::Incerta},
      {toOrdemServico, eoTomandoCommit, TNaRetaguarda::Aberto, TPosse::Nao},
      {toMesa, eoCancelandoCommit, TNaRetaguarda::Tomado, TPosse::Incerta},
      {toPreVenda, eoTomandoCommit, TNaRetaguarda::DestaVenda, TPosse::Sim},
      // Taken with no mark by a till from before the marks, noted held.
      {toPreVenda, eoTomada, TNaRetaguarda::Tomado, TPosse::Sim},
      {toOrcamento, eoTomada, TNaRetaguarda::Tomado, TPosse::Sim},
      {toPreVenda, eoTomada, TNaRetaguarda::DeOutro, TPosse::Nao},
  };
  for (const TCaso& c : casos) {
    TOrigemVenda o;
    o.Tipo = c.Tipo;
    o.Codigo = "000070";
    o.Estado = c.Estado;
    EXPECT_EQ(Posse(o, c.Situacao), c.Posse) << c.Tipo << " " << c.Estado << " " << static_cast<int>(c.Situacao);
  }
}

}  // namespace
