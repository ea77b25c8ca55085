// TfrmPrevenda_conciliar ("Pre-Venda - Conciliação"): several pre-sales
// merged into a new one for one customer. grid_cliente lists their
// customers (one checked), grid_produto their items (checked ones go into
// the new pre-sale, their quantity editable); ed_qtde and ed_total count
// and add up the checked items. OK takes the merged pre-sales for this till
// and writes the new one, all or nothing, as a step on the back office
// (Concilia); its code is the result.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "sale/PreVendasRetaguarda.h"

class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class TfrmPrevenda_conciliar : public QDialog {
public:
  // The merge is made by the till `caixa`, on its back office, at its date.
  explicit TfrmPrevenda_conciliar(const TCaixaDaVenda& caixa, QWidget* dono = nullptr);

  // A pre-sale and its items added: its customer unless listed (the first
  // customer added is checked), every item checked.
  void Adiciona(const TPreVenda& preVenda, const std::vector<TItemRetaguarda>& itens);

  void bt_okClick();
  void bt_cancelarClick();
  void grid_produtoAfterEdit(QTableWidgetItem* item);
  void grid_clienteAfterEdit(QTableWidgetItem* item);

  // The code of the new pre-sale, once OK wrote it.
  const std::optional<std::string>& Conciliada() const { return scod_conciliada; }
  // The items as the grid has them now (all rows, checked or not).
  std::vector<TItemConciliado> Itens() const;

  QTableWidget* grid_cliente;
  QTableWidget* grid_produto;
  QLineEdit* ed_qtde;
  QLineEdit* ed_total;
  QPushButton* bt_ok;
  QPushButton* bt_cancelar;

private:
  void AtualizaTotais();
  bool Marcada(const QTableWidget* grid, int linha) const;
  const TCaixaDaVenda FCaixa;
  std::vector<TPreVenda> FPreVendas;
  std::optional<std::string> scod_conciliada;
  bool FMontando = false;
};
