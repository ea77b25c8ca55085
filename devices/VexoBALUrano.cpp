/*
 * Turns a scale's text reply into a weight, or, when the figures do not convert, into whatever
 * Letras makes of the text.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALUrano::TVexoBALUrano(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Urano";
  FCiclo = clAguardarPedindo;
}

// "...: <weight> kg ... PESO": a blank two before "PESO" means unstable, a
// "-" after the colon negative.
double TVexoBALUrano::InterpretarRepostaPeso(const AnsiString& aResposta) {
  int a = Pos(":", aResposta);
  if (a == 0) a = Pos("N0", aResposta);
  const int p = Pos("PESO", aResposta);
  std::string texto;
  if (Copia(aResposta, p - 2, 1) == " ")
    texto = "I";
  else if (Copia(aResposta, a + 1, 1) == "-")
    texto = "N";
  else
    texto = aResposta;
  if (texto.size() > 1) {
    const int g = Pos("g", texto);
    // Keeps the characters from two after the marker up to the one before "kg": in ": 1.234 kg"
    // that is "1.234" and its blank.
    texto = Copia(texto, a + 2, g - 2 - (a + 2) + 1);
  }
  if (texto.empty()) return 0;
  try {
    return Converter(TrocarSeparadores(texto), 1000);
  } catch (const EConvertError&) {
    return Letras(texto, 0, false);
  }
}
