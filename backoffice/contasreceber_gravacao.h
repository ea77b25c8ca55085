// The writing of one instalment payment on the back office: the receipt
// rows (c000050), the new state of the instalments (c000049), the till's
// cash movements (c000044), the remainder instalment, and for a payment
// into a bank account its movement (c000042). All of it is one transaction:
// written whole or not at all. The codes of its new rows come from the
// back office's counters (c000000) first, in a transaction of their own, so
// that a transaction left prepared holds only the payment's own rows and no
// counter every station of the shop numbers with. An instalment is written
// only when it is still open with the amount the cashier saw; otherwise
// (another till took it meanwhile) nothing is written and EParcelaAlterada
// says which.
#pragma once

#include <exception>
#include <functional>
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

// What the payment form gathered, the operator's answers included. Money in
// Currency: a payment exact to the cent has no difference.
struct TRecebimento {
  // The instalments paid, as selected (open ones, in the list's order).
  std::vector<TParcela> Parcelas;
  std::string CodCliente, NomeCliente, CpfCliente;
  // The browser's customer field, as the receipt report names the customer.
  std::string NomeNaTela;
  TDateTime DataPagamento = 0;  // edata
  TDateTime DataCaixa = 0;      // the till's business date (c000045)
  TDateTime DataSistema = 0;    // the operator's business date (Ajustes.Data), the receipt's at the till
  int Caixa = 0;                // Ajustes.Caixa
  int Operador = 0;             // Ajustes.Operador
  std::string NomeOperador;     // Ajustes.NomeOperador
  std::string Plano;            // PLANO_RECEBTO_CREDIARIO
  Currency Liquido, Desconto2, Juros, Total;
  double Desconto1 = 0;  // the discount in percent
  // Dinheiro/Outros, cheque à vista, cheque a prazo, cartão, boleto/depósito.
  Currency Meios[5];
  // The browser's sums of the selection.
  Currency TotalJuros, TotalCredito;
  // The form's extra interest (a fraction of the net amount) and lowered
  // interest.
  double JurosAMais = 0;
  Currency JurosDesconto;
  // The answers: an overpayment kept as the customer's credit (else given
  // back as change); a new instalment for what is left.
  bool DiferencaComoCredito = false;
  bool GerarRestante = false;
  // Set for a payment into a bank account, else the money goes to the till.
  std::optional<TLancamentoBanco> Banco;

  Currency Soma() const;
  // rdiferenca: the amount due less the amount paid (negative: overpaid).
  Currency Diferenca() const;
};

// One means the money came in by, as the till books it.
struct TMeioRecebido {
  std::string Forma;  // "DINHEIRO", "CHEQUE A VISTA", ..., "BANCO"
  int FormaTipo = 0;  // the payment kinds' numbering of CUPOM_FORMA: 0 money, 1 cheque, 10 others
  Currency Valor;
};

// What was written, for the receipt.
struct TResultadoRecebimento {
  Currency Soma;       // rsoma as written
  Currency Diferenca;  // rdiferenca as written
  Currency Troco, Credito;
  std::string CodigoRestante;  // the remainder instalment's code, when made
  // What came in, by means, the change given taken off the cash (a
  // payment into a bank account: one means, not the till's).
  std::vector<TMeioRecebido> Recebido;
};

// The sum of what came in.
Currency TotalRecebido(const std::vector<TMeioRecebido>& recebido);

// What the receipt of a payment written prints and books
// (contasreceber_recibo.h): kept with a payment whose commit the till could
// not learn, so that it is printed once the back office says it was made.
struct TDadosRecibo {
  // What came in, by means: what the receipt books and writes in words.
  std::vector<TMeioRecebido> Recebido;
  Currency Liquido, Desconto, Juros, Soma, Diferenca;
  std::string NomeCliente, CpfCliente, NomeNaTela;
  // The instalments paid, with the amounts they had when selected.
  std::vector<TParcela> Parcelas;
  // Who received it, and the till's business date then.
  int Operador = 0;
  std::string NomeOperador;
  TDateTime Data = 0;
};
TDadosRecibo ReciboDoRecebimento(const TRecebimento& r, const TResultadoRecebimento& resultado);

// The back-office code counters (c000000) a payment needs: the cash
// movements', and the bank movements' or the remainder instalments' when
// asked.
std::vector<std::string> ContadoresDoRecebimento(bool banco, bool restante);
// Those of them the back office lacks; nothing when it has them all. Read as
// a list reads (app/LeituraRetaguarda.h), its failure raised.
std::vector<std::string> ContadoresFaltando(const std::vector<std::string>& contadores);
// The message for counters the back office lacks.
std::string MensagemContadoresFaltando(const std::vector<std::string>& faltando);

// Writes the payment in one transaction on the back office, as a step
// (app/PassoRemoto.h): its statements off the screen's thread on the step's
// own connection, the whole of it bounded by TempoLimite, `aviso` told as the
// step's (the till waits). Its rows' codes are drawn first, in a transaction
// of their own. The payment's transaction is committed in two phases
// (app/BaseRemota.h), noted in the till's folder ("recebimento.ini", with
// its receipt) before the first: a commit whose answer was lost is asked of
// the server at once, by its name. Made, the payment's rows are returned;
// not made, it raises EDatabaseError dfNoAnswer. Only a server that cannot
// be asked leaves it unknown (dfUnconfirmed), the note kept for
// AcertaRecebimento. Any other failure rolls everything back and raises.
// While a payment is still noted so, no other is written (raised): its
// transaction may hold the rows this one would write.
TResultadoRecebimento GravaRecebimento(const TRecebimento& recebimento,
                                       const std::function<void(bool esperando)>& aviso = {});

// A payment this till noted and whose outcome it does not know yet, asked of
// the back office (whether it was made: its transaction, by name, and its
// rows) as a step shown as a list's reads are (app/LeituraRetaguarda.h);
// the note forgotten once the answer is known. None when nothing is noted.
struct TRecebimentoPendente {
  enum TDesfecho { Feito, NaoFeito, Incerto };
  TDesfecho Desfecho = Incerto;
  TDadosRecibo Recibo;  // as noted with it
};
std::optional<TRecebimentoPendente> ResolveRecebimentoPendente();
// The cashier's words for a payment pending found made (this till's own),
// not made, or still not known (nothing else is written meanwhile).
std::string MensagemRecebimentoPendente(const TRecebimentoPendente& pendente);

// The cashier's message for a payment GravaRecebimento did not write: rows
// another till or terminal held past the wait (the back office's own
// "Lock wait timeout" or deadlock), a back office that did not answer, a
// commit it did not confirm (the payment may be written), or any other
// failure with its own words.
std::string MensagemFalhaGravacao(const std::exception& e);
