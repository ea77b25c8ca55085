// TfrmIdentifica: the consumer's identification for the sale document: a
// CPF or CNPJ (digits only, checked by the data module's validator), a name and
// an address, left in sConsumidor_CPF, sConsumidor_Nome and
// sConsumidor_Endereco.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QKeyEvent;

class TfrmIdentifica : public QDialog {
public:
  explicit TfrmIdentifica(QWidget* owner = nullptr);

  void FormShow();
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
};

// The digits put into a mask of "9" positions ("999.999.999-99"); positions
// left without a digit show "_".
std::string FormataDocumento(const std::string& digitos, const std::string& mascara);
