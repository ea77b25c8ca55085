// KDialog: the program's message and question dialog, with large "(Enter)"
// and "(Esc)" buttons, an icon by kind and an optional delay during which
// the buttons stay disabled, so that a hurried operator cannot dismiss an
// important warning.
#pragma once

#include <QDialog>
#include <QIcon>

#include <array>

#include <string>

class QLabel;
class QPushButton;
class QTimer;

enum TfrmDialogTipo { tdtPergunta = 0, tdtErro = 1, tdtInfo = 2 };

class TfrmDialog : public QDialog {
public:
  TfrmDialog();

  // The timer's tick: enables both buttons (later ticks change nothing).
  void tmresperaTimer();

  QLabel* lblmen;
  QLabel* imgIco;
  std::array<QIcon, 3> il1;  // the icons of the three kinds, by TfrmDialogTipo
  QLabel* pnlTitulo;
  QPushButton* btnConfirmar;
  QPushButton* btnCancelar;
  QTimer* tmrespera;
  TfrmDialogTipo ICONE = tdtInfo;

protected:
  void showEvent(QShowEvent* event) override;
  // The form sees the keys first: Enter confirms and Escape cancels, only
  // while both buttons are enabled.
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

private:
  int FXMin, FYMin, FXLMin, FYLMin;
};

// True when the operator confirmed. `Forca` shows the dialog even while the
// external order module drives the sale screen; `espera`: seconds during
// which the buttons stay disabled (0: none).
bool KDialog(const std::string& Texto, const std::string& Titulo, TfrmDialogTipo Icone, bool Forca, int espera);
