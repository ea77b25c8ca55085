#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALRinnert::TVexoBALRinnert(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Rinnert";
  FCiclo = clAguardarPedindo;
}

// A final ETX is dropped; a whole number cannot tell grams from kilograms.
double TVexoBALRinnert::InterpretarRepostaPeso(const AnsiString& aResposta) {
  std::string texto = aResposta;
  if (const int mais = Pos("+", aResposta); mais > 0) texto = Copia(aResposta, mais + 1, 7);
  if (!texto.empty() && texto.back() == '\x03') texto.pop_back();
  if (texto.empty()) return 0;
  try {
    return LerDecimalComPonto(TrocarSeparadores(Trim(texto)));
  } catch (const EConvertError&) {
    return Letras(texto, 0);
  }
}
