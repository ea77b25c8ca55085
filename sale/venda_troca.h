// Tfrmvenda_troca: the exchange of goods of an earlier sale. It lists the
// sale's lines; the cashier ticks the returned ones and F2 issues and prints
// the voucher worth them (sale/Troca.h); F3 prints again the sale's vouchers
// still open (an exchange whose printout was lost). The sale screen opens it from the
// sale-number panel (Shift+Ctrl+T); Shift+Ctrl+Y takes a voucher into the
// open sale.
#pragma once

#include <QDialog>
#include <QPixmap>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "sale/Troca.h"

class QAction;
class QLabel;
class QMenu;
class QTableWidget;
class QWidget;
class TCaixaDaVenda;

class Tfrmvenda_troca : public QDialog {
public:
  // The exchange of `venda`, its vouchers on the till's database, printed
  // where the till prints.
  Tfrmvenda_troca(const TCaixaDaVenda& caixa, const TVendaTroca& venda, QWidget* parent = nullptr);

  // F2: the voucher of the ticked lines issued and printed, then the form
  // closes; a refusal is told and the form stays.
  void Finalizar1Click();
  // F3: the vouchers of this sale still open printed again.
  void ReimprimeVoucherClick();
  void MenuFiscal1Click();
  void Retornar1Click();

  // The lines ticked (their keys).
  std::set<std::string> Marcadas() const;
  // The voucher issued (none until F2 succeeds).
  const std::optional<TVoucherTroca>& Voucher() const { return FVoucher; }

  std::string scod_cupom;
  QWidget* pn_principal;
  QLabel* lb_titulo;
  QTableWidget* grid_venda;
  QMenu* pop;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  // The voucher printed; the cashier told `aviso` and where it went, or why
  // it was not printed.
  void Imprime(const TVoucherTroca& voucher, const std::string& aviso);
  // The exchange refused for `motivo`, with a word on F3 when the sale has
  // a voucher still open.
  void Recusa(const std::string& motivo);
  const TCaixaDaVenda& FCaixa;
  TConnection& FBanco;
  TVendaTroca FVenda;
  std::optional<TVoucherTroca> FVoucher;
  QPixmap FFundo;
  std::map<int, QAction*> FComandos;  // by key  // the background picture, when the till has one
};
