#include "fiscal/dfe/VexoDFeXsLibXml2.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/VexoDFeException.h"
#include "fiscal/dfe/VexoDFeOpenSSL.h"
#include "fiscal/dfe/VexoDFeUtil.h"

namespace {

constexpr const char* CNamespaceDSig = "http://www.w3.org/2000/09/xmldsig#";
// No entity substitution (XML_PARSE_NOENT), no external DTD
// (XML_PARSE_DTDLOAD), no network; errors are reported by the result, not
// printed.
constexpr int COpcoesLeitura = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

// A Signature with its certificate takes about 2.5 KB for a 2048-bit key.
constexpr size_t CEspacoAssinatura = 4096;

const std::string CErroInterpretar = "Erro: Falha ao interpretar o XML \"xmlParseDoc\"";
const std::string CErroRaiz = "Erro: Falha ao localizar o nó Raiz";
const std::string CErroAssinatura = "Erro: Falha ao localizar o nó de Assinatura";

struct TLibXmlFree {
  void operator()(xmlDoc* p) const { xmlFreeDoc(p); }
  void operator()(xmlSchemaParserCtxt* p) const { xmlSchemaFreeParserCtxt(p); }
  void operator()(xmlSchema* p) const { xmlSchemaFree(p); }
  void operator()(xmlSchemaValidCtxt* p) const { xmlSchemaFreeValidCtxt(p); }
  void operator()(xmlBuffer* p) const { xmlBufferFree(p); }
};
using XmlDoc = std::unique_ptr<xmlDoc, TLibXmlFree>;

void InitLibXML2() {
  static std::once_flag iniciada;
  std::call_once(iniciada, [] { xmlInitParser(); });
}

XmlDoc LerXML(std::string_view Texto, const char* Codificacao = nullptr) {
  return XmlDoc(xmlReadMemory(Texto.data(), static_cast<int>(Texto.size()), nullptr, Codificacao, COpcoesLeitura));
}

// The text without the XML declaration it starts with.
std::string_view SemDeclaracao(std::string_view Texto) {
  const size_t inicio = Texto.find_first_not_of(" \t\r\n");
  // "<?xml" followed by a blank: another instruction ("<?xml-stylesheet")
  // is content and stays.
  const bool declaracao = inicio != std::string_view::npos && Texto.compare(inicio, 5, "<?xml") == 0 &&
                          inicio + 5 < Texto.size() && std::string_view(" \t\r\n").find(Texto[inicio + 5]) != std::string_view::npos;
  const size_t fim = declaracao ? Texto.find("?>", inicio) : std::string_view::npos;
  return fim == std::string_view::npos ? Texto : Texto.substr(fim + 2);
}

std::string_view NomeLocal(std::string_view Nome) {
  size_t p = Nome.find(':');
  return p == std::string_view::npos ? Nome : Nome.substr(p + 1);
}

std::string_view Texto(const xmlChar* s) {
  return s == nullptr ? std::string_view() : reinterpret_cast<const char*>(s);
}

std::string NomeQualificado(const xmlNode* node) {
  std::string nome(Texto(node->name));
  return node->ns != nullptr && node->ns->prefix != nullptr ? std::string(Texto(node->ns->prefix)) + ":" + nome : nome;
}

std::string Propriedade(xmlNode* node, const std::string& nome) {
  xmlChar* valor = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(nome.c_str()));
  std::string resultado(Texto(valor));
  xmlFree(valor);
  return resultado;
}

std::string Conteudo(const xmlNode* node) {
  if (node == nullptr) return "";
  xmlChar* valor = xmlNodeGetContent(node);
  std::string resultado(Texto(valor));
  xmlFree(valor);
  return resultado;
}

// ------------------------------------------------------------ finding elements
bool LibXmlNodeWasFound(const xmlNode* node, std::string_view NodeName, std::string_view NameSpace) {
  return node != nullptr && node->type == XML_ELEMENT_NODE && Texto(node->name) == NodeName &&
         (NameSpace.empty() || (node->ns != nullptr && Texto(node->ns->href) == NameSpace));
}

// The node itself when it matches (or no name is given), else the first
// match of its descendants in document order.
xmlNode* LibXmlLookUpNode(xmlNode* node, std::string_view NodeName, std::string_view NameSpace = "") {
  if (node == nullptr) return nullptr;
  if (Trim(NodeName).empty() || LibXmlNodeWasFound(node, NodeName, NameSpace)) return node;
  for (xmlNode* filho = node->children; filho != nullptr; filho = filho->next) {
    if (filho->type != XML_ELEMENT_NODE) continue;
    if (xmlNode* achado = LibXmlLookUpNode(filho, NodeName, NameSpace)) return achado;
  }
  return nullptr;
}

// The signature of the signed element: among its parent's last children,
// after it among its siblings, as the root's last child, or after the root.
xmlNode* LibXmlFindSignatureNode(xmlDoc* doc, std::string_view SignatureNode, std::string_view NameSpace,
                                 std::string_view infElement) {
  xmlNode* raiz = xmlDocGetRootElement(doc);
  if (raiz == nullptr) return nullptr;
  auto assinatura = [&](const xmlNode* n) { return LibXmlNodeWasFound(n, NomeLocal(SignatureNode), NameSpace); };
  if (xmlNode* assinado = LibXmlLookUpNode(raiz, NomeLocal(infElement))) {
    xmlNode* pai = assinado->parent;
    if (pai != nullptr && pai->type == XML_ELEMENT_NODE && !Texto(pai->name).empty())
      for (xmlNode* n = pai->last; n != nullptr && n != assinado; n = n->prev)
        if (assinatura(n)) return n;
    for (xmlNode* n = assinado->next; n != nullptr; n = n->next)
      if (assinatura(n)) return n;
  }
  if (assinatura(raiz->last)) return raiz->last;
  for (xmlNode* n = raiz->next; n != nullptr; n = n->next)
    if (assinatura(n)) return n;
  return nullptr;
}

// The element whose identifier attribute is the URI's fragment; none when
// the URI is not a same-document reference or more than one element holds
// that identifier.
xmlNode* ElementoReferenciado(xmlNode* raiz, std::string_view URI, const std::string& IdAttr) {
  if (URI.size() < 2 || URI[0] != '#') return nullptr;
  const std::string id(URI.substr(1));
  xmlNode* achado = nullptr;
  int quantos = 0;
  auto procurar = [&](auto&& self, xmlNode* node) -> void {
    for (; node != nullptr; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      if (xmlHasProp(node, reinterpret_cast<const xmlChar*>(IdAttr.c_str())) != nullptr &&
          Propriedade(node, IdAttr) == id) {
        achado = node;
        ++quantos;
      }
      self(self, node->children);
    }
  };
  procurar(procurar, raiz);
  return quantos == 1 ? achado : nullptr;
}

// ------------------------------------------------------------ line breaks
// Blank text between elements (indentation) is dropped, line breaks inside
// values are removed: what is digested is what is written out. Whether
// anything changed.
bool AcertarQuebrasDeLinha(xmlNode* node) {
  bool alterado = false;
  bool temElementos = false;
  for (xmlNode* filho = node->children; filho != nullptr; filho = filho->next)
    temElementos = temElementos || filho->type == XML_ELEMENT_NODE;
  for (xmlNode* filho = node->children; filho != nullptr;) {
    xmlNode* proximo = filho->next;
    if (filho->type == XML_ELEMENT_NODE) {
      alterado = AcertarQuebrasDeLinha(filho) || alterado;
    } else if (filho->type == XML_TEXT_NODE && temElementos && xmlIsBlankNode(filho)) {
      xmlUnlinkNode(filho);
      xmlFreeNode(filho);
      alterado = true;
    } else if (filho->type == XML_TEXT_NODE || filho->type == XML_CDATA_SECTION_NODE) {
      std::string_view texto = Texto(filho->content);
      if (texto.find_first_of("\r\n") != std::string_view::npos) {
        std::string semQuebras = RemoveString("\n", RemoveString("\r", texto));
        xmlNodeSetContentLen(filho, reinterpret_cast<const xmlChar*>(semQuebras.data()),
                             static_cast<int>(semQuebras.size()));
        alterado = true;
      }
    }
    filho = proximo;
  }
  return alterado;
}

// Whether the text may hold what AcertarQuebrasDeLinha changes: a line break
// (written, or as a character reference), or blanks right after a tag
// (indentation, or a value that begins with them). A document written on one
// line holds none, and its tree need not be walked.
bool PodeTerQuebrasDeLinha(std::string_view texto) {
  if (texto.find('\n') != std::string_view::npos || texto.find('\r') != std::string_view::npos ||
      texto.find("&#") != std::string_view::npos)
    return true;
  for (size_t i = texto.find('>'); i != std::string_view::npos && i + 1 < texto.size(); i = texto.find('>', i + 1))
    if (texto[i + 1] == ' ' || texto[i + 1] == '\t') return true;
  return false;
}

// ------------------------------------------------------------ canonical XML
// Canonical XML 1.0 without comments, written straight from the tree. It
// gives the bytes of libxml2's canonicaliser (xmlC14NExecute, which xmlsec1
// uses) for the same subset, failures included, at a fifth of its cost: that
// one builds and sorts two lists for every element and writes token by
// token, and took more time than the RSA signature.
const std::string CErroC14N = "Erro ao aplicar transformação C14N";

enum class TEscapeC14N { Texto, Atributo, Instrucao };

// Text escapes &, <, > and CR; attribute values &, <, ", TAB, LF and CR;
// processing instructions CR alone.
void EscaparC14N(std::string& Saida, std::string_view Valor, TEscapeC14N Modo) {
  size_t inicio = 0;
  for (size_t i = 0; i < Valor.size(); ++i) {
    const char* troca = nullptr;
    switch (Valor[i]) {
      case '&': troca = Modo == TEscapeC14N::Instrucao ? nullptr : "&amp;"; break;
      case '<': troca = Modo == TEscapeC14N::Instrucao ? nullptr : "&lt;"; break;
      case '>': troca = Modo == TEscapeC14N::Texto ? "&gt;" : nullptr; break;
      case '"': troca = Modo == TEscapeC14N::Atributo ? "&quot;" : nullptr; break;
      case '\t': troca = Modo == TEscapeC14N::Atributo ? "&#x9;" : nullptr; break;
      case '\n': troca = Modo == TEscapeC14N::Atributo ? "&#xA;" : nullptr; break;
      case '\r': troca = "&#xD;"; break;
      default: break;
    }
    if (troca == nullptr) continue;
    Saida.append(Valor.substr(inicio, i - inicio));
    Saida += troca;
    inicio = i + 1;
  }
  Saida.append(Valor.substr(inicio));
}

bool NamespaceXml(const xmlNs* ns) {
  return ns != nullptr && Texto(ns->prefix) == "xml" && Texto(ns->href) == Texto(XML_XML_NAMESPACE);
}

// The subset is the element Apice with its descendants (the whole document
// for none) less the subtree Excluido. As libxml2's, the walk goes over the
// whole document and refuses entity references and relative namespace names
// wherever they are.
class TCanonico {
public:
  TCanonico(const xmlNode* Apice, const xmlNode* Excluido) : FApice(Apice), FExcluido(Excluido) {}

  // Reserva: about the size of the result, so that it is not copied as it
  // grows.
  std::string Executar(const xmlDoc* doc, size_t Reserva = 0) {
    FSaida.reserve(Reserva);
    // Nothing is written of an element inside the excluded subtree.
    for (const xmlNode* n = FApice; n != nullptr; n = n->parent)
      if (n == FExcluido) throw EVexoDFeException(CErroC14N);
    Filhos(reinterpret_cast<const xmlNode*>(doc), FApice == nullptr);
    if (FSaida.empty()) throw EVexoDFeException(CErroC14N);
    return std::move(FSaida);
  }

private:
  const xmlNode* FApice;
  const xmlNode* FExcluido;
  // Where processing instructions fall: before, inside or after the
  // outermost element written.
  enum { Antes, Dentro, Depois } FPosicao = Antes;
  std::string FSaida;

  void Filhos(const xmlNode* pai, bool visivel) {
    for (const xmlNode* n = pai->children; n != nullptr; n = n->next) {
      switch (n->type) {
        case XML_ELEMENT_NODE: Elemento(n, visivel); break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
          if (visivel) EscaparC14N(FSaida, Texto(n->content), TEscapeC14N::Texto);
          break;
        case XML_PI_NODE:
          if (visivel) Instrucao(n);
          break;
        case XML_COMMENT_NODE:
        case XML_DTD_NODE:
        case XML_DOCUMENT_TYPE_NODE:
        case XML_ELEMENT_DECL:
        case XML_ATTRIBUTE_DECL:
        case XML_ENTITY_DECL:
        case XML_XINCLUDE_START:
        case XML_XINCLUDE_END: break;
        default: throw EVexoDFeException(CErroC14N);  // entity references among them
      }
    }
  }

  void Elemento(const xmlNode* e, bool visivelPai) {
    RecusarNamespacesRelativos(e);
    const bool visivel = (visivelPai || e == FApice) && e != FExcluido;
    const bool paiNaSaida = visivelPai && e->parent->type == XML_ELEMENT_NODE;
    const bool externo = visivel && !paiNaSaida;
    if (externo) FPosicao = Dentro;
    if (visivel) {
      FSaida += '<';
      Nome(e->ns, e->name);
      Namespaces(e, paiNaSaida);
      Atributos(e, paiNaSaida);
      FSaida += '>';
    }
    Filhos(e, visivel);
    if (visivel) {
      FSaida += "</";
      Nome(e->ns, e->name);
      FSaida += '>';
    }
    if (externo) FPosicao = Depois;
  }

  void Nome(const xmlNs* ns, const xmlChar* nome) {
    if (ns != nullptr && !Texto(ns->prefix).empty()) {
      FSaida += Texto(ns->prefix);
      FSaida += ':';
    }
    FSaida += Texto(nome);
  }

  // The outermost element carries every namespace in scope; the others the
  // declarations that change what their parent has.
  void Namespaces(const xmlNode* e, bool paiNaSaida) {
    std::vector<const xmlNs*> lista;
    if (!paiNaSaida) {
      if (xmlNs** emEscopo = xmlGetNsList(e->doc, e)) {
        for (xmlNs** ns = emEscopo; *ns != nullptr; ++ns)
          if (!NamespaceXml(*ns) && !Texto((*ns)->href).empty()) lista.push_back(*ns);
        xmlFree(emEscopo);
      }
    } else {
      for (const xmlNs* ns = e->nsDef; ns != nullptr; ns = ns->next) {
        if (NamespaceXml(ns)) continue;
        const xmlNs* herdado = xmlSearchNs(e->doc, e->parent, ns->prefix);
        if (herdado != nullptr ? Texto(herdado->href) != Texto(ns->href) : !Texto(ns->href).empty())
          lista.push_back(ns);
      }
    }
    std::sort(lista.begin(), lista.end(),
              [](const xmlNs* a, const xmlNs* b) { return Texto(a->prefix) < Texto(b->prefix); });
    for (const xmlNs* ns : lista) {
      FSaida += ns->prefix == nullptr ? " xmlns" : " xmlns:";
      FSaida += Texto(ns->prefix);
      FSaida += "=\"";
      FSaida += Texto(ns->href);
      FSaida += '"';
    }
  }

  // Sorted by namespace name and local name; the outermost element also
  // takes the xml: attributes it inherits.
  void Atributos(const xmlNode* e, bool paiNaSaida) {
    auto chave = [](const xmlAttr* a) {
      return std::pair(a->ns == nullptr ? std::string_view() : Texto(a->ns->href), Texto(a->name));
    };
    std::vector<const xmlAttr*> lista;
    for (const xmlAttr* a = e->properties; a != nullptr; a = a->next) lista.push_back(a);
    if (!paiNaSaida)
      for (const xmlNode* n = e->parent; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent)
        for (const xmlAttr* a = n->properties; a != nullptr; a = a->next)
          if (NamespaceXml(a->ns) &&
              std::none_of(lista.begin(), lista.end(), [&](const xmlAttr* b) { return chave(b) == chave(a); }))
            lista.push_back(a);
    // One name under two prefixes (a namespace error libxml2 lets through)
    // comes out last written first, as libxml2 writes it.
    std::reverse(lista.begin(), lista.end());
    std::stable_sort(lista.begin(), lista.end(),
                     [&](const xmlAttr* a, const xmlAttr* b) { return chave(a) < chave(b); });
    for (const xmlAttr* a : lista) {
      FSaida += ' ';
      Nome(a->ns, a->name);
      FSaida += "=\"";
      EscaparC14N(FSaida, Conteudo(reinterpret_cast<const xmlNode*>(a)), TEscapeC14N::Atributo);
      FSaida += '"';
    }
  }

  // Before the outermost element a line break follows it, after it one
  // precedes it.
  void Instrucao(const xmlNode* pi) {
    FSaida += FPosicao == Depois ? "\n<?" : "<?";
    FSaida += Texto(pi->name);
    if (!Texto(pi->content).empty()) {
      FSaida += ' ';
      EscaparC14N(FSaida, Texto(pi->content), TEscapeC14N::Instrucao);
    }
    FSaida += FPosicao == Antes ? "?>\n" : "?>";
  }

  static void RecusarNamespacesRelativos(const xmlNode* e) {
    for (const xmlNs* ns = e->nsDef; ns != nullptr; ns = ns->next) {
      if (Texto(ns->href).empty()) continue;
      xmlURI* uri = xmlParseURI(reinterpret_cast<const char*>(ns->href));
      const bool absoluto = uri != nullptr && uri->scheme != nullptr && *uri->scheme != '\0';
      xmlFreeURI(uri);
      if (!absoluto) throw EVexoDFeException(CErroC14N);
    }
  }
};

// The element (the whole document for none) as a document subset, so that
// it carries the namespaces it inherits, less the excluded subtree. The root
// element is a subset like any other: what lies outside it (instructions
// before or after it) is not part of it.
std::string CanonC14n(xmlDoc* doc, const xmlNode* node, const xmlNode* excluido = nullptr, size_t Reserva = 0) {
  return TCanonico(node, excluido).Executar(doc, Reserva);
}

// ------------------------------------------------------------ writing
// The node (the whole document for none) as text: no declaration, empty
// elements as a start and an end tag, nothing added between nodes.
std::string Serializar(xmlDoc* doc, xmlNode* node = nullptr) {
  std::unique_ptr<xmlBuffer, TLibXmlFree> buffer(xmlBufferCreate());
  xmlSaveCtxt* ctxt = xmlSaveToBuffer(buffer.get(), "UTF-8", XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY);
  if (ctxt == nullptr) throw EVexoDFeException("Erro ao gravar o XML assinado");
  if (node != nullptr)
    xmlSaveTree(ctxt, node);
  else
    for (xmlNode* n = doc->children; n != nullptr; n = n->next) xmlSaveTree(ctxt, n);
  if (xmlSaveClose(ctxt) < 0) throw EVexoDFeException("Erro ao gravar o XML assinado");
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())), xmlBufferLength(buffer.get()));
}

std::string DumpNode(xmlDoc* doc, xmlNode* node) {
  std::unique_ptr<xmlBuffer, TLibXmlFree> buffer(xmlBufferCreate());
  xmlNodeDump(buffer.get(), doc, node, 0, 0);
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())), xmlBufferLength(buffer.get()));
}

std::string TextoAtributo(std::string_view Valor) {
  std::string texto;
  for (char c : Valor) {
    switch (c) {
      case '&': texto += "&amp;"; break;
      case '<': texto += "&lt;"; break;
      case '"': texto += "&quot;"; break;
      default: texto += c;
    }
  }
  return texto;
}

// The signature skeleton in a small document of its own, inside an element
// that carries what the element receiving it hands down (the namespaces in
// scope and the inherited xml: attributes): the canonical SignedInfo made
// there is the one it has once in place, without walking the whole document.
XmlDoc EsqueletoNoContexto(xmlDoc* doc, xmlNode* Destino, const std::string& Esqueleto) {
  std::string envoltorio = "<a";
  if (xmlNs** lista = xmlGetNsList(doc, Destino)) {
    for (xmlNs** ns = lista; *ns != nullptr; ++ns)
      envoltorio += ((*ns)->prefix == nullptr ? std::string(" xmlns") : " xmlns:" + std::string(Texto((*ns)->prefix))) +
                    "=\"" + TextoAtributo(Texto((*ns)->href)) + "\"";
    xmlFree(lista);
  }
  std::vector<std::string> herdados;
  for (xmlNode* n = Destino; n != nullptr && n->type == XML_ELEMENT_NODE; n = n->parent)
    for (xmlAttr* a = n->properties; a != nullptr; a = a->next) {
      const std::string nome(Texto(a->name));
      if (a->ns == nullptr || Texto(a->ns->href) != Texto(XML_XML_NAMESPACE) ||
          std::find(herdados.begin(), herdados.end(), nome) != herdados.end())
        continue;
      herdados.push_back(nome);
      envoltorio += " xml:" + nome + "=\"" + TextoAtributo(Conteudo(reinterpret_cast<xmlNode*>(a))) + "\"";
    }
  XmlDoc esqueleto = LerXML(envoltorio + ">" + Esqueleto + "</a>");
  if (!esqueleto) throw EVexoDFeException("Erro ao selecionar os elementos do XML.");
  return esqueleto;
}

void Preencher(xmlNode* assinatura, const char* Elemento, const std::string& Valor) {
  xmlNode* node = LibXmlLookUpNode(assinatura, Elemento, CNamespaceDSig);
  if (node == nullptr) throw EVexoDFeException(std::string("Node ") + Elemento + " não encontrado");
  xmlNodeSetContentLen(node, reinterpret_cast<const xmlChar*>(Valor.data()), static_cast<int>(Valor.size()));
}

void IgnorarErro(void*, xmlError*) {}

void GuardarErro(void* dados, xmlError* erro) {
  if (erro == nullptr) return;
  *static_cast<std::string*>(dados) =
      std::to_string(erro->code) + " - " + (erro->message == nullptr ? "" : erro->message);
}

// ------------------------------------------------------------ compiled schemas
// Compiling the NF-e schema costs far more than validating a document with
// it: each file is compiled once for the process and compiled again when the
// file changes (its time or size). A compiled schema is only read while
// validating, each validation with a context of its own, so threads share
// it; one that a reload replaced lives on until its last validation ends.
struct TSchemaCompilado {
  std::shared_ptr<xmlSchema> Schema;
  struct timespec Alterado {};
  off_t Tamanho = -1;
};

std::shared_ptr<xmlSchema> SchemaCompilado(const std::string& ArqSchema, std::string& MsgErro) {
  static std::mutex trava;
  static std::map<std::string, TSchemaCompilado> compilados;
  struct stat dados {};
  const bool existe = stat(ArqSchema.c_str(), &dados) == 0;
  std::lock_guard<std::mutex> guarda(trava);
  TSchemaCompilado& compilado = compilados[ArqSchema];
  if (compilado.Schema && existe && dados.st_size == compilado.Tamanho &&
      dados.st_mtim.tv_sec == compilado.Alterado.tv_sec && dados.st_mtim.tv_nsec == compilado.Alterado.tv_nsec)
    return compilado.Schema;

  compilado = TSchemaCompilado();
  std::unique_ptr<xmlSchemaParserCtxt, TLibXmlFree> parser(xmlSchemaNewParserCtxt(ArqSchema.c_str()));
  if (!parser) {
    MsgErro = "Error: não foi possivel criar um contexto de validação para o Schema";
    return nullptr;
  }
  xmlSchemaSetParserStructuredErrors(parser.get(), IgnorarErro, nullptr);
  std::shared_ptr<xmlSchema> schema(xmlSchemaParse(parser.get()), xmlSchemaFree);
  if (!schema) {
    MsgErro = "Erro: Schema inválido";
    return nullptr;
  }
  compilado.Schema = schema;
  compilado.Alterado = dados.st_mtim;
  compilado.Tamanho = existe ? dados.st_size : -1;
  return schema;
}

}  // namespace

std::string CanonicalizarC14N(xmlDoc* doc, const xmlNode* node) { return CanonC14n(doc, node); }

void TDFeSSLXmlSignLibXml2::LiberarContextoValidacao(xmlSchemaValidCtxt* contexto) { xmlSchemaFreeValidCtxt(contexto); }

void TDFeSSLXmlSignLibXml2::VerificarValoresPadrao(std::string& SignatureNode, std::string& SelectionNamespaces) {
  SignatureNode = "Signature";
  SelectionNamespaces = CNamespaceDSig;
}

AnsiString TDFeSSLXmlSignLibXml2::Assinar(const AnsiString& ConteudoXML, const std::string& docElement,
                                          const std::string& infElement, const std::string& SignatureNode,
                                          const std::string& SelectionNamespaces, const std::string& IdSignature,
                                          const std::string& IdAttr) {
  InitLibXML2();
  // The text is UTF-8 whatever another declaration says.
  const bool declaradoUTF8 = XmlEhUTF8(ConteudoXML);
  const std::string_view corpo = SemDeclaracao(ConteudoXML);
  // The room for the result is taken before the tree is built: taken after,
  // it lies above the tree's memory, and freeing it hands all of that back to
  // the system (glibc trims the heap), to be faulted in again by the next
  // signing.
  std::string assinadoTexto;
  assinadoTexto.reserve(ConteudoXML.size() + CEspacoAssinatura);
  XmlDoc doc = LerXML(corpo, "UTF-8");
  if (!doc) throw EVexoDFeException(CErroInterpretar);
  xmlNode* raiz = xmlDocGetRootElement(doc.get());
  if (raiz == nullptr) throw EVexoDFeException(CErroRaiz);
  bool alterado = PodeTerQuebrasDeLinha(corpo) && AcertarQuebrasDeLinha(raiz);

  std::string noAssinatura = SignatureNode, namespaces = SelectionNamespaces;
  VerificarValoresPadrao(noAssinatura, namespaces);
  if (xmlNode* anterior = LibXmlFindSignatureNode(doc.get(), noAssinatura, namespaces, infElement)) {
    xmlUnlinkNode(anterior);
    xmlFreeNode(anterior);
    alterado = true;
  }

  // The Reference URI names the element that is digested.
  xmlNode* assinado = nullptr;
  if (!infElement.empty()) {
    assinado = LibXmlLookUpNode(raiz, NomeLocal(infElement));
    if (assinado == nullptr) throw EVexoDFeException(CErroAssinatura);
  }
  const std::string uri = assinado == nullptr ? "" : Propriedade(assinado, IdAttr.empty() ? "Id" : IdAttr);
  const std::string referencia = CanonC14n(doc.get(), uri.empty() ? nullptr : assinado, nullptr, corpo.size());
  const AnsiString digestValue = FpDFeSSL.CalcHash(referencia, FpDFeSSL.SSLDgst, outBase64);

  xmlNode* destino = LibXmlLookUpNode(raiz, NomeLocal(docElement));
  if (destino == nullptr) throw EVexoDFeException("Nenhum elemento encontrado");
  XmlDoc esqueleto =
      EsqueletoNoContexto(doc.get(), destino, SignatureElement(uri, true, IdSignature, FpDFeSSL.SSLDgst));
  xmlNode* assinatura = xmlFirstElementChild(xmlDocGetRootElement(esqueleto.get()));
  Preencher(assinatura, "DigestValue", digestValue);
  xmlNode* signedInfo = LibXmlLookUpNode(assinatura, "SignedInfo", CNamespaceDSig);
  if (signedInfo == nullptr) throw EVexoDFeException("Node SignedInfo não encontrado");
  Preencher(assinatura, "SignatureValue",
            FpDFeSSL.CalcHash(CanonC14n(esqueleto.get(), signedInfo), FpDFeSSL.SSLDgst, outBase64, true));
  Preencher(assinatura, "X509Certificate", FpDFeSSL.DadosCertificado().DERBase64);
  xmlNode* copia = xmlDocCopyNode(assinatura, doc.get(), 1);
  if (copia == nullptr || xmlAddChild(destino, copia) == nullptr)
    throw EVexoDFeException("Erro ao selecionar os elementos do XML.");

  // When the tree is what the input says, the input's own text is kept and
  // the signature goes in before the root's end tag; otherwise the tree is
  // written out.
  const std::string fimRaiz = "</" + NomeQualificado(raiz) + ">";
  if (declaradoUTF8) assinadoTexto = CUTF8DeclaracaoXML;
  if (!alterado && destino == raiz && corpo.starts_with('<') && corpo.ends_with(fimRaiz)) {
    assinadoTexto.append(corpo.substr(0, corpo.size() - fimRaiz.size()))
        .append(Serializar(doc.get(), copia))
        .append(fimRaiz);
  } else {
    assinadoTexto += Serializar(doc.get());
  }
  // The tree is the signed text: a validation of that text that follows
  // needs no parse of its own.
  FUltimoTexto = SemDeclaracao(assinadoTexto);
  FUltimoAssinado = std::shared_ptr<xmlDoc>(doc.release(), xmlFreeDoc);
  return assinadoTexto;
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const AnsiString& ConteudoXML, std::string& MsgErro,
                                                const std::string& infElement, const std::string& SignatureNode,
                                                const std::string& SelectionNamespaces, const std::string&,
                                                const std::string& IdAttr) {
  MsgErro.clear();
  InitLibXML2();
  XmlDoc doc = LerXML(ConteudoXML);
  if (!doc) {
    MsgErro = VexoStr(CErroInterpretar);
    return false;
  }
  xmlNode* raiz = xmlDocGetRootElement(doc.get());
  if (raiz == nullptr) {
    MsgErro = VexoStr(CErroRaiz);
    return false;
  }
  std::string noAssinatura = SignatureNode, namespaces = SelectionNamespaces;
  VerificarValoresPadrao(noAssinatura, namespaces);
  xmlNode* assinatura = LibXmlFindSignatureNode(doc.get(), noAssinatura, namespaces, infElement);
  if (assinatura == nullptr) {
    MsgErro = VexoStr(CErroAssinatura);
    return false;
  }

  // A signature method this signer does not know is a signature that does
  // not check out.
  TSSLDgst digest;
  try {
    digest = GetSignDigestAlgorithm(DumpNode(doc.get(), assinatura));
  } catch (const EVexoDFeException& e) {
    MsgErro = e.what();
    return false;
  }
  xmlNode* reference = LibXmlLookUpNode(assinatura, "Reference", CNamespaceDSig);
  xmlNode* signedInfo = LibXmlLookUpNode(assinatura, "SignedInfo", CNamespaceDSig);
  const std::string uri = reference == nullptr ? "" : Propriedade(reference, "URI");
  const AnsiString digestValue = DeBase64(Conteudo(LibXmlLookUpNode(assinatura, "DigestValue", CNamespaceDSig)));
  const AnsiString signatureValue = DeBase64(Conteudo(LibXmlLookUpNode(assinatura, "SignatureValue", CNamespaceDSig)));
  const std::string certificado = Conteudo(LibXmlLookUpNode(assinatura, "X509Certificate", CNamespaceDSig));
  if (reference == nullptr || signedInfo == nullptr) {
    MsgErro = VexoStr(CErroAssinatura);
    return false;
  }

  // A text that has no canonical form (an entity reference, a relative
  // namespace name) is a document whose signature does not check out.
  const auto canonico = [&](const xmlNode* node, const xmlNode* excluido, std::string& saida) {
    try {
      saida = CanonC14n(doc.get(), node, excluido);
      return true;
    } catch (const EVexoDFeException& e) {
      MsgErro = e.what();
      return false;
    }
  };
  std::string referencia;
  if (uri.empty()) {
    if (!canonico(nullptr, assinatura, referencia)) return false;
  } else {
    xmlNode* alvo = ElementoReferenciado(raiz, uri, IdAttr.empty() ? "Id" : IdAttr);
    if (alvo == nullptr || (!infElement.empty() && Texto(alvo->name) != NomeLocal(infElement))) {
      MsgErro = "Referência \"" + uri + "\" da assinatura não corresponde ao elemento \"" + infElement + "\"";
      return false;
    }
    for (const xmlNode* n = alvo; n != nullptr; n = n->parent)
      if (n == assinatura) {
        MsgErro = "Referência \"" + uri + "\" da assinatura aponta para dentro da própria assinatura";
        return false;
      }
    if (!canonico(alvo, assinatura, referencia)) return false;
  }

  EVP_MDPtr md = CarregarDigest(digest);
  if (digestValue.empty() || !md || !ConferirDigest(referencia, md.get(), digestValue)) {
    MsgErro = VexoStr(Format("DigestValue não confere. Conteúdo de \"%s\" foi alterado", infElement));
    return false;
  }
  std::string signedInfoCanonico;
  if (!canonico(signedInfo, nullptr, signedInfoCanonico)) return false;
  // The signature's own certificate checks it; the facade's loaded
  // certificate (the shop's, for the next signing) is not touched.
  X509Ptr cert = LerCertificadoX509Base64(certificado);
  if (!cert) {
    MsgErro = "Erro ao ler <X509Data> da Assinatura";
    return false;
  }
  if (signatureValue.empty()) {
    MsgErro = "SignatureValue ausente ou inválido na Assinatura";
    return false;
  }
  if (!VerificarAssinaturaDados(signedInfoCanonico, md.get(), cert.get(), signatureValue)) {
    MsgErro = "SignatureValue não confere com o certificado da Assinatura";
    return false;
  }
  return true;
}

void TDFeSSLXmlSignLibXml2::PrepararSchema(const std::string& ArqSchema) {
  InitLibXML2();
  std::string erro;
  SchemaCompilado(ArqSchema, erro);
}

bool TDFeSSLXmlSignLibXml2::Validar(const AnsiString& ConteudoXML, const std::string& ArqSchema,
                                    std::string& MsgErro) {
  MsgErro.clear();
  InitLibXML2();
  std::shared_ptr<xmlDoc> doc = FUltimoAssinado;
  if (!doc || SemDeclaracao(ConteudoXML) != FUltimoTexto) doc = std::shared_ptr<xmlDoc>(LerXML(ConteudoXML).release(), xmlFreeDoc);
  if (!doc || xmlDocGetRootElement(doc.get()) == nullptr) {
    MsgErro = VexoStr(CErroInterpretar);
    return false;
  }
  std::shared_ptr<xmlSchema> schema = SchemaCompilado(ArqSchema, MsgErro);
  if (!schema) return false;
  // The context of the schema last used is kept for the next validation.
  if (schema != FSchemaValidacao || !FContextoValidacao) {
    FContextoValidacao.reset(xmlSchemaNewValidCtxt(schema.get()));
    FSchemaValidacao = FContextoValidacao ? schema : nullptr;
  }
  if (!FContextoValidacao) {
    MsgErro = "Erro: Não foi possivel criar um contexto para o Schema";
    return false;
  }
  std::string ultimoErro;
  xmlSchemaSetValidStructuredErrors(FContextoValidacao.get(), GuardarErro, &ultimoErro);
  const int resultado = xmlSchemaValidateDoc(FContextoValidacao.get(), doc.get());
  xmlSchemaSetValidStructuredErrors(FContextoValidacao.get(), nullptr, nullptr);
  if (resultado == 0) return true;
  MsgErro = ultimoErro.empty() ? "Erro indefinido, ao validar o Documento com o Schema" : ultimoErro;
  return false;
}
