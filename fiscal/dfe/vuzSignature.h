// vuzSignature: the enveloped XML-DSig block of one fiscal document. It holds
// the four values that signing produced and writes the Signature element from
// them; the signing itself happens elsewhere, on the finished text.
#pragma once

#include <string>

#include "fiscal/dfe/vuzGerador.h"

class TSignature {
public:
  TGerador Gerador;             // receives the block
  std::string URI;              // "#" + the Id of the signed element
  std::string DigestValue;      // Base64
  std::string SignatureValue;   // Base64
  std::string X509Certificate;  // Base64 DER of the signer's certificate

  TSignature() = default;
  TSignature(const TSignature&) = delete;
  TSignature& operator=(const TSignature&) = delete;

  void Clear();
  // Copies the four values; the writer and its alerts stay.
  void Assign(const TSignature& Source);
  // Writes the block into Gerador.ArquivoFormatoXML (emptied first); true
  // when the writer's alert list is empty afterwards (earlier alerts count).
  bool GerarXML();
};
