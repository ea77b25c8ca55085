// TfrmMsg_Operador: the borderless notice "Mensagem ao Operador" that screens
// show during long work with a text in lb_msg; the cursor is the hourglass
// while it shows, and it paints at once.
#pragma once

#include <QDialog>

#include <string>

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

// The notice shown with a text while alive (nothing when the program has no
// notice form); Mostra shows it again, after other work covered it.
class TAvisoOperador {
public:
  explicit TAvisoOperador(const std::string& texto);
  ~TAvisoOperador();
  TAvisoOperador(const TAvisoOperador&) = delete;
  TAvisoOperador& operator=(const TAvisoOperador&) = delete;
  void Mostra();

private:
  std::string FTexto;
};
