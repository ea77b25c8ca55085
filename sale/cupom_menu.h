// TfrmCupom_Menu: the sales list. It shows the till's fiscal sales of a
// period (receipt sales belong to the receipts manager, and a till whose
// period holds only those is told so instead of an empty list), filtered by
// situation and operator, cancelled ones in red and the others in green,
// tells who authorised a cancellation, and previews the "Relatório de
// Vendas" of the list, printed from there where the till's reports go.
#pragma once

#include <QColor>
#include <QDialog>

#include <string>
#include <vector>

#include "platform/Currency.h"
#include "platform/DateUtils.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class TConnection;
class TQuery;

class TfrmCupom_Menu : public QDialog {
public:
  // The sales on the till's database.
  explicit TfrmCupom_Menu(TConnection& banco, QWidget* parent = nullptr);
  static void Executar(TConnection& banco, QWidget* owner);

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
  // The filter's condition on the sales (V) and their operators (OP), and
  // its parameters.
  std::string Filtro() const;
  void ParametrosDoFiltro(TQuery& q) const;
  // How many receipt sales the filter finds, which this list leaves to the
  // receipts manager.
  int64_t ComprovantesDoFiltro() const;
  TConnection& FBanco;
  std::vector<TLinha> FLinhas;
  int64_t FComprovantes = 0;
};

// What a till whose sales are receipts is told in place of an empty list.
inline const char* const VENDAS_EM_COMPROVANTES =
    "As vendas deste caixa no período são comprovantes não fiscais: estão em Comprovantes de Vendas (Ctrl+N na "
    "tela de venda), não nesta lista de cupons fiscais.";
