// TfrmCupom_Menu: the sales list. It shows the till's fiscal sales of a
// period (receipt sales belong to the receipts manager), filtered by
// situation and operator, cancelled ones in red and the others in green,
// tells who authorised a cancellation, and prints the "Relatório de Vendas"
// of the list where the till's reports go.
#pragma once

#include <QColor>
#include <QDialog>

#include <string>
#include <vector>

#include "fiscal/base/Currency.h"
#include "platform/DateUtils.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

class TfrmCupom_Menu : public QDialog {
public:
  explicit TfrmCupom_Menu(QWidget* parent = nullptr);
  static void Executar(QWidget* owner);

  void FormShow();
  void btnOKClick();
  void btnImprimirClick();
  void ds_VendasDataChange();

  // One row of the list (QVendas).
  struct TLinha {
    TDateTime DATA = 0;
    std::string CODIGO;
    int CANCELADO = 0;
    std::string NUMERO;
    std::string nfce_num;
    std::string nfce_serie;
    std::string COD_CLIENTE;
    std::string NOME;
    Currency VALOR_TOTAL;
    int COD_SUP_AUT = 0;
    Currency VALOR_PRODUTO;
    Currency VALOR_PAGO;
    Currency VALOR_TROCO;
    int COD_OPERADOR = 0;
    Currency VALOR_DESCONTO;
    Currency VALOR_ACRESCIMO;
    std::string INFO1;
  };
  const std::vector<TLinha>& Linhas() const { return FLinhas; }
  static QColor CorDaLinha(const TLinha& linha);

  // The report's totals: the cancelled sales apart, the others summed.
  struct TTotais {
    Currency Canceladas;  // VALOR_TOTAL of the cancelled sales
    Currency SubTotal;    // VALOR_PRODUTO of the others
    Currency Descontos;
    Currency Acrescimos;
    Currency Total;       // VALOR_TOTAL of the others
    int Tickets = 0;      // how many others
  };
  static TTotais Totais(const std::vector<TLinha>& linhas);

  QDateEdit* dataini;
  QDateEdit* datafin;
  QComboBox* CbSituacao;
  QComboBox* CBOperador;
  QPushButton* btnOK;
  QPushButton* btnImprimir;
  QTableWidget* DBGrid1;
  QPushButton* imgClose;
  QLabel* pnMen;

protected:
  void showEvent(QShowEvent* event) override;

private:
  const TLinha* LinhaAtual() const;
  std::vector<TLinha> FLinhas;
};
