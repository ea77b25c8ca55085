// TfrmPreco_consulta: the price lookup of the sale screen: a typed code,
// barcode or name is looked up as the sale looks it up, and the product's
// name, photo and price in force are shown, with a banner when a promotion
// holds; F2 opens the stock popup.
#pragma once

#include <QDialog>

#include <optional>

#include "app/Produtos.h"

class QLabel;
class QLineEdit;

class TfrmPreco_consulta : public QDialog {
public:
  explicit TfrmPreco_consulta(QWidget* dono = nullptr);
  static void Executar(QWidget* dono = nullptr);

  void Consulta(const std::string& texto);

  QLineEdit* ed_pesquisa;
  QLabel* lbProduto;
  QLabel* imgFoto;
  QLabel* lbPreco;
  QLabel* lbPromocao;
  QLabel* lbMensagem;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void keyPressEvent(QKeyEvent* evento) override;

private:
  std::optional<TProduto> FProduto;  // the product shown
};
