// CONFIRMAR of the open sale, with no widget: its steps in their order (the
// amounts and the agreement's limit checked, the cards paid, the payment
// kept, the document chosen, issued, noted and printed, the closing
// printout, the records, the cards confirmed) and what a restart does with
// a sale whose document exists. What it asks of the screen and tells the
// cashier (the message line, its refusals, warnings and question,
// CONFIRMAR, the panel, the card routine, the printouts) goes through
// TTelaDaVenda alone; each CONFIRMAR says what became of it.
//
// Nothing is lost on the way: the payment forms are kept with the sale's
// recovery row before the document is asked for, the document is noted
// there as soon as it exists (DocumentoVenda.h), the records are written in
// one transaction that also removes the recovery rows, and the cards are
// confirmed only after that. A failure before the document undoes the
// cards; once the document exists the sale is always finished with it, by
// a second CONFIRMAR or at the next start. Each record is tried a few times
// within seconds (TentaNoBanco); a database that does not take one is told
// through the screen and the sale stays as the last record left it.
#pragma once

#include <string>

#include "sale/DocumentoDaVenda.h"
#include "sale/OrigemDaVenda.h"
#include "sale/TelaDaVenda.h"
#include "sale/VendaAberta.h"

// What became of a CONFIRMAR (each told to the cashier on the way).
enum class TDesfechoConfirmacao {
  Gravada,     // the sale recorded with its document; the screen is ready for the next
  Recusada,    // refused before anything was issued (the amounts, the limit, the cards, the back office)
  Desfeita,    // its document failed and nothing of the attempt stays: the sale is confirmed again
  Pendente,    // a document handed over whose outcome the authority or the SAT has not given yet
  NaoGravada,  // its document exists and the sale is not recorded: the next CONFIRMAR or start finishes it
  Desistida    // the sale given up: what it held on the back office was sold or gone
};

// What the cashier is told of a sale with no item sold left (one found open
// at a start after its items were cancelled, or with none recorded): it has
// nothing to issue, and what to do.
inline const std::string kVendaSemItens = "VENDA SEM ITENS! REGISTRE UM ITEM OU CANCELE A VENDA (F4).";

class TConfirmacaoVenda {
public:
  TConfirmacaoVenda(const TCaixaDaVenda& caixa, TVendaAberta& venda, TTelaDaVenda& tela, TDocumentoDaVenda& documento,
                    TOrigemDaVenda& origem)
      : FCaixa(caixa), FVenda(venda), FTela(tela), FDocumento(documento), FOrigem(origem) {}

  // One CONFIRMAR of the payment panel.
  TDesfechoConfirmacao Confirma();
  // At the start, a sale whose document exists finished with it (printed
  // first when it was not), once its payment is restored.
  TDesfechoConfirmacao ConcluiVendaRecuperada();
  // The payment and the customer the recovery row keeps (a sale whose
  // document exists is closed with the forms it was issued with), drawn.
  void RestauraPagamento();
  // The refusal of the payment's values (empty: none).
  std::string ConfereValores() const;
  // True when no sale record has the current document number.
  bool VerificaDuplicidadeCupom() const;

  // The sale's payment, its customer and whether its cards go through TEF
  // kept with the recovery row, in one transaction.
  void GravaPagamento();
  // The document noted with the sale; from here the sale is finished with
  // it, its cards included (a restarted till confirms them). A database
  // that does not take the note within seconds is told, and the document
  // kept (TDocumentoDaVenda::PorAnotar) for the next CONFIRMAR, which notes
  // it and finishes the sale with it.
  bool DocumentoEmitido(const TDocumentoPorAnotar& emitido);
  bool AnotaDocumento(const TDocumentoPorAnotar& emitido);
  // The document just issued noted as such: the NFC-e of the NF-e
  // component (authorised, or signed in contingency in place of the
  // undecided one) under the next number, the SAT's CF-e, the receipt.
  bool NFCeEmitida();
  bool CFeEmitido();
  bool ComprovanteEmitido();
  // The document's printing noted; false (told) when the database did not
  // take it.
  bool DocumentoImpresso();
  // A document that may exist stays noted with the payment it was issued
  // with: the next attempt asks the authority or the SAT first. Otherwise
  // the payment rows and the note go (a database that does not let them go
  // is logged: the next attempt writes them again). Whether it stays.
  bool DesfazDocumentoNaoEmitido();

  // The cards of the sale go through TEF (the setting, or a form "TEF").
  bool TEF = false;
  // The TEF client was configured by this run of the screen.
  bool TEFConfigurado = false;
  // The sale's document was printed by this run.
  bool Impresso = false;

private:
  void Etapas();
  bool ConfereConvenio();
  bool PagaCartoes();
  // The till's number proven held before each step that issues, prints or
  // records (TCaixaDaVenda::RecusaDoNumero); false, the cashier told why
  // on the message line, when not: the sale stays as its last step left it.
  bool NumeroDoCaixa();
  // The document chosen and issued, then printed; false when the
  // confirmation ends there.
  bool EmiteDocumento();
  bool EmiteNFCe();
  bool EmiteCFe();
  bool EmiteComprovante();
  // The document exists (also one the authority or the SAT had taken before
  // a failure, loaded again when `carregar`): a printer that fails leaves it
  // for a reprint.
  bool ImprimeDocumentoEmitido(bool carregar);
  // A document that failed: undone (unless it may exist), its cards too
  // when `desfazCartoes`, the sale left open on the payment panel; the
  // screen told why when there is a `motivo` (ConfirmacaoDesfeita).
  void DesfazConfirmacao(const std::string& motivo, bool desfazCartoes = true);
  // A document that could not be built: the cashier told why, on the
  // message line until the next key.
  void AvisaDocumentoNaoGerado();
  // A document that raised: told, undone as above, and the cashier back at
  // the items unless the document may exist.
  void ExcecaoDocumento(const std::string& mensagem, bool cancelaCartoes);
  // The closing printout, once; the records, tried again on their own (a
  // retry never prints); the cards confirmed.
  void Conclui();
  void AvisaCartaoNaoConfirmado();

  const TCaixaDaVenda& FCaixa;
  TVendaAberta& FVenda;
  TTelaDaVenda& FTela;
  TDocumentoDaVenda& FDocumento;
  TOrigemDaVenda& FOrigem;
  TDesfechoConfirmacao FDesfecho = TDesfechoConfirmacao::NaoGravada;
  // The document of this confirmation was found by asking the authority
  // or the SAT (it is loaded again to be printed).
  bool FDocumentoRecuperado = false;
};
