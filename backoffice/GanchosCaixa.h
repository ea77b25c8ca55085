// What the cash drawer and back-office screens call in the screens above
// them (the sale screen, the main window) and in services still to come:
// the program entry and the sale screen fill these. A hook left empty
// skips its step and writes that to the application log.
#pragma once

#include <QColor>

#include <functional>
#include <string>
#include <vector>

#include "app/OrdemServico.h"

struct TGanchosCaixa {
  // The sale screen (TfrmVenda): its message line and the text it showed
  // before (Imprime_display, Imprime_display_anterior); whether a sale is
  // open (TVendaAberta::Aberta); and closing it.
  std::function<void(const std::string& texto, const QColor& cor)> Imprime_display;
  std::function<void()> Imprime_display_anterior;
  std::function<bool()> VendaAberta;
  std::function<void()> FecharVenda;
  // A document printed outside a sale (a table's check) is the till's last
  // one: the sale screen keeps its number while no sale is open
  // (TVendaAberta::Numero), and the withdrawal's record names it.
  std::function<void(const std::string& numero)> UltimoDocumento;
  // The sale screen's operations a service order is cancelled with: open a
  // sale for the order (true when open; the order's customer is the
  // sale's), and the order of that code taken for the sale just opened, its
  // lines joined to it and the sale cancelled, which records the order as
  // cancelled (true when the sale was cancelled).
  std::function<bool(const TOrdemServicoEntregue& ordem)> Abre_Venda;
  std::function<bool(const std::string& codigo, const std::vector<TItemOrdemServico>& itens)> CancelaOrdemServico;
  // The main window's start checks (TfrmPrincipal.FormShow).
  std::function<void()> IniciarPrincipal;
  // The data module's e-mail (EnviarFEmail): subject, body, attachment (sent
  // only when the file exists) and address (empty: the till's default); the
  // failure's text, empty when sent. EmailConfigurado: whether the till has
  // an e-mail server to send through.
  std::function<std::string(const std::string& titulo, const std::string& corpo, const std::string& anexo,
                            const std::string& email)>
      EnviarFEmail;
  std::function<bool()> EmailConfigurado;
  // One line of a management report on the non-fiscal receipt printer at
  // the port (Imp_Usa_Gerencial of the sale's printing); its result text.
  std::function<std::string(const std::string& porta, const std::string& linha)> Imp_Usa_Gerencial;
  // The report opened with its title, and closed (Imp_Abre_Gerencial,
  // Imp_Fecha_Gerencial); their result texts.
  std::function<std::string(const std::string& porta, const std::string& titulo)> Imp_Abre_Gerencial;
  std::function<std::string(const std::string& porta)> Imp_Fecha_Gerencial;
};

inline TGanchosCaixa GanchosCaixa;
