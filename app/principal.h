// The main window TfrmPrincipal: the till's home screen between sales. It
// brings the local schema up to date when it is created, shows the
// contingency warning, logs the operator in and opens the sale screen.
// Enter runs the login again, Escape asks to close the till. Its toolbar
// opens the top-level screens (reports and the updater behind the
// supervisor's password); its timers keep the companion programs running,
// import the back office's files and end the order module's program when
// the sale screen is gone. The state the screens share is in Estado.h; no
// screen includes this header.
#pragma once

#include <QMainWindow>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Database.h"

class QLabel;
class QTimer;
class QToolBar;
class QAction;

// True when a running process's executable name equals `name` (case ignored).
bool EstaExecutando(const std::string& name);
// Ends every other process whose executable name equals `name` (case
// ignored; the name is never a pattern); 1 when they ended, 0 when none ran
// or one would not end.
int KillTask(const std::string& name);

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

  // Toolbar commands.
  void ConfigClick();
  void btnRelClick();
  void btnAtualizadorClick();
  void btn_baixaClick();
  // Timers: the synchronisation companion (every second), the order
  // module's program (every 500 ms), one back-office file (every 500 ms).
  void tmrquorsys_syncTimer();
  void tmrModuloTimer();
  void tmrWebTimer();

  std::shared_ptr<TConnection> orm;
  TQuery query;

  QToolBar* ToolBar1;
  QAction* Vendas;   // also Enter: the login again after leaving it
  QAction* Config;   // "NFC-e Vendas"
  QAction* btnRel;
  QAction* btnAtualizador;
  QAction* btnSair;
  QAction* btnbackup;  // never enabled
  QAction* btn_baixa;
  QAction* E1;       // "Sair", Escape: the till closes from the keyboard too
  QLabel* Panel1;
  QLabel* lblAlertaContingencia;
  QLabel* lbl_versao;
  QTimer* tmrModulo;
  QTimer* tmrquorsys_sync;
  QTimer* tmrWeb;
  // How long a back-office file must stay unchanged before it is taken: its
  // writer may still be at it.
  int EsperaArquivoWebMs = 2000;

protected:
  void showEvent(QShowEvent* event) override;
  // FormCloseQuery and FormClose.
  void closeEvent(QCloseEvent* event) override;

private:
  // Starts the companion program of the settings key [Programas] `chave`
  // unless it runs. A failure is logged once, until the program has run.
  void IniciaCompanheiro(const std::string& chave, const std::string& padrao,
                         const std::vector<std::string>& parametros = {});
  // Waits a few seconds, with the window alive, for the writer to let go of
  // the file; false when it still holds it.
  bool EsperaArquivoLivre(const std::string& arquivo);

  std::map<std::string, std::string> FFalhaCompanheiro;  // the failure logged last, by key
  std::string FArquivoEmUso;                             // the locked import file logged last
  bool FTelaVendaCriada = false;                         // the sale screen has been opened
};

inline TfrmPrincipal* frmPrincipal = nullptr;
