// The till's scale (the data module's `balanca`): set up from the till's
// settings at start, read by the sale screen, and the rule that turns each
// reading into the weighing the screen shows and sells by.
#pragma once

#include <string>

class TVexoBAL;

TVexoBAL& balanca();
// Deactivates the scale; a model other than 0 then gets its speed and port.
void ConfigurarBalanca(int modelo, int velocidade, const std::string& porta);

// A weighing: the stable weight (0: none) and what the scale said of it.
struct TPesagem {
  double Peso = 0;
  std::string Resposta;
};
// A reading of the scale (a weight, or one of the component's codes) taken
// after the weighing before: above 0 a stable weight; otherwise weight 0
// and the reading's status, a status none is known for keeping the text
// said before.
TPesagem PesagemLida(double leitura, const TPesagem& anterior);
// The scale read once, within `espera` milliseconds (its failures raised).
TPesagem LePesagem(int espera, const TPesagem& anterior);
