// Tfrmtabela_preco: the price-table chooser: the ten prices of a product's
// row of TABELA_PRECO (five retail, five wholesale), chosen with F1 to F10.
#pragma once

#include <QDialog>

#include <array>
#include <optional>
#include <string>

#include "platform/Currency.h"

class QLabel;
class QLineEdit;
class QPushButton;

class Tfrmtabela_preco : public QDialog {
public:
  Tfrmtabela_preco(int codProduto, QWidget* dono = nullptr);

  // The sale screen's entry, for a product whose USA_TB_PC is "SIM": the
  // price chosen (F1 to F10), 0 for Esc, nothing when the window was closed
  // by its exit picture (the price in preco_tabela stays as it was). A
  // product without a row in the table offers its own sale price on every
  // key.
  static std::optional<Currency> Executar(int codProduto, const std::string& nome, QWidget* dono = nullptr);

  void Escolhe(int preco);

  QLabel* lbProduto;
  std::array<QLineEdit*, 10> edPrecos;
  std::array<QPushButton*, 10> btPrecos;
  std::optional<Currency> preco_tabela;

protected:
  void keyPressEvent(QKeyEvent* evento) override;

private:
  std::array<Currency, 10> FPrecos{};
};
