/*
 * Cuts the weight text out of a Filizola reply and scales it in ConverterTexto, a static method
 * that TVexoBALMagna also calls.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALFilizola::TVexoBALFilizola(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Filizola";
  FCiclo = clAguardarPedindo;
}

double TVexoBALFilizola::ConverterTexto(const std::string& Texto) {
  if (Texto.size() < 11) return Converter(Texto, 1000);
  // "001250.0000" has eleven characters, so only "001250" is read, giving 1.25.
  return LerDecimal(Copia(Texto, 1, 6)) / 1000;
}

// STX, the weight, ETX (or CR).
double TVexoBALFilizola::InterpretarRepostaPeso(const AnsiString& aResposta) {
  const int stx = Pos("\x02", aResposta);
  // Without an STX, stx is 0 and the copy starts at the first character.
  std::string texto = Copia(aResposta, stx + 1);
  int fim = Pos("\x03", texto);
  if (fim == 0) fim = Pos("\r", texto);
  if (fim > 0) texto = Copia(texto, 1, fim - 1);
  texto = Trim(texto);
  if (texto.empty()) return 0;
  texto = TrocarSeparadores(texto);
  try {
    return ConverterTexto(texto);
  } catch (const EConvertError&) {
    return Letras(texto, 0);
  }
}
