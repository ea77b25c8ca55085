// TfrmMensagem: the message form of the program's older TEF layer: one line
// of large text (the fourth label; the other three are kept hidden), always
// on top and centred, with no button: the layer shows it for a few seconds
// and frees it. While it shows, the system's keyboard and mouse input is
// blocked; it is released when the form goes.
#pragma once

#include <QDialog>

class QLabel;

class TfrmMensagem : public QDialog {
public:
  explicit TfrmMensagem(QWidget* AOwner = nullptr);
  ~TfrmMensagem() override;

  QLabel* lblLinha1;
  QLabel* lblLinha2;
  QLabel* lblLinha3;
  QLabel* lblLinha4;

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void Bloquear(bool Bloqueia);
  bool FBloqueado = false;
};
