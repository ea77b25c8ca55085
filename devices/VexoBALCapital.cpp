#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALCapital::TVexoBALCapital(TVexoComponent* AOwner) : TVexoBALClass(AOwner) { FModeloStr = "Capital"; }

// The weight after the last "E", up to the character before the one that
// precedes CR.
double TVexoBALCapital::InterpretarRepostaPeso(const AnsiString& aResposta) {
  const int e = PosUltimo("E", aResposta);
  const int cr = Pos("\r", aResposta, e + 1);
  const std::string texto = Trim(cr > 0 ? Copia(aResposta, e + 1, cr - 2 - e) : Copia(aResposta, e + 1));
  if (texto.empty()) return 0;
  try {
    return LerDecimal(TrocarSeparadores(texto));
  } catch (const EConvertError&) {
    return 0;
  }
}
