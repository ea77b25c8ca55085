/*
 * Reads several frames for one weight: LeSerial leaves the collecting to LerQuadros, and the
 * parser handles a single frame. The Ti420 changes nothing but the name.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALToledo2180::TVexoBALToledo2180(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Toledo 2180";
}

TVexoBALToledoTi420::TVexoBALToledoTi420(TVexoComponent* AOwner) : TVexoBALToledo2180(AOwner) {
  FModeloStr = "Toledo Ti420";
}

void TVexoBALToledo2180::LeSerial(int MillisecTimeOut) { LerQuadros(MillisecTimeOut, 5, false); }

// One frame: the weight in the six characters after the grave accent.
double TVexoBALToledo2180::InterpretarRepostaPeso(const AnsiString& aResposta) {
  const int acento = Pos("`", aResposta);
  // Without this test, a reply lacking the accent would be read from its first character.
  if (acento == 0) return 0;
  try {
    return LerDecimalComPonto(TrocarSeparadores(Trim(Copia(aResposta, acento + 1, 6))));
  } catch (const EConvertError&) {
    return 0;
  }
}
