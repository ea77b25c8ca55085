/*
 * Cuts the weight out of a fixed-width line whose length and weight position are fields, so a
 * derived model can change them.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALWeightechWT1000::TVexoBALWeightechWT1000(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Weightech WT1000";
  FCiclo = clAguardarPedindo;
}

double TVexoBALWeightechWT1000::InterpretarRepostaPeso(const AnsiString& aResposta) {
  // Without a line feed Pos gives 0 and the copy starts at the first character.
  const std::string texto = Copia(aResposta, Pos("\n", aResposta) + 1, FTamanho);
  if (static_cast<int>(texto.size()) != FTamanho) return 0;
  if (texto[0] == '1') return cPesoInstavel;
  try {
    return LerDecimal(TrocarSeparadores(Trim(Copia(texto, FInicioPeso, FTamanhoPeso))));
  } catch (const EConvertError&) {
    return 0;
  }
}
