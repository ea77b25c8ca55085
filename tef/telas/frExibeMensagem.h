// TFormExibeMensagem: a message to the operator with an optional countdown:
// with a waiting time the OK button counts the seconds down and the screen
// closes by itself; a key on the button or a click on the message stops the
// countdown and the screen stays until the operator closes it.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "platform/DateUtils.h"

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

class TFormExibeMensagem : public QDialog {
public:
  explicit TFormExibeMensagem(QWidget* AOwner = nullptr);

  std::string Mensagem() const;
  // Each line break makes the screen one line taller.
  void SetMensagem(const std::string& AValue);
  // Milliseconds; below 1 no countdown.
  int TempoEspera = 0;

  // One tick of the countdown.
  void tEsperaTimer();
  // Stops the countdown: the screen stays.
  void AbortarTempoEspera();
  // The clock the countdown reads (the tests give their own).
  std::function<TDateTime()> Agora = [] { return Now(); };

  QWidget* pMensagem;
  QLabel* lMensagem;
  QPushButton* btOk;
  QTimer* tEspera;

protected:
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TDateTime FFinalEspera = 0;
};
