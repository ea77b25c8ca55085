/*
 * Asks a Magna scale for its weight with "P" and converts the reply by the Filizola rules.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALMagna::TVexoBALMagna(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Magna";
  FPedido = "P";
}

// After the last TAB, the weight between the first blank and the "kg".
double TVexoBALMagna::InterpretarRepostaPeso(const AnsiString& aResposta) {
  std::string texto = Copia(aResposta, PosUltimo("\t", aResposta), PosUltimo("\r", aResposta) - 1);
  const int branco = Pos(" ", texto);
  // In TAB, "P 1250 kg" the blank is character 3 and the "k" character 9, so six characters are
  // copied and trimmed to "1250".
  texto = Trim(Copia(texto, branco, Pos("k", texto) - branco));
  if (texto.empty()) return 0;
  texto = TrocarSeparadores(texto);
  try {
    return TVexoBALFilizola::ConverterTexto(texto);
  } catch (const EConvertError&) {
    return texto[0] == 'N' ? cPesoNegativo : 0;
  }
}
