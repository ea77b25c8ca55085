// Money written by the typed writer takes its own exact text; it must read
// exactly as the same value given as a real number through the float mask.
#include "fiscal/dfe/vuzGerador.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fiscal/base/VexoUtil.h"

namespace {

std::string Escrever(TvuzTipoCampo Tipo, const TvuzValor& Valor, char DecimalChar, bool SuprimirDecimais) {
  TGerador g;
  g.Opcoes.DecimalChar = DecimalChar;
  g.Opcoes.SuprimirDecimais = SuprimirDecimais;
  g.wCampo(Tipo, "X01", "v", 1, 15, 0, Valor);
  return g.ArquivoFormatoXML + "|" + g.ListaDeAlertas.Text();
}

TEST(GeradorMoeda, MoedaEscreveComoONumero) {
  const char* valores[] = {"0", "0.0001", "0.005", "0.015", "1.005", "2.675", "8.345", "-1.005", "-0.0049",
                           "1234.5", "1234", "99999999999.9999", "-12345.6789", "0.125", "10.0050"};
  for (const char* texto : valores) {
    const Currency moeda = Currency::FromString(texto);
    for (TvuzTipoCampo tipo : {tcDe2, tcDe3, tcDe4, tcDe6, tcDe10})
      for (char separador : {'.', ','})
        for (bool suprimir : {false, true})
          EXPECT_EQ(Escrever(tipo, moeda, separador, suprimir), Escrever(tipo, moeda.ToDouble(), separador, suprimir))
              << texto << " tipo " << int(tipo) << " '" << separador << "' " << suprimir;
  }
}

// Real numbers take the same short cut when they hold four decimals or fewer;
// the text must stay the float mask's, whatever the number.
TEST(GeradorMoeda, RealEscreveComoAMascara) {
  std::mt19937_64 sorteio(20240315);
  std::uniform_int_distribution<int64_t> inteiros(-9999999999, 9999999999);
  std::uniform_int_distribution<int> casas(0, 7);
  std::vector<double> numeros = {0.0, -0.0, 1.005, 2.675, 0.125, 1e-7, 123456789.12345678, 8.9999999999, 1e15,
                                 99999999999.9999, 1e11, 1e11 - 0.0001, -1e11, 123456789012.3456, 0.00005, -0.00005};
  for (int i = 0; i < 20000; ++i) {
    int64_t escala = 1;
    for (int c = casas(sorteio); c > 0; --c) escala *= 10;
    const double numero = static_cast<double>(inteiros(sorteio)) / static_cast<double>(escala);
    // The neighbours of a number of few decimals are numbers of many.
    numeros.insert(numeros.end(), {numero, std::nextafter(numero, 1e300), std::nextafter(numero, -1e300)});
  }
  for (double numero : numeros)
    for (int decimais : {2, 3, 4, 10}) {
      const TvuzTipoCampo tipo = decimais == 2 ? tcDe2 : decimais == 3 ? tcDe3 : decimais == 4 ? tcDe4 : tcDe10;
      TGerador g;
      g.wCampo(tipo, "X01", "v", 1, 30, 1, numero);
      EXPECT_EQ(g.ArquivoFormatoXML, "<v>" + FloatToString(numero, '.', FloatMask(decimais, false)) + "</v>")
          << numero << " com " << decimais;
    }
}

}  // namespace
