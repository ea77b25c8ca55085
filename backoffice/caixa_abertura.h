// TfrmCaixa_Abertura: the till opening. It takes the next document number
// as the period's first (COO), marks the till open in CONFIG, offers the
// change fund as a supply, and sets Ajustes.CaixaAberto. Enter confirms, Esc
// asks whether to end the program instead.
#pragma once

#include <QDialog>


class QDateTimeEdit;
class QLineEdit;
class QPushButton;

class TfrmCaixa_Abertura : public QDialog {
public:
  explicit TfrmCaixa_Abertura(QWidget* dono = nullptr);

  // The form the program creates at start (the program entry's hook).
  static void Criar();
  // What the sale screen calls when it shows with the till closed: a new
  // form, modal; true when the till was opened.
  static bool Executar(QWidget* dono = nullptr);

  void FormShow();
  void bt_okClick();
  void bt_cancelarClick();

  QDateTimeEdit* ed_data;
  QLineEdit* ed_operador;
  QLineEdit* ed_ecf;
  QPushButton* bt_ok;
  QPushButton* bt_cancelar;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
};

// The form created at start; it goes with the application's end.
inline TfrmCaixa_Abertura* frmCaixa_Abertura = nullptr;
