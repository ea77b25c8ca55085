/*
 * Parses a file with libxml2 into an owning pointer; a parse failure or a DOCTYPE becomes an
 * exception.
 */
#include "app/ArquivoXml.h"

#include <libxml/parser.h>

#include "platform/SysUtils.h"

TDocumentoXml LeArquivoXml(const std::string& arquivo) {
  // libxml2 keeps its last error between calls: cleared here, an earlier file's message is not
  // raised for this one.
  xmlResetLastError();
  TDocumentoXml doc(xmlReadFile(arquivo.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) {
    const xmlError* erro = xmlGetLastError();
    throw Exception(erro && erro->message ? Trim(erro->message) : "documento XML inválido");
  }
  if (doc->intSubset || doc->extSubset) throw Exception("o documento declara um tipo de documento (DOCTYPE), que não é aceito");
  return doc;
}
