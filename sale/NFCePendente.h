// An NFC-e that was handed to the tax authority and whose outcome the
// authority never told (no answer to the authorisation nor to the protocol
// query). Its sale was finished with an offline-contingency NFC-e of the
// next number, or cancelled while open; the undecided document waits here,
// listed by the NFC-e manager, until a protocol query settles it:
// authorised, it is cancelled by substitution (event 110112 naming the
// contingency NFC-e) or, when its sale has none, cancelled; unknown to the
// authority, its number is voided. So no sale is left with two authorised
// documents, and no number is left unexplained.
#pragma once

#include <string>
#include <vector>

#include "app/CaixaDaVenda.h"
#include "platform/DateUtils.h"
#include "platform/db/Database.h"

// NFCE_PENDENTE.SITUACAO
enum TSituacaoNFCePendente {
  spPendente = 0,
  spCanceladaPorSubstituicao = 1,
  spInutilizada = 2,
  spCancelada = 3,
  spSemEfeito = 4  // the authority holds it cancelled or denied: nothing to do
};

struct TNFCePendente {
  std::string Chave;  // 44 digits
  int Numero = 0;
  int Serie = 0;
  TDateTime Data = 0;
  std::string Arquivo;          // the signed document as it was sent
  std::string NumeroVenda;      // the sale it was issued for
  std::string ChaveSubstituta;  // the sale's contingency NFC-e; empty when the sale has none
  int Situacao = spPendente;
  std::string Protocolo;  // of the cancellation event or of the voiding
  std::string Mensagem;   // what the last attempt to settle it gave
};

namespace NFCePendente {

// Kept (once: a second call for the same key changes nothing); its number
// is spent: the till's next NFC-e number passes it.
void Registra(TConnection& c, const TNFCePendente& pendente);
bool Existe(TConnection& c, const std::string& chave);
// The contingency NFC-e that took the sale of the pending document.
void DefineSubstituta(TConnection& c, const std::string& chave, const std::string& substituta);
// Those not settled yet, oldest number first.
std::vector<TNFCePendente> Pendentes(TConnection& c);
// Settles it at the authority as far as the authority allows, records the
// outcome and returns a line that says what happened.
std::string Resolve(const TCaixaDaVenda& caixa, TNFCePendente& pendente);

}  // namespace NFCePendente
