/*
 * Parses a fixed weight field; requesting and reading stay with the base class.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALAlfa::TVexoBALAlfa(TVexoComponent* AOwner) : TVexoBALClass(AOwner) { FModeloStr = "Alfa"; }

// Characters 5 to 10: the weight in tens of grams.
double TVexoBALAlfa::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return 0;
  const std::string texto = Copia(aResposta, 5, 6);
  if (texto.empty()) return 0;
  try {
    // Without a separator the field is divided by 100: "000125" gives 1.25 kg.
    return Converter(TrocarSeparadores(texto), 100);
  } catch (const EConvertError&) {
    return Letras(aResposta, 0);
  }
}
