// TfrmMeios_Pagamento: the payment-means report. It totals the till's
// payments of a period by payment form, payment type and day (sales not
// cancelled and the till's non-fiscal documents) and prints them where the
// till's reports go, with the total of each form and type.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "fiscal/base/Currency.h"
#include "platform/DateUtils.h"

class QDateEdit;
class QPushButton;

class TfrmMeios_Pagamento : public QDialog {
public:
  explicit TfrmMeios_Pagamento(QWidget* parent = nullptr);
  static void Executar(QWidget* owner);

  void FormShow();
  void bt_okClick();

  struct TLinha {
    std::string Forma;
    std::string Tipo;
    TDateTime Data = 0;
    Currency Total;
  };
  // The totals of the till (sECF_Serial) between the two days, by form,
  // type and day, in that order.
  static std::vector<TLinha> Totais(TDateTime inicio, TDateTime fim);
  // The report printed; the PDF file written, empty when it went to a
  // printer.
  static std::string Imprime(const std::vector<TLinha>& linhas, TDateTime inicio, TDateTime fim);

  QDateEdit* ed_data_ini;
  QDateEdit* ed_data_fim;
  QPushButton* bt_ok;
  QPushButton* bt_cancelar;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
