// TfrmMeios_Pagamento: the payment-means report. It shows what the drawer
// holds by means over a period: the payments of the till's sales not
// cancelled, the change taken off their cash; the instalment receipts by
// the means they came in; supplies in and withdrawals out. By payment form,
// type and day, with the total of each form and type and the cash in the
// drawer, printed where the till's reports go.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "app/CaixaDaVenda.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"

class QDateEdit;
class QPushButton;

class TfrmMeios_Pagamento : public QDialog {
public:
  // The report of that till.
  explicit TfrmMeios_Pagamento(const TCaixaDaVenda& caixa, QWidget* parent = nullptr);
  static void Executar(const TCaixaDaVenda& caixa, QWidget* owner);

  void FormShow();
  void bt_okClick();

  struct TLinha {
    std::string Forma;
    std::string Tipo;
    TDateTime Data = 0;
    Currency Total;
    bool Dinheiro = false;  // the drawer's cash
  };
  // The totals of the till of that series on its database between the two
  // days, by form, type and day, in that order.
  static std::vector<TLinha> Totais(TConnection& banco, const std::string& serie, TDateTime inicio, TDateTime fim);
  // The cash in the drawer of those totals.
  static Currency DinheiroEmCaixa(const std::vector<TLinha>& linhas);
  // The report printed; the PDF file written, empty when it went to a
  // printer.
  static std::string Imprime(const std::vector<TLinha>& linhas, const std::string& serie, TDateTime inicio,
                             TDateTime fim);

  QDateEdit* ed_data_ini;
  QDateEdit* ed_data_fim;
  QPushButton* bt_ok;
  QPushButton* bt_cancelar;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  const TCaixaDaVenda FCaixa;
};
