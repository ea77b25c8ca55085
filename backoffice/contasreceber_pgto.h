// Tfrmcontasreceber_pgto ("CONTAS A RECEBER | Recebimento"): the payment of
// the instalments ticked in the receivables browser: discount within the
// back office's limit, extra days of interest or (with a supervisor) other
// interest, the payment date, the till or a bank account, and up to five
// means. "Gravar" asks what the payment needs (change or credit, a new
// instalment for what is left, the bank account), writes it on the back
// office in one transaction, prints the receipt report three times and the
// payment receipt with the amount in words, and closes.
#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "backoffice/contasreceber.h"
#include "backoffice/contasreceber_gravacao.h"

class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

// Whether the back office has the code counters a payment needs; else the
// cashier is told which it lacks (and the log), and false.
bool ContadoresDisponiveis(const std::vector<std::string>& contadores);

// A payment of this till whose outcome the back office had not confirmed
// (ResolveRecebimentoPendente), settled as the till starts, as the
// receivables open and before the next payment: made, the cashier is told
// it is this till's own and its receipt is printed; not made, told it was
// not written; not known, only logged (the note stays for the next time).
// What became of it; none when nothing was noted.
std::optional<TRecebimentoPendente> AcertaRecebimento();

class Tfrmcontasreceber_pgto : public QDialog {
public:
  Tfrmcontasreceber_pgto(std::vector<TParcela> parcelas, const TSelecaoContas& selecao, const TConfigJuros& config,
                         TDateTime dataCaixa, TClienteReceber cliente, const std::string& nomeNaTela,
                         QWidget* dono = nullptr);

  // Field rules, run as each field is left.
  void rdesconto1Exit();
  void rdesconto2Exit();
  void rdiasExit();
  void rjurosEnter();
  void rjurosExit();
  void MeiosExit();
  // "F7 | Alterar": a supervisor unlocks the interest.
  void bt_alterarClick();
  void bt_gravarClick();
  void rbancoClick();
  void rcaixaClick();
  // The payment was not written because the back office did not answer:
  // the browser does not read it again at once.
  bool SemResposta() const { return FSemResposta; }

  QDateEdit* edata;
  QDoubleSpinBox *rliquido, *rdesconto1, *rdesconto2, *rdias, *rjuros, *rtotal;
  QRadioButton *rcaixa, *rbanco;
  QWidget* rmeio;
  QDoubleSpinBox *rdinheiro, *rchequeav, *rchequeap, *rcartao, *rboleto, *rsoma, *rdiferenca;
  QPushButton *bt_gravar, *bt_cancelar, *bt_alterar;
  // Shown while the back office takes a moment to write the payment.
  QLabel* lbAguarde;

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;
  void showEvent(QShowEvent* evento) override;

private:
  // The back office's settings of a payment (c000001).
  struct TConfigRecebimento {
    int64_t PermitirDesconto = 0;
    double LimiteDesconto = 0;
    std::string Plano;  // PLANO_RECEBTO_CREDIARIO
  };
  bool DescontoPermitido(const TConfigRecebimento& config);
  // The operator's answers; false when the payment stops before anything
  // is written.
  bool Pergunta(TRecebimento& r);
  // The payment written as the cashier waits: the form takes no input
  // meanwhile, and says it waits once the back office takes a moment.
  TResultadoRecebimento Grava(const TRecebimento& r);
  void TotalComDesconto();

  std::vector<TParcela> FParcelas;
  TSelecaoContas FSelecao;
  TConfigJuros FConfig;
  TDateTime FDataCaixa;
  bool FSemResposta = false;
  TClienteReceber FCliente;
  std::string FNomeNaTela;  // the browser's customer field
  double JUROS_A_MAIS = 0;
  Currency valor_anterior;
  Currency juros_valor;
  Currency juros_desconto;
};
