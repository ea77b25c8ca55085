// Tfrm_placa ("Informações Extras"): the vehicle of the sale's customer:
// plate, odometer and driver, in capitals.
#pragma once

#include <QDialog>

#include <optional>

#include "app/Clientes.h"

class QLineEdit;
class QPushButton;

class Tfrm_placa : public QDialog {
public:
  explicit Tfrm_placa(QWidget* dono = nullptr);
  // The vehicle stored; none when cancelled.
  static std::optional<TVeiculo> Executar(QWidget* dono = nullptr);

  void bt_gravarClick();
  const TVeiculo& Veiculo() const { return FVeiculo; }

  QLineEdit* ed_placa;
  QLineEdit* ed_km;
  QLineEdit* ed_motorista;
  QPushButton* bt_gravar;
  QPushButton* bt_cancelar;

protected:
  void keyPressEvent(QKeyEvent* evento) override;

private:
  TVeiculo FVeiculo;
};

class Tfrm_email : public QDialog {
public:
  explicit Tfrm_email(QWidget* dono = nullptr);
  // The address typed; none when the cashier gave up.
  static std::optional<std::string> Executar(QWidget* dono = nullptr);

  QLineEdit* ed_email;
  QPushButton* bt_enviar;
  QPushButton* bt_cancelar;
};

// A field that takes capitals as they are typed.
void Maiusculas(QLineEdit* campo);
