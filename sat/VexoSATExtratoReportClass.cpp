/*
 * Sets the receipt's default margins and converts the roll's width to millimetres.
 */
#include "sat/VexoSATExtratoReportClass.h"

#include <cmath>

TVexoSATExtratoReportClass::TVexoSATExtratoReportClass(TVexoComponent* AOwner) : TVexoSATExtratoClass(AOwner) {
  SetMargemInferior(4);
  SetMargemSuperior(2);
  SetMargemEsquerda(2);
  SetMargemDireita(2);
}

int TVexoSATExtratoReportClass::LarguraBobinaMM() const {
  // Pixels per millimetre, 96 / 25.4: 302 gives 79.9, rounded to 80.
  return static_cast<int>(std::lround(LarguraBobina / 3.7795275590551181103));
}
