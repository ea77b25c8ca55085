// VexoSATExtratoModelos: the templates of the SAT receipt in the report
// engine's format, built for the roll's width and the receipt's options:
// the sale (full or summary, from the same template: a summary simply has
// no item rows) and the cancellation. Their tables and fields are those the
// report form fills (VexoSATExtratoFortesFr.cpp).
#pragma once

#include <string>

struct TGeometriaExtrato {
  double Largura = 76;  // mm inside the margins
  double MargemEsquerda = 2, MargemDireita = 2, MargemSuperior = 2, MargemInferior = 4;
  double LarguraPapel = 80;  // mm
  bool Bobina = true;        // continuous roll: as long as the receipt
  double LogoLargura = 20, LogoAltura = 13;  // mm
  bool LogoCentro = true;
  bool LogoEsticar = false;
  double EspacoFinal = 0;  // mm
};

std::string ModeloExtratoVenda(const TGeometriaExtrato& G);
std::string ModeloExtratoCancelamento(const TGeometriaExtrato& G);
