// Signature verification over any text: it answers true, or false with its
// reason, on any component, and never raises; and our canonical form of the document and of
// each element is the one libxml2's canonicaliser gives for the same subset
// (or both have none), since other verifiers compute it with that one.
#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <exception>
#include <memory>

#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/VexoDFeSSL.h"
#include "fiscal/dfe/VexoDFeXsLibXml2.h"
#include "fuzz/Propriedade.h"

namespace {

// The subset of the element Apice: the element, its attributes and
// namespace nodes, and everything below it.
int Visivel(void* Apice, xmlNodePtr Node, xmlNodePtr Pai) {
  const xmlNode* n = Node == nullptr || Node->type == XML_NAMESPACE_DECL || Node->type == XML_ATTRIBUTE_NODE ? Pai : Node;
  for (; n != nullptr; n = n->parent)
    if (n == Apice) return 1;
  return 0;
}

// libxml2's canonical form; "falhou" marks none.
std::string DaLibXml2(xmlDoc* doc, xmlNode* Apice) {
  std::unique_ptr<xmlOutputBuffer, int (*)(xmlOutputBufferPtr)> saida(xmlAllocOutputBuffer(nullptr),
                                                                      xmlOutputBufferClose);
  const int r = Apice == nullptr ? xmlC14NExecute(doc, nullptr, nullptr, XML_C14N_1_0, nullptr, 0, saida.get())
                                 : xmlC14NExecute(doc, Visivel, Apice, XML_C14N_1_0, nullptr, 0, saida.get());
  if (r < 0 || xmlOutputBufferGetContent(saida.get()) == nullptr || xmlOutputBufferGetSize(saida.get()) == 0)
    return "falhou";
  return std::string(reinterpret_cast<const char*>(xmlOutputBufferGetContent(saida.get())),
                     xmlOutputBufferGetSize(saida.get()));
}

std::string Nossa(xmlDoc* doc, xmlNode* Apice) {
  try {
    return CanonicalizarC14N(doc, Apice);
  } catch (const EVexoDFeException&) {
    return "falhou";
  }
}

void ConfereFormasCanonicas(const std::string& XML) {
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlReadMemory(XML.data(), static_cast<int>(XML.size()), nullptr, "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  if (!doc) return;
  fuzz::Exigir(Nossa(doc.get(), nullptr) == DaLibXml2(doc.get(), nullptr), "forma canônica do documento",
               DaLibXml2(doc.get(), nullptr), Nossa(doc.get(), nullptr));
  // Every element, in document order.
  int elementos = 0;
  auto percorrer = [&](auto&& self, xmlNode* n) -> void {
    for (; n != nullptr && elementos < 64; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      ++elementos;
      const std::string libxml2 = DaLibXml2(doc.get(), n), nossa = Nossa(doc.get(), n);
      fuzz::Exigir(nossa == libxml2, "forma canônica do elemento", libxml2, nossa);
      self(self, n->children);
    }
  };
  percorrer(percorrer, xmlDocGetRootElement(doc.get()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Dados, size_t Tamanho) {
  const std::string xml = fuzz::Texto(Dados, Tamanho);
  ConfereFormasCanonicas(xml);

  TDFeSSL ssl;
  ssl.SetSSLCryptLib(cryWinCrypt);
  ssl.SetSSLXmlSignLib(xsLibXml2);
  std::string msg;
  const bool confere = ssl.VerificarAssinatura(xml, msg, "infNFe");
  fuzz::Exigir(!confere || msg.empty(), "uma assinatura que confere não tem mensagem", "", msg);
  fuzz::Exigir(confere || !msg.empty(), "uma assinatura que não confere diz por quê", "um motivo", msg);
  // A component left as it was created checks as the libxml2 signer does.
  TDFeSSL padrao;
  std::string msgPadrao;
  fuzz::Exigir(padrao.VerificarAssinatura(xml, msgPadrao, "infNFe") == confere && msgPadrao == msg,
               "o componente padrão verifica como o de libxml2", msg, msgPadrao);
  return 0;
}
