#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALPrecision::TVexoBALPrecision(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Precision";
  FPedido.clear();
}

// After the STX (or from the start without one): the status letter, then
// six characters of weight in grams.
double TVexoBALPrecision::InterpretarRepostaPeso(const AnsiString& aResposta) {
  const int stx = Pos("\x02", aResposta);
  const int cr = Pos("\r", aResposta, stx + 1);
  const std::string quadro =
      Copia(aResposta, stx + 1, (cr > 0 ? cr : static_cast<int>(aResposta.size()) + 1) - stx - 1);
  const char estado = quadro.empty() ? '\0' : quadro[0];
  const std::string texto = Trim(Copia(quadro, 2, 6));
  if (estado == 'G' || estado == 'F') return 0;
  if (estado == 'A' || estado == '@') return cPesoInstavel;
  if (estado && std::string("HTMLI").find(estado) != std::string::npos) return cPesoNegativo;
  if (texto.empty()) return 0;
  try {
    return Converter(TrocarSeparadores(texto), 1000);
  } catch (const EConvertError&) {
    return 0;
  }
}
