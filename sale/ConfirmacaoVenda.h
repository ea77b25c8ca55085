// The records CONFIRMAR writes for the open sale, in their order: the
// payment kept with the recovery row before the document is asked for, the
// document noted as soon as it exists, its printing noted, and a document
// that was never issued undone. Each is tried a few times within seconds
// (TentaNoBanco); a database that does not take a record is told through
// the screen (TTelaDaVenda) and the sale stays as the last record left it,
// for the next CONFIRMAR or the next start to finish.
#pragma once

#include "sale/DocumentoDaVenda.h"
#include "sale/TelaDaVenda.h"
#include "sale/VendaAberta.h"

class TConfirmacaoVenda {
public:
  TConfirmacaoVenda(TVendaAberta& venda, TTelaDaVenda& tela, TDocumentoDaVenda& documento)
      : FVenda(venda), FTela(tela), FDocumento(documento) {}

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
  // The sale's document was printed by this run.
  bool Impresso = false;

private:
  TVendaAberta& FVenda;
  TTelaDaVenda& FTela;
  TDocumentoDaVenda& FDocumento;
};
