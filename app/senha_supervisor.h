// TfrmSenha_Supervisor: a supervisor's password before a protected action.
// Enter checks it (an active supervisor, level 4) and closes; the form
// then tells whether it authorised and who did; a refusal shows "Acesso não
// autorizado". Only Enter or Escape leave the password field.
#pragma once

#include <QDialog>

#include <optional>

class QLineEdit;
class QKeyEvent;
class TTecladoNumerico;

class TfrmSenha_Supervisor : public QDialog {
public:
  explicit TfrmSenha_Supervisor(QWidget* owner = nullptr);

  // The form shown modally: the ADM code of the supervisor who authorised,
  // none when the password was refused or the form left.
  static std::optional<int> Autoriza(QWidget* owner = nullptr);

  // The result of its last show: whether a supervisor authorised, and who.
  bool Autorizou() const { return FSupervisor.has_value(); }
  int Supervisor() const { return FSupervisor.value_or(0); }

  void FormShow();
  bool ed_senhaKeyPress(QKeyEvent* key);

  QLineEdit* ed_senha;
  TTecladoNumerico* teclado;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  std::optional<int> FSupervisor;
};
