#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALDigitron_UL::TVexoBALDigitron_UL(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Digitron_UL";
}

// Eight characters: status letters "D", "E", "F", "@" in front of the
// weight in tens of grams.
double TVexoBALDigitron_UL::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return cPesoErroLeitura;
  std::string texto = Copia(aResposta, 1, 8);
  for (char letra : {'D', 'E', 'F', '@'})
    if (!texto.empty() && texto[0] == letra) texto.erase(0, 1);
  if (texto.empty()) return cPesoErroLeitura;
  try {
    return Converter(TrocarSeparadores(texto), 100);
  } catch (const EConvertError&) {
    return Letras(texto, cPesoErroLeitura);
  }
}
