/*
 * Reads weight and tare from a Toledo 2090N frame, then uses the tare to choose how the status
 * letter is understood. UltimaResposta is cut down to the frame, without its ETX.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALToledo2090N::TVexoBALToledo2090N(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Toledo 2090N";
}

// STX, status, weight (six characters from STX + 4), tare (from STX + 10),
// ETX. The status letter's meaning depends on whether a tare is set.
double TVexoBALToledo2090N::InterpretarRepostaPeso(const AnsiString& aResposta) {
  const int s = Pos("\x02", aResposta);
  const int e = Pos("\x03", aResposta, s + 1);
  UltimaResposta = Copia(aResposta, s, (e > 0 ? e : static_cast<int>(aResposta.size()) + 1) - s);
  // With the STX first, the weight is characters 5 to 10 and the tare 11 to 16.
  const std::string texto = Trim(Copia(aResposta, s + 4, 6));
  if (texto.empty()) return 0;
  double peso, tara;
  try {
    peso = Converter(TrocarSeparadores(texto), 1000);
    // An unreadable tare discards the weight too, because the status could not be interpreted.
    tara = Converter(TrocarSeparadores(Trim(Copia(aResposta, s + 10, 6))), 1000);
  } catch (const EConvertError&) {
    return 0;
  }
  const char estado = LowerCase(Copia(aResposta, 3, 1)).c_str()[0];
  if (tara <= 0) {
    if (estado == 'x') return cPesoInstavel;
    if (estado == 'r') return cPesoNegativo;
    if (estado == 's') return cPesoSobrecarga;
  } else {
    if (estado == 'y') return cPesoInstavel;
    // The same letter means overload when no tare is set.
    if (estado == 's') return 0;
  }
  return peso;
}
