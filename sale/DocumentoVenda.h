// How far the confirmation of the open sale got with its document, kept in
// the sale's recovery row (cupom_temp) so that a sale whose document left the
// till is never given a second one: after a failure, a second press of
// CONFIRMAR or the next start of the program finishes that sale with its
// document, and a document whose fate is unknown is asked of the authority
// before any other is issued.
//
// Stages: 0 no document; 1 a document was handed to the authority (or the
// SAT) and its outcome is not known yet; 2 the document exists (authorised,
// signed in contingency, or saved as a receipt); 3 it was printed.
//
// At stage 1 an NFC-e keeps its key and the file of its signed XML; a CF-e
// the SAT session it was sent in, whose answer the SAT gives again.
#pragma once

#include <string>

#include "platform/db/Database.h"

struct TDocumentoVenda {
  int Etapa = 0;
  std::string Tipo;  // "N" NFC-e, "S" SAT CF-e, "C" non-fiscal receipt
  int NFCeNum = 0;   // the sale record's NFCE_NUM
  std::string Chave;       // CHAVE_NFCE: the access key, the CF-e's file or the receipt's file
  std::string ChaveOff;    // CHAVE_NFCE_OFF: the contingency document's file
  std::string Protocolo;   // NFCE_PROTOCOLO
  int Offline = 0;         // OFFLINE: 0 authorised or CF-e, 1 contingency, 2 receipt
  int Sessao = 0;          // SESSAO_SAT
};

namespace DocumentoVenda {

// The document of the open sale (stage 0 when there is no recovery row).
TDocumentoVenda Ler(TConnection& c);
// Before the document leaves: its kind, number, key, file and SAT session.
void EmEmissao(TConnection& c, const std::string& tipo, int numero, const std::string& chave, const std::string& arquivo = "",
               int sessao = 0);
// The document exists; for an NFC-e `proximoNumero` is stored as the next
// number (PARAMETROS.NFCE_NUMERO) in the same transaction, and a
// contingency NFC-e issued in place of the undecided `chavePendente` is
// named as its substitute.
void Emitido(TConnection& c, const TDocumentoVenda& documento, int proximoNumero, const std::string& chavePendente = "");
void Impresso(TConnection& c);
// Back to stage 0 (the document was not issued).
void Desfeito(TConnection& c);

}  // namespace DocumentoVenda
