#include "devices/VexoBALModelos.h"

TVexoBALMuller::TVexoBALMuller(TVexoComponent* AOwner) : TVexoBALRinnert(AOwner) { FModeloStr = "Muller"; }

// A reply cut short (no ETX) cannot show where its decimal point stands: a
// read error, never a weight a thousand times too large.
double TVexoBALMuller::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return 0;
  if (aResposta.back() != '\x03') return cPesoErroLeitura;
  return TVexoBALRinnert::InterpretarRepostaPeso(aResposta);
}
