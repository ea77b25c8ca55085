// vuzNFeR: the reader of the NF-e / NFC-e XML (a bare NFe element or the
// distribution document nfeProc, layouts 2.00 to 4.00) into the document
// model. It is the inverse of TNFeW and reads by text search through
// TLeitor: no tree, no schema check. Failures are exceptions; nothing else
// is validated.
//
// A read fills the document in place: it changes what it finds, empties the
// lists of the groups it finds, and sets a few stated defaults. Fields of
// groups the text lacks keep what they held, so a clean result needs a
// fresh document.
//
// Date-times read with a UTC offset keep it beside them in the model
// ("...UTC"), so that writing the document again reproduces the offset.
#pragma once

#include <string>
#include <string_view>

#include "platform/Currency.h"
#include "fiscal/dfe/vuzLeitor.h"
#include "fiscal/nfe/model/vuzNFe.h"
#include "platform/DateUtils.h"

class TNFeR {
public:
  TLeitor Leitor;  // the caller puts the whole XML text into Leitor.Arquivo
  TNFe& NFe;       // not owned

  explicit TNFeR(TNFe& AOwner);
  TNFeR(const TNFeR&) = delete;
  TNFeR& operator=(const TNFeR&) = delete;

  // Reads Leitor.Arquivo into NFe; true whenever it returns. An Id without
  // digits or a versao that is no number raises Exception; a malformed date
  // or number where one is required raises EConvertError; the groups before
  // the failure stay read.
  bool LerXml();

private:
  double Versao() const { return NFe.infNFe.GetVersao(); }

  // ---------------------------------------------------- frame, identification and parties (vuzNFeR.cpp)
  void LerInfNFe();
  void LerIde();
  void LerNFref();
  void LerEmit();
  void LerAvulsa();
  void LerDest();
  void LerRetirada();
  void LerEntrega();
  void LerEndereco(TEndereco& Endereco);
  void LerLocal(TLocal& Local);  // retirada and entrega
  void LerautXML();

  // ---------------------------------------------------- items (vuzNFeRItens.cpp)
  void LerDet();
  // The item element at level 1: its product, taxes and devolution.
  void LerDetItem(TDetCollectionItem& Det);
  void LerProd(TProd& Prod);
  void LerProdDI(TProd& Prod);
  void LerProddetExport(TProd& Prod);
  void LerProdVeicProd(TveicProd& Veic);
  void LerProdComb(TComb& Comb);
  void LerImposto(TImposto& Imposto);
  void LerICMS(TICMS& ICMS);
  void LerIPI(TIPI& IPI);
  void LerISSQN(TISSQN& ISSQN);
  void LerDevol(TDetCollectionItem& Det);

  // ---------------------------------------------------- totals to the protocol (vuzNFeRTotais.cpp)
  void LerTotal();
  void LerTransp();
  void LerCobr();
  void Lerpag();
  void LerInfIntermed();
  void LerInfAdic();
  void LerExporta();
  void LerCompra();
  void LerCana();
  void LerInfRespTec();
  void LerSignature();
  void LerInfNFeSupl();
  void LerProtNFe();

  // ---------------------------------------------------- fields of the current group
  std::string Texto(std::string_view TAG);     // tcStr: entities decoded, CDATA unwrapped
  std::string Especial(std::string_view TAG);  // tcEsp: the text as written
  int Inteiro(std::string_view TAG);           // tcInt: the digits; 0 when absent
  Currency Valor(TvuzTipoCampo Tipo, std::string_view TAG);  // a decimal kind held to four decimals
  double Real(TvuzTipoCampo Tipo, std::string_view TAG);     // a decimal kind as a double
  TDateTime Data(TvuzTipoCampo Tipo, std::string_view TAG);  // tcDat, tcHor, tcDatHor; 0 when absent
  // A date-time with the UTC offset it was written with ("" when none).
  TDateTime DataHora(std::string_view TAG, std::string& UTC);

  // A coded field read as text.
  template <class E>
  E Codigo(E (*StrTo)(bool&, std::string_view), std::string_view TAG) {
    bool ok;
    return StrTo(ok, Texto(TAG));
  }
  // A coded field read as an integer, whose decimal text is the code
  // (leading zeros fall away).
  template <class E>
  E CodigoInteiro(E (*StrTo)(bool&, std::string_view), std::string_view TAG) {
    bool ok;
    return StrTo(ok, std::to_string(Inteiro(TAG)));
  }

  // Empties Lista, then appends one item per element Tag cut in turn at
  // level Nivel (1, 2, 3 ... until one is missing) and fills it with Ler,
  // the element being the current group.
  template <class TLista, class TLer>
  void LerLista(int Nivel, std::string_view Tag, TLista& Lista, TLer Ler) {
    Lista.Clear();
    Leitor.rExtraiCada(Nivel, Tag, "", [&](int) { Ler(*Lista.New()); });
  }

  char FAspas = '"';  // the quote of the attributes, for the item numbers
};
