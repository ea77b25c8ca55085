// What the sale's model (its confirmation, its document, what it holds on
// the back office) asks of the screen that shows it: the message line, a
// warning, a question, a refusal, and the give-up the screen runs. The sale
// screen fills it; a test fills it with no screen.
#pragma once

#include <optional>
#include <string>

#include "app/PassoRemoto.h"
#include "sale/BloqueioEntrada.h"

struct TCartoesPagamento;
struct TDocumentoVenda;

// Pauses of the screen after a refusal, as a share of the stated time (the
// tests run them at 0).
inline double FatorPausa = 1.0;
void Pausa(int milissegundos);

// The tone of the message line: plain, waiting, refused.
enum class TTomMensagem { Normal, Espera, Erro };

// What kept the sale's document from being issued: the SAT refused it (in
// its own words), the authority refused it or something else stopped it,
// the till's database failed before it left, or its contingency XML could
// not be made.
enum class TNaoEmitido { RecusaDoSat, Erro, BancoDoCaixa, XmlContingencia };

struct TTelaDaVenda {
  virtual ~TTelaDaVenda() = default;
  virtual void Mensagem(const std::string& texto, TTomMensagem tom) = 0;
  // The message line back to what it said before the last text.
  virtual void MensagemAnterior() = 0;
  // Told in red on the message line until the cashier's next key, which
  // brings back what it said before; what was typed ahead is dropped and
  // listed first. The cashier back at the item's code.
  virtual void Recusa(const std::string& texto) = 0;
  // A warning the cashier acknowledges.
  virtual void Avisa(const std::string& texto) = 0;
  // A yes-or-no question (the supervisor's).
  virtual bool Pergunta(const std::string& texto) = 0;
  // The open sale given up, its document cancelled with it (`cancela`) or
  // given back; false when it stays open (a back office that did not
  // answer, a document that may exist).
  virtual bool Desiste(bool cancela) = 0;
  // The back office left a step without an answer: the kitchen poll waits
  // its turn instead of asking again at once.
  virtual void RetaguardaSilenciosa(const std::string& causa) = 0;
  // The back office did not answer before a list of it opens: whether the
  // cashier tries again (a yes-or-no box of an error); and, once it kept
  // failing, the cashier told it is out, in a box the cashier closes.
  virtual bool TentaRetaguardaOutraVez(const std::string& texto) = 0;
  virtual void AvisaRetaguardaFora(const std::string& texto) = 0;
  // The authority's status as the last answer gave it (in operation or not).
  virtual void MostraStatusSefaz(bool emOperacao) = 0;
  // The authority refused the status query (AvisaRecusaDaSefaz): the
  // cashier told, in a box the cashier closes, that the sales go on in
  // contingency.
  virtual void AvisaSefazOffline(const std::string& texto) = 0;
  // The sale not recorded, its document kept: the cashier told (once,
  // within seconds) to confirm again, CONFIRMAR enabled.
  virtual void AvisaVendaNaoGravada(const std::string& causa) = 0;
  // The document not issued, and why, told in a box the cashier closes.
  virtual void AvisaDocumentoNaoEmitido(const std::string& causa, TNaoEmitido porque) = 0;

  // ---- what CONFIRMAR asks of the screen (ConfirmacaoVenda.h)
  // The payment refused, told as the refusal above (until the next key,
  // the keys typed ahead dropped and listed); the cashier back on the
  // payment panel, CONFIRMAR focused when `foca`.
  virtual void Recusa(const std::string& texto, bool foca) = 0;
  // What ends this CONFIRMAR, in a box the cashier closes: the customer
  // past the agreement's limit (`Informa`), the card routine failed with
  // its approvals undone (`AvisaCartoesDesfeitos`), the document raised
  // (`AvisaErro`). While the order module drives the screen nobody is there
  // to close them: they go to the log.
  virtual void Informa(const std::string& texto) = 0;
  virtual void AvisaCartoesDesfeitos(const std::string& texto) = 0;
  virtual void AvisaErro(const std::string& texto) = 0;
  // A yes-or-no question of the sale to the cashier (whether the sale takes
  // the non-fiscal receipt), asked even while the order module drives the
  // screen.
  virtual bool PerguntaAoCaixa(const std::string& texto) = 0;
  // The payment not kept (the till's database did not take it): nothing of
  // the attempt stays, its cards undone; the cashier told why and what to
  // do, CONFIRMAR enabled.
  virtual void AvisaVendaNaoConcluida(const std::string& causa) = 0;
  // The attempt undone, and why, in the words the order module answers its
  // order with.
  virtual void ConfirmacaoDesfeita(const std::string& motivo) = 0;
  // What the cashier must act on (the back office did not answer: confirm
  // again), on the message line in red until the next key; CONFIRMAR
  // pressable and focused.
  virtual void Exige(const std::string& texto) = 0;
  // CONFIRMAR pressable again, and focused when `foca`.
  virtual void LiberaConfirmar(bool foca) = 0;
  // The payment and the customer the recovery row kept, drawn.
  virtual void PagamentoRestaurado() = 0;
  // The card routine run for these cards, its cancel button shown
  // meanwhile; raises when a card is refused or fails.
  virtual void PagaComCartoes(const TCartoesPagamento& cartoes) = 0;
  // The mode label: how the last NFC-e was issued.
  virtual void MostraModoDoDocumento() = 0;
  // The sale's document printed (loaded again from its file when
  // `carregar`); raises when the printer fails. And the cashier told it
  // was issued but not printed, in a notice that takes no key.
  virtual void ImprimeDocumento(const TDocumentoVenda& doc, bool carregar) = 0;
  virtual void AvisaDocumentoNaoImpresso(const std::string& causa) = 0;
  // The closing printout as it reaches the paper (FechamentoCupom.h): the
  // item screen live again once the totals are on paper, the copy of the
  // receipt shown at its last line, and the screen drawn after each block.
  virtual void FechamentoTotalizado() = 0;
  virtual void MostraUltimaLinha() = 0;
  virtual void MostraAvanco() = 0;
  // The printer failed within that printout (`falha`: the step and the
  // printer's answer): whether the cashier tries the step again (a
  // yes-or-no box of an error); no while the order module drives the
  // screen, with nobody there to answer.
  virtual bool TentaOutraVez(const std::string& falha) = 0;
  // That printout given up, the sale kept open with its document; why (the
  // step and the printer's answer), in the words the order module answers
  // its order with.
  virtual void FechamentoInterrompido(const std::string& causa) = 0;
  // The payment panel closed, the cashier back at the item's code, the
  // sale still open.
  virtual void VoltaAosItens() = 0;
  // The sale recorded: the screen ready for the next one, the PDFs written
  // told and the e-mail offered.
  virtual void VendaConcluida() = 0;

  // ---- what the restart asks of the screen (RetomadaVenda.h)
  // The sale its recovery rows kept drawn (`achada`; none: nothing to
  // draw), the notice of its recovery gone.
  virtual void VendaRecuperada(bool achada) = 0;
  // A yes-or-no question that only its buttons answer.
  virtual bool PerguntaObrigatoria(const std::string& texto) = 0;
};

// A step of the sale on the back office or the fuel database
// (app/PassoRemoto.h) as the cashier sees it: input held (its keys kept for
// after it), and the message line saying what the till waits for while the
// step's server work runs off the screen's thread.
class TPassoDaVenda {
public:
  TPassoDaVenda(TTelaDaVenda& tela, TBaseRemota base);
  ~TPassoDaVenda();
  TPassoDaVenda(const TPassoDaVenda&) = delete;
  TPassoDaVenda& operator=(const TPassoDaVenda&) = delete;

private:
  TTelaDaVenda& FTela;
  TTrabalhoCaixa FTrabalho;
  TPassoRemoto FPasso;
};
