/*
 * Reads the last frame of a Toledo BCS21 reply, where two leading characters give motion and sign.
 * Only "S+" has its number converted; the other states return a status code.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALToledoBCS21::TVexoBALToledoBCS21(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Toledo BCS21";
}

// "S+" stable weight, "S-" negative, "D+" and "D-" in motion.
double TVexoBALToledoBCS21::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return 0;
  const int stx = PosUltimo("\x02", aResposta);
  const int cr = Pos("\r", aResposta, stx + 1);
  // Without a CR the frame runs to the end of the reply.
  const std::string quadro =
      TrocarSeparadores(Trim(Copia(aResposta, stx + 1, (cr > 0 ? cr : static_cast<int>(aResposta.size()) + 1) - stx - 1)));
  const std::string estado = Copia(quadro, 1, 2);
  try {
    // "S+001.250" gives 1.25.
    if (estado == "S+") return LerDecimal(Copia(quadro, 3, 8));
  } catch (const EConvertError&) {
    return cPesoErroLeitura;
  }
  if (estado == "S-") return cPesoNegativo;
  if (estado == "D+" || estado == "D-") return cPesoInstavel;
  return 0;
}
