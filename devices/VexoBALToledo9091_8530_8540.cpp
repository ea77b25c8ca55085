#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALToledo9091_8530_8540::TVexoBALToledo9091_8530_8540(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Toledo 9091 8530 8540";
}

// STX, the status bytes A, B (and C), six digits of weight. Status A gives
// the decimal point (bits 0 to 2: 2 none, 3 one place ... 7 five places; 0
// and 1 tens and hundreds), status B the sign (bit 1), an out-of-range
// weight (bit 2) and motion (bit 3). A status A without its fixed bit 5 is
// not a status: the weight's unit cannot be told.
double TVexoBALToledo9091_8530_8540::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty() || Pos("\x02", aResposta) == 0) return cPesoErroLeitura;
  const int inicio = Copia(aResposta, 4, 1) == " " ? 5 : 4;
  const std::string digitos = Copia(aResposta, inicio, 6);
  if (aResposta.size() < 3 || !TestBit(static_cast<uint8_t>(aResposta[1]), 5)) return cPesoErroLeitura;
  const int statusA = static_cast<uint8_t>(aResposta[1]);
  const int statusB = static_cast<uint8_t>(aResposta[2]);
  if (TestBit(statusB, 2)) return cPesoSobrecarga;
  if (TestBit(statusB, 3)) return cPesoInstavel;
  int64_t valor = 0;
  if (!StrIsNumber(digitos) || !TryStrToInt64(digitos, valor)) valor = 0;
  if (TestBit(statusB, 1) && valor != 0) return cPesoNegativo;
  static const double divisores[] = {0.01, 0.1, 1, 10, 100, 1000, 10000, 100000};
  return static_cast<double>(valor) / divisores[statusA & 7];
}
