#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALDigitron::TVexoBALDigitron(TVexoComponent* AOwner) : TVexoBALClass(AOwner) { FModeloStr = "Digitron"; }

// STX, the weight in tens of grams, ETX, in the first ten characters.
double TVexoBALDigitron::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return cPesoErroLeitura;
  std::string texto = Copia(aResposta, 1, 10);
  if (!texto.empty() && texto[0] == '\x02') texto.erase(0, 1);
  texto = texto.substr(0, texto.find('\x03'));
  if (texto.empty()) return cPesoErroLeitura;
  try {
    return Converter(TrocarSeparadores(texto), 100);
  } catch (const EConvertError&) {
    return Letras(texto, cPesoErroLeitura);
  }
}
