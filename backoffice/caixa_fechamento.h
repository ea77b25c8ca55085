// TfrmCaixa_Fechamento: the closing of a till (the whole period since the
// till opening) or of an operator (its own sales since its login). It shows
// the period's figures (TCalculoFechamento), prints the X reading, and on
// F2 closes: supervisor, closing report (and its PDF by e-mail), the till's
// state with the closing record and its summary in one transaction, the
// external order module's files, the fuel totalizers, and the end of the
// period (program end, shutdown question, or back to the main window).
#pragma once

#include <QDialog>

#include "backoffice/fechamento_calculo.h"

class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

class TfrmCaixa_Fechamento : public QDialog {
public:
  explicit TfrmCaixa_Fechamento(QWidget* dono = nullptr);

  // The sale screen's menu items "fechamento do caixa" (fecharCaixa true;
  // also the module's command 8) and "fechamento do operador" (false;
  // command 13): the screen, modal.
  static void Executar(bool fecharCaixa, QWidget* dono = nullptr);

  bool bFecharCaixa = true;
  TCalculoFechamento Calculo;

  void FormShow();
  // F2: the close action.
  void btfecharClick();
  // "Leitura X" (fechamento false) or the closing report (true).
  void btnImpirmirClick(bool fechamento);
  // "Selecionar outro período..." and "Filtrar".
  void btnOutroPeriodoClick();
  void btnFiltrarClick();

  QLabel* lbTitulo;
  QDateTimeEdit* ed_data;
  QLineEdit* ed_operador;
  QLabel* lb_operador;
  QLineEdit* ed_ecf;
  QPushButton* btnOutroPeriodo;
  QGroupBox* gbPeriodo;
  QDateTimeEdit* dtpDe;
  QDateTimeEdit* dtpAte;
  QPushButton* btnFiltrar;
  QPushButton* btfechar;
  QPushButton* btsair;
  QPushButton* btnImpirmir;
  QPushButton* btnFechamento;
  QPushButton* btnOutros;
  QPushButton* btnFormas;
  QStackedWidget* paginas;
  QTableWidget* GridFechamento;
  QTableWidget* grid_outros;
  QTableWidget* grid_forma;
  QMenuBar* menu;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void AjustesDoCaixa();
  void MostraGrades();
  // The steps of a till closing after the closing report; false when the
  // record could not be written (the till stays open).
  bool FechaCaixa();
  void FechaOperador();
  void EmailEstoqueMinimo();
  void Encerrantes();
  void ImprimeEncerrantes();
  void Desliga();
  static int64_t NumeroDoFechamento();
  // The end of every closing: the module's commands removed, this screen and
  // the sale screen closed, the main window's start checks.
  void Encerra();
  int FTipoZ = 1;
};
