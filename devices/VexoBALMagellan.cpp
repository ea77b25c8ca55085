/*
 * Asks a Magellan scale for its weight with "W" and tells the protocols apart by reply length
 * first, then by the character that ends the frame.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALMagellan::TVexoBALMagellan(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Magellan";
  FPedido = "W";
}

// Protocols A (21 characters or more), B (STX ... ETX) and C (STX ... CR).
double TVexoBALMagellan::InterpretarRepostaPeso(const AnsiString& aResposta) {
  std::string texto;
  const int stx = Pos("\x02", aResposta);
  if (aResposta.size() >= 21) {
    // Index 8 is the ninth character. Decimais keeps the 100 for later replies, as nothing here
    // sets it back.
    if (TestBit(static_cast<uint8_t>(aResposta[8]), 3)) Decimais = 100;
    texto = Trim(Copia(aResposta, 3, 6));
  } else {
    int fim = Pos("\x03", aResposta);
    if (fim == 0) fim = Pos("\r", aResposta);
    // One past the end, so an unterminated reply is taken whole.
    if (fim == 0) fim = static_cast<int>(aResposta.size()) + 1;
    texto = Trim(Copia(aResposta, stx + 1, fim - stx - 1));
  }
  if (texto.empty()) return 0;
  try {
    return Converter(TrocarSeparadores(texto, false), Decimais);
  } catch (const EConvertError&) {
    return Letras(texto, 0);
  }
}
