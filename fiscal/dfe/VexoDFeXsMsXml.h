// VexoDFeXsMsXml: the signer kind xsMsXml. It names the MSXML digital
// signature, a Windows COM component with no counterpart here: the kind can
// be chosen, and signing, checking and validating through it are refused.
#pragma once

#include <string>

#include "fiscal/dfe/VexoDFeSSL.h"

class TDFeSSLXmlSignMsXml : public TDFeSSLXmlSignClass {
public:
  using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;

  std::string ClassName() const override { return "TDFeSSLXmlSignMsXml"; }
  // Raises EVexoDFeException "\"Assinar\" não suportado em: TDFeSSLXmlSignMsXml";
  // Validar refuses as the base class does; VerificarAssinatura checks as
  // the base class does, with libxml2.
  AnsiString Assinar(const AnsiString& ConteudoXML, const std::string& docElement, const std::string& infElement,
                     const std::string& SignatureNode, const std::string& SelectionNamespaces,
                     const std::string& IdSignature, const std::string& IdAttr) override;
};
