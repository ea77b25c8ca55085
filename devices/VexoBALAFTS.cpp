/*
 * Parses a reply whose weight arrives reversed; requesting and reading stay with the base class.
 */
#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALAFTS::TVexoBALAFTS(TVexoComponent* AOwner) : TVexoBALClass(AOwner) { FModeloStr = "AFTS"; }

// Characters 2 to 8 hold the weight written backwards.
double TVexoBALAFTS::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return 0;
  // "052.100" in these positions is turned round to "001.250", which reads as 1.25 kg.
  std::string texto = Trim(Copia(aResposta, 2, 7));
  std::reverse(texto.begin(), texto.end());
  try {
    return LerDecimal(TrocarSeparadores(texto));
  } catch (const EConvertError&) {
    return Letras(texto, 0);
  }
}
