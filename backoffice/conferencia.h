// Tfrm_conf: the blind count of the closing ("Conferencia de Valores"):
// the operator types what the drawer holds, kind by kind, without seeing
// the computed figures; "Gravar" keeps the divergences (counted minus
// computed) in the closing's figures. The kinds counted, their fields and
// labels are those of the kinds' table (app/TiposPagamento.h): cheques,
// gift and fuel vouchers are not counted.
#pragma once

#include <QDialog>

#include <array>
#include <optional>
#include <string>

#include "app/TiposPagamento.h"
#include "platform/Currency.h"

class QLineEdit;
class QPushButton;
class TCalculoFechamento;

class Tfrm_conf : public QDialog {
public:
  explicit Tfrm_conf(TCalculoFechamento& calculo, QWidget* dono = nullptr);
  // The count, modal, over the closing's figures.
  static void Executar(TCalculoFechamento& calculo, QWidget* dono = nullptr);

  // Every entry is read, in reais and cents, before anything is kept: one
  // that is not an amount is told above the count, which keeps it, with the
  // keyboard, and keeps nothing.
  void bt_gravarClick();

  // The field of each kind counted (none for the others), by kind.
  std::array<QLineEdit*, TIPOS_PAGAMENTO> ed_tipo{};
  QLineEdit* ed_sangria;
  QLineEdit* ed_suprimento;
  QPushButton* bt_gravar;
  QPushButton* bt_cancelar;

protected:
  void showEvent(QShowEvent* event) override;

private:
  // The amount typed in the field; none, told, when it is not one.
  std::optional<Currency> Contado(QLineEdit* campo, const std::string& rotulo);

  TCalculoFechamento& FCalculo;
};
