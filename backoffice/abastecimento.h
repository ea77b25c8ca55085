// Tfrm_abastecimento: the fuel dispensings still pending in the pump
// automation's database. The ticked ones (F2) or all (F5) are charged in a
// new sale: the window opens it and hands back the dispensings as items for
// the sale screen to register; F9 records the selected one as a pump
// calibration (a non-fiscal operation of the till) and takes it off the
// list.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Posto.h"
#include "platform/DateUtils.h"

class QLabel;
class QTableWidget;
class QTimer;

// One row of the list.
struct TAbastecimentoPendente {
  int64_t Registro = 0;
  std::string Bico;
  std::string Hora;  // "hh:mm:ss"
  double Litros = 0;
  Currency Total;
  std::string Combustivel;
  Currency Preco;  // per litre
};

class Tfrm_abastecimento : public QDialog {
public:
  // `abreVenda`: the sale screen's Abre_Venda (it blocks the input while the
  // sale opens and releases it); false when the sale could not be opened.
  explicit Tfrm_abastecimento(std::function<bool()> abreVenda, QWidget* dono = nullptr);

  // Shown modally from the sale screen: the items of the dispensings charged
  // (the sale was opened for them), nothing when it was left.
  static std::optional<std::vector<TItemAbastecimento>> Executar(const std::function<bool()>& abreVenda,
                                                                 QWidget* dono = nullptr);

  void FormShow();
  void Timer1Timer();
  void ConcluirClick();    // F2
  void BaixarTudoClick();  // F5
  void AfericaoClick();    // F9
  void gridClick(int linha);
  void gridDblClick(int linha);

  QTableWidget* grid;
  QTimer* Timer1;
  QLabel* lbBaixar;
  QLabel* lbBaixarTodos;
  QLabel* lbAfericao;

  // The items of the charge, once the window closed on it.
  std::optional<std::vector<TItemAbastecimento>> Itens;

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
  // Reloads the pending dispensings, selecting the last one.
  void Atualiza();
  void Cobra(bool todos);
  // The items of the rows; empty, after telling the cashier why, when one
  // of them cannot be charged (no price per litre, a fuel not in stock, no
  // longer pending).
  std::optional<std::vector<TItemAbastecimento>> ItensDasLinhas(const std::vector<int>& linhas);
  // Records the calibration of the row, after the supervisor allowed it.
  void Afere(int linha);
  void GravaAfericao(const TAbastecimentoPendente& a, const std::string& codigo, int64_t contador,
                     TDateTime hora);
  // The check's receipt: the PDF written (empty: printed); nothing when
  // the operator gave it up.
  std::optional<std::string> ImprimeAfericao(const TAbastecimentoPendente& a, const std::string& codigo);

  std::function<bool()> FAbreVenda;
  std::vector<TAbastecimentoPendente> FLista;  // by grid row
};
