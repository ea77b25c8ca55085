// Tfrmcontasreceber ("CONTAS A RECEBER | Módulo de Consulta e Baixa"): the
// receivables browser. It finds a customer's instalments (c000049) on the
// back office, by customer or by boleto number, shows the days late and the
// interest and fine worked out today, lets the cashier tick instalments and
// hands them to the payment form; two further pages show the receipts of an
// instalment (c000050) and the products and services of its sale.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "backoffice/contasreceber_parcelas.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QWidget;

// The customer served (c000007), as the browser read it.
struct TClienteReceber {
  std::string Codigo, Nome, Endereco, Bairro, Cidade, Uf, Cpf;
  Currency Limite;
  int Situacao = 0;
};

// The browser's selection, handed to the payment form.
struct TSelecaoContas {
  Currency Restante;   // rselecao
  int Quantidade = 0;  // rconta
  Currency Original;   // total_original
  Currency Juros;      // total_juros
  Currency Credito;    // total_credito
  // An instalment ticked (sinal 1) or unticked (-1).
  void Soma(const TParcela& p, int sinal);
};

class Tfrmcontasreceber : public QDialog {
public:
  explicit Tfrmcontasreceber(QWidget* dono = nullptr);

  // The sale screen's "Recebimento" (its back-office connection made).
  static void Executar(QWidget* dono = nullptr);

  // Showing: settings, empty list, focus on the customer.
  void FormShow();
  // Enter in the customer field; the locator (Ctrl+L).
  void edit1Enter();
  void bt_clienteClick();
  // Loads the list for the customer or by the boleto number.
  void Carrega();
  // Space or double click: ticks or unticks the current row.
  void Seleciona();
  void Seleciona(int linha);
  // F2 (Enter in the grid), F3.
  void Receber();
  void Liquidar();
  // F1, F7, F9, F10.
  void MostraContas();
  void Recebimentos();
  void Produtos();
  void ProximaSituacao();
  // Click on the boleto number of the current row.
  void AlteraNossoNumero();
  // Esc: from the grid back to the customer field; elsewhere it closes.
  void Fechar();

  const std::vector<TParcela>& QRCr() const { return FParcelas; }
  const TSelecaoContas& Selecao() const { return FSelecao; }
  const TConfigJuros& Config() const { return FConfig; }

  QLineEdit* edit1 = nullptr;  // customer
  QLineEdit* Edit3 = nullptr;  // customer code
  QLineEdit* edit2 = nullptr;  // boleto
  QComboBox* combo_situacao = nullptr;
  QPushButton* bt_cliente = nullptr;
  QLabel *lbEndereco = nullptr, *lbCpf = nullptr, *lbLimite = nullptr;
  QStackedWidget* paginas = nullptr;
  QTableWidget* grid = nullptr;
  QTableWidget* grid_recebimentos = nullptr;
  QTableWidget* grid_produtos = nullptr;
  QLabel* lbCapaRecebimentos = nullptr;
  QLabel* lbCapaProdutos = nullptr;
  QLabel *lbDinheiro = nullptr, *lbChequeAV = nullptr, *lbChequeAP = nullptr, *lbCartao = nullptr, *lbBoleto = nullptr;
  QCheckBox *ckCaixa = nullptr, *ckBanco = nullptr;
  QLabel *lbUltimoPagamento = nullptr, *lbTipo = nullptr;
  QWidget* pnBoleto = nullptr;  // highlighted when the row has a boleto number
  QLabel *lbNossoNumero = nullptr, *lbBanco = nullptr, *lbAgencia = nullptr, *lbConta = nullptr;
  QLabel *rjuro = nullptr, *rcredito = nullptr, *rtotal = nullptr, *roriginal = nullptr, *rpago = nullptr, *rvalor = nullptr;
  QWidget* pselecao = nullptr;
  QLabel *rselecao = nullptr, *rconta = nullptr;
  QWidget* plegenda = nullptr;
  QLabel *lbTaxa = nullptr, *lbMulta = nullptr, *lbCarencia = nullptr;
  QPushButton* bt_fechar = nullptr;
  // The form's pop-up menu: every command with its key; the buttons at the
  // bottom trigger its entries.
  QMenu* pop_menu = nullptr;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void keyPressEvent(QKeyEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

private:
  // The back office's reads, each as a list's (app/LeituraRetaguarda.h): a
  // failure told to the cashier, false (none) returned.
  bool LeConfig();
  std::string Condicao() const;
  bool AbreParcelas(const std::string& filtro, const std::string& parametro, const std::string& valor);
  // The customer of that code in FCliente: whether there is one.
  std::optional<bool> AbreCliente(const std::string& codigo);
  void CarregaCliente();
  void CarregaBoleto();
  void MostraLista(bool porBoleto);
  void MostraLinha(int linha);
  void ZeraSelecao();
  void MostraSelecao();
  void Legenda();
  int LinhaAtual() const;
  void MontaComandos(QHBoxLayout* botoes);

  TConfigJuros FConfig;
  bool FConfigLida = false;
  std::optional<TClienteReceber> FCliente;
  std::vector<TParcela> FParcelas;
  TSelecaoContas FSelecao;
  bool nossonumero_ok = false;
};

// Tfrmcontasreceber_boleto_achado ("Boletos Encontrados"): the instalments
// a boleto number matched; Enter or a double click chooses one (its
// nossonumero in resultado_pesquisa1), Esc closes.
class Tfrmcontasreceber_boleto_achado : public QDialog {
public:
  Tfrmcontasreceber_boleto_achado(const std::vector<TParcela>& parcelas, QWidget* dono);
  QTableWidget* grid = nullptr;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
  void Escolhe();
  const std::vector<TParcela>& FParcelas;
};
