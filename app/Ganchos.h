// Where this library calls work that lives in the libraries built on top of
// it or beside it (the sale, the cash drawer, the devices).
// The program entry connects each one as those libraries come; a hook left
// empty skips its step.
#pragma once

#include <functional>
#include <string>

struct TGanchos {
  // Sale: the sale object FVenda bound to "venda.ini" (main window creation),
  // its status set free (StatusVenda := stsLivre, main window show), the
  // sale form TfrmVenda shown modally after a login (with lb_numero_serie =
  // sECF_Serial, lb_ecf_caixa = "01", lb_operador = the operator's first 10
  // characters), and whether that form exists and is visible (KDialog).
  std::function<void()> CriarVenda;
  std::function<void()> StatusVendaLivre;
  std::function<void()> MostrarVenda;
  std::function<bool()> VendaVisivel;
  // Cash drawer: the till-opening form TfrmCaixa_Abertura, created at start.
  std::function<void()> CriarCaixaAbertura;
  // Web import of back-office files: one tick of the main window's tmrWeb.
  std::function<void()> ImportacaoWeb;
  // Devices: the scale set up from the till's settings (deactivated, then
  // given model, speed and port when the model is not 0); the fiscal
  // printer's serial number and port closing (cECF_Numero_Serie,
  // cECF_Fecha); the POS keyboard's display.
  std::function<void(int modelo, int velocidade, const std::string& porta)> ConfigurarBalanca;
  std::function<std::string(int modelo)> ECF_Numero_Serie;
  std::function<void(int modelo)> ECF_Fecha;
  std::function<void(const std::string& linha1, const std::string& linha2)> DisplayTeclado;
};

inline TGanchos Ganchos;
