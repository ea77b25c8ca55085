// TfrmTef_Bandeira: the card-network choice of the program's older TEF
// layer: six options, the first selected; Enter or Esc on an option chooses
// it (its number, as the application keeps it, and its manager's folder)
// and closes the form, which then frees itself.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QRadioButton;

class TfrmTef_Bandeira : public QDialog {
public:
  explicit TfrmTef_Bandeira(QWidget* AOwner = nullptr);

  QLabel* Label1;
  QRadioButton* rb_visanet;
  QRadioButton* rb_redecard;
  QRadioButton* rb_amex;
  QRadioButton* rb_tecban;
  QRadioButton* rb_hipercard;
  QRadioButton* rb_tribanco;

  // The choice: the network's number (Tef_Bandeira_escolhida) and its
  // manager's folder ("/TEF_DIAL/"...), to be put under the system root.
  // Unset, the choice only closes the form.
  std::function<void(int Bandeira, const std::string& Pasta)> OnEscolha;

  // A key on an option: Enter or Esc choose it.
  void rb_KeyPress(QRadioButton* Botao, int Key);

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
