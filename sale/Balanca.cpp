/*
 * Keeps one scale component for the whole program and turns its raw readings into weighings.
 * Configuration sets the component up; each later reading goes through PesagemLida together with
 * the weighing before it, which the caller keeps and passes in.
 */
#include "sale/Balanca.h"

#include <cmath>
#include <memory>

#include "devices/VexoBAL.h"

TVexoBAL& balanca() {
  static std::unique_ptr<TVexoBAL> componente = std::make_unique<TVexoBAL>();
  return *componente;
}

// Deactivates first, so that model, speed and port change on an idle scale; nothing here activates
// it again.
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

TPesagem PesagemLida(double leitura, const TPesagem& anterior) {
  if (leitura > 0) return {leitura, "Peso Estável"};
  TPesagem pesagem{0, anterior.Resposta};
  // Truncation drops the fraction toward zero: -0.4 counts as 0 and asks for the product, while -5
  // matches no case and keeps the earlier text with weight 0.
  switch (static_cast<int>(std::trunc(leitura))) {
    case -10: pesagem.Resposta = "Sobrepeso!"; break;
    case -2: pesagem.Resposta = "Peso Negativo!"; break;
    case -1: pesagem.Resposta = "Peso Instavel!"; break;
    case 0: pesagem.Resposta = "Coloque o produto sobre a Balança!"; break;
    default: break;
  }
  return pesagem;
}

TPesagem LePesagem(int espera, const TPesagem& anterior) {
  return PesagemLida(balanca().LePeso(espera), anterior);
}
