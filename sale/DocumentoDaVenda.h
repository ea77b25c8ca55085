// The sale's document issued from the open sale: the NFC-e (authorised by
// the tax authority, or signed in contingency), the SAT CF-e, or the
// non-fiscal receipt's XML; and the document an interrupted attempt handed
// over settled by the authority's or the SAT's answer. What it issued is
// left in the sale's progress (TVendaAberta::Documento) and in the recovery
// row (DocumentoVenda.h); the confirmation notes and prints it.
// Built in geraNFCe.cpp, with the documents' contents.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/CaixaDaVenda.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"
#include "sale/DocumentoVenda.h"
#include "sale/StatusSefaz.h"
#include "sale/TelaDaVenda.h"
#include "sale/VendaAberta.h"

class TVexoNFe;
class TVexoSAT;

// The till's mode gives NFC-e or CF-e (PARAMETROS.ATIVA_N_FISCAL equal to
// the instance's mode), not only non-fiscal receipts.
bool EmiteDocumentoFiscal(const TAjustesVenda& ajustes);
// The same for the sale's document: by the kind its order asked for, when
// the order module asked one, in place of the instance's mode.
bool EmiteDocumentoFiscal(const TAjustesVenda& ajustes, const TVendaAberta& venda);

// What the NFC-e and the CF-e are built from: the sale's lines, its whole
// discount and surcharge (the items' and the sale's), the delivery fee, the
// payments in order, the change, the customer and whether the vehicle of
// the plate the cashier gave goes in its footer.
struct TVendaDocumento {
  const TItensVenda& Itens;
  Currency Desconto, Acrescimo;
  bool Delivery = false;
  Currency Frete;
  std::vector<TFormaVenda> Formas;
  Currency Troco;
  const TClienteVenda& Cliente;
  bool Placa = false;
};

// The NFC-e of the sale, added to the list of the till's NFC-e component;
// the CF-e of the sale in the till's SAT component, with its approximate
// taxes; none when building failed (logged with the step reached, and its
// cause left in `falha`). The issuer, the series, the decimal places, the
// payment kinds and the footer are the till's.
std::optional<TTributosAproximados> GerarNFCe(const TCaixaDaVenda& caixa, const TVendaDocumento& venda,
                                              const std::string& numero, std::string* falha = nullptr);
std::optional<TTributosAproximados> GerarCFe(const TCaixaDaVenda& caixa, const TVendaDocumento& venda,
                                             const std::string& numero);

// True when the code is a valid GTIN-8, GTIN-12, GTIN-13 or GTIN-14.
bool ValidaGTIN(const std::string& code);
// The status query failed: when the authority answered with an HTTP error,
// the operator is told through the screen its status and the fault's text
// (the sales go on in contingency; not on a till the order module drives);
// other failures are only logged by the caller.
void AvisaRecusaDaSefaz(const TAjustesVenda& ajustes, TTelaDaVenda& tela, const std::string& erro);

// What became of a document handed to the authority or the SAT.
enum TDesfechoDocumento {
  ddEmitido,     // it exists: the sale is finished with it
  ddNaoEmitido,  // it was never issued: the sale may be issued anew
  ddIndefinido   // not known: an NFC-e is left to the NFC-e manager and the sale goes on in contingency; a CF-e
                 // blocks any other sale to the SAT until the SAT answers
};

// A document issued, with what noting it stores: the next NFC-e number
// and the undecided NFC-e it takes the place of.
struct TDocumentoPorAnotar {
  TDocumentoVenda Documento;
  int ProximoNumero = 0;
  std::string ChavePendente;
};

class TDocumentoDaVenda {
public:
  // `status`: the authority's last answer "in operation", which the screen
  // also keeps up to date.
  TDocumentoDaVenda(const TCaixaDaVenda& caixa, TVendaAberta& venda, TTelaDaVenda& tela, TStatusSefaz& status)
      : FCaixa(caixa), FVenda(venda), FTela(tela), FStatusSefaz(status) {}

  // The open sale as the documents take it, with these payments, naming
  // `cliente` as its recipient.
  TVendaDocumento VendaDocumento(std::vector<TFormaVenda> formas, const TClienteVenda& cliente) const;
  // The NFC-e of the sale (a receipt, `comprovante`, is one no authority
  // gets) in the NF-e component; the CF-e in the SAT component, sent to the
  // SAT. False when building (or the SAT) failed.
  bool GerarNFCe(const std::string& numero, bool comprovante = false);
  bool GerarCFE(const std::string& numero);
  // The sale's document issued under the next number: true when it exists
  // (the failure told otherwise).
  bool PrepararNFCE();
  bool PrepararCFE();
  bool PreparaComprovante();
  // The document the last attempt handed over and whose outcome is not
  // known, settled by the authority's or the SAT's answer.
  TDesfechoDocumento RecuperaDocumentoPendente();

  // Issued and not noted yet (the database did not take it).
  std::optional<TDocumentoPorAnotar> PorAnotar;
  // The key of the undecided NFC-e the contingency document being issued
  // takes the place of.
  std::string ChavePendente;
  // Why the last document could not be built (empty when it was).
  std::string ErroGeracao;
  // The till issues CF-e through the SAT (its mode shown by the screen, or
  // a confirmation on a SAT till): a cancellation cancels with the SAT.
  bool Sat = false;

private:
  TDesfechoDocumento RecuperaNFCePendente(const TDocumentoVenda& doc);
  TDesfechoDocumento RecuperaCFePendente(const TDocumentoVenda& doc);
  // A document the authority or the SAT says was issued, noted; one the
  // database does not take is kept and told (EVendaNaoGravada raised).
  void NotaDocumentoRecuperado(const TDocumentoPorAnotar& emitido);
  bool ConfereDuplicidadeChave();
  void MoverXMLparaValidadas();

  const TCaixaDaVenda& FCaixa;
  TVendaAberta& FVenda;
  TTelaDaVenda& FTela;
  TStatusSefaz& FStatusSefaz;
};
