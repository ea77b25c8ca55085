#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALSaturno::TVexoBALSaturno(TVexoComponent* AOwner) : TVexoBALClass(AOwner) { FModeloStr = "Saturno"; }

// The weight before the status letter ("E" or "O"); its digits may come with
// the high bit set.
double TVexoBALSaturno::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return 0;
  const std::string maiusculas = UpperCase(aResposta);
  std::string texto;
  const int e = Pos("E", maiusculas), o = Pos("O", maiusculas);
  if (e == 0 && o == 0) {
    for (char c : Copia(aResposta, 1, 9))
      if (c != '\r' && c != '\n') texto += c;
  } else {
    texto = Copia(aResposta, 1, (e > 0 ? e : o) - 1);
  }
  for (char& c : texto) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0xB0 && b <= 0xB9) c = static_cast<char>('0' + (b - 0xB0));
  }
  if (texto.empty()) return 0;
  try {
    return LerDecimal(texto);
  } catch (const EConvertError&) {
    return Letras(texto, 0);
  }
}
