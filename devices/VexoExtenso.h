// VexoExtenso: an amount of money in Portuguese words, for the amount line
// of a cheque ("Hum Mil e Duzentos e Trinta e Quatro Reais e Cinquenta e
// Seis Centavos").
#pragma once

#include <optional>
#include <string>

#include "fiscal/base/VexoBase.h"

enum TVexoExtensoFormato { extPadrao, extDolar };

class TVexoExtenso : public TVexoComponent {
public:
  explicit TVexoExtenso(TVexoComponent* AOwner = nullptr) : TVexoComponent(AOwner) {}

  double Valor() const { return FValor; }
  // Raises "Valor acima do permitido" above 999999999999.99, and for a
  // negative amount "Valor negativo não permitido".
  void SetValor(double AValue);
  const std::string& Texto() const { return FTexto; }
  TVexoExtensoFormato Formato() const { return FFormato; }
  void SetFormato(TVexoExtensoFormato AValue);
  bool ZeroAEsquerda() const { return FZeroAEsquerda; }
  void SetZeroAEsquerda(bool AValue);
  std::string ValorToTexto(double AValor, TVexoExtensoFormato AFormato = extPadrao);

  std::string StrMoeda = "Real";
  std::string StrMoedas = "Reais";
  std::string StrCentavo = "Centavo";
  std::string StrCentavos = "Centavos";

private:
  double FValor = 0;
  std::optional<double> FUltimo;  // the last value converted
  std::string FTexto;
  TVexoExtensoFormato FFormato = extPadrao;
  bool FZeroAEsquerda = true;
};
