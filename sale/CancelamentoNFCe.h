// What the sale screen's cancellation and the NFC-e manager share: the
// cancellation event of an authorised NFC-e at the tax authority, with the
// query that confirms it, and the printed cancellation report.
#pragma once

#include <string>

struct TCancelamentoNFCe {
  int cStatLote = 0;    // the event batch's status (128: processed)
  int cStatEvento = 0;  // the event's own (135: registered)
  std::string xMotivo;  // the event's reason
  int nNF = 0;
  bool ConsultaFalhou = false;  // the query after the event did not answer
  int cStatConsulta = 0;        // 101: cancellation homologated
  std::string Chave, Protocolo;
  double vNF = 0;
  bool Cancelada() const { return cStatConsulta == 101; }
};

// The NFC-e of the file is cancelled with the justification: the event is
// sent and, once registered, the document is queried; when the authority
// says it is cancelled, the file moves from the transmitted folder to the
// cancelled one. A communication failure of the event raises.
TCancelamentoNFCe CancelaNFCe(const std::string& arquivo, const std::string& justificativa);

// The file of a sale's NFC-e from its key: in the component's document
// folder (PathNFe), under the sale's date.
std::string PastaNFCeDaVenda(double data);
std::string ArquivoNFCeDaVenda(const std::string& chave, double data);
// The file of the NFC-e of that key in one of the till's document folders,
// under the month its key was issued in: where the signed document is
// saved before it is sent, and where it is looked for afterwards.
std::string ArquivoNFCe(const std::string& pasta, const std::string& chave);

// The cancellation report on the default printer ("Report/ImpCancelamento.fr3").
void ImprimeCancelamento(const std::string& numero, const std::string& chave, const std::string& protocolo,
                         double valor);
