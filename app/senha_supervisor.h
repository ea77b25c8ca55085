// TfrmSenha_Supervisor: a supervisor's password before a protected action.
// Enter checks it (an active supervisor, level 4) and closes, leaving the
// result in bSupervisor_autenticado (and the password in sSenhaSuper); a
// refusal shows "Acesso não autorizado". Only Enter or Escape leave the
// password field.
#pragma once

#include <QDialog>

class QLineEdit;
class QKeyEvent;
class TTecladoNumerico;

class TfrmSenha_Supervisor : public QDialog {
public:
  explicit TfrmSenha_Supervisor(QWidget* owner = nullptr);

  void FormShow();
  bool ed_senhaKeyPress(QKeyEvent* key);

  QLineEdit* ed_senha;
  TTecladoNumerico* teclado;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
};
