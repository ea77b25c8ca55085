/*
 * Words the cashier's message for a consumption that was concluded or changed elsewhere; an intact
 * one gives an empty text.
 */
#include "app/ConsumoMesa.h"

#include "platform/SysUtils.h"

namespace {

// Both words are feminine, so the fixed "A", "da" and "concluída" of the messages fit either.
const char* Palavra(const TConsumoMesa& consumo) { return consumo.Comanda ? "comanda" : "mesa"; }

}  // namespace

std::string AvisoConsumo(const TConsumoMesa& consumo, TEstadoConsumo estado) {
  const std::string nome = std::string(Palavra(consumo)) + " " + IntToStr(consumo.Numero);
  switch (estado) {
    case TEstadoConsumo::JaConcluido:
      return "A " + nome + " já foi concluída em outro caixa.";
    case TEstadoConsumo::Alterado:
      return "O consumo da " + nome + " foi alterado em outro terminal. Conclua a " + Palavra(consumo) +
             " outra vez.";
    case TEstadoConsumo::Intacto:
      break;
  }
  return "";
}
