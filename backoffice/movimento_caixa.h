// What the withdrawal (TfrmSangria) and the supply (TfrmSuprimento) share:
// a value and a reason, a confirmation that records a non-fiscal document
// of the till, advances its counter and prints its receipt, and the entry
// of the external order module (value and reason joined by ";").
#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "platform/Currency.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TQuery;

class TfrmMovimentoCaixa : public QDialog {
public:
  // Confirm: the whole recording; the module commands call it directly.
  void bt_okClick();
  void bt_cancelarClick() { reject(); }

  QDoubleSpinBox* ed_valor;
  QLineEdit* edt_retirada;
  QPushButton* bt_ok;
  QPushButton* bt_cancelar;

protected:
  struct TTipoMovimento {
    const char* Nome;          // object name of the form
    const char* Legenda;       // window caption
    const char* Titulo;        // title bar
    const char* RotuloMotivo;  // the reason's label
    const char* Descricao;     // NAO_FISCAL.DESCRICAO and the receipt's title
    const char* Contador;      // the counter's column in SEQUENCIA
    const char* Infixo;        // of the document code
    const char* Modelo;        // the receipt's template
  };
  TfrmMovimentoCaixa(const TTipoMovimento& tipo, QWidget* dono);

  // The document's rows, inside the recording's transaction.
  virtual void GravaDocumento(TQuery& q, const std::string& codigo, Currency valor) = 0;
  // Copies of the receipt.
  virtual int Vias() = 0;

  // A module command: "value;reason" (further pieces ignored) into a form
  // shown without waiting, confirmed and closed; true when it was recorded.
  // A value that is not an amount in reais and cents raises EConvertError
  // with nothing shown or recorded.
  static bool Comando(TfrmMovimentoCaixa& form, const std::string& texto);

  const TTipoMovimento FTipo;
  // The value's field takes the focus with its text selected: what the
  // operator types replaces it.
  void showEvent(QShowEvent* event) override;
  // Enter on the value moves to the reason; Enter on the reason confirms.
  bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
  // The receipt's copies; false when the operator gave a failed print up.
  // The receipt in every copy asked: the PDF written (empty: printed);
  // nothing when the operator gave it up.
  std::optional<std::string> Imprime(const std::string& codigo, Currency valor);
  std::string TipoDoPDF() const;
};

// The reason and the value as the receipts show them.
std::string ValorRecibo(Currency valor);
