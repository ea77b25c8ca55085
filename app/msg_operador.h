// TfrmMsg_Operador: the borderless notice "Mensagem ao Operador" that screens
// show during long work with a text in lb_msg; the cursor is the hourglass
// while it shows, and it paints at once.
#pragma once

#include <QDialog>

class QLabel;

class TfrmMsg_Operador : public QDialog {
public:
  TfrmMsg_Operador();
  QLabel* lb_msg;

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

inline TfrmMsg_Operador* frmMsg_Operador = nullptr;
