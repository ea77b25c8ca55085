/*
 * Parses a Libratek WT3000IR reply by its two status letters, storing the result in UltimoPesoLido
 * as well as returning it. The sign of an overload is read from UltimaResposta, so that field must
 * hold the reply before the call.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALLibratekWT3000IR::TVexoBALLibratekWT3000IR(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Libratek WT3000IR";
}

// "ST" stable (the weight in characters 8 to 15), "OL" overload (negative
// with "-" as seventh character), "US" unstable.
double TVexoBALLibratekWT3000IR::InterpretarRepostaPeso(const AnsiString& aResposta) {
  const std::string texto = TrocarSeparadores(Trim(Copia(aResposta, 1, 19)));
  const std::string estado = Copia(aResposta, 1, 2);
  if (estado == "ST") {
    try {
      UltimoPesoLido = LerDecimal(Copia(texto, 8, 8));
    } catch (const EConvertError&) {
      UltimoPesoLido = cPesoErroLeitura;
    }
  } else if (estado == "OL") {
    UltimoPesoLido = Copia(UltimaResposta, 7, 1) == "-" ? cPesoNegativo : cPesoSobrecarga;
  } else if (estado == "US") {
    UltimoPesoLido = cPesoInstavel;
  } else {
    // An unknown status is a read error here, while TVexoBALLibratek returns 0 for it.
    UltimoPesoLido = cPesoErroLeitura;
  }
  return UltimoPesoLido;
}
