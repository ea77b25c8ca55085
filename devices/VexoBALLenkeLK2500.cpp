/*
 * Reads a Lenke LK2500 frame: the number is converted first and the status looked at afterwards,
 * so a frame without a readable number gives 0 whatever its status.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALLenkeLK2500::TVexoBALLenkeLK2500(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Lenke LK2500";
  FPedido.clear();
}

// The weight in grams in the frame's first eight characters, then "MP" in
// motion or "MN" negative.
double TVexoBALLenkeLK2500::InterpretarRepostaPeso(const AnsiString& aResposta) {
  const int stx = Pos("\x02", aResposta);
  const int cr = Pos("\r", aResposta, std::max(stx, 1));
  // The frame keeps its STX, which counts as the first of the eight weight characters and puts the
  // status at characters 9 and 10.
  const std::string quadro =
      Copia(aResposta, std::max(stx, 1), (cr > 0 ? cr : static_cast<int>(aResposta.size()) + 1) - std::max(stx, 1));
  const bool negativo = quadro.find("MN") != std::string::npos;
  std::string texto = Trim(Copia(quadro, 1, 8));
  if (texto.empty()) return 0;
  if (negativo) texto = "-" + texto;
  double peso;
  try {
    peso = Converter(TrocarSeparadores(texto), 1000);
  } catch (const EConvertError&) {
    return 0;
  }
  const std::string estado = Copia(quadro, 9, 2);
  if (estado == "MP") return cPesoInstavel;
  if (estado == "MN") return cPesoNegativo;
  return peso;
}
