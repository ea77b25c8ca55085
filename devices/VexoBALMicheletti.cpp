/*
 * Reads the weight from a fixed place; an empty reply or an unreadable number gives 0, the same as
 * an empty scale.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALMicheletti::TVexoBALMicheletti(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Micheletti";
}

// Characters 4 to 10: the weight in kilograms.
double TVexoBALMicheletti::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return 0;
  try {
    return LerDecimal(TrocarSeparadores(Trim(Copia(aResposta, 4, 7))));
  } catch (const EConvertError&) {
    return 0;
  }
}
