// TfrmCaixa_Fechamento: the closing of a till (the whole period since the
// till opening) or of an operator (its own sales since its login). It shows
// the period's figures (TCalculoFechamento), prints the X reading, and on
// F2 closes: supervisor, closing report (and its PDF by e-mail), the till's
// state with the closing record and its summary in one transaction, the
// external order module's files, the fuel totalizers, and the end of the
// period (program end, shutdown question, or back to the main window).
#pragma once

#include <QDialog>

#include <string>
#include <vector>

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
  // command 13): the screen, modal. `autorizado`: a supervisor authorised
  // this closing before it opened; its close asks for no other.
  static void Executar(bool fecharCaixa, QWidget* dono = nullptr, bool autorizado = false);

  bool bFecharCaixa = true;
  bool bAutorizado = false;
  TCalculoFechamento Calculo;

  void FormShow();
  // F2: the close action.
  void btfecharClick();
  // "Leitura X" (fechamento false) or the closing report (true); what the
  // closing report's e-mail failed with, empty when sent or not asked for.
  std::string btnImpirmirClick(bool fechamento);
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
  // record could not be written (the till stays open). `falhas`: what was
  // not done of what was asked (e-mails), told at the end instead of the
  // success.
  bool FechaCaixa(std::vector<std::string> falhas);
  void FechaOperador(const std::vector<std::string>& falhas);
  static void Concluido(const std::vector<std::string>& falhas);
  // The e-mail of products below their minimum stock; what it failed with.
  std::string EmailEstoqueMinimo();
  // An e-mail of the closing, sent when the till has an e-mail server; what
  // it failed with (not configured: none sent, only logged).
  static std::string Email(const std::string& titulo, const std::string& corpo, const std::string& anexo);
  void Encerrantes();
  void ImprimeEncerrantes();
  void Desliga();
  static int64_t NumeroDoFechamento();
  // The end of every closing: the module's commands removed, this screen and
  // the sale screen closed, the main window's start checks.
  void Encerra();
  int FTipoZ = 1;
};
