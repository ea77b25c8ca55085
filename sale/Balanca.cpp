#include "sale/Balanca.h"

#include <cmath>
#include <memory>

#include "app/Estado.h"
#include "devices/VexoBAL.h"

TVexoBAL& balanca() {
  static std::unique_ptr<TVexoBAL> componente = [] {
    auto bal = std::make_unique<TVexoBAL>();
    bal->OnLePeso = [](const AnsiString&, double Peso) { BalancaLePeso(Peso); };
    return bal;
  }();
  return *componente;
}

void ConfigurarBalanca(int modelo, int velocidade, const std::string& porta) {
  TVexoBAL& bal = balanca();
  bal.Desativar();
  if (modelo == 0) {
    bal.SetModelo(balNenhum);
    return;
  }
  bal.SetModelo(static_cast<TVexoBALModelo>(modelo));
  bal.Device().SetBaud(velocidade);
  bal.Device().SetPorta(porta);
}

void BalancaLePeso(double Peso) {
  if (Peso > 0) {
    sBal_Resposta = "Peso Estável";
    rBal_peso = Peso;
    return;
  }
  switch (static_cast<int>(std::trunc(balanca().GetUltimoPesoLido()))) {
    case -10: sBal_Resposta = "Sobrepeso!"; break;
    case -2: sBal_Resposta = "Peso Negativo!"; break;
    case -1: sBal_Resposta = "Peso Instavel!"; break;
    case 0: sBal_Resposta = "Coloque o produto sobre a Balança!"; break;
    default: break;
  }
  rBal_peso = 0;
}
