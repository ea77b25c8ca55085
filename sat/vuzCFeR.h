// vuzCFeR: the reader of the CF-e-SAT XML: the authorised CF-e the SAT
// returns (and its file, when a sale is cancelled or reprinted) and the
// application's request. Besides what the writer writes it reads what only
// the SAT fills: key, versions, serial, number, emission, check digit, QR
// signature, totals, change, the tax authority's observations and the
// signature's values.
#pragma once

#include <string>
#include <string_view>

#include "platform/Currency.h"
#include "fiscal/dfe/vuzLeitor.h"
#include "sat/vuzCFe.h"

// The reading helpers the CF-e and cancellation readers share.
namespace vuzCFeR {
// The key of an Id attribute: upper-cased, every "CFE" removed; the same key
// read from what the writer writes of it.
std::string ChaveDoId(std::string_view Id);
// A decimal field rounded to four decimals; 0 when absent.
Currency Valor(TLeitor& Leitor, std::string_view TAG);
// The signature's values, searched in the whole text.
void LerAssinatura(TLeitor& Leitor, TSignature& Signature);
}  // namespace vuzCFeR

class TCFeR {
public:
  TLeitor Leitor;  // Arquivo: the document's text, without declaration
  TCFe& CFe;       // not owned

  explicit TCFeR(TCFe& AOwner);
  TCFeR(const TCFeR&) = delete;
  TCFeR& operator=(const TCFeR&) = delete;

  // Reads Leitor.Arquivo into the document; a malformed date or time or an
  // item number that is not an integer raises EConvertError, the document
  // then partly filled. An authorised CF-e (with nserieSAT) empties the
  // document first; a request is read over it.
  bool LerXml();

private:
  std::string Texto(std::string_view TAG);
  int Inteiro(std::string_view TAG);
  Currency Valor(std::string_view TAG) { return vuzCFeR::Valor(Leitor, TAG); }
  TDateTime Data(TvuzTipoCampo Tipo, std::string_view TAG);

  void LerInfCFe();
  void LerIde();
  void LerEmit();
  void LerDest();
  void LerEntrega();
  void LerDet();
  void LerDetItem(int nItem);
  void LerDetImpostos(vuzCFe::TImposto& Imposto);
  void LerTotal();
  void LerPgto();
  void LerInfAdic();
  void LerObsFisco(int Nivel, vuzCFe::TobsFiscoCollection& Lista, vuzCFe::TobsFiscoCollection* Copia);
};
