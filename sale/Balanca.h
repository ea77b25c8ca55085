// The till's scale (the data module's `balanca`): set up from the till's
// settings at start, read by the sale screen, and the rule that turns each
// reading into the scale globals rBal_peso and sBal_Resposta.
#pragma once

#include <string>

class TVexoBAL;

TVexoBAL& balanca();
// Deactivates the scale; a model other than 0 then gets its speed and port.
void ConfigurarBalanca(int modelo, int velocidade, const std::string& porta);
// A reading: above 0 a stable weight; otherwise the last reading's status.
void BalancaLePeso(double Peso);
