// Helpers of the NF-e reader tests: small documents around a body of groups,
// and reading a text into a document.
#pragma once

#include <string>

#include "fiscal/nfe/model/vuzNFe.h"
#include "fiscal/nfe/model/vuzNFeR.h"

namespace NFeRTeste {

// The key of the small documents.
inline const std::string CChave = "35240311222333000181650010000001231102030407";

// An NFe element of the given version whose infNFe holds Corpo; Fecho
// follows infNFe (infNFeSupl, Signature).
inline std::string Documento(const std::string& Corpo, const std::string& Versao = "4.00",
                             const std::string& Fecho = "") {
  return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"" + Versao + "\" Id=\"NFe" + CChave +
         "\">" + Corpo + "</infNFe>" + Fecho + "</NFe>";
}

// One item element around its product, taxes and the rest.
inline std::string Item(int nItem, const std::string& Conteudo) {
  return "<det nItem=\"" + std::to_string(nItem) + "\">" + Conteudo + "</det>";
}

// Reads XML into NFe (raising what the reader raises).
inline void Ler(TNFe& NFe, const std::string& XML) {
  TNFeR leitor(NFe);
  leitor.Leitor.Arquivo = XML;
  leitor.LerXml();
}

}  // namespace NFeRTeste
