// TfrmConsulta_Estoque: the stock popup of the price lookup: the product's
// stock of the last data load corrected by the quantities of the local
// sales not yet sent (ex = 0): less those sold, plus those of cancelled
// items.
#pragma once

#include <QDialog>

#include "app/Produtos.h"

class QLabel;

class TfrmConsulta_Estoque : public QDialog {
public:
  explicit TfrmConsulta_Estoque(const TProduto& produto, QWidget* dono = nullptr);
  static void Executar(const TProduto& produto, QWidget* dono = nullptr);

  void FormShow();

  QLabel* lbEstoque;
  QLabel* lbStatus;

protected:
  void showEvent(QShowEvent* event) override;

private:
  TProduto FProduto;
};
