/*
 * Asks a scale for its weight, waits for the reply and cuts the figures out of it in either of two
 * layouts.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALUranoPOP::TVexoBALUranoPOP(TVexoComponent* AOwner) : TVexoBALClass(AOwner) { FModeloStr = "Urano"; }

double TVexoBALUranoPOP::LePeso(int MillisecTimeOut) {
  // Set first so that a read that stores nothing reports an unstable weight, not the previous one.
  UltimoPesoLido = cPesoInstavel;
  SolicitarPeso();
  Sleep(600);
  LeSerial(MillisecTimeOut);
  return UltimoPesoLido;
}

// "PESO L: <weight> kg", or the six characters seven before "kg".
double TVexoBALUranoPOP::InterpretarRepostaPeso(const AnsiString& aResposta) {
  std::string texto;
  if (const int p = Pos("PESO L:", aResposta); p > 0) {
    texto = Copia(aResposta, p, 16);
    const int doisPontos = Pos(":", texto);
    // "PESO L: 1.234kg" has its colon at 7 and its "g" at 15, which leaves five characters from 9.
    texto = Copia(texto, doisPontos + 2, Pos("g", texto) - 2 - (doisPontos + 2) + 1);
  } else if (const int kg = Pos("kg", aResposta); kg > 0) {
    texto = Copia(aResposta, kg - 7, 6);
  }
  if (texto.empty()) return 0;
  try {
    return Converter(TrocarSeparadores(texto), 1000);
  } catch (const EConvertError&) {
    return Letras(texto, 0, false);
  }
}
