// Tfrmsenha: the operator login. The user code (upper case) and the
// password are checked by Executa_Login with the purpose in sFuncao_Senha;
// a success sets busuario_autenticado and closes, a refusal shows
// "Acesso não autorizado!" and keeps the form, ready for the password
// again. The form stays in front of every other window while it is open,
// but never over a message: neither its own program's nor one of another
// instance of the till; and when another instance shows its login, this
// one closes, so that one login alone takes the keyboard.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "app/JanelaFrente.h"

class QLabel;
class QLineEdit;
class QTimer;
class QKeyEvent;
class QVBoxLayout;

class Tfrmsenha : public QDialog {
public:
  explicit Tfrmsenha(QWidget* owner = nullptr);
  // A login for `funcao` over `dono`: whether it succeeded. What counts is
  // this login, not an earlier one; given up, whoever was logged in stays.
  static bool Entra(QWidget* dono, const std::string& funcao);

  void FormShow();
  void tmrFocoTimer();
  // Key handlers of the two fields; true when the key was taken.
  bool ed_codigoKeyPress(QKeyEvent* key);
  bool ed_senhaKeyPress(QKeyEvent* key);

  QLabel* lbBanner;
  QLineEdit* ed_codigo;
  QLineEdit* ed_senha;
  QTimer* tmrFoco;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  // The fields' column, where the touch form adds its parts.
  QVBoxLayout* Campos;

private:
  std::unique_ptr<TJanelaFrente> FFrente;  // while shown
};

// The login form created at start.
inline Tfrmsenha* frmsenha = nullptr;
