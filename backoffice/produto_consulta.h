// TfrmProduto_consulta: the product search of the sale screen. A typed
// code, barcode, reference or name lists the active products that match
// (names and references from their beginning, without regard to case or
// accents, and in that order), a page at a time; Enter on one chooses it
// and the search hands its code back. With the till's touch screen, the products can
// also be chosen by group.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QToolButton;

class TfrmProduto_consulta : public QDialog {
public:
  explicit TfrmProduto_consulta(QWidget* dono = nullptr);

  // The sale screen's entry: the search, modal, with the text preset (empty:
  // none); the code chosen, 0 when none.
  static int Executar(const std::string& texto = "", QWidget* dono = nullptr);

  // Lists the products of the text: the first page of them, the next ones
  // as the grid reaches its end (ProximaPagina).
  void LocalizarProduto(const std::string& texto);
  void ProximaPagina();
  void AtualizaEstoque(bool tecla_solta);
  void lvGruposClick(int grupo);
  // The product chosen (Enter on it, or its picture touched); 0 when none.
  int Codigo() const { return FCodigo; }

  QLabel* lbTitulo;
  QLineEdit* ed_pesquisa;
  QTableWidget* grid;
  QLabel* lbEstoque;
  QToolButton* btSair;
  QListWidget* lvGrupos;
  QListWidget* lvProdutos;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void showEvent(QShowEvent* event) override;

private:
  void NaoEncontrado();
  int FCodigo = 0;  // the product chosen
  bool FMostraEstoque = false;
  // Adds the search's next page to the grid; false when it was the last.
  std::function<bool()> FProximaPagina;
};
