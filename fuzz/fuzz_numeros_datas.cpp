// Number and date texts: any text the readers accept, and any double, is
// written as a text that reads back as the same value (to the digits the
// text keeps), under the Brazilian settings and the invariant ones.
#include <cmath>
#include <cstring>
#include <exception>

#include "fiscal/base/VexoUtil.h"
#include "fuzz/Propriedade.h"
#include "platform/DateUtils.h"
#include "platform/SysUtils.h"

namespace {

// 15 significant digits: what the general number text keeps.
bool Proximos(double a, double b) { return a == b || std::fabs(a - b) <= std::fabs(a) * 1e-14; }

void ConfereNumero(double Valor) {
  if (!std::isfinite(Valor)) return;
  for (const TFormatSettings& fs : {TFormatSettings::Invariant(), TFormatSettings::Brazilian()}) {
    const std::string texto = FloatToStr(Valor, fs);
    double lido = 0;
    fuzz::Exigir(TryStrToFloat(texto, lido, fs), "FloatToStr lê de volta", "", texto);
    fuzz::Exigir(Proximos(Valor, lido), "FloatToStr lê de volta o mesmo valor", texto, FloatToStr(lido, fs));
  }
  const std::string texto = FloatToString(Valor);
  double lido = 0;
  try {
    lido = StringToFloat(texto);
  } catch (const std::exception&) {
    fuzz::Exigir(false, "FloatToString lê de volta", "", texto);
  }
  fuzz::Exigir(Proximos(Valor, lido), "FloatToString lê de volta o mesmo valor", texto, FloatToString(lido));
}

void ConfereDataHora(std::string_view Texto) {
  const TFormatSettings fs = TFormatSettings::Invariant();
  TDateTime lida;
  if (!TryStrToDateTime(Texto, lida, fs)) return;
  const std::string escrita = DateTimeToStr(lida, fs);
  TDateTime relida;
  fuzz::Exigir(TryStrToDateTime(escrita, relida, fs), "DateTimeToStr lê de volta", "", escrita);
  // The text keeps whole seconds.
  fuzz::Exigir(MilliSecondsBetween(lida, relida) < 1000, "DateTimeToStr lê de volta a mesma data e hora", escrita,
               DateTimeToStr(relida, fs));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  if (Tamanho == sizeof(double)) {
    double valor;
    std::memcpy(&valor, Dados, sizeof valor);
    ConfereNumero(valor);
  }
  const std::string texto = fuzz::Texto(Dados, Tamanho);
  double valor = 0;
  if (TryStrToFloat(texto, valor, TFormatSettings::Invariant())) ConfereNumero(valor);
  try {
    ConfereNumero(StringToFloat(texto));
  } catch (const std::exception&) {
  }
  ConfereDataHora(texto);
  return 0;
}
