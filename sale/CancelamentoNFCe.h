// What the sale screen's cancellation and the NFC-e manager share: the
// cancellation event of an authorised NFC-e at the tax authority, with the
// query that confirms it, and the printed cancellation report.
#pragma once

#include <string>

#include "app/CaixaDaVenda.h"
#include "platform/Currency.h"

struct TCancelamentoNFCe {
  int cStatLote = 0;    // the event batch's status (128: processed)
  int cStatEvento = 0;  // the event's own (135, 136, 155: registered)
  std::string xMotivo;  // the event's reason
  int nNF = 0;          // the document's number, once its file is read
  bool ConsultaFalhou = false;  // the query after the event did not answer
  int cStatConsulta = 0;        // what that query said (an authority may still say 100)
  std::string Chave;
  std::string Protocolo;        // the cancellation's, as the authority registered it
  Currency vNF;
  std::string Erro;             // the failure that stopped it; nothing registered then
  // The authority registered the cancellation: the sale is cancelled.
  bool Cancelada() const { return cStatLote == 128 && EventoRegistrado(cStatEvento); }
  static bool EventoRegistrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }
};

// Empty when the justification can go to the authority (15 to 255
// characters); otherwise the message for the operator.
std::string ConfereJustificativaCancelamento(const std::string& justificativa);

// The NFC-e of that key, read from the file, is cancelled with the
// justification (a file that holds another document is refused): the event is
// sent and, once the authority registers it, the sale is cancelled: the
// document, carrying the cancellation's protocol, moves from the transmitted
// folder to the cancelled one. The query that follows is the authority's own
// word on the document; one that fails or still answers it authorised (an
// authority lags) is logged and changes nothing. A failure before the
// registration is returned in Erro, with what was known by then.
TCancelamentoNFCe CancelaNFCe(const TCaixaDaVenda& caixa, const std::string& chave, const std::string& arquivo,
                              const std::string& justificativa);

// What the operator is shown: the authority's answer ("Informação do
// Evento", its status, the document's number and the message), or the
// failure ("Erro ao enviar Evento", the number, a status when there was one,
// and the cause).
std::string TextoDoEvento(const TCancelamentoNFCe& r);
std::string TextoDaFalha(const TCancelamentoNFCe& r);

// The file of a sale's NFC-e from its key: in the component's document
// folder (PathNFe), under the sale's date.
std::string PastaNFCeDaVenda(const TCaixaDaVenda& caixa, double data);
std::string ArquivoNFCeDaVenda(const TCaixaDaVenda& caixa, const std::string& chave, double data);
// The file of the NFC-e of that key in one of the till's document folders,
// under the month its key was issued in: where the signed document is
// saved before it is sent, and where it is looked for afterwards.
std::string ArquivoNFCe(const TCaixaDaVenda& caixa, const std::string& pasta, const std::string& chave);

// The cancellation report on the till's printer ("Report/ImpCancelamento.fr3"),
// headed with the title of the document cancelled.
inline const char* const TITULO_CUPOM_FISCAL_CANCELADO = "CUPOM FISCAL CANCELADO";
inline const char* const TITULO_CUPOM_NAO_FISCAL_CANCELADO = "CUPOM NÃO FISCAL CANCELADO";
void ImprimeCancelamento(const std::string& titulo, const std::string& numero, const std::string& chave,
                         const std::string& protocolo, Currency valor);
