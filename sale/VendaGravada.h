// What the document managers and the sale screen share on a finished sale:
// its records cancelled under a supervisor, its fuel dispensings given back
// to the pumps, a receipt sale cancelled as a whole, and its documents
// printed again.
#pragma once

#include <string>

#include "app/CaixaDaVenda.h"

class TRelDocumento;
class TVexoNFeDANFCEFR;

class TConnection;

// A recorded sale to cancel, by its key (no other sale with the same number
// is touched): who authorised it (0: whoever the record names stays) and
// whether its document is cancelled with it (a receipt, which is its own
// document, or an NFC-e whose cancellation the authority registered).
struct TVendaCancelada {
  std::string Codigo;
  int Supervisor = 0;
  bool Documento = false;
};

// The one place a recorded sale is cancelled, in the caller's transaction:
// its header cancelled, its cancellation to go to the back office and the
// web again, who authorised it and its document's flag; its items; the
// exchange vouchers it took open again.
void CancelaRegistrosDaVenda(TConnection& c, const TVendaCancelada& venda);

// CancelaRegistrosDaVenda in a transaction of its own, then what the sale
// took from outside the till given back: its lines off the order module's
// count (on a module till) and its fuel dispensings pending again. What the
// cashier must be told of them (LiberaAbastecimentos), for the screen that
// cancelled it to show; empty when nothing.
[[nodiscard]] std::string CancelaVendaRegistrada(const TCaixaDaVenda& caixa, const TVendaCancelada& venda);

// On a fuel-station till, the dispensings of the sale's items can be sold
// again. Those the fuel database did not release, in the words the cashier
// is told them ("A venda foi cancelada, mas a base do posto não
// respondeu..."); empty when all were released.
[[nodiscard]] std::string LiberaAbastecimentos(const TCaixaDaVenda& caixa, const std::string& codigo);

// A receipt sale (OFFLINE 2) of the managers.
struct TComprovanteGravado {
  std::string Codigo;     // cupom.CODIGO
  std::string Numero;     // cupom.NUMERO
  std::string Chave;      // cupom.CHAVE_NFCE: the receipt's XML file
  std::string CodCliente;
  bool Cancelado = false;
};

// What cancelling a receipt sale tells the operator (the screen that asked
// shows it): whether it was cancelled now, "Cupom Cancelado" or why not,
// and the dispensings the fuel database kept (LiberaAbastecimentos).
struct TComprovanteCancelado {
  bool Cancelado = false;
  std::string Aviso;
  std::string AvisoPosto;
};

// Cancels a receipt sale: its records (CancelaRegistrosDaVenda), a copy of
// its XML for the web when the till is synchronised, its dispensings. One
// already cancelled is refused, keeping who authorised it.
TComprovanteCancelado CancelaComprovante(const TCaixaDaVenda& caixa, const TComprovanteGravado& venda, int supervisor);

// Prints the DANFE of the loaded document where the till's reports go (a
// queue, or a PDF in the till's folder named by the kind and number).
void ImprimeDANFE(const TCaixaDaVenda& caixa, TVexoNFeDANFCEFR& danfe, const std::string& tipo,
                  const std::string& titulo, const std::string& numero);
// The receipt printer's decimals for the documents loaded in the till's NF-e
// component: three places on a till set to them (CONFERE_CASA_DECIMAL),
// else two, with three for the quantities when a line is weighed or a
// fraction of a unit: a receipt and its reprints show what was sold.
void CasasDecimaisDoRecibo(const TCaixaDaVenda& caixa, TVexoNFeDANFCEFR& danfe);
// The DANFE of the loaded document laid out, with its decimals; raises when
// it has nothing to print.
TRelDocumento& DANFEPreparado(const TCaixaDaVenda& caixa, TVexoNFeDANFCEFR& danfe, const std::string& numero);
// ImprimeDANFE with the DANFE laid out already; the PDF file written (empty
// when printed), which `silencioso` leaves to the caller to tell.
std::string ImprimeDANFE(const TRelDocumento& documento, const std::string& tipo, const std::string& titulo,
                         const std::string& numero, bool silencioso = false);

// What a reprint came to: printed or not, and a receipt's XML not found
// (the path tried), which the screen tells the operator.
struct TReimpressao {
  bool Impressa = false;
  std::string XmlNaoEncontrado;
};

// Prints a receipt sale again from its XML (the file in CHAVE_NFCE, else
// the receipts folder's file of that key under the sale's date) with the
// receipt template; not printed when that file is missing.
TReimpressao ReimprimeComprovante(const TCaixaDaVenda& caixa, const std::string& chave, double data,
                                  const std::string& numero);

// The copy of a finished sale's document file for the web upload, in the
// "snd" folder beside the program, with its companion naming the customer.
void SubirCupomWeb(const std::string& arquivo, bool cancelado, const std::string& codcli);

// The number of the most recent sale (the one given, when given), six digits.
std::string NumeroDaVenda(const TCaixaDaVenda& caixa, const std::string& numcup);
// A finished sale's document printed again: the sale of that number (empty:
// the most recent one). Not printed when there is none, or its document is
// cancelled, unauthorised, missing or a contingency one (printed from the
// NFC-e manager); only a receipt's missing XML is the operator's to be told,
// an NFC-e's goes to the log.
TReimpressao ReimprimeVenda(const TCaixaDaVenda& caixa, const std::string& numcup);
