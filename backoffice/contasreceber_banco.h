// Tfrmcontasreceber_banco ("CONTAS A RECEBER | Banco"): where an instalment
// payment credited to a bank account names the account (c000041), the
// document, the date and the history of the movement; and the account
// locator Tfrmloc_contacorrente ("CONTA CORRENTE | Localizar"). The
// movement itself is written with the rest of the payment, in its
// transaction.
#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "backoffice/contasreceber_gravacao.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

// A bank account of the back office (c000041), as the form lists it.
struct TContaCorrente {
  std::string Codigo, Conta, Banco, Agencia, Titular;
};

class Tfrmcontasreceber_banco : public QDialog {
public:
  Tfrmcontasreceber_banco(TDateTime data, const std::string& historico, QWidget* dono = nullptr);

  // The movement as confirmed with "Gravar"; none when cancelled.
  static std::optional<TLancamentoBanco> Executar(TDateTime data, const std::string& historico,
                                                  QWidget* dono = nullptr);

  void econtaExit();
  void bt_localizarClick();
  void bt_gravarClick();

  QDateEdit* DateEdit1;
  QLineEdit* econta;
  QLineEdit* enomeconta;
  QLineEdit* Edit2;  // document
  QLineEdit* Edit1;  // history
  QPushButton* bt_localizar;
  QPushButton* bt_gravar;
  QPushButton* bt_cancelar;

  // "Gravar" gave the movement (continua_banco).
  bool continua_banco = false;
  TLancamentoBanco Lancamento;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

private:
  void MostraConta();
  std::vector<TContaCorrente> FContas;  // read once as the form shows
  size_t FAtual = 0;                    // the account current in FContas
  std::string FContaVerificada;         // the account text last completed
};

class Tfrmloc_contacorrente : public QDialog {
public:
  // The accounts listed, `atual` the current one.
  Tfrmloc_contacorrente(const std::vector<TContaCorrente>& contas, size_t atual, QWidget* dono = nullptr);
  // The account's index in the list current when it closes.
  size_t Escolhida() const;
  QLineEdit* ed_localizar;
  QTableWidget* grid;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
  void Localiza(const QString& texto);
};
