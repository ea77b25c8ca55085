/*
 * Picks one frame out of the Lider's continuous stream, strips its SOH and STX, and lets the
 * status letter left at the end decide between a weight and cPesoInstavel.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALLider::TVexoBALLider(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Lider";
  FCiclo = clAguardarOuvindo;
}

std::string TVexoBALLider::SeparadorFechamento() const { return " , Resposta: "; }

// The scale sends SOH, the weight, the status ("E" stable, "I" unstable)
// and STX, again and again: the last complete frame counts.
double TVexoBALLider::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return 0;
  const std::string maiusculas = UpperCase(aResposta);
  int fim = PosUltimo("E\x02", maiusculas);
  // An unstable frame is looked for only when there is no stable one, so a stable frame wins even
  // if an unstable one follows it.
  if (fim == 0) fim = PosUltimo("I\x02", maiusculas);
  std::string texto = fim > 0 ? Copia(aResposta, 1, fim + 1) : aResposta;
  texto = Copia(texto, std::max(PosUltimo("\x01", texto), 1));
  if (!texto.empty() && texto.front() == '\x01') texto.erase(0, 1);
  if (!texto.empty() && texto.back() == '\x02') texto.pop_back();
  // Padding becomes leading zeros, so "  1.250E" turns into "001.250E" and still reads as 1.25.
  for (char& c : texto)
    if (c == ' ') c = '0';
  texto = TrocarSeparadores(texto);
  if (texto.empty()) return 0;
  switch (texto.back()) {
    case 'E':
      try {
        return LerDecimal(texto.substr(0, texto.size() - 1));
      } catch (const EConvertError&) {
        return 0;
      }
    case 'I': return cPesoInstavel;
    default: return 0;
  }
}
