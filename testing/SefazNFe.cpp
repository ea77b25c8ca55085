#include "testing/SefazNFe.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <memory>

namespace fake {

namespace {

const std::string kNamespace = "http://www.portalfiscal.inf.br/nfe";
const std::string kWsdl = kNamespace + "/wsdl/";
const std::string kVerAplic = "SVRS_NFCE_PL009_V4";

// The services of layout 4.00: table name, path, service namespace.
struct Service {
  const char* Name;
  const char* Path;
  const char* Wsdl;
};
constexpr Service kServices[] = {
    {"NfeStatusServico_4.00", "/ws/NFeStatusServico4", "NFeStatusServico4"},
    {"NfeAutorizacao_4.00", "/ws/NFeAutorizacao4", "NFeAutorizacao4"},
    {"NfeRetAutorizacao_4.00", "/ws/NFeRetAutorizacao4", "NFeRetAutorizacao4"},
    {"NfeConsultaProtocolo_4.00", "/ws/NFeConsultaProtocolo4", "NFeConsultaProtocolo4"},
    {"RecepcaoEvento_4.00", "/ws/NFeRecepcaoEvento4", "NFeRecepcaoEvento4"},
    {"NfeInutilizacao_4.00", "/ws/NFeInutilizacao4", "NFeInutilizacao4"},
};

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
    case 128: return "Lote de Evento Processado";
    case 135: return "Evento registrado e vinculado a NF-e";
    case 136: return "Evento registrado, mas nao vinculado a NF-e";
    case 150: return "Autorizado o uso da NF-e, autorizacao fora de prazo";
    case 155: return "Cancelamento homologado fora de prazo";
    case 204: return "Rejeicao: Duplicidade de NF-e";
    case 215: return "Rejeicao: Falha no schema XML";
    case 217: return "Rejeicao: NF-e nao consta na base de dados da SEFAZ";
    case 225: return "Rejeicao: Falha no Schema XML do lote de NFe";
    case 241: return "Rejeicao: Um numero da faixa ja foi utilizado";
    case 301: return "Uso Denegado: Irregularidade fiscal do emitente";
    case 302: return "Uso Denegado: Irregularidade fiscal do destinatario";
    case 303: return "Uso Denegado: Destinatario nao habilitado a operar na UF";
    case 539: return "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso";
    case 563: return "Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa de inutilizacao";
    case 573: return "Rejeicao: Duplicidade de evento";
    default: return "Rejeicao";
  }
}

bool Authorised(int cStat) { return cStat == 100 || cStat == 150; }
bool Denied(int cStat) { return cStat == 110 || (cStat >= 301 && cStat <= 303); }
bool EventRegistered(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

// Now at the authority, in Brasília's time: "2024-05-10T10:15:31-03:00".
std::string Now() {
  const std::time_t instant = std::time(nullptr) - 3 * 3600;
  std::tm parts{};
  gmtime_r(&instant, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S-03:00", &parts);
  return text;
}

std::string Tag(const std::string& name, const std::string& value) { return "<" + name + ">" + value + "</" + name + ">"; }

std::string Between(const std::string& text, const std::string& start, const std::string& end, size_t from = 0) {
  const size_t begin = text.find(start, from);
  if (begin == std::string::npos) return "";
  const size_t contentStart = begin + start.size();
  const size_t finish = text.find(end, contentStart);
  return finish == std::string::npos ? "" : text.substr(contentStart, finish - contentStart);
}

// The n-th (0-based) whole element `name` of the text, tags included.
std::string Element(const std::string& text, const std::string& name, int n = 0) {
  size_t from = 0;
  for (int i = 0;; ++i) {
    size_t begin = text.find("<" + name, from);
    while (begin != std::string::npos && text[begin + name.size() + 1] != ' ' && text[begin + name.size() + 1] != '>')
      begin = text.find("<" + name, begin + 1);
    if (begin == std::string::npos) return "";
    const std::string close = "</" + name + ">";
    const size_t end = text.find(close, begin);
    if (end == std::string::npos) return "";
    if (i == n) return text.substr(begin, end + close.size() - begin);
    from = end + close.size();
  }
}

std::string FromBase64(const std::string& text) {
  std::string clean;
  for (char c : text)
    if (c != '\r' && c != '\n' && c != ' ') clean += c;
  std::string bytes(clean.size(), '\0');
  const int length =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                      reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
  if (length < 0) return "";
  size_t padding = 0;
  while (padding < clean.size() && clean[clean.size() - 1 - padding] == '=') ++padding;
  bytes.resize(static_cast<size_t>(length) - padding);
  return bytes;
}

std::string Gunzip(const std::string& data) {
  z_stream stream{};
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return "";
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  std::string out;
  char buffer[16384];
  int result = Z_OK;
  while (result == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    result = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  return result == Z_STREAM_END ? out : "";
}

std::string WithoutDeclaration(const std::string& text) {
  const size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || text.compare(start, 5, "<?xml") != 0) return text;
  return text.substr(text.find("?>", start) + 2);
}

// The official schemas, compiled once per process.
xmlSchemaPtr Schema(const std::string& path) {
  static std::mutex lock;
  static std::map<std::string, xmlSchemaPtr> schemas;
  std::lock_guard<std::mutex> guard(lock);
  auto found = schemas.find(path);
  if (found != schemas.end()) return found->second;
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str());
  xmlSchemaPtr schema = parser == nullptr ? nullptr : xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  schemas[path] = schema;
  return schema;
}

void KeepError(void* data, xmlError* error) {
  if (error != nullptr && error->message != nullptr && static_cast<std::string*>(data)->empty())
    *static_cast<std::string*>(data) = error->message;
}

// Empty when the text follows the schema; the validator's message otherwise.
std::string Validate(const std::string& text, const std::string& schemaPath) {
  xmlSchemaPtr schema = Schema(schemaPath);
  if (schema == nullptr) return "schema " + schemaPath + " not readable";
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
  if (result != 0 && error.empty()) error = "invalid";
  return result == 0 ? "" : error;
}

std::string Root(const std::string& name, const std::string& version, const std::string& content) {
  return "<" + name + " versao=\"" + version + "\" xmlns=\"" + kNamespace + "\">" + content + "</" + name + ">";
}

}  // namespace

SefazNFe::SefazNFe(std::string schemaFolder, const SefazServer::Options& options)
    : schemaFolder_(std::move(schemaFolder)), server_(options) {
  server_.Handle(kWsdl + "NFeStatusServico4", [this](const SefazRequest& r) { return Status(r); });
  server_.Handle(kWsdl + "NFeAutorizacao4", [this](const SefazRequest& r) { return Authorisation(r); });
  server_.Handle(kWsdl + "NFeRetAutorizacao4", [this](const SefazRequest& r) { return Receipt(r); });
  server_.Handle(kWsdl + "NFeConsultaProtocolo4", [this](const SefazRequest& r) { return Situation(r); });
  server_.Handle(kWsdl + "NFeRecepcaoEvento4", [this](const SefazRequest& r) { return Events(r); });
  server_.Handle(kWsdl + "NFeInutilizacao4", [this](const SefazRequest& r) { return Voiding(r); });
}

std::string SefazNFe::ServicesTable(const std::string& model, const std::string& uf,
                                   const std::string& extraLines) const {
  std::string table;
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

void SefazNFe::SetStatus(int cStat, int averageSeconds) {
  std::lock_guard<std::mutex> guard(lock_);
  status_ = cStat;
  averageSeconds_ = averageSeconds;
}

void SefazNFe::QueueBatch(int cStat) {
  std::lock_guard<std::mutex> guard(lock_);
  batches_.push_back(cStat);
}

void SefazNFe::QueueDocument(int cStat) {
  std::lock_guard<std::mutex> guard(lock_);
  documents_.push_back(cStat);
}

void SefazNFe::QueueReceipt(int cStat) {
  std::lock_guard<std::mutex> guard(lock_);
  receipts_.push_back(cStat);
}

void SefazNFe::QueueEvent(int cStat) {
  std::lock_guard<std::mutex> guard(lock_);
  events_.push_back(cStat);
}

void SefazNFe::QueueVoiding(int cStat) {
  std::lock_guard<std::mutex> guard(lock_);
  voidings_.push_back(cStat);
}

int SefazNFe::DocumentStatus(const std::string& key) const {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = documentsByKey_.find(key);
  return found == documentsByKey_.end() ? 0 : found->second.cStat;
}

std::vector<std::string> SefazNFe::SchemaFailures() const {
  std::lock_guard<std::mutex> guard(lock_);
  return schemaFailures_;
}

int SefazNFe::Take(std::deque<int>& queue, int fallback) {
  if (queue.empty()) return fallback;
  const int value = queue.front();
  queue.pop_front();
  return value;
}

// Protocol and receipt numbers: 15 digits, "135" and the year first.
std::string SefazNFe::NextNumber() {
  const std::string sequence = std::to_string(++counter_);
  return "13524" + std::string(10 - sequence.size(), '0') + sequence;
}

std::string SefazNFe::ValidMessage(const SefazRequest& request, const std::string& schema) {
  std::string message = Between(request.Body, "<nfeDadosMsg", "</nfeDadosMsg>");
  if (!message.empty()) {
    message = message.substr(message.find('>') + 1);
  } else {
    std::string zipped = Between(request.Body, "<nfeDadosMsgZip", "</nfeDadosMsgZip>");
    if (!zipped.empty()) message = WithoutDeclaration(Gunzip(FromBase64(zipped.substr(zipped.find('>') + 1))));
  }
  const std::string error = Validate(message, schemaFolder_ + "/" + schema);
  if (error.empty()) return message;
  std::lock_guard<std::mutex> guard(lock_);
  schemaFailures_.push_back(schema + ": " + error);
  return "";
}

std::string SefazNFe::Protocol(const std::string& key, const std::string& digest, int cStat) {
  std::string content = Tag("tpAmb", "2") + Tag("verAplic", kVerAplic) + Tag("chNFe", key) + Tag("dhRecbto", Now());
  if (Authorised(cStat) || Denied(cStat)) content += Tag("nProt", NextNumber());
  content += Tag("digVal", digest) + Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", Reason(cStat));
  return "<protNFe versao=\"4.00\"><infProt>" + content + "</infProt></protNFe>";
}

// ============================================================ services
SefazAnswer SefazNFe::Status(const SefazRequest& request) {
  const std::string message = ValidMessage(request, "consStatServ_v4.00.xsd");
  std::lock_guard<std::mutex> guard(lock_);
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
  if (message.empty()) return answer(225, "");

  const bool synchronous = Between(message, "<indSinc>", "</indSinc>") == "1";
  const int batch = Take(batches_, synchronous ? 104 : 103);
  if (batch != 103 && batch != 104) return answer(batch, "");

  std::vector<std::string> protocols;
  for (int i = 0;; ++i) {
    const std::string document = Element(message, "NFe", i);
    if (document.empty()) break;
    const std::string key = Between(document, "Id=\"NFe", "\"");
    const std::string digest = Between(document, "<DigestValue>", "</DigestValue>");
    Document& known = documentsByKey_[key];
    const int cStat = Authorised(known.cStat) ? 204 : Take(documents_, 100);
    const std::string protocol = Protocol(key, digest, cStat);
    if (Authorised(cStat) || Denied(cStat)) {
      known.cStat = cStat;
      known.protNFe = protocol;
    }
    protocols.push_back(protocol);
  }
  if (batch == 104) return answer(104, protocols.empty() ? "" : protocols.front());

  const std::string receipt = NextNumber();
  batchesByReceipt_[receipt].protocols = protocols;
  return answer(103, "<infRec>" + Tag("nRec", receipt) + Tag("tMed", "1") + "</infRec>");
}

SefazAnswer SefazNFe::Receipt(const SefazRequest& request) {
  const std::string message = ValidMessage(request, "consReciNFe_v4.00.xsd");
  std::lock_guard<std::mutex> guard(lock_);
  const std::string receipt = Between(message, "<nRec>", "</nRec>");
  auto batch = batchesByReceipt_.find(receipt);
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
  const bool known = found != documentsByKey_.end() && found->second.cStat != 0;
  const int cStat = message.empty() ? 215 : known ? found->second.cStat : 217;
  std::string rest;
  if (known) {
    rest = found->second.protNFe;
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
  std::string message = ValidMessage(request, "envEvento_v1.00.xsd");
  // A cancellation's detail follows a schema of its own.
  if (message.find("<tpEvento>110111</tpEvento>") != std::string::npos)
    message = ValidMessage(request, "envEventoCancNFe_v1.00.xsd");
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
    const bool known = found != documentsByKey_.end() && Authorised(found->second.cStat);
    const bool repeated = found != documentsByKey_.end() && found->second.eventIds.count(type + "/" + sequence);
    const int cStat = repeated ? 573 : !known && type == "110111" ? 217 : Take(events_, 135);
    std::string content = Tag("tpAmb", "2") + Tag("verAplic", kVerAplic) + Tag("cOrgao", key.substr(0, 2)) +
                          Tag("cStat", std::to_string(cStat)) + Tag("xMotivo", Reason(cStat)) + Tag("chNFe", key) +
                          Tag("tpEvento", type) + Tag("xEvento", type == "110111" ? "Cancelamento" : "Evento") +
                          Tag("nSeqEvento", sequence) + Tag("dhRegEvento", Now());
    if (EventRegistered(cStat)) content += Tag("nProt", NextNumber());
    const std::string retEvento = "<retEvento versao=\"1.00\"><infEvento>" + content + "</infEvento></retEvento>";
    answers += retEvento;
    if (!EventRegistered(cStat)) continue;
    Document& document = documentsByKey_[key];
    document.eventIds.insert(type + "/" + sequence);
    document.events.push_back("<procEventoNFe versao=\"1.00\" xmlns=\"" + kNamespace + "\">" + event + retEvento +
                              "</procEventoNFe>");
    if (type == "110111" && cStat != 136) document.cStat = 101;
  }
  return answer(128, answers);
}

SefazAnswer SefazNFe::Voiding(const SefazRequest& request) {
  const std::string message = ValidMessage(request, "inutNFe_v4.00.xsd");
  std::lock_guard<std::mutex> guard(lock_);
  const std::string range = Between(message, "Id=\"", "\"");
  const int cStat = message.empty() ? 215 : voided_.count(range) ? 563 : Take(voidings_, 102);
  std::string content = Tag("tpAmb", "2") + Tag("verAplic", kVerAplic) + Tag("cStat", std::to_string(cStat)) +
                        Tag("xMotivo", Reason(cStat)) + Tag("cUF", message.empty() ? "35" : Between(message, "<cUF>", "</cUF>"));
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

}  // namespace fake
