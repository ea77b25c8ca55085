// XML files that come from outside the program (the back office's import
// files, the order module's commands and data) read as data only: no entity
// is expanded, no DTD or other file is loaded and nothing is fetched; a
// document that declares a document type is refused, so that no entity of
// its own can make a small file into a huge text.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>

struct TLiberaXml {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using TDocumentoXml = std::unique_ptr<xmlDoc, TLiberaXml>;

// The file parsed; raises with the parser's text, or when it declares a
// document type.
TDocumentoXml LeArquivoXml(const std::string& arquivo);
