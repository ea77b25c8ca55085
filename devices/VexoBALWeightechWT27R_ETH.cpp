#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexobalWeightechWT27R_ETH::TVexobalWeightechWT27R_ETH(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "WeightechWT27R_ETH";
}

// "I" unstable; "-" as ninth character negative; six characters of weight
// from the tenth ("999999" overload), in kilograms when they show a decimal
// point or the unit reads "kg", otherwise in grams.
double TVexobalWeightechWT27R_ETH::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return 0;
  const std::string t = Trim(aResposta);
  if (!t.empty() && t[0] == 'I') return cPesoInstavel;
  if (PadLeftA(t, std::max<int>(9, static_cast<int>(t.size()))).substr(8, 1) == "-") return cPesoNegativo;
  const std::string texto = Trim(Copia(t, 10, 6));
  if (texto.size() != 6) return 0;
  if (texto == "999999") return cPesoSobrecarga;
  const bool quilos = texto.find_first_of(".,") != std::string::npos || SameText(Trim(Copia(t, 4, 2)), "kg");
  try {
    return LerDecimal(TrocarSeparadores(texto)) / (quilos ? 1 : 1000);
  } catch (const EConvertError&) {
    return 0;
  }
}
