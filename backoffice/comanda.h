// TFComanda ("Comanda/Mesa"): the cashier types a tab's number and Enter
// hands its consumption, read from the back office, to the sale; Esc
// closes.
#pragma once

#include <QDialog>

#include <optional>

#include "app/ConsumoMesa.h"

class QLabel;
class QSpinBox;

class TFComanda : public QDialog {
public:
  explicit TFComanda(QWidget* dono = nullptr);

  // The sale screen's "Comandas" (its back-office connection made): the tab
  // concluded, nothing when none was.
  static std::optional<TConsumoMesa> Executar(QWidget* dono = nullptr);

  // Enter in the number field.
  void Concluir();

  const std::optional<TConsumoMesa>& Resultado() const { return FResultado; }

  QLabel* lbComanda;
  QSpinBox* ed_comanda;  // "Número da Comanda"

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

private:
  void ProximoNumero();

  std::optional<TConsumoMesa> FResultado;
};
