// The till a model test hands the sale's model: built from the test's
// database connection and fiscal components of its own, nothing of the data
// module. Its settings are what the test sets in Ajustes (the till's
// PARAMETROS row, issuer and payment names read from the database to begin
// with), and so are the payment names it shows (Formas).
#pragma once

#include <vector>

#include "app/CaixaDaVenda.h"
#include "app/ComponentesFiscais.h"
#include "platform/db/Database.h"

struct TCaixaDoModelo {
  explicit TCaixaDoModelo(TConnection& banco, int caixa = 1);

  // The till's PARAMETROS row read again, and its NFC-e settings at their
  // next use, as the program does once a screen changed a setting.
  void LeParametros();

  TAjustesVenda Ajustes;
  std::vector<TFormaPgto> Formas;
  TComponentesFiscais Fiscais;
  TConfiguracaoNFCe Configuracao;
  TConnection Retaguarda;
  TConnectionParams Posto;
  TCaixaDaVenda Caixa;
};
