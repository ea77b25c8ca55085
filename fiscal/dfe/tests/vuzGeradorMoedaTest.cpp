// Money written by the typed writer takes its own exact text; it must read
// exactly as the same value given as a real number through the float mask.
#include "fiscal/dfe/vuzGerador.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
