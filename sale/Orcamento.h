// Quotes of the back office (c000074 rows of tipo 9, items in c000075)
// brought into the sale: the list TfrmOrcamento_Abrir ("Orçamentos") with
// its filters, where each quote gets its DAV number the first time it is
// listed, and what the sale screen's import (Ctrl+M) does with the quote
// chosen there. A quote is taken for one sale only: the sale opened for it
// marks it sold (tipo 10) while it is still a quote, so that two tills
// never bill it twice, and makes it a quote again when it does not happen.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "app/OrdemServico.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"
#include "sale/VendaAberta.h"

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TConnection;

// One quote as the list shows it.
struct TOrcamento {
  std::string Codigo;  // "Número", as the back office keys it
  std::string Dav;     // its DAV number
  TDateTime Data = 0;
  std::string Cliente, CPF, CodCliente;
  Currency Total, Subtotal, Desconto, Acrescimo;
  std::string DavAnterior;  // the earlier DAV numbers
};

// The list's filters: a number alone, else the period and, when given, the
// customer's code.
struct TFiltroOrcamento {
  TDateTime Inicial = 0, Final = 0;
  std::string Numero, CodCliente;
};

// The quotes (tipo 9) the filter finds, by date and code.
std::vector<TOrcamento> OrcamentosAbertos(TConnection& servidor, const TFiltroOrcamento& filtro);

// Gives the quote its DAV number once: a number taken from the till's
// counter is written to the quote only while it has none, with the till's
// DAV record; when another till numbered it first, its number is returned
// and nothing is recorded here. Empty when the quote is gone.
std::string NumeraDAVOrcamento(const TTrabalhoDoPasso& passo, TConnection& pdv, TConnection& servidor,
                               const TOrcamento& orcamento);

// A new DAV number for a quote: from the till's counter, passing over the
// numbers some quote or service order of the back office holds.
std::string ReservaNumeroDAVOrcamento(const TTrabalhoDoPasso& passo, TConnection& pdv, TConnection& servidor);

// The DAV of the quote with that number as its management report prints it,
// after its title: the warnings and the recipient, the number and the
// earlier ones, the items, the totals and the instalments.
std::vector<std::string> LinhasDAVOrcamento(TConnection& servidor, const TOrcamento& orcamento,
                                            const std::string& numero);
// Prints the quote's DAV where the till's reports go (Report/DAV.fr3): with
// the quote's own number the first time, a new one at every reprint. The
// till records the number and the back office the quote's current and
// earlier numbers. The back office is read and written off the screen
// (app/LeituraRetaguarda.h). Raises, with nothing recorded, when the print
// fails. The number printed and the PDF it went to (empty: a printer's
// queue), for the cashier.
struct TDAVImpresso {
  std::string Numero, Arquivo;
};
TDAVImpresso ImprimeDAVOrcamento(TConnection& pdv, const TOrcamento& orcamento);

// The quote's items, each with its product's name, code, CST and rate.
std::vector<TItemOrdemServico> ItensOrcamento(TConnection& servidor, const std::string& codigo);

// The quote chosen in the list, with its items.
struct TOrcamentoEscolhido {
  TOrcamento Orcamento;
  std::vector<TItemOrdemServico> Itens;
};

// What the quote hands to the sale it is imported into: its code, customer
// and DAV number.
TOrigemVenda OrigemOrcamento(const TOrcamento& orcamento);

class TfrmOrcamento_Abrir : public QDialog {
public:
  // The quotes' DAV numbers are kept in the till's database `pdv`; the DAV
  // is printed from the list (F2) only on a till set to print it
  // (`imprimeDAV`: its settings' PermiteDAV).
  TfrmOrcamento_Abrir(TConnection& pdv, bool imprimeDAV, QWidget* dono = nullptr);

  // The list, modal; the quote confirmed with F3, none when left.
  static std::optional<TOrcamentoEscolhido> Executar(TConnection& pdv, bool imprimeDAV, QWidget* dono = nullptr);

  void FormShow();
  void bt_filtrarClick();
  void Button2Click();  // F3: choose
  void bt_imprimirClick();
  void Button3Click();  // Esc: leave
  void MenuFiscal2Click();
  void ed_numeroKeyPress();
  void ed_cod_clienteExit();

  const std::vector<TOrcamento>& Orcamentos() const { return FOrcamentos; }
  const std::optional<TOrcamentoEscolhido>& Escolhido() const { return FEscolhido; }

  QDateEdit* ed_inicial;
  QDateEdit* ed_final;
  QLineEdit* ed_numero;
  QLineEdit* ed_cod_cliente;
  QLineEdit* ed_nome_cliente;
  QTableWidget* grid;
  QPushButton* bt_filtrar;
  QPushButton* Button2;
  QPushButton* bt_imprimir;
  QPushButton* Button3;

protected:
  void showEvent(QShowEvent* evento) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void keyPressEvent(QKeyEvent* evento) override;

private:
  TFiltroOrcamento Filtro() const;
  TConnection& FPdv;
  const bool FImprimeDAV;
  std::vector<TOrcamento> FOrcamentos;
  std::optional<TOrcamentoEscolhido> FEscolhido;
  bool FMostrado = false;
};
