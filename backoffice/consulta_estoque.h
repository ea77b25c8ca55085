// TfrmConsulta_Estoque: the stock popup of the price lookup: the product's
// stock of the last data load (rProd_Estoque) corrected by the quantities
// of the local sales not yet sent (ex = 0): less those sold, plus those of
// cancelled items.
#pragma once

#include <QDialog>

class QLabel;

class TfrmConsulta_Estoque : public QDialog {
public:
  explicit TfrmConsulta_Estoque(QWidget* dono = nullptr);
  static void Executar(QWidget* dono = nullptr);

  void FormShow();

  QLabel* lbEstoque;
  QLabel* lbStatus;

protected:
  void showEvent(QShowEvent* event) override;
};
