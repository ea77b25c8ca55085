// Tfrm_placa ("Informações Extras"): the vehicle of the sale's customer:
// plate, odometer and driver, in capitals.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class Tfrm_placa : public QDialog {
public:
  explicit Tfrm_placa(QWidget* dono = nullptr);
  // True when the fields were stored in sCli_Placa, sCli_Km and sCli_motorista.
  static bool Executar(QWidget* dono = nullptr);

  void bt_gravarClick();

  QLineEdit* ed_placa;
  QLineEdit* ed_km;
  QLineEdit* ed_motorista;
  QPushButton* bt_gravar;
  QPushButton* bt_cancelar;

protected:
  void keyPressEvent(QKeyEvent* evento) override;
};

class Tfrm_email : public QDialog {
public:
  explicit Tfrm_email(QWidget* dono = nullptr);
  // True when the address was stored in scliemail.
  static bool Executar(QWidget* dono = nullptr);

  void bt_enviarClick();

  QLineEdit* ed_email;
  QPushButton* bt_enviar;
  QPushButton* bt_cancelar;
};

// A field that takes capitals as they are typed.
void Maiusculas(QLineEdit* campo);
