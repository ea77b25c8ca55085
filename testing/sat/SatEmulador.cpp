// An emulated SAT device library for the tests. It exports the fifteen
// functions of a SAT library (C calling convention, session number first,
// one pipe-separated answer line kept in a buffer of the library) and keeps a
// SAT in memory: activation code, serial number, CF-e numbering, the answers
// of past sessions, the last sale (for its cancellation) and its own log.
//
// A sale request is completed as a SAT does: numbering, access key with its
// modulus-11 check digit, emission date and time, item values, rounding and
// apportioned subtotal discounts, taxes, totals, change, the QR signature and
// the signature block; the authorised CF-e comes back in Base64. All of it is
// worked out here with libxml2 and integer money, apart from the till's code.
//
// Control functions (not part of a SAT library):
//   EmuladorSAT_Configurar(key, value): "modo" (normal, sessao-errada-uma-vez,
//     sessao-errada-sempre, sessao-desconhecida, resposta-curta,
//     resposta-corrompida, rejeitar), "codigoAtivacao", "tpAmb", "dataHora"
//     (yyyymmddhhnnss; empty: the clock), "nserieSAT", "proximoCFe",
//     "xNome", "xFant", "xLgr", "nro", "xBairro", "xMun", "CEP", "cRegTrib",
//     "mensagemVenda" (the return message of an authorised sale);
//   EmuladorSAT_Diario(): the calls so far, one a line, fields split by "|";
//   EmuladorSAT_Reiniciar(): a new SAT with the default settings.
//
// A SAT outlives the till: with the environment variable
// QUORSYS_SAT_EMULADOR_ESTADO naming a file, the SAT's whole state is read
// from that file when the library is first used and written back after
// every call, so that a till killed in the middle of a sale and started
// again finds the same SAT (its sessions, numbering and journal).
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

// C linkage keeps the plain function name, so the library can be looked up by name, and default
// visibility keeps the symbol exported even when the build hides symbols.
#define SAT_EXPORTA extern "C" __attribute__((visibility("default")))

namespace {

// ============================================================ state
struct TUltimaVenda {
  // Kept without the "CFe" prefix that answers and requests carry. Empty means there is no sale to
  // cancel.
  std::string Chave;  // 44 digits
  std::string dEmi, hEmi;
  std::string vCFe;
  // CPF or CNPJ of the buyer, told apart later by length (11 or 14); empty when the sale named
  // nobody.
  std::string CPFCNPJ;
  std::string CNPJEmitente, IE, IM;
};

// The whole SAT in one value, held by Estado(). The initializers below are the default settings,
// so assigning a fresh TEstado is a full reset. Resposta and TextoDiario are output buffers and
// are not written to the state file.
struct TEstado {
  std::map<std::string, std::string> Config = {
      {"modo", "normal"},    {"codigoAtivacao", "12345678"},
      {"tpAmb", "2"},        {"dataHora", ""},
      {"nserieSAT", "900004019"}, {"proximoCFe", "1"},
      {"xNome", "LOJA DE TESTE LTDA"}, {"xFant", "LOJA TESTE"},
      {"xLgr", "RUA DAS FLORES"}, {"nro", "123"},
      {"xBairro", "CENTRO"}, {"xMun", "SAO PAULO"},
      {"CEP", "01001000"},   {"cRegTrib", "1"},
      {"mensagemVenda", "Emitido com sucesso + conteúdo notas."}};
  // Keyed by session number and holding the full line, number included. A later command under the
  // same number replaces the earlier answer.
  std::map<int, std::string> Sessoes;  // answers already given
  std::vector<std::string> Diario;
  std::vector<std::string> Log;
  TUltimaVenda Ultima;
  // The library owns this text, and a returned pointer holds until the string is next assigned,
  // which a reload or a reset also does. Callers copy the answer before calling again.
  std::string Resposta;  // the buffer every function returns
  std::string TextoDiario;
};

// ---- the state kept in a file (QUORSYS_SAT_EMULADOR_ESTADO)
std::string ArquivoEstado() {
  // Unset and empty both give an empty name: Gravar then writes nothing and Carregar fails to open
  // a file, so the SAT lives in memory alone.
  const char* arquivo = std::getenv("QUORSYS_SAT_EMULADOR_ESTADO");
  return arquivo ? arquivo : "";
}

// One field of a line: tabs, line breaks and backslashes escaped.
std::string Escapar(const std::string& Texto) {
  std::string r;
  for (char c : Texto) {
    // The backslash must be escaped too. Otherwise a literal backslash followed by t in the text
    // would come back from Campos as a tab.
    if (c == '\\') r += "\\\\";
    else if (c == '\t') r += "\\t";
    else if (c == '\n') r += "\\n";
    else if (c == '\r') r += "\\r";
    else r += c;
  }
  return r;
}

// The inverse of Escapar, splitting on raw tabs. It starts with one field, so even an empty line
// yields a first element for Carregar to test.
std::vector<std::string> Campos(const std::string& Linha) {
  std::vector<std::string> campos(1);
  for (size_t i = 0; i < Linha.size(); ++i) {
    const char c = Linha[i];
    if (c == '\t') {
      campos.emplace_back();
    } else if (c == '\\' && i + 1 < Linha.size()) {
      const char e = Linha[++i];
      // An escaped character without a meaning of its own stands for itself, which is also how a
      // doubled backslash becomes a single one.
      campos.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      campos.back() += c;
    }
  }
  return campos;
}

// Writes one record a line, its first field naming the kind. Escaping keeps line breaks inside XML
// or messages from splitting a record.
void Gravar(const TEstado& e) {
  const std::string arquivo = ArquivoEstado();
  if (arquivo.empty()) return;
  std::ostringstream s;
  for (const auto& [chave, valor] : e.Config) s << "config\t" << Escapar(chave) << "\t" << Escapar(valor) << "\n";
  for (const auto& [sessao, linha] : e.Sessoes) s << "sessao\t" << sessao << "\t" << Escapar(linha) << "\n";
  for (const std::string& linha : e.Diario) s << "diario\t" << Escapar(linha) << "\n";
  for (const std::string& linha : e.Log) s << "log\t" << Escapar(linha) << "\n";
  const TUltimaVenda& u = e.Ultima;
  // These lines carry no field name: their position alone says which field they are. The order
  // must match the array in Carregar, and a new field belongs at the end of both.
  for (const std::string* campo : {&u.Chave, &u.dEmi, &u.hEmi, &u.vCFe, &u.CPFCNPJ, &u.CNPJEmitente, &u.IE, &u.IM})
    s << "ultima\t" << Escapar(*campo) << "\n";
  // Written whole, then put in place: a till killed meanwhile finds the
  // previous state, never half of one.
  const std::string temporario = arquivo + ".novo";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the rename. A named stream would still be open at that point.
  std::ofstream(temporario, std::ios::binary | std::ios::trunc) << s.str();
  std::rename(temporario.c_str(), arquivo.c_str());
}

// Lays the file over what e already holds: settings absent from the file keep their defaults, and
// records of an unknown kind or with the wrong number of fields are skipped. Journal and log lines
// are appended, so e must be freshly made or they would double.
void Carregar(TEstado& e) {
  std::ifstream arquivo(ArquivoEstado(), std::ios::binary);
  if (!arquivo) return;
  TUltimaVenda& u = e.Ultima;
  std::string* ultima[] = {&u.Chave, &u.dEmi, &u.hEmi, &u.vCFe, &u.CPFCNPJ, &u.CNPJEmitente, &u.IE, &u.IM};
  // Counts the "ultima" lines met so far. The bound in the loop keeps surplus lines from writing
  // past the array.
  size_t proximaUltima = 0;
  for (std::string linha; std::getline(arquivo, linha);) {
    const std::vector<std::string> c = Campos(linha);
    if (c[0] == "config" && c.size() == 3) e.Config[c[1]] = c[2];
    else if (c[0] == "sessao" && c.size() == 3) e.Sessoes[std::atoi(c[1].c_str())] = c[2];
    else if (c[0] == "diario" && c.size() == 2) e.Diario.push_back(c[1]);
    else if (c[0] == "log" && c.size() == 2) e.Log.push_back(c[1]);
    else if (c[0] == "ultima" && c.size() == 2 && proximaUltima < std::size(ultima)) *ultima[proximaUltima++] = c[1];
  }
}

// The lambda runs once, on first use, and reads the file into a local value. Carregar must not
// call Estado(), since that would re-enter this initialization. Afterwards the SAT commands work
// on memory, and Recarregar is what picks up later changes in the file.
TEstado& Estado() {
  static TEstado estado = [] {
    TEstado e;
    Carregar(e);
    return e;
  }();
  return estado;
}

// A key that is not set reads as empty text; operator[] also leaves an entry for it in the map.
std::string Cfg(const std::string& Chave) { return Estado().Config[Chave]; }

// Every call ends here: the answer, and the state as the call left it.
const char* Responder(std::string Texto) {
  Estado().Resposta = std::move(Texto);
  // Saved before the caller gets the pointer, so a till that dies right after the answer finds the
  // session and the numbering already on file.
  Gravar(Estado());
  return Estado().Resposta.c_str();
}

// Adds to the journal in memory; the entry reaches the file when Responder saves. The SAT
// functions call it before checking anything, so refused calls are recorded too.
void Anotar(std::vector<std::string> Campos) {
  std::string linha;
  for (size_t i = 0; i < Campos.size(); ++i) linha += (i ? "|" : "") + Campos[i];
  Estado().Diario.push_back(linha);
}

// ============================================================ small helpers
std::string Base64(const std::string& Bytes) {
  // Four characters for each started group of three bytes, plus the NUL that EVP_EncodeBlock
  // writes. For 32 bytes that is 4 * 11 + 1 = 45, and the resize to the returned length leaves 44.
  std::string saida(4 * ((Bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(saida.data()),
                                reinterpret_cast<const unsigned char*>(Bytes.data()), static_cast<int>(Bytes.size()));
  saida.resize(static_cast<size_t>(n));
  return saida;
}

std::string Aleatorio(size_t Bytes) {
  std::string b(Bytes, '\0');
  RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), static_cast<int>(Bytes));
  return b;
}

// Pads but does not cut: Zeros(5, 2) gives "05", while a number wider than Largura comes back
// whole. Fields of fixed width need their number reduced first.
std::string Zeros(long long Numero, int Largura) {
  std::string s = std::to_string(Numero);
  return s.size() < static_cast<size_t>(Largura) ? std::string(Largura - s.size(), '0') + s : s;
}

// "yyyymmddhhnnss" of the emulated clock.
std::string Agora() {
  const std::string fixo = Cfg("dataHora");
  // The fixed clock counts only with exactly 14 characters; otherwise the local time of the
  // machine is used.
  if (fixo.size() == 14) return fixo;
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
  return buf;
}

// Decimal text to ten-thousandths ("12.5" gives 125000); blanks and
// missing digits count as 0.
long long Dec4(const std::string& Texto) {
  long long inteiro = 0, fracao = 0;
  int casas = 0;
  bool ponto = false, negativo = false;
  for (char c : Texto) {
    // The sign is only noted here and applied at the end, so "-0.50" gives -5000; a sign put on
    // the whole part would be lost on its zero. Point and comma both start the decimals, so the
    // text must not carry thousands separators.
    if (c == '-') negativo = true;
    else if (c == '.' || c == ',') ponto = true;
    else if (c >= '0' && c <= '9') {
      // Decimals beyond the fourth are dropped, not rounded: "1.23456" gives 12345.
      if (!ponto) inteiro = inteiro * 10 + (c - '0');
      else if (casas < 4) { fracao = fracao * 10 + (c - '0'); ++casas; }
    }
  }
  while (casas++ < 4) fracao *= 10;
  const long long v = inteiro * 10000 + fracao;
  return negativo ? -v : v;
}

// Cents as "12.34".
std::string Reais(long long Centavos) {
  // For amounts of zero or more. Padding the cents makes 1205 come out as "12.05" rather than
  // "12.5".
  return std::to_string(Centavos / 100) + "." + Zeros(Centavos % 100, 2);
}

// Ten-thousandths to cents, half a cent going up for amounts of zero or more: 12.505 is 125050 and
// gives 1251.
long long CentavosDe(long long V4) { return (V4 + 50) / 100; }

// Modulus 11 over the 43 digits, weights 2 to 9 from the right.
int DigitoChave(const std::string& Digitos) {
  int soma = 0, peso = 2;
  // For the digits 12 the sum is 2 * 2 + 1 * 3 = 7, the remainder 7 and the check digit 11 - 7 =
  // 4.
  for (auto it = Digitos.rbegin(); it != Digitos.rend(); ++it) {
    soma += (*it - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  const int resto = soma % 11;
  // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 0.
  return resto < 2 ? 0 : 11 - resto;
}

// ============================================================ XML helpers
using TDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// First direct child element with that name. A null parent gives null, so lookups can be chained
// through optional elements without a test at each step.
xmlNodePtr Filho(xmlNodePtr No, const char* Nome) {
  for (xmlNodePtr c = No ? No->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST Nome)) return c;
  return nullptr;
}

// Keeps document order, which AutorizarVenda relies on to number its items alike in both passes.
std::vector<xmlNodePtr> Filhos(xmlNodePtr No, const char* Nome) {
  std::vector<xmlNodePtr> lista;
  for (xmlNodePtr c = No ? No->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, BAD_CAST Nome)) lista.push_back(c);
  return lista;
}

// An absent element and an empty one both read as "", which Dec4 then turns into 0.
// xmlNodeGetContent hands over a copy that has to be freed here.
std::string Texto(xmlNodePtr No) {
  if (!No) return "";
  xmlChar* t = xmlNodeGetContent(No);
  std::string s = t ? reinterpret_cast<const char*>(t) : "";
  xmlFree(t);
  return s;
}

std::string Texto(xmlNodePtr No, const char* Nome) { return Texto(Filho(No, Nome)); }

std::string Atributo(xmlNodePtr No, const char* Nome) {
  xmlChar* v = No ? xmlGetProp(No, BAD_CAST Nome) : nullptr;
  std::string s = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return s;
}

// The value is added by xmlNodeAddContent because it takes raw text. The content argument of
// xmlNewChild is parsed for entities, so a name containing "&" would be mishandled there. Elements
// are appended, so the order of calls is the order in the XML.
xmlNodePtr Novo(xmlNodePtr Pai, const char* Nome, const std::string& Valor = "") {
  xmlNodePtr no = xmlNewChild(Pai, nullptr, BAD_CAST Nome, nullptr);
  if (!Valor.empty()) xmlNodeAddContent(no, BAD_CAST Valor.c_str());
  return no;
}

// A copy of the request's element (when there is one) under the new parent.
xmlNodePtr Copiar(xmlNodePtr Pai, xmlNodePtr Origem) {
  if (!Origem) return nullptr;
  // A deep copy made for the target document. The request's own node cannot be linked in, because
  // each document frees its own tree and the node would belong to both.
  xmlNodePtr copia = xmlDocCopyNode(Origem, Pai->doc, 1);
  return xmlAddChild(Pai, copia);
}

// The document without its XML declaration, as a SAT returns it.
std::string Serializar(xmlDocPtr Doc) {
  xmlBufferPtr buf = xmlBufferCreate();
  xmlSaveCtxtPtr ctx = xmlSaveToBuffer(buf, "UTF-8", XML_SAVE_NO_DECL);
  xmlSaveDoc(ctx, Doc);
  // Closing the context flushes what is pending into the buffer, so it must come before the
  // content is read.
  xmlSaveClose(ctx);
  std::string s(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Gives the signature block its shape with random bytes in Base64: nothing is computed from the
// document, so the block does not verify, and two runs of the same sale differ here.
void Assinar(xmlNodePtr Raiz, const std::string& Chave) {
  xmlNodePtr sig = Novo(Raiz, "Signature");
  // This declares the namespace as xmlns on Signature. Once the text is parsed again, the elements
  // below it fall into that namespace too.
  xmlNewNs(sig, BAD_CAST "http://www.w3.org/2000/09/xmldsig#", nullptr);
  xmlNodePtr si = Novo(sig, "SignedInfo");
  xmlNodePtr ref = Novo(si, "Reference");
  // Must match the Id that the caller set on infCFe, so both are built from the same key.
  xmlSetProp(ref, BAD_CAST "URI", BAD_CAST("#CFe" + Chave).c_str());
  Novo(ref, "DigestValue", Base64(Aleatorio(32)));
  Novo(sig, "SignatureValue", Base64(Aleatorio(256)));
  xmlNodePtr ki = Novo(sig, "KeyInfo");
  Novo(Novo(ki, "X509Data"), "X509Certificate", Base64(Aleatorio(600)));
}

// ============================================================ the SAT's numbering
struct TNumeracao {
  std::string Chave, nCFe, cNF, cDV, dEmi, hEmi;
};

// Takes the next number from the one counter that sales and cancellations share, and builds the
// access key around it. The number is spent at once: a check that should not use one up has to
// come before this call.
TNumeracao Numerar(const std::string& CNPJEmitente) {
  TNumeracao n;
  const long long numero = std::atoll(Cfg("proximoCFe").c_str());
  Estado().Config["proximoCFe"] = std::to_string(numero + 1);
  // Read once, so that the year and month in the key agree with dEmi and hEmi even when the clock
  // passes midnight in between.
  const std::string agora = Agora();
  n.dEmi = agora.substr(0, 8);
  n.hEmi = agora.substr(8, 6);
  // Six digits in the document: after 999999 comes 000000, while the setting itself goes on
  // counting.
  n.nCFe = Zeros(numero % 1000000, 6);
  unsigned char r[4];
  RAND_bytes(r, 4);
  n.cNF = Zeros(((r[0] << 16) | (r[1] << 8) | r[2]) % 1000000, 6);
  std::string cnpj = CNPJEmitente;
  // Padded on the left and cut to 14 below, so the key keeps its length whatever the request sent.
  cnpj = std::string(cnpj.size() < 14 ? 14 - cnpj.size() : 0, '0') + cnpj;
  // The parts have 2 + 4 + 14 + 2 + 9 + 6 + 6 = 43 digits, and the check digit makes 44. substr(2,
  // 4) takes year and month, "2503" from "20250314...". nserieSAT must fit nine digits, because
  // Zeros does not shorten it.
  const std::string base = "35" + agora.substr(2, 4) + cnpj.substr(0, 14) + "59" + Zeros(std::atoll(Cfg("nserieSAT").c_str()), 9) +
                           n.nCFe + n.cNF;
  n.cDV = std::to_string(DigitoChave(base));
  n.Chave = base + n.cDV;
  return n;
}

// Writes the parts in the same form as they have in the key, so that a reader can compare the two.
// The callers append their own fields to ide afterwards.
void Identificar(xmlNodePtr Ide, const TNumeracao& N) {
  Novo(Ide, "cUF", "35");
  Novo(Ide, "cNF", N.cNF);
  Novo(Ide, "mod", "59");
  Novo(Ide, "nserieSAT", Zeros(std::atoll(Cfg("nserieSAT").c_str()), 9));
  Novo(Ide, "nCFe", N.nCFe);
  Novo(Ide, "dEmi", N.dEmi);
  Novo(Ide, "hEmi", N.hEmi);
  Novo(Ide, "cDV", N.cDV);
}

// CNPJ, IE and IM come from EmitRequisicao, the name and address from the SAT's settings.
// ComRegime is false for a cancellation, whose emit ends before the tax regime fields.
void Emitente(xmlNodePtr Emit, xmlNodePtr EmitRequisicao, bool ComRegime) {
  Novo(Emit, "CNPJ", Texto(EmitRequisicao, "CNPJ"));
  Novo(Emit, "xNome", Cfg("xNome"));
  Novo(Emit, "xFant", Cfg("xFant"));
  xmlNodePtr ender = Novo(Emit, "enderEmit");
  Novo(ender, "xLgr", Cfg("xLgr"));
  Novo(ender, "nro", Cfg("nro"));
  Novo(ender, "xBairro", Cfg("xBairro"));
  Novo(ender, "xMun", Cfg("xMun"));
  Novo(ender, "CEP", Cfg("CEP"));
  Novo(Emit, "IE", Texto(EmitRequisicao, "IE"));
  // Tests for the element, not its text: an IM sent empty is still written, one not sent is left
  // out.
  if (Filho(EmitRequisicao, "IM")) Novo(Emit, "IM", Texto(EmitRequisicao, "IM"));
  if (!ComRegime) return;
  Novo(Emit, "cRegTrib", Cfg("cRegTrib"));
  if (Filho(EmitRequisicao, "cRegTribISSQN")) Novo(Emit, "cRegTribISSQN", Texto(EmitRequisicao, "cRegTribISSQN"));
  Novo(Emit, "indRatISSQN", Texto(EmitRequisicao, "indRatISSQN"));
}

// ============================================================ the sale
struct TVenda {
  std::string XML;  // the authorised CF-e
  // A non-empty Erro means refusal and holds the answer without its session number. Callers test
  // it first, since other fields may be filled by then.
  std::string Chave, vCFe, CPFCNPJ, Assinatura, nCFe, Erro;
};

// The tax of a rate over a base: ICMS rates are percentages, PIS and COFINS
// rates fractions.
long long Imposto(long long BaseCentavos, long long Aliquota4, long long Divisor) {
  // Half the divisor is added to round. ICMS at 18 % on 10.00: (1000 * 180000 + 500000) / 1000000
  // = 180 cents. PIS at 0.0165 on 10.00: (1000 * 165 + 5000) / 10000 = 17 cents.
  return (BaseCentavos * Aliquota4 + Divisor / 2) / Divisor;
}

// Builds a new CF-e from the request: header, items copied with their totals, then shares and
// taxes per item, and last totals, payment and signature. Elements are appended in layout order,
// so moving a step moves its XML. The unique_ptr documents are freed on the early returns too.
TVenda AutorizarVenda(const std::string& Dados) {
  TVenda venda;
  TDoc req(xmlReadMemory(Dados.data(), static_cast<int>(Dados.size()), "venda.xml", "UTF-8", XML_PARSE_NONET),
           xmlFreeDoc);
  xmlNodePtr cfeReq = req ? xmlDocGetRootElement(req.get()) : nullptr;
  xmlNodePtr infReq = Filho(cfeReq, "infCFe");
  // Text that cannot be parsed arrives here as a null infReq, and that test comes first, so cfeReq
  // is not null when its name is read.
  if (!infReq || !xmlStrEqual(cfeReq->name, BAD_CAST "CFe")) {
    venda.Erro = "06010|1999|Erro de validação do conteúdo.|0000|";
    return venda;
  }
  xmlNodePtr ideReq = Filho(infReq, "ide"), emitReq = Filho(infReq, "emit"), totalReq = Filho(infReq, "total");
  const std::string cnpj = Texto(emitReq, "CNPJ");
  // Comes after the structure check, so a malformed request does not use up a number. A sale
  // refused further down for short payment has already used its own.
  const TNumeracao n = Numerar(cnpj);

  TDoc doc(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
  xmlNodePtr cfe = xmlNewNode(nullptr, BAD_CAST "CFe");
  // The root must be attached before children are added: Copiar makes its copies for Pai->doc.
  // From here on the document owns the tree.
  xmlDocSetRootElement(doc.get(), cfe);
  xmlNodePtr inf = Novo(cfe, "infCFe");
  xmlSetProp(inf, BAD_CAST "Id", BAD_CAST("CFe" + n.Chave).c_str());
  xmlSetProp(inf, BAD_CAST "versao", BAD_CAST "0.08");
  xmlSetProp(inf, BAD_CAST "versaoDadosEnt", BAD_CAST Atributo(infReq, "versaoDadosEnt").c_str());
  xmlSetProp(inf, BAD_CAST "versaoSB", BAD_CAST "010000");

  // Drawn once and kept, because the same text goes into assinaturaQRCODE and into the last field
  // of the answer.
  venda.Assinatura = Base64(Aleatorio(256));
  xmlNodePtr ide = Novo(inf, "ide");
  Identificar(ide, n);
  Novo(ide, "tpAmb", Cfg("tpAmb"));
  Novo(ide, "CNPJ", Texto(ideReq, "CNPJ"));
  Novo(ide, "signAC", Texto(ideReq, "signAC"));
  Novo(ide, "assinaturaQRCODE", venda.Assinatura);
  Novo(ide, "numeroCaixa", Texto(ideReq, "numeroCaixa"));
  Emitente(Novo(inf, "emit"), emitReq, true);
  xmlNodePtr destReq = Filho(infReq, "dest");
  Copiar(inf, destReq);
  // With one of the two present, joining them yields that one; without a dest the result is empty.
  venda.CPFCNPJ = Texto(destReq, "CPF") + Texto(destReq, "CNPJ");
  Copiar(inf, Filho(infReq, "entrega"));

  // Items: gross value by the item's rule, net value, taxes.
  xmlNodePtr descAcr = Filho(totalReq, "DescAcrEntr");
  const long long descSubtot = CentavosDe(Dec4(Texto(descAcr, "vDescSubtot")));
  const long long acresSubtot = CentavosDe(Dec4(Texto(descAcr, "vAcresSubtot")));
  long long vProdTotal = 0, vDescTotal = 0, vOutroTotal = 0, vICMSTotal = 0, vPISTotal = 0, vCOFINSTotal = 0;
  // Prod points into the new document, not the request. Amounts are in cents, and vLiquido is the
  // item after its own discount and surcharge but before any subtotal share.
  struct TItem {
    xmlNodePtr Prod;
    long long vProd, vLiquido;
  };
  std::vector<TItem> itens;
  std::vector<xmlNodePtr> dets;
  // First pass: copies the items and adds them up. The shares need the sum of the net values, so
  // they have to wait for a second pass.
  for (xmlNodePtr detReq : Filhos(infReq, "det")) {
    xmlNodePtr prodReq = Filho(detReq, "prod");
    const long long qCom = Dec4(Texto(prodReq, "qCom"));
    const long long vUnCom = Dec4(Texto(prodReq, "vUnCom"));
    const long long bruto = qCom * vUnCom;  // 1e-8 of a real
    // Rule "T" truncates to cents, anything else rounds half up. For 1.5 at 3.33, bruto is
    // 499500000: truncated 499 cents, rounded 500.
    const long long vProd = Texto(prodReq, "indRegra") == "T" ? bruto / 1000000 : (bruto + 500000) / 1000000;
    const long long vDesc = CentavosDe(Dec4(Texto(prodReq, "vDesc")));
    const long long vOutro = CentavosDe(Dec4(Texto(prodReq, "vOutro")));
    xmlNodePtr det = Copiar(inf, detReq);
    dets.push_back(det);
    itens.push_back({Filho(det, "prod"), vProd, vProd - vDesc + vOutro});
    vProdTotal += vProd;
    vDescTotal += vDesc;
    vOutroTotal += vOutro;
  }

  // The subtotal discount and surcharge shared by the items' net values,
  // the last item taking what rounding left over.
  long long liquidoTotal = 0;
  for (const TItem& i : itens) liquidoTotal += i.vLiquido;
  long long restoDesc = descSubtot, restoAcres = acresSubtot;
  for (size_t k = 0; k < itens.size(); ++k) {
    const bool ultimo = k + 1 == itens.size();
    // A discount of 100 cents over net values 333, 333 and 334 gives 33, 33 and, as the rest, 34.
    // When the net values sum to 0 the division is skipped and the last item takes the whole
    // amount.
    const long long rDesc =
        ultimo ? restoDesc : (liquidoTotal ? descSubtot * itens[k].vLiquido / liquidoTotal : 0);
    const long long rAcres =
        ultimo ? restoAcres : (liquidoTotal ? acresSubtot * itens[k].vLiquido / liquidoTotal : 0);
    restoDesc -= rDesc;
    restoAcres -= rAcres;
    // The shares add up exactly to the subtotal amounts, so with at least one item the vItem
    // values sum to vCFe.
    const long long vItem = itens[k].vLiquido - rDesc + rAcres;

    // prod, in the layout's order.
    xmlNodePtr prod = itens[k].Prod;
    xmlNodePtr indRegra = Filho(prod, "indRegra");
    // An absent indRegra is written as "A", in line with the rounding the first pass used. The
    // element is also the anchor for placing the values around it.
    if (!indRegra) indRegra = Novo(prod, "indRegra", "A");
    xmlAddPrevSibling(indRegra, xmlNewDocNode(doc.get(), nullptr, BAD_CAST "vProd", BAD_CAST Reais(itens[k].vProd).c_str()));
    // The point after which the next element goes: the last one present of indRegra, vDesc and
    // vOutro. It then moves on to vItem and vRatDesc, so the new elements follow one another in
    // order.
    xmlNodePtr depois = indRegra;
    for (const char* t : {"vDesc", "vOutro"})
      if (xmlNodePtr e = Filho(prod, t)) depois = e;
    xmlNodePtr vItemNo = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "vItem", BAD_CAST Reais(vItem).c_str());
    xmlAddNextSibling(depois, vItemNo);
    depois = vItemNo;
    // A share of zero is left out instead of being written as 0.00.
    if (rDesc > 0) depois = xmlAddNextSibling(depois, xmlNewDocNode(doc.get(), nullptr, BAD_CAST "vRatDesc", BAD_CAST Reais(rDesc).c_str()));
    if (rAcres > 0) xmlAddNextSibling(depois, xmlNewDocNode(doc.get(), nullptr, BAD_CAST "vRatAcr", BAD_CAST Reais(rAcres).c_str()));

    // Taxes with their values.
    xmlNodePtr imposto = Filho(dets[k], "imposto");
    if (xmlNodePtr icms = Filho(imposto, "ICMS")) {
      for (xmlNodePtr grupo = icms->children; grupo; grupo = grupo->next) {
        // Groups without a rate get no vICMS and add nothing to the total.
        if (grupo->type != XML_ELEMENT_NODE || !Filho(grupo, "pICMS")) continue;
        const long long v = Imposto(vItem, Dec4(Texto(grupo, "pICMS")), 1000000);
        Novo(grupo, "vICMS", Reais(v));
        vICMSTotal += v;
      }
    }
    for (const char* tag : {"PIS", "COFINS"}) {
      const std::string aliquota = std::string("p") + tag, valor = std::string("v") + tag;
      xmlNodePtr grupo = Filho(imposto, tag);
      for (xmlNodePtr g = grupo ? grupo->children : nullptr; g; g = g->next) {
        if (g->type != XML_ELEMENT_NODE) continue;
        // -1 marks a group with neither a rate nor a quantity; it stays as sent. Zero cannot serve
        // as the mark, because a rate of zero still needs its 0.00 written.
        long long v = -1;
        // With a rate, the tax is taken on the request's vBC; otherwise on quantity times value
        // per unit. For 2 at 0.1234 that is (20000 * 1234 + 500000) / 1000000 = 25 cents.
        if (Filho(g, aliquota.c_str()))
          v = Imposto(CentavosDe(Dec4(Texto(g, "vBC"))), Dec4(Texto(g, aliquota.c_str())), 10000);
        else if (Filho(g, "qBCProd"))
          v = (Dec4(Texto(g, "qBCProd")) * Dec4(Texto(g, "vAliqProd")) + 500000) / 1000000;
        if (v < 0) continue;
        Novo(g, valor.c_str(), Reais(v));
        (std::string(tag) == "PIS" ? vPISTotal : vCOFINSTotal) += v;
      }
    }
  }

  const long long vCFe = vProdTotal - vDescTotal + vOutroTotal - descSubtot + acresSubtot;
  venda.vCFe = Reais(vCFe);
  xmlNodePtr total = Novo(inf, "total");
  xmlNodePtr icmsTot = Novo(total, "ICMSTot");
  Novo(icmsTot, "vICMS", Reais(vICMSTotal));
  Novo(icmsTot, "vProd", Reais(vProdTotal));
  Novo(icmsTot, "vDesc", Reais(vDescTotal));
  Novo(icmsTot, "vPIS", Reais(vPISTotal));
  Novo(icmsTot, "vCOFINS", Reais(vCOFINSTotal));
  Novo(icmsTot, "vPISST", "0.00");
  Novo(icmsTot, "vCOFINSST", "0.00");
  Novo(icmsTot, "vOutro", Reais(vOutroTotal));
  Novo(total, "vCFe", venda.vCFe);
  Copiar(total, descAcr);
  Novo(total, "vCFeLei12741", Texto(totalReq, "vCFeLei12741"));

  long long pago = 0;
  xmlNodePtr pgtoReq = Filho(infReq, "pgto");
  // Without a pgto in the request an empty one is made so that vTroco has a parent. Nothing counts
  // as paid then, which passes only for a total of zero.
  xmlNodePtr pgto = pgtoReq ? Copiar(inf, pgtoReq) : Novo(inf, "pgto");
  for (xmlNodePtr mp : Filhos(pgtoReq, "MP")) pago += CentavosDe(Dec4(Texto(mp, "vMP")));
  // Paying the exact total is accepted, with 0.00 as change. The return leaves Ultima alone, so
  // the previous sale can still be cancelled.
  if (pago < vCFe) {
    venda.Erro = "06010|1450|Valor total dos meios de pagamento menor que o total do CF-e.|0000|";
    return venda;
  }
  Novo(pgto, "vTroco", Reais(pago - vCFe));
  Copiar(inf, Filho(infReq, "infAdic"));
  xmlNodePtr obs = Novo(inf, "obsFisco");
  xmlSetProp(obs, BAD_CAST "xCampo", BAD_CAST "xCampo1");
  Novo(obs, "xTexto", "Documento emitido por emulador de SAT");
  Assinar(cfe, n.Chave);

  venda.XML = Serializar(doc.get());
  venda.Chave = n.Chave;
  venda.nCFe = n.nCFe;
  TUltimaVenda& u = Estado().Ultima;
  // Set only once the sale is complete. The cancellation takes the issuer, buyer, total and
  // original date from here, not from its own request.
  u = {n.Chave, n.dEmi, n.hEmi, venda.vCFe, venda.CPFCNPJ, cnpj, Texto(emitReq, "IE"), Texto(emitReq, "IM")};
  return venda;
}

// ============================================================ the cancellation
std::string AutorizarCancelamento(const std::string& Chave, const std::string& Dados, std::string& Erro) {
  TUltimaVenda& u = Estado().Ultima;
  // The empty test matters: without a stored sale, "CFe" + "" would match a caller that passes
  // just "CFe".
  if (u.Chave.empty() || Chave != "CFe" + u.Chave) {
    Erro = "07007|1412|CF-e-SAT a cancelar não é o último emitido.|0000|";
    return "";
  }
  TDoc req(xmlReadMemory(Dados.data(), static_cast<int>(Dados.size()), "canc.xml", "UTF-8", XML_PARSE_NONET),
           xmlFreeDoc);
  xmlNodePtr raiz = req ? xmlDocGetRootElement(req.get()) : nullptr;
  xmlNodePtr infReq = Filho(raiz, "infCFe");
  // The key has to agree in both places, the function argument and the chCanc attribute of the
  // XML.
  if (!infReq || Atributo(infReq, "chCanc") != Chave) {
    Erro = "07010|1999|Erro de validação do conteúdo.|0000|";
    return "";
  }
  xmlNodePtr ideReq = Filho(infReq, "ide");
  const TNumeracao n = Numerar(u.CNPJEmitente);

  TDoc doc(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
  xmlNodePtr canc = xmlNewNode(nullptr, BAD_CAST "CFeCanc");
  xmlDocSetRootElement(doc.get(), canc);
  xmlNodePtr inf = Novo(canc, "infCFe");
  xmlSetProp(inf, BAD_CAST "Id", BAD_CAST("CFe" + n.Chave).c_str());
  xmlSetProp(inf, BAD_CAST "chCanc", BAD_CAST Chave.c_str());
  xmlSetProp(inf, BAD_CAST "versao", BAD_CAST "0.08");
  // Directly under infCFe stand the date and time of the cancelled sale; the ones Identificar puts
  // in ide are those of the cancellation.
  Novo(inf, "dEmi", u.dEmi);
  Novo(inf, "hEmi", u.hEmi);
  xmlNodePtr ide = Novo(inf, "ide");
  Identificar(ide, n);
  Novo(ide, "CNPJ", Texto(ideReq, "CNPJ"));
  Novo(ide, "signAC", Texto(ideReq, "signAC"));
  Novo(ide, "assinaturaQRCODE", Base64(Aleatorio(330)));
  Novo(ide, "numeroCaixa", Texto(ideReq, "numeroCaixa"));
  xmlNodePtr emit = Novo(inf, "emit");
  // Shaped like the emit of a sale request so that Emitente can serve both cases. It belongs to no
  // document, so it is freed by hand once its texts have been copied.
  xmlNodePtr emitReq = xmlNewNode(nullptr, BAD_CAST "emit");
  Novo(emitReq, "CNPJ", u.CNPJEmitente);
  Novo(emitReq, "IE", u.IE);
  if (!u.IM.empty()) Novo(emitReq, "IM", u.IM);
  Emitente(emit, emitReq, false);
  xmlFreeNode(emitReq);
  xmlNodePtr dest = Novo(inf, "dest");
  // The length tells a CPF from a CNPJ; for a sale without a buyer dest stays empty.
  if (u.CPFCNPJ.size() == 11) Novo(dest, "CPF", u.CPFCNPJ);
  if (u.CPFCNPJ.size() == 14) Novo(dest, "CNPJ", u.CPFCNPJ);
  Novo(Novo(inf, "total"), "vCFe", u.vCFe);
  xmlNodePtr obs = Novo(Novo(inf, "infAdic"), "obsFisco");
  xmlSetProp(obs, BAD_CAST "xCampo", BAD_CAST "xCampo1");
  Novo(obs, "xTexto", "Cancelamento emitido por emulador de SAT");
  Assinar(canc, n.Chave);
  // Comes after the last use of u, which refers to the state itself and not to a copy.
  u = TUltimaVenda();  // a sale is cancelled once
  return Serializar(doc.get());
}

// ============================================================ sessions and modes
// The document field (the sixth after the session) of a sale's or a
// cancellation's answer replaced by text that is not Base64.
std::string Corromper(const std::string& Linha) {
  // Passes six separators, the first being the one after the session number, to reach the start of
  // the document field. The message before it must therefore not contain "|". Lines with fewer
  // separators come back unchanged.
  size_t inicio = 0;
  for (int campo = 0; campo < 6 && inicio != std::string::npos; ++campo) {
    inicio = Linha.find('|', inicio);
    if (inicio != std::string::npos) ++inicio;
  }
  if (inicio == std::string::npos) return Linha;
  const std::string codigo = Linha.substr(Linha.find('|') + 1, 5);
  // Long answers of other commands have something else in that position, so only sale and
  // cancellation successes are altered.
  if (codigo != "06000" && codigo != "07000") return Linha;
  const size_t fim = Linha.find('|', inicio);
  return Linha.substr(0, inicio) + "@@nao-e-base64@@" + (fim == std::string::npos ? "" : Linha.substr(fim));
}

// The answer of a command: kept for session queries; the modes spoil the
// session number the caller sees.
const char* Sessao(int NumeroSessao, const std::string& Corpo) {
  TEstado& e = Estado();
  const std::string modo = Cfg("modo");
  std::string linha = std::to_string(NumeroSessao) + "|" + Corpo;
  // In this mode the answer is not kept, so a query for a session number not used before finds
  // nothing, as if the SAT had not seen the command.
  if (modo != "sessao-desconhecida") e.Sessoes[NumeroSessao] = linha;
  // A corrupted answer is spoilt on its way to the caller: the SAT keeps
  // the answer it gave, and a session query returns it whole.
  if (modo == "resposta-corrompida") linha = Corromper(linha);
  if (modo == "sessao-errada-uma-vez" || modo == "sessao-errada-sempre" || modo == "sessao-desconhecida") {
    // The mode switches itself off after one answer. The right line is already stored, so the till
    // can recover it with a session query.
    if (modo == "sessao-errada-uma-vez") e.Config["modo"] = "normal";
    // The following number, wrapping at six digits: 999999 becomes 0.
    linha = std::to_string((NumeroSessao + 1) % 1000000) + "|" + Corpo;
  }
  // Logs the real session number and the first five characters of the body, which hold the answer
  // code. Bodies passed to this function must therefore start with that code.
  e.Log.push_back(Agora() + ";INFO;sessao " + std::to_string(NumeroSessao) + ";" + Corpo.substr(0, 5));
  return Responder(linha);
}

bool CodigoValido(const char* Codigo) { return Codigo && Cfg("codigoAtivacao") == Codigo; }

// The code and the "rejeitar" mode are checked before AutorizarVenda, so those refusals neither
// spend a number nor replace the last sale.
const char* Venda(int NumeroSessao, const char* Codigo, const char* Dados, bool Teste) {
  if (!CodigoValido(Codigo)) return Sessao(NumeroSessao, "06001|1999|Código de ativação inválido.|0000|");
  const std::string modo = Cfg("modo");
  if (modo == "rejeitar")
    return Sessao(NumeroSessao, "06010|0000|Rejeição: CNPJ da Software House difere do vinculado.|0000|");
  TVenda venda = AutorizarVenda(Dados ? Dados : "");
  if (!venda.Erro.empty()) return Sessao(NumeroSessao, venda.Erro);
  // The test answer has one field fewer before the document than a sale's and stops after the key,
  // without total, buyer or signature.
  if (Teste)
    return Sessao(NumeroSessao, "09000|Emitido com sucesso|0000||" + Base64(venda.XML) + "|" + Agora() + "|" +
                                    venda.nCFe + "|CFe" + venda.Chave);
  const std::string mensagem = Cfg("mensagemVenda");
  // The sale has been authorised and numbered by now; only the answer is cut after the message. It
  // is stored in this form, so a session query returns the same short line.
  if (modo == "resposta-curta") return Sessao(NumeroSessao, "06000|0000|" + mensagem);
  return Sessao(NumeroSessao, "06000|0000|" + mensagem + "|0000||" + Base64(venda.XML) + "|" + Agora() +
                                  "|" + venda.nCFe + "|CFe" + venda.Chave + "|" + venda.vCFe + "|" + venda.CPFCNPJ +
                                  "|" + venda.Assinatura);
}

// A command that only answers its success code, once the code checks.
const char* Simples(int NumeroSessao, const char* Codigo, const std::string& Sucesso) {
  // The refusal code is made from the first three digits of the success code: "13000" gives
  // "13001". Sucesso must begin with its five-digit code.
  if (!CodigoValido(Codigo)) return Sessao(NumeroSessao, Sucesso.substr(0, 3) + "01|Código de ativação inválido.|0000|");
  return Sessao(NumeroSessao, Sucesso);
}

// Turns a null argument from the C caller into empty text, since building a std::string from null
// is undefined.
std::string S(const char* Texto) { return Texto ? Texto : ""; }

}  // namespace

// ============================================================ the SAT library
SAT_EXPORTA const char* AssociarAssinatura(int numeroSessao, const char* codigoDeAtivacao, const char* CNPJvalue,
                                           const char* assinaturaCNPJs) {
  Anotar({"AssociarAssinatura", std::to_string(numeroSessao), S(codigoDeAtivacao), S(CNPJvalue), S(assinaturaCNPJs)});
  return Simples(numeroSessao, codigoDeAtivacao, "13000|Assinatura do AC Registrada|0000|");
}

SAT_EXPORTA const char* AtivarSAT(int numeroSessao, int subComando, const char* codigoDeAtivacao, const char* CNPJ,
                                  int cUF) {
  Anotar({"AtivarSAT", std::to_string(numeroSessao), std::to_string(subComando), S(codigoDeAtivacao), S(CNPJ),
          std::to_string(cUF)});
  // Changes the setting before answering: later commands are checked against this code.
  Estado().Config["codigoAtivacao"] = S(codigoDeAtivacao);
  return Sessao(numeroSessao, "04000|Ativado corretamente|0000|");
}

SAT_EXPORTA const char* AtualizarSoftwareSAT(int numeroSessao, const char* codigoDeAtivacao) {
  Anotar({"AtualizarSoftwareSAT", std::to_string(numeroSessao), S(codigoDeAtivacao)});
  return Simples(numeroSessao, codigoDeAtivacao, "14000|Software Atualizado com Sucesso|0000|");
}

SAT_EXPORTA const char* BloquearSAT(int numeroSessao, const char* codigoDeAtivacao) {
  Anotar({"BloquearSAT", std::to_string(numeroSessao), S(codigoDeAtivacao)});
  return Simples(numeroSessao, codigoDeAtivacao, "16000|Equipamento SAT bloqueado com sucesso.|0000|");
}

SAT_EXPORTA const char* CancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao, const char* chave,
                                            const char* dadosCancelamento) {
  Anotar({"CancelarUltimaVenda", std::to_string(numeroSessao), S(codigoDeAtivacao), S(chave), S(dadosCancelamento)});
  if (!CodigoValido(codigoDeAtivacao)) return Sessao(numeroSessao, "07001|1999|Código de ativação inválido.|0000|");
  const std::string modo = Cfg("modo");
  // Refused before the last sale is touched, so the same cancellation succeeds once the mode is
  // changed.
  if (modo == "rejeitar") return Sessao(numeroSessao, "07098|0000|SAT em processamento. Tente novamente.|0000|");
  std::string erro;
  const std::string xml = AutorizarCancelamento(S(chave), S(dadosCancelamento), erro);
  // An empty erro means the cancellation was carried out; the last sale is then already cleared,
  // also when the short answer below is returned.
  if (!erro.empty()) return Sessao(numeroSessao, erro);
  if (modo == "resposta-curta") return Sessao(numeroSessao, "07000|0000|Cupom cancelado com sucesso");
  return Sessao(numeroSessao, "07000|0000|Cupom cancelado com sucesso + conteúdo CF-eSAT cancelado.|0000||" + Base64(xml) +
                                  "|" + Agora());
}

SAT_EXPORTA const char* ComunicarCertificadoICPBRASIL(int numeroSessao, const char* codigoDeAtivacao,
                                                      const char* certificado) {
  Anotar({"ComunicarCertificadoICPBRASIL", std::to_string(numeroSessao), S(codigoDeAtivacao), S(certificado)});
  return Simples(numeroSessao, codigoDeAtivacao, "05000|Certificado transmitido com sucesso|0000|");
}

SAT_EXPORTA const char* ConfigurarInterfaceDeRede(int numeroSessao, const char* codigoDeAtivacao,
                                                  const char* dadosConfiguracao) {
  Anotar({"ConfigurarInterfaceDeRede", std::to_string(numeroSessao), S(codigoDeAtivacao), S(dadosConfiguracao)});
  return Simples(numeroSessao, codigoDeAtivacao, "12000|Rede Configurada com Sucesso|0000|");
}

SAT_EXPORTA const char* ConsultarNumeroSessao(int numeroSessao, const char* codigoDeAtivacao, int cNumeroDeSessao) {
  Anotar({"ConsultarNumeroSessao", std::to_string(numeroSessao), S(codigoDeAtivacao), std::to_string(cNumeroDeSessao)});
  TEstado& e = Estado();
  // Uses find so that asking for an unknown number does not create an empty entry. These answers
  // go straight to Responder, so a query is neither stored as a session nor logged. A stored line
  // keeps the number of the session asked about, not that of the query.
  const auto it = e.Sessoes.find(cNumeroDeSessao);
  if (it == e.Sessoes.end() || !CodigoValido(codigoDeAtivacao))
    return Responder(std::to_string(numeroSessao) + "|11003|Sessão não existe.|0000|");
  std::string linha = it->second;
  // Always wrong: even the stored answer comes back under another number.
  if (Cfg("modo") == "sessao-errada-sempre")
    linha = std::to_string((cNumeroDeSessao + 1) % 1000000) + linha.substr(linha.find('|'));
  return Responder(linha);
}

SAT_EXPORTA const char* ConsultarSAT(int numeroSessao) {
  Anotar({"ConsultarSAT", std::to_string(numeroSessao)});
  // Needs no activation code, but goes through Sessao, so the session modes act on it as well.
  return Sessao(numeroSessao, "08000|SAT em operação|0000|");
}

SAT_EXPORTA const char* ConsultarStatusOperacional(int numeroSessao, const char* codigoDeAtivacao) {
  Anotar({"ConsultarStatusOperacional", std::to_string(numeroSessao), S(codigoDeAtivacao)});
  if (!CodigoValido(codigoDeAtivacao))
    return Sessao(numeroSessao, "10001|Código de ativação inválido.|0000|");
  const std::string agora = Agora();
  const std::string serie = Zeros(std::atoll(Cfg("nserieSAT").c_str()), 9);
  // Fields are read by position. The last key is empty before the first sale and after a
  // cancellation. The number after it is proximoCFe less one, "000000" on a new SAT.
  return Sessao(numeroSessao, "10000|Resposta com Sucesso.|0000||" + serie +
                                  "|DHCP|192.168.0.10|00:11:22:33:44:55|255.255.255.0|192.168.0.1|8.8.8.8|8.8.4.4|"
                                  "CONECTADO|ALTO|2 GB|128 MB|" +
                                  agora + "|01.00.00|00.08|" + Estado().Ultima.Chave + "|000001|" +
                                  Zeros(std::atoll(Cfg("proximoCFe").c_str()) - 1, 6) + "|" + agora + "|" + agora +
                                  "|20240101000000|20290101000000|0");
}

SAT_EXPORTA const char* DesbloquearSAT(int numeroSessao, const char* codigoDeAtivacao) {
  Anotar({"DesbloquearSAT", std::to_string(numeroSessao), S(codigoDeAtivacao)});
  return Simples(numeroSessao, codigoDeAtivacao, "17000|Equipamento SAT desbloqueado com sucesso.|0000|");
}

SAT_EXPORTA const char* EnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda) {
  Anotar({"EnviarDadosVenda", std::to_string(numeroSessao), S(codigoDeAtivacao), S(dadosVenda)});
  return Venda(numeroSessao, codigoDeAtivacao, dadosVenda, false);
}

SAT_EXPORTA const char* ExtrairLogs(int numeroSessao, const char* codigoDeAtivacao) {
  Anotar({"ExtrairLogs", std::to_string(numeroSessao), S(codigoDeAtivacao)});
  std::string log;
  // Gathered before Sessao adds the entry for this call, so an extracted log does not contain its
  // own extraction.
  for (const std::string& linha : Estado().Log) log += linha + "\r\n";
  return Simples(numeroSessao, codigoDeAtivacao, "15000|Transferência completa|0000||" + Base64(log));
}

#ifndef SAT_SEM_TESTE_FIM_A_FIM
// A build that defines SAT_SEM_TESTE_FIM_A_FIM yields a library without this symbol, which shows
// how a till copes when the lookup fails.
SAT_EXPORTA const char* TesteFimAFim(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda) {
  Anotar({"TesteFimAFim", std::to_string(numeroSessao), S(codigoDeAtivacao), S(dadosVenda)});
  return Venda(numeroSessao, codigoDeAtivacao, dadosVenda, true);
}
#endif

SAT_EXPORTA const char* TrocarCodigoDeAtivacao(int numeroSessao, const char* codigo, int opcao, const char* novoCodigo,
                                               const char* confNovoCodigo) {
  Anotar({"TrocarCodigoDeAtivacao", std::to_string(numeroSessao), S(codigo), std::to_string(opcao), S(novoCodigo),
          S(confNovoCodigo)});
  if (opcao == 1 && !CodigoValido(codigo)) return Sessao(numeroSessao, "18001|Código de ativação inválido.|0000|");
  // Both texts go through S, so a null and an empty code count as equal. The stored code changes
  // only after this check.
  if (S(novoCodigo) != S(confNovoCodigo))
    return Sessao(numeroSessao, "18003|Código de ativação e confirmação não coincidem.|0000|");
  Estado().Config["codigoAtivacao"] = S(novoCodigo);
  return Sessao(numeroSessao, "18000|Código de ativação alterado com sucesso.|0000|");
}

// ============================================================ control of the tests
// The state as the file holds it now (another process may have used the SAT).
void Recarregar() {
  // With no file there is nothing to read back, and going on would replace the SAT in memory with
  // the defaults.
  if (ArquivoEstado().empty()) return;
  // A fresh value, because Carregar appends journal and log lines to what it is given.
  TEstado e;
  Carregar(e);
  Estado() = e;
}

SAT_EXPORTA const char* EmuladorSAT_Configurar(const char* Chave, const char* Valor) {
  // Reloading first keeps the save below from overwriting sessions and numbers another process has
  // written since.
  Recarregar();
  Estado().Config[S(Chave)] = S(Valor);
  Gravar(Estado());
  return "OK";
}

SAT_EXPORTA const char* EmuladorSAT_Diario() {
  Recarregar();
  TEstado& e = Estado();
  // Rebuilt on each call in a buffer apart from Resposta. The returned pointer holds until the
  // next reload or reset, or the next call here.
  e.TextoDiario.clear();
  for (const std::string& linha : e.Diario) e.TextoDiario += linha + "\n";
  return e.TextoDiario.c_str();
}

SAT_EXPORTA void EmuladorSAT_Reiniciar() {
  Estado() = TEstado();
  // Saved at once; otherwise a later reload or a restarted till would bring the old SAT back from
  // the file.
  Gravar(Estado());
}
