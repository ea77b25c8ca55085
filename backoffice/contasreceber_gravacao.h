// The writing of one instalment payment on the back office: the receipt
// rows (c000050), the new state of the instalments (c000049), the till's
// cash movements (c000044), the remainder instalment, and for a payment
// into a bank account its movement (c000042). All of it is one transaction:
// written whole or not at all. An instalment is written only when it is
// still open with the amount the cashier saw; otherwise (another till took
// it meanwhile) nothing is written and EParcelaAlterada says which.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "backoffice/contasreceber_parcelas.h"
#include "platform/SysUtils.h"


class EParcelaAlterada : public Exception {
  using Exception::Exception;
};

// The bank-account movement of a payment credited to a bank.
struct TLancamentoBanco {
  TDateTime Data = 0;
  std::string CodContaCorrente;
  std::string Documento;
  std::string Historico;
};

// What the payment form gathered, the operator's answers included.
struct TRecebimento {
  // The instalments paid, as selected (open ones, in the list's order).
  std::vector<TParcela> Parcelas;
  std::string CodCliente, NomeCliente;
  TDateTime DataPagamento = 0;  // edata
  TDateTime DataCaixa = 0;      // the till's business date (c000045)
  int Caixa = 0;                // iNumCaixa
  int Operador = 0;             // icodigo_Usuario
  std::string Plano;            // PLANO_RECEBTO_CREDIARIO
  double Liquido = 0, Desconto1 = 0, Desconto2 = 0, Juros = 0, Total = 0;
  // Dinheiro/Outros, cheque à vista, cheque a prazo, cartão, boleto/depósito.
  double Meios[5] = {0, 0, 0, 0, 0};
  // The browser's sums of the selection.
  double TotalJuros = 0, TotalCredito = 0;
  // The form's extra interest and lowered interest.
  double JurosAMais = 0, JurosDesconto = 0;
  // The answers: an overpayment kept as the customer's credit (else given
  // back as change); a new instalment for what is left.
  bool DiferencaComoCredito = false;
  bool GerarRestante = false;
  // Set for a payment into a bank account, else the money goes to the till.
  std::optional<TLancamentoBanco> Banco;

  double Soma() const;
  // rdiferenca: the amount due less the amount paid (negative: overpaid).
  double Diferenca() const;
};

// What was written, for the receipt.
struct TResultadoRecebimento {
  double Soma = 0;       // rsoma as written
  double Diferenca = 0;  // rdiferenca as written
  double Troco = 0, Credito = 0;
  std::string CodigoRestante;  // the remainder instalment's code, when made
};

// Writes the payment in one transaction on the data module's back-office
// connection (where the code counters c000000 are too);
// rolls everything back and raises on any failure.
TResultadoRecebimento GravaRecebimento(const TRecebimento& recebimento);
