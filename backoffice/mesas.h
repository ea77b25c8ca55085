// TfrmMesas ("Mesas"): the open tables of the restaurant with their running
// totals, refreshed every second. F2 concludes the selected table: its
// consumption, read again, is handed to the sale; F5 prints the table check
// ("CONFERÊNCIA DE MESA") on the receipt printer; F8 the fiscal menu; Esc
// returns. Given a table in mesa_consumida (a table paid on ordering), the
// first refresh concludes it without questions and the window closes.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "app/ConsumoMesa.h"
#include "backoffice/mesas_consumo.h"

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

class TfrmMesas : public QDialog {
public:
  explicit TfrmMesas(QWidget* dono = nullptr);

  // The sale screen's "Mesas" (its back-office connection made): the table
  // concluded, nothing when none was.
  static std::optional<TConsumoMesa> Executar(const std::string& mesa_consumida, QWidget* dono = nullptr);

  // The list read again (app/LeituraRetaguarda.h), the selected row kept;
  // with mesa_consumida, that table concluded. The timer is off meanwhile,
  // so that a slow back office never has two reads under way; a back office
  // out of reach is told once, and the refresh goes on.
  void Atualiza();
  // F2, or the first refresh with mesa_consumida.
  void Concluir();
  // F5: the table check of the selected table.
  void Conferencia();

  const std::optional<TConsumoMesa>& Resultado() const { return FResultado; }
  const std::vector<TMesaAberta>& Mesas() const { return FMesas; }

  std::string mesa_consumida;
  QTableWidget* grid;
  QPushButton *bt_concluir, *bt_cancelar, *bt_imprimir, *bt_menu_fiscal, *bt_retornar;
  QLabel *lbConcluir, *lbConferencia, *lbMenuFiscal;
  QTimer* tmr_atualiza;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void keyPressEvent(QKeyEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

private:
  // F2, F5, F8; false for other keys.
  bool Tecla(int tecla);
  // The number of the selected table; 0 when none, after telling the
  // cashier `semSelecao` (not for an empty list).
  int MesaSelecionada(const std::string& semSelecao);
  // The rows read shown, the selected row kept.
  void Mostra(std::vector<TMesaAberta> mesas);
  // The check printed from what was read of the table; its numbers then
  // written to the table's row.
  void ImprimeConferencia(int numero, const std::optional<TRegistroMesa>& registro,
                          const std::vector<TLinhaMesa>& linhas);

  std::vector<TMesaAberta> FMesas;
  std::optional<TConsumoMesa> FResultado;
};
