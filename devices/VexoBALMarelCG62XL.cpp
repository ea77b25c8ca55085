#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALMarelCG62XL::TVexoBALMarelCG62XL(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Marel";
  FCiclo = clAguardarPedindo;
}

// The last frame from its STX; the weight in nine characters from the
// fifteenth, with its decimal point.
double TVexoBALMarelCG62XL::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return cPesoErroLeitura;
  const int s = PosUltimo("\x02", aResposta);
  UltimaResposta = Copia(aResposta, s);
  const std::string texto = TrocarSeparadores(Trim(Copia(aResposta, s + 14, 9)));
  try {
    return LerDecimalComPonto(texto);
  } catch (const EConvertError&) {
    return Letras(texto, cPesoErroLeitura);
  }
}
