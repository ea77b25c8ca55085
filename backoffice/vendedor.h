// TfrmVendedor ("Identificar Vendedor"): the sale's seller, by code or by
// the beginning of the name; several sellers of that name open the seller
// search. It confirms only a seller it found; the seller is then the row of
// the data module's general query (and the result of Executar).
#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

struct TVendedor {
  int Codigo = 0;
  std::string Nome;
};

class TfrmVendedor : public QDialog {
public:
  explicit TfrmVendedor(QWidget* dono = nullptr);
  ~TfrmVendedor() override;

  // What the sale screen calls when a sale opens and IDENTIFICA_VENDEDOR is
  // 0: the seller confirmed, or nothing (bContinua tells which).
  static std::optional<TVendedor> Executar(QWidget* dono = nullptr);

  // 0 none, 1 one (the field then shows its name), 2 several.
  int LocalizarVendedor(const std::string& texto);
  void ed_vendedorEnter();
  void bt_confirmarClick();
  void bt_cancelarClick();

  QLineEdit* ed_vendedor;
  QPushButton* bt_confirmar;
  QPushButton* bt_cancelar;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* evento) override;

private:
  void Aviso(const std::string& texto);
  bool FEditado = false;
  bool FAchado = false;
};
