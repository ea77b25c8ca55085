// TfrmMenu_Fiscal: the modal window "Menu Fiscal" that the sale screen, the
// lookups, the service orders, the tables and the closing open on F8. This
// till has no fiscal printer to query: the window says so and offers the
// till's X reading (F9), the one fiscal report it keeps.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmMenu_Fiscal : public QDialog {
public:
  explicit TfrmMenu_Fiscal(QWidget* dono = nullptr);

  // The X reading of the whole till since its opening.
  void btLeituraXClick();

  QLabel* lbAviso;
  QPushButton* btLeituraX;
  QPushButton* btFechar;

protected:
  void keyPressEvent(QKeyEvent* event) override;
};
