// VexoDFeXsLibXml2: the XML signer over libxml2 (the kind xsLibXml2). It
// signs a fiscal document with an enveloped XML-DSig signature (Canonical
// XML 1.0, RSA with the facade's digest), checks such a signature and
// validates a document against an XSD file. Digests and RSA signatures are
// the facade's certificate back-end's.
//
// Documents are parsed without entity substitution, external DTDs or
// network access, option by option on each parse; no process-wide libxml2
// setting is changed.
#pragma once

#include <memory>
#include <string>

#include "fiscal/dfe/VexoDFeSSL.h"

struct _xmlDoc;
struct _xmlNode;
struct _xmlSchema;
struct _xmlSchemaValidCtxt;

// The Canonical XML 1.0 form (without comments) that the signer digests:
// the element with its descendants as a document subset, or the whole
// document for none. Raises EVexoDFeException "Erro ao aplicar
// transformação C14N" where there is none (entity references, relative
// namespace names).
std::string CanonicalizarC14N(_xmlDoc* doc, const _xmlNode* node);

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
  using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;

  std::string ClassName() const override { return "TDFeSSLXmlSignLibXml2"; }

  // Signs the element infElement (by the Id attribute, IdAttr when given,
  // that the Reference URI names; the whole document when the element has
  // none) and appends the Signature as the last child of docElement (the
  // root when empty), replacing an earlier signature. Line breaks and
  // indentation are settled first (blank text between elements dropped,
  // line breaks inside values removed), so the returned text is exactly the
  // text the signature covers. A UTF-8 declaration of the input is kept;
  // otherwise the result has none. Element names may carry a prefix.
  AnsiString Assinar(const AnsiString& ConteudoXML, const std::string& docElement, const std::string& infElement,
                     const std::string& SignatureNode = "", const std::string& SelectionNamespaces = "",
                     const std::string& IdSignature = "", const std::string& IdAttr = "") override;
  // The schema file is compiled once for the process (again when the file
  // changes), and the validation context of the schema last used is kept;
  // the document last signed is validated on the tree the signing built
  // when it is the text that signing gave.
  bool Validar(const AnsiString& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
  // Compiles the schema file now (the first validation would).
  void PrepararSchema(const std::string& ArqSchema) override;
  // True when the Reference URI names exactly one element (infElement when
  // given; the document without the signature when the URI is empty), the
  // digest of that element equals DigestValue and SignatureValue is the
  // signature of SignedInfo by the certificate the signature carries. This
  // is integrity: the certificate is not checked against any authority.
  // The facade's loaded certificate stays as it is.
  bool VerificarAssinatura(const AnsiString& ConteudoXML, std::string& MsgErro, const std::string& infElement = "",
                           const std::string& SignatureNode = "", const std::string& SelectionNamespaces = "",
                           const std::string& IdSignature = "", const std::string& IdAttr = "") override;

  // This signer always looks for a Signature element of the XML-DSig
  // namespace.
  virtual void VerificarValoresPadrao(std::string& SignatureNode, std::string& SelectionNamespaces);

private:
  // The tree of the document last signed and the text it was written as.
  std::shared_ptr<_xmlDoc> FUltimoAssinado;
  std::string FUltimoTexto;
  // The schema last validated against and its validation context.
  std::shared_ptr<_xmlSchema> FSchemaValidacao;
  std::unique_ptr<_xmlSchemaValidCtxt, void (*)(_xmlSchemaValidCtxt*)> FContextoValidacao{nullptr,
                                                                                        LiberarContextoValidacao};
  static void LiberarContextoValidacao(_xmlSchemaValidCtxt* contexto);
};
