// TfrmVendedorConsulta ("Consulta de Vendedor"): the sellers whose name
// begins with the text (or of that code); Enter on one closes with the
// data module's general query on it.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QTableWidget;

class TfrmVendedorConsulta : public QDialog {
public:
  explicit TfrmVendedorConsulta(QWidget* dono = nullptr);
  // True when a seller was chosen.
  static bool Executar(const std::string& texto, QWidget* dono = nullptr);

  void Pesquisa(const std::string& texto);

  QLabel* lbTitulo;
  QLineEdit* ed_pesquisa;
  QTableWidget* grid;
  QLabel* lbStatus;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void showEvent(QShowEvent* event) override;
};

// The sellers whose name begins with the text (case and accents aside),
// else the one whose code is the text's number; in order of name.
struct TVendedorLista {
  std::string Codigo, Nome;
};
std::vector<TVendedorLista> BuscaVendedores(const std::string& texto);
