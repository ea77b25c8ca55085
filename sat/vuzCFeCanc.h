// vuzCFeCanc: the in-memory cancellation CF-e-SAT. The SAT component fills
// it from the sale being cancelled, sends its application request and loads
// the authorised cancellation back into it; the receipt prints from it.
//
// Its groups are smaller than the CF-e's and live in namespace vuzCFeCanc;
// TCFeCanc itself is also global.
#pragma once

#include <string>

#include "platform/Currency.h"
#include "sat/vuzCFe.h"

namespace vuzCFeCanc {

class TInfCFe : public vuzCFe::TDataHoraCFe {
public:
  double versao = 0;
  std::string ID;      // the cancellation's own key, without "CFe"
  std::string chCanc;  // the cancelled CF-e's key, with its "CFe"
};

// No environment field in the cancellation.
class Tide : public vuzCFe::TideBase {
public:
  void Clear() { *this = Tide(); }
};

class TEmit {
public:
  std::string CNPJ;
  std::string xNome;
  std::string xFant;
  vuzCFe::TenderEmit EnderEmit;
  std::string IE;
  std::string IM;

  void Clear() { *this = TEmit(); }
};

class TDest {
public:
  std::string CNPJCPF;
};

class TTotal {
public:
  Currency vCFe;
};

class TInfAdic {
public:
  vuzCFe::TobsFiscoCollection obsFisco;
};

}  // namespace vuzCFeCanc

class TCFeCanc : public vuzCFe::TDocumentoCFe<TCFeCanc> {
public:
  vuzCFeCanc::TInfCFe infCFe;
  vuzCFeCanc::Tide ide;
  vuzCFeCanc::TEmit Emit;
  vuzCFeCanc::TDest Dest;
  vuzCFeCanc::TTotal Total;
  vuzCFeCanc::TInfAdic InfAdic;
  TSignature signature;

  TCFeCanc() { Clear(); }
  TCFeCanc(const TCFeCanc&) = delete;
  TCFeCanc& operator=(const TCFeCanc&) = delete;

  // Everything but infCFe's date and time back to the defaults.
  void Clear();
  void ClearSessao();

  // The application's request or the whole cancellation, with its XML
  // declaration; kept in XMLOriginal. The writer's alerts are not looked at.
  AnsiString GerarXML(bool ApenasTagsAplicacao);
  // Reads the XML through TCFeCancR (which empties the document first) and
  // keeps the bytes in XMLOriginal.
  void SetXMLString(const AnsiString& AValue);
};

class TLoteCFeCancCollection : public vuzCFe::TCFeLista<TCFeCanc> {};
