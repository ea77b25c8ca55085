// The main window TfrmPrincipal: the till's home screen between sales. It
// brings the local schema up to date when it is created, shows the
// contingency warning, logs the operator in and opens the sale screen.
// Enter runs the login again, Escape asks to close the till. The
// state the screens share is in Estado.h; no screen includes this header.
#pragma once

#include <QMainWindow>

#include <memory>
#include <string>

#include "platform/db/Database.h"

class QLabel;
class QTimer;
class QToolBar;
class QAction;

// True when a running process's executable name equals `name` (case ignored).
bool EstaExecutando(const std::string& name);

class TfrmPrincipal : public QMainWindow {
public:
  // FormCreate: brings the local schema up to date ("-compara" then ends the
  // program), starts the companion program, applies the Brazilian formats.
  TfrmPrincipal();
  ~TfrmPrincipal() override;

  // Each time the window shows (the till closing calls it too): the
  // contingency warning, the caption, and the login unless CAIXA_ALOGIN is set.
  void FormShow();
  // The login and the sale screen.
  void CarregaSistemaVenda();

  std::shared_ptr<TConnection> orm;
  TQuery query;

  QToolBar* ToolBar1;
  QAction* Vendas;   // also Enter: the login again after leaving it
  QAction* btnSair;
  QAction* E1;       // "Sair", Escape: the till closes from the keyboard too
  QLabel* Panel1;
  QLabel* lblAlertaContingencia;
  QTimer* tmrWeb;

protected:
  void showEvent(QShowEvent* event) override;
  // FormCloseQuery and FormClose.
  void closeEvent(QCloseEvent* event) override;

private:
  void IniciaProgramaCompanheiro();
};

inline TfrmPrincipal* frmPrincipal = nullptr;
