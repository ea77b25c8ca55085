/*
 * Plays the tax authority's NF-e web services for tests: each SOAP request is validated, answered
 * from state held in memory, and may change that state. The constructor registers one handler per
 * service, which first asks whether the service is out of reach, then runs the answering method,
 * then may drop the answer. Answering methods extract and validate the message before taking
 * lock_, because refusing a message takes the same non-recursive mutex. Codes queued by a test
 * replace the default outcome, one per use. Documents recorded by Authorisation are what
 * Situation, Events, Voiding and Share later read.
 */
#include "testing/SefazNFe.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>

#include "testing/TestCertificates.h"

namespace fake {

namespace {

// Used both to write answers (Root) and to check requests (CheckStructure), so a change here
// alters what is accepted as well as what is sent.
const std::string kNamespace = "http://www.portalfiscal.inf.br/nfe";
const std::string kWsdl = kNamespace + "/wsdl/";
const std::string kVerAplic = "SVRS_NFCE_PL009_V4";

// The services of layout 4.00: table name, path, service namespace and
// operation (the SOAP action is the namespace, "/" and the operation).
struct Service {
  // The key written in the table of ServicesTable.
  const char* Name;
  // Appended to the server's address by ServicesTable, after "/an" in the national sections.
  const char* Path;
  // Also the name by which the constructor finds the answering method, and the one SetOutOfReach
  // and LoseAnswers expect.
  const char* Wsdl;
  // Closes the longer of the two actions registered for the service.
  const char* Operation;
};
// A new row needs an entry of the same Wsdl name in the constructor's map of answerers, or the
// constructor throws std::out_of_range.
constexpr Service kServices[] = {
    {"NfeStatusServico_4.00", "/ws/NFeStatusServico4", "NFeStatusServico4", "nfeStatusServicoNF"},
    {"NfeAutorizacao_4.00", "/ws/NFeAutorizacao4", "NFeAutorizacao4", "nfeAutorizacaoLote"},
    {"NfeRetAutorizacao_4.00", "/ws/NFeRetAutorizacao4", "NFeRetAutorizacao4", "nfeRetAutorizacaoLote"},
    {"NfeConsultaProtocolo_4.00", "/ws/NFeConsultaProtocolo4", "NFeConsultaProtocolo4", "nfeConsultaNF"},
    {"RecepcaoEvento_4.00", "/ws/NFeRecepcaoEvento4", "NFeRecepcaoEvento4", "nfeRecepcaoEvento"},
    {"NfeInutilizacao_4.00", "/ws/NFeInutilizacao4", "NFeInutilizacao4", "nfeInutilizacaoNF"},
    {"NfeConsultaCadastro_4.00", "/ws/CadConsultaCadastro4", "CadConsultaCadastro4", "consultaCadastro"},
    {"AdministrarCSCNFCe_1.00", "/ws/CscNFCe", "CscNFCe", "admCscNFCe"},
    {"NFeDistribuicaoDFe_1.01", "/ws/NFeDistribuicaoDFe", "NFeDistribuicaoDFe", "nfeDistDFeInteresse"},
};

// A code without a case still gets a text, the bare "Rejeicao", so a test can queue any number and
// the answer keeps a filled xMotivo.
const char* Reason(int cStat) {
  switch (cStat) {
    case 100: return "Autorizado o uso da NF-e";
    case 101: return "Cancelamento de NF-e homologado";
    case 102: return "Inutilizacao de numero homologado";
    case 103: return "Lote recebido com sucesso";
    case 104: return "Lote processado";
    case 105: return "Lote em processamento";
    case 107: return "Servico em Operacao";
    case 108: return "Servico Paralisado Momentaneamente (curto prazo)";
    case 109: return "Servico Paralisado sem Previsao";
    case 110: return "Uso Denegado";
    case 111: return "Consulta cadastro com uma ocorrencia";
    case 112: return "Consulta cadastro com mais de uma ocorrencia";
    case 128: return "Lote de Evento Processado";
    case 135: return "Evento registrado e vinculado a NF-e";
    case 136: return "Evento registrado, mas nao vinculado a NF-e";
    case 137: return "Nenhum documento localizado";
    case 138: return "Documento localizado";
    case 150: return "Autorizado o uso da NF-e, autorizacao fora de prazo";
    case 151: return "Novo CSC gerado com sucesso";
    case 152: return "CSC revogado com sucesso";
    case 153: return "Nenhum CSC ativo para o contribuinte";
    case 155: return "Cancelamento homologado fora de prazo";
    case 204: return "Rejeicao: Duplicidade de NF-e";
    case 215: return "Rejeicao: Falha no schema XML";
    case 217: return "Rejeicao: NF-e nao consta na base de dados da SEFAZ";
    case 225: return "Rejeicao: Falha no Schema XML do lote de NFe";
    case 241: return "Rejeicao: Um numero da faixa ja foi utilizado";
    case 259: return "Rejeicao: CNPJ da consulta nao cadastrado como contribuinte na UF";
    case 462: return "Rejeicao: Raiz do CNPJ difere do CNPJ do certificado digital";
    case 463: return "Rejeicao: Contribuinte ja possui dois CSC ativos";
    case 464: return "Rejeicao: CSC a revogar nao esta ativo";
    case 301: return "Uso Denegado: Irregularidade fiscal do emitente";
    case 302: return "Uso Denegado: Irregularidade fiscal do destinatario";
    case 303: return "Uso Denegado: Destinatario nao habilitado a operar na UF";
    case 539: return "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso";
    case 563: return "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa de inutilizacao";
    case 573: return "Rejeicao: Duplicidade de evento";
    case 656: return "Rejeicao: Consumo Indevido";
    case 690: return "Rejeicao: NFC-e substituta inexistente, nao autorizada ou nao emitida em contingencia off-line";
    case 691: return "Rejeicao: Valor da NFC-e substituta difere do valor da NFC-e cancelada";
    default: return "Rejeicao";
  }
}

// A cancelled document has status 101 and so no longer counts: it cannot be cancelled again or
// serve as a substitute.
bool Authorised(int cStat) { return cStat == 100 || cStat == 150; }
// A denial is recorded like an authorisation and gets a protocol number, unlike a rejection, which
// leaves no record.
bool Denied(int cStat) { return cStat == 110 || (cStat >= 301 && cStat <= 303); }
// Decides whether an event gets a protocol number and is stored with its document. 136 is
// registered too, although Events then leaves the document's status alone.
bool EventRegistered(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

// Now at the authority, in Brasília's time: "2024-05-10T10:15:31-03:00".
std::string Now() {
  // The clock is moved back three hours and then formatted as if it were UTC, so the machine's own
  // time zone plays no part: 13:15:31 UTC comes out as 10:15:31-03:00.
  const std::time_t instant = std::time(nullptr) - 3 * 3600;
  std::tm parts{};
  gmtime_r(&instant, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S-03:00", &parts);
  return text;
}

// The value goes in as it is, without escaping, which lets callers nest ready-made XML, as
// Distribution does with its list of documents.
std::string Tag(const std::string& name, const std::string& value) { return "<" + name + ">" + value + "</" + name + ">"; }

// Returns the text between the first `start` at or after `from` and the next `end`. A missing
// marker and an empty content both give "", so callers cannot tell them apart. With "<a>5</a>" and
// the markers "<a>" and "</a>" the result is "5".
std::string Between(const std::string& text, const std::string& start, const std::string& end, size_t from = 0) {
  const size_t begin = text.find(start, from);
  if (begin == std::string::npos) return "";
  const size_t contentStart = begin + start.size();
  const size_t finish = text.find(end, contentStart);
  return finish == std::string::npos ? "" : text.substr(contentStart, finish - contentStart);
}

// The n-th (0-based) whole element `name` of the text, tags included.
std::string Element(const std::string& text, const std::string& name, int n = 0) {
  // Searches the text without parsing it: each turn finds one whole element and moves past it,
  // until the n-th is reached.
  size_t from = 0;
  for (int i = 0;; ++i) {
    size_t begin = text.find("<" + name, from);
    // The name must be followed by a space or ">", otherwise a longer name with the same beginning
    // would match: "<emitX>" is passed over when "emit" is sought.
    while (begin != std::string::npos && text[begin + name.size() + 1] != ' ' && text[begin + name.size() + 1] != '>')
      begin = text.find("<" + name, begin + 1);
    // An empty result is how callers that count n upwards learn that the elements have run out.
    if (begin == std::string::npos) return "";
    const std::string close = "</" + name + ">";
    // The first closing tag ends the element, so this suits names that are not nested within
    // themselves.
    const size_t end = text.find(close, begin);
    if (end == std::string::npos) return "";
    if (i == n) return text.substr(begin, end + close.size() - begin);
    // Continuing after the closing tag keeps the next turn from finding the same element again.
    from = end + close.size();
  }
}

std::string FromBase64(const std::string& text) {
  std::string clean;
  // EVP_DecodeBlock refuses line breaks in the middle of the text, so they are taken out first.
  for (char c : text)
    if (c != '\r' && c != '\n' && c != ' ') clean += c;
  // Decoding yields three bytes for four characters, so a buffer as long as the text is more than
  // enough.
  std::string bytes(clean.size(), '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
  // Text that is not base64 becomes "", which then fails in Gunzip and ends as a refused message.
  if (length < 0) return "";
  // EVP_DecodeBlock counts padding as zero bytes, which must be cut off. "TQ==" decodes to a
  // length of 3, and its two "=" leave 1 byte.
  size_t padding = 0;
  while (padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
  bytes.resize(static_cast<size_t>(length) - padding);
  return bytes;
}

std::string Gunzip(const std::string& data) {
  z_stream stream{};
  // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
  // format.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return "";
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[16384];
  int result = Z_OK;
  // Each turn fills the buffer at most once. The loop ends at the stream's end or at an error, and
  // input that stops short ends it too, since inflate then reports that it can make no progress.
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    // What is left in avail_out was not written, so the difference is the number of bytes this
    // turn produced.
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  // Partial output is thrown away: the caller gets the whole content or "".
  return result == Z_STREAM_END ? out : "";
}

std::string Gzip(const std::string& data) {
  z_stream stream{};
  // The same 16 as in Gunzip, here to write the gzip wrapper.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return "";
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  // deflateBound gives the largest size the result can take with these settings, which is why one
  // deflate call with Z_FINISH is enough. It has to come after deflateInit2, since it reads the
  // stream's settings.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // Cuts the buffer from the upper bound down to the bytes really written.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string ToBase64(const std::string& bytes) {
  // Four characters for every three bytes begun, plus one for the NUL that EVP_EncodeBlock writes
  // at the end. Four bytes need 4 * 2 + 1 = 9, and the resize below leaves 8.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// Removes an XML declaration, allowing for blanks before it. Text without one comes back
// unchanged, leading blanks included.
std::string WithoutDeclaration(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || text.compare(start, 5, "<?xml") != 0) return text;
  return text.substr(text.find("?>", start) + 2);
}

// The official schemas, compiled once per process and freed at its end.
xmlSchemaPtr Schema(const std::string& path) {
  // Static, so shared by all the fakes of the process, and apart from the lock_ of each. It is
  // held while a schema is compiled, so two threads asking for the same path do not compile it
  // twice.
  static std::mutex lock;
  static std::map<std::string, std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)>> schemas;
  std::lock_guard<std::mutex> guard(lock);
  auto found = schemas.find(path);
  // A schema that could not be read is kept as a null pointer, so later calls report it again
  // without another attempt.
  if (found != schemas.end()) return found->second.get();
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str());
  xmlSchemaPtr schema = parser == nullptr ? nullptr : xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  // The map owns the schema from here on; callers get a plain pointer and must not free it.
  schemas.emplace(path, std::unique_ptr<xmlSchema, decltype(&xmlSchemaFree)>(schema, &xmlSchemaFree));
  return schema;
}

// libxml2 calls this for each error it finds. The first message is kept because later ones are
// often its consequences. `data` is the string that Validate passes in.
void KeepError(void* data, xmlError* error) {
  if (error != nullptr && error->message != nullptr && static_cast<std::string*>(data)->empty())
    *static_cast<std::string*>(data) = error->message;
}

// Empty when the text follows the schema; the validator's message otherwise.
std::string Validate(const std::string& text, const std::string& schemaPath) {
  // The compiled schema is shared between calls, while the document and the validation context
  // belong to this call alone.
  xmlSchemaPtr schema = Schema(schemaPath);
  if (schema == nullptr) return "schema " + schemaPath + " not readable";
  // No network access for outside entities, and nothing printed by the parser: a broken message
  // shows as a null document.
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      &xmlFreeDoc);
  if (!doc) return "not well-formed XML";
  xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema);
  std::string error;
  xmlSchemaSetValidStructuredErrors(context, KeepError, &error);
  const int result = xmlSchemaValidateDoc(context, doc.get());
  xmlSchemaFreeValidCtxt(context);
  // A failure without a message still needs a text, because Accepted takes an empty one to mean
  // that the message is valid.
  if (result != 0 && error.empty()) error = "invalid";
  return result == 0 ? "" : error;
}

// The element children of a node: name and text.
std::vector<std::pair<std::string, std::string>> Children(xmlNode* node) {
  // A null node gives an empty list, which lets callers pass the result of Child without checking
  // it first.
  std::vector<std::pair<std::string, std::string>> children;
  for (xmlNode* child = node == nullptr ? nullptr : node->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE) continue;
    // libxml2 allocates this text, which includes that of nested elements, so it must be released
    // after being copied into the list.
    xmlChar* text = xmlNodeGetContent(child);
    children.emplace_back(reinterpret_cast<const char*>(child->name), text ? reinterpret_cast<const char*>(text) : "");
    xmlFree(text);
  }
  return children;
}

// Returns the first child element of that name, or null. Unlike Children, it needs a node that is
// not null.
xmlNode* Child(xmlNode* node, const std::string& name) {
  for (xmlNode* child = node->children; child != nullptr; child = child->next)
    if (child->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(child->name)) return child;
  return nullptr;
}

// The layout's rules on a message that has no schema in the package: the
// root `root` of the NF-e namespace and version `version`, whose content
// `check` accepts (it answers "" or what is wrong).
std::string CheckStructure(const std::string& text, const std::string& root, const std::string& version,
                           const std::function<std::string(xmlNode*)>& check) {
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      &xmlFreeDoc);
  if (!doc) return "not well-formed XML";
  xmlNode* element = xmlDocGetRootElement(doc.get());
  // Compares the local name, so a prefix on the root makes no difference; the namespace is checked
  // on its own below.
  if (element == nullptr || root != reinterpret_cast<const char*>(element->name)) return "root is not " + root;
  if (element->ns == nullptr || kNamespace != reinterpret_cast<const char*>(element->ns->href))
    return root + " outside the NF-e namespace";
  // The attribute's value is a copy owned here. It goes into a string before being freed, and a
  // missing attribute counts as "".
  xmlChar* versao = xmlGetProp(element, reinterpret_cast<const xmlChar*>("versao"));
  const std::string found = versao ? reinterpret_cast<const char*>(versao) : "";
  xmlFree(versao);
  if (found != version) return "versao \"" + found + "\" instead of " + version;
  // Runs while `doc` is alive, since the nodes it receives belong to that document.
  return check(element);
}

// The whole text must match, not a part of it, so the patterns need no anchors.
bool Matches(const std::string& text, const char* pattern) { return std::regex_match(text, std::regex(pattern)); }

// ConsCad 2.00: infCons with xServ, UF and exactly one of IE, CNPJ, CPF.
std::string CheckConsCad(xmlNode* root) {
  // The checks go by position: the fields must come in this order, not merely be present.
  const auto content = Children(root);
  if (content.size() != 1 || content[0].first != "infCons") return "ConsCad holds one infCons";
  const auto fields = Children(Child(root, "infCons"));
  // Must come before the fields are read by index below.
  if (fields.size() != 3) return "infCons holds xServ, UF and one identifier";
  if (fields[0] != std::make_pair(std::string("xServ"), std::string("CONS-CAD"))) return "xServ is not CONS-CAD";
  if (fields[1].first != "UF" || !Matches(fields[1].second, "[A-Z]{2}")) return "UF missing or invalid";
  // The third field may be one of three identifiers, and its name decides which pattern applies.
  const auto& [name, value] = fields[2];
  if (name == "IE") return Matches(value, "[0-9]{2,14}|ISENTO") ? "" : "IE invalid";
  if (name == "CNPJ") return Matches(value, "[0-9]{14}") ? "" : "CNPJ invalid";
  if (name == "CPF") return Matches(value, "[0-9]{11}") ? "" : "CPF invalid";
  return "identifier missing";
}

// admCscNFCe 1.00: tpAmb, indOp, raizCNPJ, and dadosCsc for a revocation only.
std::string CheckAdmCsc(xmlNode* root) {
  const auto fields = Children(root);
  // The size is tested first, so the indexes that follow are within the list.
  if (fields.size() < 3 || fields[0].first != "tpAmb" || !Matches(fields[0].second, "[12]") ||
      fields[1].first != "indOp" || !Matches(fields[1].second, "[123]") || fields[2].first != "raizCNPJ" ||
      !Matches(fields[2].second, "[0-9]{8}"))
    return "tpAmb, indOp or raizCNPJ missing or invalid";
  // Operation 3 needs exactly four fields and the other two exactly three: a query that brings
  // dadosCsc is refused, and so is a revocation without it.
  const bool revocation = fields[1].second == "3";
  if (fields.size() != (revocation ? 4u : 3u)) return revocation ? "revocation without dadosCsc" : "dadosCsc not allowed";
  if (!revocation) return "";
  // The fourth field's name has not been looked at yet. If it is not dadosCsc, Child gives null,
  // Children an empty list, and the size test below refuses it.
  const auto code = Children(Child(root, "dadosCsc"));
  if (code.size() != 2 || code[0].first != "idCsc" || !Matches(code[0].second, "[0-9]{6}") ||
      code[1].first != "codigoCsc" || !Matches(code[1].second, "[A-Za-z0-9]{16}"))
    return "dadosCsc needs idCsc of 6 digits and codigoCsc of 16 characters";
  return "";
}

// The CNPJ of the client certificate's common name ("NAME:CNPJ").
std::string CertificateCnpj(const std::string& subject) {
  // [^,]* keeps the search within the common name. Without a match the result is "", which differs
  // from any root of eight digits, so Csc answers 462.
  std::smatch found;
  return std::regex_search(subject, found, std::regex(R"(CN=[^,]*:([0-9]{14}))")) ? found[1].str() : "";
}

// The default namespace declared on the root also covers the content, so the pieces put inside
// need no declaration of their own.
std::string Root(const std::string& name, const std::string& version, const std::string& content) {
  return "<" + name + " versao=\"" + version + "\" xmlns=\"" + kNamespace + "\">" + content + "</" + name + ">";
}

}  // namespace

SefazNFe::SefazNFe(std::string schemaFolder, const SefazServer::Options& options)
    : schemaFolder_(std::move(schemaFolder)), server_(options) {
  using Answerer = SefazAnswer (SefazNFe::*)(const SefazRequest&);
  // Ties each service to the method that answers it, by the Wsdl name of kServices.
  const std::map<std::string, Answerer> answerers = {
      {"NFeStatusServico4", &SefazNFe::Status},         {"NFeAutorizacao4", &SefazNFe::Authorisation},
      {"NFeRetAutorizacao4", &SefazNFe::Receipt},       {"NFeConsultaProtocolo4", &SefazNFe::Situation},
      {"NFeRecepcaoEvento4", &SefazNFe::Events},        {"NFeInutilizacao4", &SefazNFe::Voiding},
      {"CadConsultaCadastro4", &SefazNFe::Register},    {"CscNFCe", &SefazNFe::Csc},
      {"NFeDistribuicaoDFe", &SefazNFe::Distribution}};
  for (const Service& service : kServices) {
    // at() throws if a service of the table has no method here, so the mismatch shows when the
    // fake is built and not in the middle of a test.
    const Answerer answerer = answerers.at(service.Wsdl);
    const std::string wsdl = service.Wsdl;
    // The handler keeps `this`, so the object must stay at its address as long as the server may
    // call it. The name and the method are copied.
    const SefazServer::Handler handler = [this, answerer, wsdl](const SefazRequest& r) {
      // Tested before the answering method runs: a request to a service out of reach changes
      // nothing and uses up no queued code.
      if (OutOfReach(wsdl)) return SefazAnswer::Dropped();
      SefazAnswer answer = (this->*answerer)(r);
      // Tested after the answering method has run, so the request has had its effect and only the
      // reply is lost. A document authorised this way is answered with 204 when the till sends it
      // again.
      return AnswerLost(wsdl) ? SefazAnswer::Dropped() : answer;
    };
    // Registered under both forms of the action, with the operation and without it.
    server_.Handle(kWsdl + service.Wsdl, handler);
    server_.Handle(kWsdl + service.Wsdl + "/" + service.Operation, handler);
  }
  // The test shop is in the taxpayer register from the start, so a test can look it up without
  // calling RegisterTaxpayer.
  Taxpayer shop;
  shop.CNPJ = TestCertificates::kShopCnpj;
  shop.IE = "110042490114";
  shop.Name = TestCertificates::kShopName;
  taxpayers_.push_back(shop);
}

std::string SefazNFe::ServicesTable(const std::string& model, const std::string& uf,
                                   const std::string& extraLines) const {
  std::string table;
  // All four sections lead to this same server, so whichever one the till reads, its requests
  // arrive here. A model "NFe" with the state "SP" gives "[NFe_SP_H]" and "[NFe_SP_P]" before the
  // two national ones.
  for (const std::string& section : {model + "_" + uf + "_H", model + "_" + uf + "_P", std::string("NFe_AN_H"),
                                     std::string("NFe_AN_P")}) {
    table += "[" + section + "]\r\n";
    // The national environment under a path of its own, so that a test
    // sees where a request went.
    const std::string prefix = section.starts_with("NFe_AN_") ? "/an" : "";
    for (const Service& service : kServices)
      table += std::string(service.Name) + "=" + server_.Url(prefix + service.Path) + "\r\n";
    if (section.starts_with(model + "_")) table += extraLines + "\r\n";
  }
  return table;
}

// Unlike the queued codes, this one holds for every valid status request until it is set again.
void SefazNFe::SetStatus(int cStat, int averageSeconds) {
  std::lock_guard<std::mutex> guard(lock_);
  status_ = cStat;
  averageSeconds_ = averageSeconds;
}

// One code is used per valid batch. 103 and 104 choose between a receipt and an immediate answer,
// whatever the request asked for; any other code refuses the whole batch.
void SefazNFe::QueueBatch(int cStat) {
  std::lock_guard<std::mutex> guard(lock_);
  batches_.push_back(cStat);
}

// One code is used per document, in the order of the batch. A document already authorised gets 204
// and leaves the queue as it was.
void SefazNFe::QueueDocument(int cStat) {
  std::lock_guard<std::mutex> guard(lock_);
  documents_.push_back(cStat);
}

// Used by queries on a receipt that exists. With any code but 104 the answer brings no protocols:
// queueing 105 once makes the till ask a second time.
void SefazNFe::QueueReceipt(int cStat) {
  std::lock_guard<std::mutex> guard(lock_);
  receipts_.push_back(cStat);
}

// Used by events that passed the fake's own checks; a repeated one, for instance, leaves the queue
// untouched.
void SefazNFe::QueueEvent(int cStat) {
  std::lock_guard<std::mutex> guard(lock_);
  events_.push_back(cStat);
}

// Used by queries on a document that has a status. A code of 0 means no replacement, so that query
// gets the real status.
void SefazNFe::QueueSituation(int cStat) {
  std::lock_guard<std::mutex> guard(lock_);
  situations_.push_back(cStat);
}

// Used by voidings that passed the fake's own checks. With any code but 102 the range is not
// recorded and stays open for another request.
void SefazNFe::QueueVoiding(int cStat) {
  std::lock_guard<std::mutex> guard(lock_);
  voidings_.push_back(cStat);
}

// `service` is the Wsdl name, such as "NFeAutorizacao4". The state lasts until it is switched off.
void SefazNFe::SetOutOfReach(const std::string& service, bool outOfReach) {
  std::lock_guard<std::mutex> guard(lock_);
  if (outOfReach)
    outOfReach_.insert(service);
  else
    outOfReach_.erase(service);
}

// Counts add up: a call with 1 and then one with 2 lose the next three answers of that service.
void SefazNFe::LoseAnswers(const std::string& service, int count) {
  std::lock_guard<std::mutex> guard(lock_);
  lost_[service] += count;
}

bool SefazNFe::OutOfReach(const std::string& service) const {
  std::lock_guard<std::mutex> guard(lock_);
  return outOfReach_.count(service) > 0;
}

// Not a mere question: a true result uses up one of the losses asked for, so it must be called
// once per answer.
bool SefazNFe::AnswerLost(const std::string& service) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = lost_.find(service);
  if (found == lost_.end() || found->second == 0) return false;
  --found->second;
  return true;
}

bool SefazNFe::Voided(const std::string& key) const {
  std::lock_guard<std::mutex> guard(lock_);
  // A key of another length cannot be cut at the positions used below.
  if (key.size() != 44) return false;
  // In a key the CNPJ starts at 6, model and series at 20, and the number at 25. Nine digits fit
  // an int.
  const int number = std::stoi(key.substr(25, 9));
  // "ID", state and year also take six characters, so in a range the CNPJ, model and series stand
  // at the same positions as in a key and can be compared piece by piece. Both ends of the range
  // count as voided.
  for (const std::string& range : voided_) {
    // "ID" + cUF(2) + year(2) + CNPJ(14) + model(2) + series(3) + first(9) + last(9)
    if (range.size() != 43 || range.substr(6, 14) != key.substr(6, 14) || range.substr(20, 5) != key.substr(20, 5))
      continue;
    if (number >= std::stoi(range.substr(25, 9)) && number <= std::stoi(range.substr(34, 9))) return true;
  }
  return false;
}

// Gives 0 for a key the authority has not seen. After a cancellation it gives 101, as Events
// replaces the status.
int SefazNFe::DocumentStatus(const std::string& key) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = documentsByKey_.find(key);
  return found == documentsByKey_.end() ? 0 : found->second.cStat;
}

std::vector<std::string> SefazNFe::SchemaFailures() const {
  std::lock_guard<std::mutex> guard(lock_);
  return schemaFailures_;
}

// The caller must already hold lock_, which is not taken again here. Codes leave in the order they
// were queued, and an empty queue gives the fallback.
int SefazNFe::Take(std::deque<int>& queue, int fallback) {
  if (queue.empty()) return fallback;
  const int value = queue.front();
  queue.pop_front();
  return value;
}

// Protocol and receipt numbers: 15 digits, "135" and the year first.
std::string SefazNFe::NextNumber() {
  // The caller must hold lock_. One counter serves protocols, receipts, events and voidings, so
  // the numbers do not repeat among them. A count of 7 gives "135240000000007": five fixed
  // characters and ten digits.
  const std::string sequence = std::to_string(++counter_);
  return "13524" + std::string(10 - sequence.size(), '0') + sequence;
}

namespace {

// The message of a request's body, unzipped when sent zipped.
std::string MessageOf(const SefazRequest& request) {
  // The opening marker has no ">" because the tag may carry attributes. It is also the beginning
  // of "<nfeDadosMsgZip", but a zipped body lacks the closing "</nfeDadosMsg>", so the result is
  // then empty and the search goes on below.
  std::string message = Between(request.Body, "<nfeDadosMsg", "</nfeDadosMsg>");
  // Skips the rest of the opening tag, up to its first ">".
  if (!message.empty()) return message.substr(message.find('>') + 1);
  std::string zipped = Between(request.Body, "<nfeDadosMsgZip", "</nfeDadosMsgZip>");
  // From the outside in: the tag's rest is cut, the base64 decoded, the gzip opened, and the
  // declaration dropped. A failure on the way gives an empty message, which does not validate.
  if (!zipped.empty()) return WithoutDeclaration(Gunzip(FromBase64(zipped.substr(zipped.find('>') + 1))));
  return "";
}

}  // namespace

// Returns the message, or "" when it breaks the schema. It must be called before lock_ is taken,
// since Accepted locks it on failure.
std::string SefazNFe::ValidMessage(const SefazRequest& request, const std::string& schema) {
  const std::string message = MessageOf(request);
  return Accepted(message, schema, Validate(message, schemaFolder_ + "/" + schema));
}

std::string SefazNFe::Accepted(const std::string& message, const std::string& what, const std::string& error) {
  if (error.empty()) return message;
  // The refusal is kept for SchemaFailures, so that a test can see why a message was turned down
  // besides the code the till received.
  std::lock_guard<std::mutex> guard(lock_);
  schemaFailures_.push_back(what + ": " + error);
  return "";
}

// The caller must hold lock_, because of NextNumber.
std::string SefazNFe::Protocol(const std::string& key, const std::string& digest, int cStat) {
  std::string content = Tag("tpAmb", "2") + Tag("verAplic", kVerAplic) + Tag("chNFe", key) + Tag("dhRecbto", Now());
  // A rejected document gets no protocol number, and its element is left out altogether.
  if (Authorised(cStat) || Denied(cStat)) content += Tag("nProt", NextNumber());
  content += Tag("digVal", digest) + Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", Reason(cStat));
  // No namespace is declared here: the element takes that of the answer, or of the nfeProc that
  // Share builds around it.
  return "<protNFe versao=\"4.00\"><infProt>" + content + "</infProt></protNFe>";
}

// ============================================================ services
SefazAnswer SefazNFe::Status(const SefazRequest& request) {
  const std::string message = ValidMessage(request, "consStatServ_v4.00.xsd");
  std::lock_guard<std::mutex> guard(lock_);
  // A refused message overrides the status the test has set.
  const int cStat = message.empty() ? 215 : status_;
  const std::string cUF = message.empty() ? "35" : Between(message, "<cUF>", "</cUF>");
  return SefazAnswer::Soap(SefazServer::Envelope(
      kWsdl + "NFeStatusServico4",
      Root("retConsStatServ", "4.00",
           Tag("tpAmb", "2") + Tag("verAplic", kVerAplic) + Tag("cStat", std::to_string(cStat)) +
               Tag("xMotivo", Reason(cStat)) + Tag("cUF", cUF) + Tag("dhRecbto", Now()) +
               Tag("tMed", std::to_string(averageSeconds_)))));
}

SefazAnswer SefazNFe::Authorisation(const SefazRequest& request) {
  const std::string message = ValidMessage(request, "enviNFe_v4.00.xsd");
  std::lock_guard<std::mutex> guard(lock_);
  const std::string head = Tag("tpAmb", "2") + Tag("verAplic", kVerAplic);
  auto answer = [&](int cStat, const std::string& rest) {
    return SefazAnswer::Soap(SefazServer::Envelope(
        kWsdl + "NFeAutorizacao4", Root("retEnviNFe", "4.00",
                                        head + Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", Reason(cStat)) +
                                            Tag("cUF", "35") + Tag("dhRecbto", Now()) + rest)));
  };
  // A schema failure here has the batch's own code, 225, where the other services answer 215.
  if (message.empty()) return answer(225, "");

  const bool synchronous = Between(message, "<indSinc>", "</indSinc>") == "1";
  // Unless a code is queued, indSinc decides: 1 gives an immediate answer (104), anything else a
  // receipt to ask about later (103).
  const int batch = Take(batches_, synchronous ? 104 : 103);
  // The batch is refused before its documents are read, so none is recorded and their queued codes
  // remain.
  if (batch != 103 && batch != 104) return answer(batch, "");

  std::vector<std::string> protocols;
  // Element gives "" past the last document, which ends the loop.
  for (int i = 0;; ++i) {
    const std::string document = Element(message, "NFe", i);
    if (document.empty()) break;
    const std::string key = Between(document, "Id=\"NFe", "\"");
    const std::string digest = Between(document, "<DigestValue>", "</DigestValue>");
    // This creates an entry for a new key even if the document is then rejected. That is why other
    // methods test for a status of 0 or an empty text and not just for the key.
    Document& known = documentsByKey_[key];
    // The order of the choice matters: a duplicate must not use up a code queued for another
    // document.
    const int cStat = Authorised(known.cStat) ? 204 : Take(documents_, 100);
    const std::string protocol = Protocol(key, digest, cStat);
    // A rejection leaves the entry as it was, so the same key can be sent again and authorised.
    if (Authorised(cStat) || Denied(cStat)) {
      known.cStat = cStat;
      known.protNFe = protocol;
      known.nfe = document;
    }
    protocols.push_back(protocol);
  }
  // By now the documents have been recorded; this answer carries the protocol of the first.
  if (batch == 104) return answer(104, protocols.empty() ? "" : protocols.front());

  const std::string receipt = NextNumber();
  // The results are settled when the batch arrives. Receipt just hands them over, even if the
  // document changes in between.
  batchesByReceipt_[receipt].protocols = protocols;
  return answer(103, "<infRec>" + Tag("nRec", receipt) + Tag("tMed", "1") + "</infRec>");
}

SefazAnswer SefazNFe::Receipt(const SefazRequest& request) {
  const std::string message = ValidMessage(request, "consReciNFe_v4.00.xsd");
  std::lock_guard<std::mutex> guard(lock_);
  const std::string receipt = Between(message, "<nRec>", "</nRec>");
  auto batch = batchesByReceipt_.find(receipt);
  // Checked in order: a refused message, then an unknown receipt, then the queue. Code 104 can
  // come from the last case alone, so the loop below does not touch an iterator at the end of the
  // map.
  int cStat = message.empty() ? 215 : batch == batchesByReceipt_.end() ? 106 : Take(receipts_, 104);
  std::string protocols;
  if (cStat == 104)
    for (const std::string& protocol : batch->second.protocols) protocols += protocol;
  return SefazAnswer::Soap(SefazServer::Envelope(
      kWsdl + "NFeRetAutorizacao4",
      Root("retConsReciNFe", "4.00",
           Tag("tpAmb", "2") + Tag("verAplic", kVerAplic) + Tag("nRec", receipt) + Tag("cStat", std::to_string(cStat)) +
               Tag("xMotivo", Reason(cStat)) + Tag("cUF", "35") + Tag("dhRecbto", Now()) + protocols)));
}

SefazAnswer SefazNFe::Situation(const SefazRequest& request) {
  const std::string message = ValidMessage(request, "consSitNFe_v4.00.xsd");
  std::lock_guard<std::mutex> guard(lock_);
  const std::string key = Between(message, "<chNFe>", "</chNFe>");
  auto found = documentsByKey_.find(key);
  // An entry left by a rejected document has status 0 and is answered like a missing one, with
  // 217.
  const bool known = found != documentsByKey_.end() && found->second.cStat != 0;
  // A queued code makes the authority seem behind: it is given instead of the document's real
  // status, which stays as it is.
  const int lagging = known && !message.empty() ? Take(situations_, 0) : 0;
  const int cStat = message.empty() ? 215 : lagging != 0 ? lagging : known ? found->second.cStat : 217;
  std::string rest;
  if (known) {
    // The protocol goes along even with a queued code, but the events are held back then, so that
    // a cancellation already registered does not show yet.
    rest = found->second.protNFe;
    if (lagging == 0)
      for (const std::string& event : found->second.events) rest += event;
  }
  return SefazAnswer::Soap(SefazServer::Envelope(
      kWsdl + "NFeConsultaProtocolo4",
      Root("retConsSitNFe", "4.00",
           Tag("tpAmb", "2") + Tag("verAplic", kVerAplic) + Tag("cStat", std::to_string(cStat)) +
               Tag("xMotivo", Reason(cStat)) + Tag("cUF", key.size() >= 2 ? key.substr(0, 2) : "35") +
               Tag("dhRecbto", Now()) + Tag("chNFe", key.empty() ? std::string(44, '0') : key) + rest)));
}

SefazAnswer SefazNFe::Events(const SefazRequest& request) {
  // Both readings for a cancellation start from the request and must be done before lock_ is
  // taken. If the stricter schema refuses the message, it becomes empty and the answer is 215.
  std::string message = ValidMessage(request, "envEvento_v1.00.xsd");
  // A cancellation's detail, and a cancellation by substitution's, follow
  // schemas of their own.
  if (message.find("<tpEvento>110111</tpEvento>") != std::string::npos)
    message = ValidMessage(request, "envEventoCancNFe_v1.00.xsd");
  if (message.find("<tpEvento>110112</tpEvento>") != std::string::npos)
    message = ValidMessage(request, "envEventoCancSubst_v1.00.xsd");
  std::lock_guard<std::mutex> guard(lock_);
  const std::string head =
      Tag("idLote", message.empty() ? "0" : Between(message, "<idLote>", "</idLote>")) + Tag("tpAmb", "2") +
      Tag("verAplic", kVerAplic) + Tag("cOrgao", "35");
  auto answer = [&](int cStat, const std::string& rest) {
    return SefazAnswer::Soap(SefazServer::Envelope(
        kWsdl + "NFeRecepcaoEvento4",
        Root("retEnvEvento", "1.00", head + Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", Reason(cStat)) + rest)));
  };
  if (message.empty()) return answer(215, "");

  std::string answers;
  for (int i = 0;; ++i) {
    const std::string event = Element(message, "evento", i);
    if (event.empty()) break;
    const std::string key = Between(event, "<chNFe>", "</chNFe>");
    const std::string type = Between(event, "<tpEvento>", "</tpEvento>");
    const std::string sequence = Between(event, "<nSeqEvento>", "</nSeqEvento>");
    auto found = documentsByKey_.find(key);
    // For a cancellation, a document already cancelled or denied counts as unknown.
    const bool known = found != documentsByKey_.end() && Authorised(found->second.cStat);
    // An event is identified by type and sequence within its document, such as "110111/1". The
    // same type with another sequence is a new event.
    const bool repeated = found != documentsByKey_.end() && found->second.eventIds.count(type + "/" + sequence);
    const bool cancellation = type == "110111" || type == "110112";
    // Repetition is tested first because a successful cancellation changes the status to 101:
    // sending it again would otherwise give 217 instead of 573. Events of other types may refer to
    // a key that is not known here.
    int cStat = repeated ? 573 : !known && cancellation ? 217 : 0;
    if (cStat == 0 && type == "110112") cStat = SubstituteRefusal(key, Between(event, "<chNFeRef>", "</chNFeRef>"));
    // Reached with 0 when nothing speaks against the event; the test's code then decides, or 135.
    if (cStat == 0) cStat = Take(events_, 135);
    std::string content = Tag("tpAmb", "2") + Tag("verAplic", kVerAplic) + Tag("cOrgao", key.substr(0, 2)) +
                          Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", Reason(cStat)) + Tag("chNFe", key) +
                          Tag("tpEvento", type) + Tag("xEvento", type == "110111" ? "Cancelamento" : "Evento") +
                          Tag("nSeqEvento", sequence) + Tag("dhRegEvento", Now());
    // Refused events get no protocol number.
    if (EventRegistered(cStat)) content += Tag("nProt", NextNumber());
    const std::string retEvento = "<retEvento versao=\"1.00\"><infEvento>" + content + "</infEvento></retEvento>";
    answers += retEvento;
    // What follows changes the state, so a refused event stops here. It can be sent again with the
    // same sequence.
    if (!EventRegistered(cStat)) continue;
    Document& document = documentsByKey_[key];
    document.eventIds.insert(type + "/" + sequence);
    // Event and answer are stored together, with a namespace of their own, since Situation puts
    // this text in its answer and Share sends it as a document by itself.
    document.events.push_back("<procEventoNFe versao=\"1.00\" xmlns=\"" + kNamespace + "\">" + event + retEvento +
                              "</procEventoNFe>");
    // 136 means registered but not linked, so the document keeps its status.
    if (cancellation && cStat != 136) document.cStat = 101;
  }
  // 128 speaks for the batch alone; each event's outcome is in its own retEvento.
  return answer(128, answers);
}

// Returns 0 when the substitute is acceptable. The caller must hold lock_ and have found `key`,
// because at() throws for an unknown one.
int SefazNFe::SubstituteRefusal(const std::string& key, const std::string& substitute) const {
  // The substitute: another NFC-e of the issuer, authorised, issued in
  // offline contingency, of the same total.
  auto found = documentsByKey_.find(substitute);
  // The lookup comes before the key is cut up. Position 20 holds the model, 34 the form of issue
  // and 6 to 19 the issuer's CNPJ.
  if (substitute == key || found == documentsByKey_.end() || !Authorised(found->second.cStat) ||
      substitute.substr(20, 2) != "65" || substitute[34] != '9' || substitute.substr(6, 14) != key.substr(6, 14))
    return 690;
  const std::string total = Between(documentsByKey_.at(key).nfe, "<vNF>", "</vNF>");
  // The totals are compared as text, so "10.00" and "10.0" would count as different.
  return Between(found->second.nfe, "<vNF>", "</vNF>") == total ? 0 : 691;
}

SefazAnswer SefazNFe::Voiding(const SefazRequest& request) {
  const std::string message = ValidMessage(request, "inutNFe_v4.00.xsd");
  std::lock_guard<std::mutex> guard(lock_);
  // The Id spells out issuer, model, series and both numbers. It is stored whole, and Voided later
  // takes it apart.
  const std::string range = Between(message, "Id=\"", "\"");
  // A request is a repetition when its Id is the same, character by character.
  int cStat = message.empty() ? 215 : voided_.count(range) ? 563 : 0;
  if (cStat == 0) {
    // A number of the range that a document of this issuer, model and
    // series already took (authorised or denied) cannot be voided.
    const int first = std::stoi(Between(message, "<nNFIni>", "</nNFIni>"));
    const int last = std::stoi(Between(message, "<nNFFin>", "</nNFFin>"));
    // Builds the same 19 characters that a key holds from position 6. The series is filled with
    // zeros to three digits, so "1" becomes "001" as in the key.
    const std::string issuer = Between(message, "<CNPJ>", "</CNPJ>") + Between(message, "<mod>", "</mod>") +
                               std::string(3 - std::min<size_t>(3, Between(message, "<serie>", "</serie>").size()), '0') +
                               Between(message, "<serie>", "</serie>");
    for (const auto& [key, document] : documentsByKey_) {
      // Entries of rejected documents do not stand in the way. Cancelled ones do, since their
      // status is 101 and their number was used.
      if (document.cStat == 0 || key.size() != 44 || key.substr(6, 19) != issuer) continue;
      const int number = std::stoi(key.substr(25, 9));
      if (number >= first && number <= last) cStat = 241;
    }
  }
  if (cStat == 0) cStat = Take(voidings_, 102);
  std::string content = Tag("tpAmb", "2") + Tag("verAplic", kVerAplic) + Tag("cStat", std::to_string(cStat)) +
                        Tag("xMotivo", Reason(cStat)) + Tag("cUF", message.empty() ? "35" : Between(message, "<cUF>", "</cUF>"));
  // The range is recorded and its fields repeated in the answer when the voiding is accepted; a
  // refusal brings neither.
  if (cStat == 102) {
    voided_.insert(range);
    for (const char* field : {"ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"})
      content += Tag(field, Between(message, std::string("<") + field + ">", std::string("</") + field + ">"));
  }
  content += Tag("dhRecbto", Now());
  if (cStat == 102) content += Tag("nProt", NextNumber());
  return SefazAnswer::Soap(SefazServer::Envelope(kWsdl + "NFeInutilizacao4",
                                                 Root("retInutNFe", "4.00", "<infInut>" + content + "</infInut>")));
}


// ============================================================ taxpayer register
namespace {

// Gives 0 for a state that is not in the table.
int StateCode(const std::string& uf) {
  static const std::map<std::string, int> codes = {
      {"RO", 11}, {"AC", 12}, {"AM", 13}, {"RR", 14}, {"PA", 15}, {"AP", 16}, {"TO", 17}, {"MA", 21}, {"PI", 22},
      {"CE", 23}, {"RN", 24}, {"PB", 25}, {"PE", 26}, {"AL", 27}, {"SE", 28}, {"BA", 29}, {"MG", 31}, {"ES", 32},
      {"RJ", 33}, {"SP", 35}, {"PR", 41}, {"SC", 42}, {"RS", 43}, {"MS", 50}, {"MT", 51}, {"GO", 52}, {"DF", 53}};
  auto found = codes.find(uf);
  return found == codes.end() ? 0 : found->second;
}

// The taxpayer's own fields are mixed with fixed ones that are the same for all. The CPF is given
// when there is no CNPJ.
std::string RegisterRecord(const SefazNFe::Taxpayer& t) {
  return "<infCad>" + Tag("IE", t.IE) + (t.CNPJ.empty() ? Tag("CPF", t.CPF) : Tag("CNPJ", t.CNPJ)) + Tag("UF", t.UF) +
         Tag("cSit", std::to_string(t.Situation)) + Tag("indCredNFe", "1") + Tag("indCredCTe", "4") +
         Tag("xNome", t.Name) + Tag("xRegApur", "NORMAL - REGIME PERIODICO DE APURACAO") + Tag("CNAE", "4711302") +
         Tag("dIniAtiv", "2010-01-04") + Tag("dUltSit", "2010-01-04") + "<ender>" + Tag("xLgr", t.Street) +
         Tag("nro", t.Number) + Tag("xBairro", t.District) + Tag("cMun", std::to_string(t.Municipality)) +
         Tag("xMun", t.MunicipalityName) + Tag("CEP", std::to_string(t.Cep)) + "</ender></infCad>";
}

}  // namespace

// Duplicates are not filtered out: two entries with the same identifier and state are how a test
// gets the answer 112.
void SefazNFe::RegisterTaxpayer(const Taxpayer& taxpayer) {
  std::lock_guard<std::mutex> guard(lock_);
  taxpayers_.push_back(taxpayer);
}

SefazAnswer SefazNFe::Register(const SefazRequest& request) {
  const std::string body = MessageOf(request);
  // This message is checked by CheckConsCad and not by a schema file. Accepted may take lock_, so
  // this comes before the guard.
  const std::string message = Accepted(body, "ConsCad", CheckStructure(body, "ConsCad", "2.00", CheckConsCad));
  std::lock_guard<std::mutex> guard(lock_);
  const std::string uf = Between(message, "<UF>", "</UF>");
  std::string field, value;
  // CheckConsCad lets through a single identifier, so the first one found is the one asked for. A
  // refused message leaves both strings empty.
  for (const char* name : {"IE", "CNPJ", "CPF"}) {
    value = Between(message, std::string("<") + name + ">", std::string("</") + name + ">");
    if (!value.empty()) {
      field = name;
      break;
    }
  }
  std::string records;
  int found = 0;
  for (const Taxpayer& taxpayer : taxpayers_) {
    const std::string& identifier = field == "IE" ? taxpayer.IE : field == "CNPJ" ? taxpayer.CNPJ : taxpayer.CPF;
    // Many taxpayers lack one of the identifiers. Without the test for an empty one, a refused
    // message, whose value is empty too, would match them.
    if (taxpayer.UF != uf || identifier.empty() || identifier != value) continue;
    ++found;
    records += RegisterRecord(taxpayer);
  }
  // The number of records found chooses the code: none gives 259, one 111, more 112.
  const int cStat = message.empty() ? 215 : found == 0 ? 259 : found == 1 ? 111 : 112;
  std::string content = Tag("verAplic", kVerAplic) + Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", Reason(cStat)) +
                        Tag("UF", uf.empty() ? "SP" : uf);
  if (!field.empty()) content += Tag(field, value);
  // Without a valid message the answer falls back to SP, whose code is 35.
  content += Tag("dhCons", Now()) + Tag("cUF", std::to_string(StateCode(uf.empty() ? "SP" : uf)));
  if (cStat == 111 || cStat == 112) content += records;
  return SefazAnswer::Soap(SefazServer::Envelope(kWsdl + "CadConsultaCadastro4",
                                                 Root("retConsCad", "2.00", "<infCons>" + content + "</infCons>")));
}

// ============================================================ CSC administration
namespace {

// A new code of 16 letters and digits.
std::string NewCsc() {
  static const char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  unsigned char random[16];
  RAND_bytes(random, sizeof random);
  std::string code;
  // The remainder picks one of the 36 characters: a byte of 50 gives 14, which is "E".
  for (unsigned char byte : random) code += alphabet[byte % 36];
  return code;
}

std::string CscData(const std::pair<int, std::string>& csc) {
  char id[8];
  // The id is filled to the six digits that CheckAdmCsc requires, so the till can send it back as
  // received: 7 becomes "000007".
  std::snprintf(id, sizeof id, "%06d", csc.first);
  return "<dadosCsc>" + Tag("idCsc", id) + Tag("codigoCsc", csc.second) + "</dadosCsc>";
}

// In this service 150 means a successful query, whereas Reason has an authorisation's text for it.
const char* CscReason(int cStat) { return cStat == 150 ? "Consulta de CSC realizada com sucesso" : Reason(cStat); }

}  // namespace

std::vector<std::pair<int, std::string>> SefazNFe::ActiveCscs(const std::string& cnpjRoot) const {
  std::lock_guard<std::mutex> guard(lock_);
  // Uses find and not [], so asking about an unknown root adds no entry. The list returned is a
  // copy that later requests do not change.
  auto found = cscs_.find(cnpjRoot);
  return found == cscs_.end() ? std::vector<std::pair<int, std::string>>() : found->second;
}

SefazAnswer SefazNFe::Csc(const SefazRequest& request) {
  const std::string body = MessageOf(request);
  const std::string message =
      Accepted(body, "admCscNFCe", CheckStructure(body, "admCscNFCe", "1.00", CheckAdmCsc));
  std::lock_guard<std::mutex> guard(lock_);
  const std::string operation = Between(message, "<indOp>", "</indOp>");
  const std::string root = Between(message, "<raizCNPJ>", "</raizCNPJ>");
  // Stays 215 for a refused message, whose branch below is empty on purpose so that the others can
  // rely on valid fields.
  int cStat = 215;
  std::string data;
  if (message.empty()) {
  } else if (CertificateCnpj(request.ClientSubject).substr(0, 8) != root) {
    cStat = 462;
  } else if (operation == "1") {
    const auto& codes = cscs_[root];
    cStat = codes.empty() ? 153 : 150;
    for (const auto& csc : codes) data += CscData(csc);
  } else if (operation == "2") {
    auto& codes = cscs_[root];
    // At most two codes are active at a time; one has to be revoked before a third is made.
    if (codes.size() >= 2) {
      cStat = 463;
    } else {
      // The new id follows the last one in the list. With 1 and 2 active and 1 revoked, the next
      // is 3; with the list empty it starts at 1.
      codes.emplace_back(codes.empty() ? 1 : codes.back().first + 1, NewCsc());
      cStat = 151;
      data = CscData(codes.back());
    }
  } else {
    auto& codes = cscs_[root];
    // Number and code must both match. The number is compared as an integer, so "000007" finds 7.
    const std::pair<int, std::string> asked(std::stoi(Between(message, "<idCsc>", "</idCsc>")),
                                            Between(message, "<codigoCsc>", "</codigoCsc>"));
    auto found = std::find(codes.begin(), codes.end(), asked);
    cStat = found == codes.end() ? 464 : 152;
    if (found != codes.end()) {
      // Must come before erase, which invalidates the iterator. The answer shows the code that was
      // revoked.
      data = CscData(*found);
      codes.erase(found);
    }
  }
  return SefazAnswer::Soap(SefazServer::Envelope(
      kWsdl + "CscNFCe", Root("retAdmCscNFCe", "1.00",
                              Tag("tpAmb", "2") + Tag("indOp", operation.empty() ? "1" : operation) +
                                  Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", CscReason(cStat)) + data)));
}

// ============================================================ DF-e distribution
namespace {

// The width in which the distribution service writes its numbers: 42 becomes "000000000000042".
std::string Nsu15(long long nsu) {
  char text[24];
  std::snprintf(text, sizeof text, "%015lld", nsu);
  return text;
}

// The summary of a document from its text and protocol.
std::string NoteSummary(const std::string& key, const std::string& nfe, const std::string& protocol, int cStat) {
  // The issuer's part is cut out first, so that its CNPJ, name and IE are not taken from another
  // party of the document.
  const std::string emit = Element(nfe, "emit");
  const std::string cnpj = Between(emit, "<CNPJ>", "</CNPJ>");
  // A cancelled document is 3, an authorised one 1, and what remains, a denied one, 2.
  const std::string situation = cStat == 101 ? "3" : Authorised(cStat) ? "1" : "2";
  return "<resNFe versao=\"1.01\" xmlns=\"" + kNamespace + "\">" + Tag("chNFe", key) +
         (cnpj.empty() ? Tag("CPF", Between(emit, "<CPF>", "</CPF>")) : Tag("CNPJ", cnpj)) +
         Tag("xNome", Between(emit, "<xNome>", "</xNome>")) + Tag("IE", Between(emit, "<IE>", "</IE>")) +
         Tag("dhEmi", Between(nfe, "<dhEmi>", "</dhEmi>")) + Tag("tpNF", Between(nfe, "<tpNF>", "</tpNF>")) +
         Tag("vNF", Between(Element(nfe, "ICMSTot"), "<vNF>", "</vNF>")) +
         Tag("digVal", Between(protocol, "<digVal>", "</digVal>")) +
         Tag("dhRecbto", Between(protocol, "<dhRecbto>", "</dhRecbto>")) +
         Tag("nProt", Between(protocol, "<nProt>", "</nProt>")) + Tag("cSitNFe", situation) + "</resNFe>";
}

// The summary of a processed event.
std::string EventSummary(const std::string& procEvento) {
  // The description, the time of registration and the protocol number are read from the
  // authority's answer, the rest from the whole event text.
  const std::string answer = Element(procEvento, "retEvento");
  const std::string cnpj = Between(procEvento, "<CNPJ>", "</CNPJ>");
  return "<resEvento versao=\"1.01\" xmlns=\"" + kNamespace + "\">" +
         Tag("cOrgao", Between(procEvento, "<cOrgao>", "</cOrgao>")) +
         (cnpj.empty() ? Tag("CPF", Between(procEvento, "<CPF>", "</CPF>")) : Tag("CNPJ", cnpj)) +
         Tag("chNFe", Between(procEvento, "<chNFe>", "</chNFe>")) +
         Tag("dhEvento", Between(procEvento, "<dhEvento>", "</dhEvento>")) +
         Tag("tpEvento", Between(procEvento, "<tpEvento>", "</tpEvento>")) +
         Tag("nSeqEvento", Between(procEvento, "<nSeqEvento>", "</nSeqEvento>")) +
         Tag("xEvento", Between(answer, "<xEvento>", "</xEvento>")) +
         Tag("dhRecbto", Between(answer, "<dhRegEvento>", "</dhRegEvento>")) +
         Tag("nProt", Between(answer, "<nProt>", "</nProt>")) + "</resEvento>";
}

}  // namespace

void SefazNFe::AddInterest(const std::string& cnpj, const std::string& schema, const std::string& xml) {
  // The caller must hold lock_. Each CNPJ or CPF has a mailbox with its own numbering from 1
  // upwards, in order of arrival.
  Mailbox& box = interests_[cnpj];
  box.documents.push_back({static_cast<long long>(box.documents.size()) + 1, schema, xml});
  // Something new has arrived, so asking again from the same number is legitimate. -1 matches no
  // number a till asks from.
  box.emptyAt = -1;
}

void SefazNFe::Distribute(const std::string& cnpj, const std::string& schema, const std::string& xml) {
  std::lock_guard<std::mutex> guard(lock_);
  AddInterest(cnpj, schema, xml);
}

void SefazNFe::Share(const std::string& cnpj, const std::string& key, bool summaries) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = documentsByKey_.find(key);
  // A rejected document has an entry but no text, and counts as missing. The exception tells the
  // test that its preparation is wrong.
  if (found == documentsByKey_.end() || found->second.nfe.empty())
    throw std::invalid_argument("fake authority: no document authorised under " + key);
  const Document& document = found->second;
  if (summaries) {
    // The summary shows the document as it is now. A later cancellation does not reach the mailbox
    // until the document is shared again.
    AddInterest(cnpj, "resNFe_v1.01.xsd", NoteSummary(key, document.nfe, document.protNFe, document.cStat));
    for (const std::string& event : document.events) AddInterest(cnpj, "resEvento_1.01.xsd", EventSummary(event));
    return;
  }
  // The stored document and protocol are joined under one root whose namespace covers both.
  AddInterest(cnpj, "procNFe_v4.00.xsd",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"" + kNamespace + "\">" +
                  document.nfe + document.protNFe + "</nfeProc>");
  for (const std::string& event : document.events) AddInterest(cnpj, "procEventoNFe_v1.00.xsd", event);
}

SefazAnswer SefazNFe::Distribution(const SefazRequest& request) {
  const std::string message = ValidMessage(request, "distDFeInt_v1.01.xsd");
  std::lock_guard<std::mutex> guard(lock_);
  std::string interested = Between(message, "<CNPJ>", "</CNPJ>");
  if (interested.empty()) interested = Between(message, "<CPF>", "</CPF>");
  // A first request creates an empty mailbox. `sent` points into it, which holds because lock_ is
  // kept until the answer is built and nothing is added meanwhile.
  Mailbox& box = interests_[interested];
  const long long maximum = static_cast<long long>(box.documents.size());
  std::vector<const Interest*> sent;
  // Reported as the last number when the request brings no batch of its own, as in a query by key.
  long long last = maximum;
  int cStat = 215;
  if (message.empty()) {
    last = 0;
  } else if (message.find("<distNSU>") != std::string::npos) {
    // At most 50 documents per answer. With 120 in the mailbox and 0 asked, numbers 1 to 50 go out
    // with ultNSU 50 and maxNSU 120, and the till goes on from 50.
    const long long asked = std::stoll(Between(message, "<ultNSU>", "</ultNSU>"));
    for (const Interest& document : box.documents)
      if (document.nsu > asked && sent.size() < 50) sent.push_back(&document);
    if (sent.empty()) {
      // Asking again for what was just found not to exist is abuse.
      cStat = box.emptyAt == asked ? 656 : 137;
      // Stored after the comparison: the first empty query from a number gets 137, the next from
      // the same number 656, until a new document resets it.
      box.emptyAt = asked;
    } else {
      cStat = 138;
      // The till's next query starts from here, so it must be the last one sent and not the last
      // one there is.
      last = sent.back()->nsu;
    }
  } else if (message.find("<consNSU>") != std::string::npos) {
    // Asks for exactly one number. Such queries do not touch the record of empty ones.
    const long long asked = std::stoll(Between(message, "<NSU>", "</NSU>"));
    for (const Interest& document : box.documents)
      if (document.nsu == asked) sent.push_back(&document);
    cStat = sent.empty() ? 137 : 138;
  } else {
    // The search by key returns documents and their summaries. Events mention the same key, so
    // they are kept out by their schema's name.
    const std::string key = Between(message, "<chNFe>", "</chNFe>");
    for (const Interest& document : box.documents)
      if ((document.schema.starts_with("procNFe") || document.schema.starts_with("resNFe")) &&
          document.xml.find(key) != std::string::npos)
        sent.push_back(&document);
    cStat = sent.empty() ? 137 : 138;
  }
  std::string documents;
  // Each document travels by itself, gzipped and in base64, with its number and schema as
  // attributes that tell the till how to read it.
  for (const Interest* document : sent)
    documents += "<docZip NSU=\"" + Nsu15(document->nsu) + "\" schema=\"" + document->schema + "\">" +
                 ToBase64(Gzip(document->xml)) + "</docZip>";
  // When nothing was found, the element for the batch is left out instead of being sent empty.
  const std::string content =
      Root("retDistDFeInt", "1.01",
           Tag("tpAmb", "2") + Tag("verAplic", "1.4.0") + Tag("cStat", std::to_string(cStat)) +
               Tag("xMotivo", Reason(cStat)) + Tag("dhResp", Now()) + Tag("ultNSU", Nsu15(last)) +
               Tag("maxNSU", Nsu15(maximum)) + (documents.empty() ? "" : Tag("loteDistDFeInt", documents)));
  // The national environment's own answer element.
  return SefazAnswer::Soap(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
      "<soap:Body><nfeDistDFeInteresseResponse xmlns=\"" +
      kWsdl + "NFeDistribuicaoDFe\"><nfeDistDFeInteresseResult>" + content +
      "</nfeDistDFeInteresseResult></nfeDistDFeInteresseResponse></soap:Body></soap:Envelope>");
}

}  // namespace fake
