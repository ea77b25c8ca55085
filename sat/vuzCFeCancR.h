// vuzCFeCancR: the reader of the cancellation CF-e-SAT XML. It always empties
// the document first, and reads the issuer's fields even when blank.
#pragma once

#include "fiscal/dfe/vuzLeitor.h"
#include "sat/vuzCFeCanc.h"

class TCFeCancR {
public:
  TLeitor Leitor;       // Arquivo: the document's text
  TCFeCanc& CFeCanc;    // not owned

  explicit TCFeCancR(TCFeCanc& AOwner);
  TCFeCancR(const TCFeCancR&) = delete;
  TCFeCancR& operator=(const TCFeCancR&) = delete;

  // A malformed date or time raises EConvertError, the document then partly
  // filled.
  bool LerXml();
};
