// Tfrm_cliente ("Cadastro de Clientes"): the quick registration of a
// customer from the sale: twelve fields in capitals, saved with the next
// code.
#pragma once

#include <QDialog>

#include <map>
#include <string>

class QLineEdit;
class QPushButton;

class Tfrm_cliente : public QDialog {
public:
  explicit Tfrm_cliente(QWidget* dono = nullptr);
  static void Executar(QWidget* dono = nullptr);

  // Saves the customer and closes; its code.
  int bt_gravarClick();

  // The fields by their column of CLIENTE.
  std::map<std::string, QLineEdit*> Campos;
  QPushButton* bt_gravar;
  QPushButton* bt_cancelar;

protected:
  void keyPressEvent(QKeyEvent* evento) override;
};
