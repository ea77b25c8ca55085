/*
 * Refuses signing: Assinar ignores its arguments and throws at once, so a caller cannot take an
 * unsigned document for a signed one.
 */
#include "fiscal/dfe/VexoDFeXsMsXml.h"

#include "fiscal/dfe/VexoDFeException.h"

AnsiString TDFeSSLXmlSignMsXml::Assinar(const AnsiString&, const std::string&, const std::string&,
                                        const std::string&, const std::string&, const std::string&,
                                        const std::string&) {
  throw EVexoDFeException("\"Assinar\" não suportado em: " + ClassName());
}
