// TFrm_Baixa: the stock write-off: each barcode read writes off one unit
// of its product (BAIXA_ITENS, under the next write-off code), and the
// window lists the write-offs of the day.
#pragma once

#include <QDialog>

#include "platform/DateUtils.h"

class QLabel;
class QLineEdit;
class QTableWidget;

class TFrm_Baixa : public QDialog {
public:
  explicit TFrm_Baixa(QWidget* dono = nullptr);
  // The main window's write-off button.
  static void Executar(QWidget* dono = nullptr);

  void Baixa(const std::string& barra);
  void Lista();

  QLabel* lbProduto;
  QLineEdit* ed_barra;
  QTableWidget* grid;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
  TDateTime data = 0;  // the day shown
};
