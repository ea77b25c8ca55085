#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALToledo2090::TVexoBALToledo2090(TVexoComponent* AOwner) : TVexoBALClass(AOwner) {
  FModeloStr = "Toledo 2090";
}

void TVexoBALToledo2090::SolicitarPeso() { EnviarPedido(FPedido, false); }

// The second line: STX first or second, 16 characters (grams) or 17
// (tens of grams), the weight in seven characters from the fifth, the
// status in the third ("r" negative, "s" overload).
double TVexoBALToledo2090::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return cPesoErroLeitura;
  TStringList linhas;
  linhas.SetText(aResposta);
  if (linhas.Count() < 2) return cPesoErroLeitura;
  const std::string linha = linhas[1];
  const bool temSTX = Copia(linha, 1, 1) == "\x02" || Copia(linha, 2, 1) == "\x02";
  if (!temSTX || (linha.size() != 16 && linha.size() != 17)) return cPesoErroLeitura;
  const std::string texto = Copia(linha, 5, 7);
  if (Trim(texto).empty()) return cPesoErroLeitura;
  double peso;
  try {
    peso = Converter(TrocarSeparadores(texto), linha.size() == 16 ? 1000 : 100);
  } catch (const EConvertError&) {
    return cPesoErroLeitura;
  }
  switch (LowerCase(Copia(linha, 3, 1)).c_str()[0]) {
    case 'r': return peso > 0 ? cPesoNegativo : peso;
    case 's': return cPesoSobrecarga;
    default: return peso;
  }
}
