#include "devices/VexoBALModelos.h"

#include "fiscal/base/VexoUtil.h"

TVexoBALLucasTec::TVexoBALLucasTec(TVexoComponent* AOwner) : TVexoBALClass(AOwner) { FModeloStr = "LucasTec"; }

void TVexoBALLucasTec::LeSerial(int MillisecTimeOut) { LerQuadros(MillisecTimeOut, 4, true); }

std::string TVexoBALLucasTec::SeparadorFechamento() const { return " , Resposta: "; }

// One frame: net ("kg L"), tare ("kg T") and gross ("kg B") weights.
double TVexoBALLucasTec::InterpretarRepostaPeso(const AnsiString& aResposta) {
  if (aResposta.empty()) return 0;
  const std::string texto = Copia(aResposta, Pos("\x02", aResposta) + 1);
  if (Pos("kg B ", texto) == 0) return 0;
  // The number written before a label ("1.250 kg L"): the last word of the
  // text before it, in kilograms; 0 when missing or not a number.
  const auto numeroAntesDe = [&texto](const std::string& Rotulo) -> double {
    const size_t p = UpperCase(texto).find(UpperCase(Rotulo));
    if (p == std::string::npos) return 0;
    const std::string antes = Trim(texto.substr(0, p));
    const size_t branco = antes.rfind(' ');
    if (branco == std::string::npos) return 0;
    try {
      return Converter(TrocarSeparadores(antes.substr(branco + 1)), 1000);
    } catch (const EConvertError&) {
      return 0;
    }
  };
  const double liquido = numeroAntesDe("kg L");
  const double tara = numeroAntesDe("kg T");
  const double bruto = numeroAntesDe("kg B");
  if (tara > bruto) return cPesoNegativo;
  return liquido > 0 ? liquido : bruto;
}
