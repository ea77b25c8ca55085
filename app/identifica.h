// TfrmIdentifica: the consumer's identification for the sale document: a
// CPF or CNPJ (digits only, checked by the data module's validator), a name and
// an address, held by the form (Consumidor): all empty until one is
// accepted, and a document that is not valid never held.
#pragma once

#include <QDialog>

#include "app/Clientes.h"

class QLineEdit;
class QPushButton;
class QKeyEvent;

class TfrmIdentifica : public QDialog {
public:
  explicit TfrmIdentifica(QWidget* owner = nullptr);

  void FormShow();
  const TConsumidor& Consumidor() const { return FConsumidor; }
  void bt_okClick();
  void bt_cancelarClick();
  bool ed_cpfKeyPress(QKeyEvent* key);
  bool ed_nomeKeyPress(QKeyEvent* key);
  bool ed_enderecoKeyPress(QKeyEvent* key);

  QLineEdit* ed_cpf;
  QLineEdit* ed_nome;
  QLineEdit* ed_endereco;
  QPushButton* bt_ok;
  QPushButton* bt_cancelar;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

private:
  TConsumidor FConsumidor;
};

// The digits put into a mask of "9" positions ("999.999.999-99"); positions
// left without a digit show "_".
std::string FormataDocumento(const std::string& digitos, const std::string& mascara);
// The digits of a CPF (up to 11) or of a CNPJ put into its mask.
std::string DocumentoFormatado(const std::string& digitos);
