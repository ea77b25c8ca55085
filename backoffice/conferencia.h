// Tfrm_conf: the blind count of the closing ("Conferencia de Valores"):
// the operator types what the drawer holds, kind by kind, without seeing
// the computed figures; "Gravar" keeps the divergences (counted minus
// computed) in the closing's figures. Cheques, gift and fuel vouchers are
// not counted.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class TCalculoFechamento;

class Tfrm_conf : public QDialog {
public:
  explicit Tfrm_conf(TCalculoFechamento& calculo, QWidget* dono = nullptr);
  // The count, modal, over the closing's figures.
  static void Executar(TCalculoFechamento& calculo, QWidget* dono = nullptr);

  // Raises the conversion error for an entry that is not a number (the
  // window stays open).
  void bt_gravarClick();

  QLineEdit* ed_dinheiro;
  QLineEdit* ed_credito;
  QLineEdit* ed_debito;
  QLineEdit* ed_crediario;
  QLineEdit* ed_alimentacao;
  QLineEdit* ed_refeicao;
  QLineEdit* ed_convenio;
  QLineEdit* ed_outros;
  QLineEdit* ed_sangria;
  QLineEdit* ed_suprimento;
  QPushButton* bt_gravar;
  QPushButton* bt_cancelar;

protected:
  void showEvent(QShowEvent* event) override;

private:
  TCalculoFechamento& FCalculo;
};
