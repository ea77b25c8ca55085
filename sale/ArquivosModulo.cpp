/*
 * Reads values out of XML trees parsed elsewhere, writes files and prints reports. The lookups go
 * from the document to its root, then to child elements, and end in plain text, which the number
 * and yes/no readers convert. The nodes handed out are pointers into the caller's xmlDoc, so they
 * last only as long as it does. Failures surface as Exception with a Portuguese message; the
 * optional child lookup returns null instead.
 */
#include "sale/ArquivosModulo.h"

#include <filesystem>
#include <fstream>

#include "app/Aplicacao.h"
#include "app/ImpressaoRelatorio.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"
#include "report/RelDocumento.h"
#include "report/Relatorio.h"

namespace fs = std::filesystem;

namespace ArquivosModulo {

namespace {

// Text between tags, such as indentation, and XML comments are nodes too; the walks over children
// step past them through this test.
bool Elemento(const xmlNode* n) { return n->type == XML_ELEMENT_NODE; }

bool NomeDe(const xmlNode* n, const std::string& nome) {
  return Elemento(n) && nome == reinterpret_cast<const char*>(n->name);
}

}  // namespace

std::string NomeRaiz(const std::string& nomeModulo) { return UpperCase(nomeModulo); }

// Walks the document's top-level nodes, as a comment or processing instruction may come before the
// root. The comparison is case-sensitive: for a module "abc" only "ABC" matches.
const xmlNode* Raiz(xmlDoc* doc, const std::string& nomeModulo) {
  const std::string nome = NomeRaiz(nomeModulo);
  for (const xmlNode* n = doc->children; n; n = n->next)
    if (NomeDe(n, nome)) return n;
  throw Exception("Node não encontrada. Elemento " + nome + " ausente");
}

const xmlNode* Filho(const xmlNode* pai, const std::string& nome) {
  for (const xmlNode* n = pai->children; n; n = n->next)
    if (NomeDe(n, nome)) return n;
  return nullptr;
}

const xmlNode* FilhoObrigatorio(const xmlNode* pai, const std::string& nome) {
  if (const xmlNode* n = Filho(pai, nome)) return n;
  throw Exception("Elemento " + nome + " não encontrado em " + reinterpret_cast<const char*>(pai->name));
}

std::vector<const xmlNode*> Elementos(const xmlNode* pai) {
  std::vector<const xmlNode*> r;
  for (const xmlNode* n = pai->children; n; n = n->next)
    if (Elemento(n)) r.push_back(n);
  return r;
}

// xmlNodeGetContent allocates the string it returns, joining the text of nested elements, so it
// must be released with xmlFree. A null result becomes an empty text.
std::string Texto(const xmlNode* n) {
  std::unique_ptr<xmlChar, decltype(xmlFree)> texto(xmlNodeGetContent(n), xmlFree);
  return texto ? reinterpret_cast<const char*>(texto.get()) : "";
}

std::string TextoDe(const xmlNode* pai, const std::string& nome) { return Texto(FilhoObrigatorio(pai, nome)); }

// A child without `campo` raises through TextoDe, so no partial list is returned; a parent with no
// child elements gives an empty text.
std::string Lista(const xmlNode* pai, const std::string& campo) {
  std::string r;
  for (const xmlNode* n : Elementos(pai)) r += TextoDe(n, campo) + ", ";
  return r;
}

int Inteiro(const std::string& texto) {
  int valor = 0;
  if (!TryStrToInt(Trim(texto), valor)) throw Exception("'" + texto + "' não é um número inteiro");
  return valor;
}

double Decimal(const std::string& texto) {
  try {
    return StringToFloat(Trim(texto));
  } catch (const std::exception&) {
    throw Exception("'" + texto + "' não é um número");
  }
}

// Keeps only the last separator, as a point: in "1.234,56" the comma at index 5 is the decimal one
// and the point at 1 is dropped, giving "1234.56". With no separator the digits pass unchanged.
// The exact conversion comes first so that ordinary amounts never go through a double.
Currency Dinheiro(const std::string& texto) {
  const std::string t = Trim(texto);
  const size_t decimal = t.find_last_of(".,");
  std::string exato;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] != '.' && t[i] != ',')
      exato += t[i];
    else if (i == decimal)
      exato += '.';
  }
  Currency valor;
  if (Currency::TryFromString(exato, valor)) return valor;
  // More decimals than money keeps: to the ten-thousandth, as ever.
  return Currency(Decimal(texto));
}

// The words are tried before the number; a nonzero number, negative ones included, is yes.
bool Logico(const std::string& texto) {
  const std::string t = Trim(texto);
  if (SameText(t, "true")) return true;
  if (SameText(t, "false")) return false;
  double numero = 0;
  if (!TryStrToFloat(t, numero)) throw Exception("'" + texto + "' não é verdadeiro nem falso");
  return numero != 0;
}

void GravaArquivo(const std::string& arquivo, const std::string& bytes) {
  const std::string temporario = arquivo + ".tmp";
  {
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, so that a failure in flushing the last bytes is caught before the
    // rename replaces the old file.
    f.close();
    if (!f) throw Exception("Não foi possível gravar o arquivo " + arquivo);
  }
  std::error_code erro;
  fs::rename(temporario, arquivo, erro);
  if (erro) {
    // Takes the error code so that a failed removal does not throw in place of the message below.
    fs::remove(temporario, erro);
    throw Exception("Não foi possível gravar o arquivo " + arquivo);
  }
}

void Imprime(TRelatorio& relatorio, const std::string& porta, const std::string& tipo, const std::string& numero,
             const std::string& titulo) {
  // The pages must be prepared before Documento() is handed to the printer.
  if (!relatorio.Preparar()) throw Exception("Relatório " + titulo + " sem páginas");
  TRelOpcoesImpressao opcoes;
  opcoes.MostrarDialogo = false;
  opcoes.MostrarProgresso = false;
  opcoes.NomeDocumento = titulo;
  ImprimeRelatorioNaPorta(relatorio.Documento(), opcoes, porta, tipo, numero);
}

std::string ModeloTicket(const std::string& nome, const std::string& tipoDanfe) {
  const std::string pasta = Application::Folder() + "Report/";
  const std::string doLayout = pasta + nome + tipoDanfe + ".fr3";
  return FileExists(doLayout) ? doLayout : pasta + nome + ".fr3";
}

// The variables are set before Imprime, since that is where the report is prepared from them.
void ImprimeTicketCozinha(const std::string& modelo, const TTicketCozinha& ticket, const std::string& numero,
                          const std::string& porta) {
  TRelatorio Impressao;
  Impressao.CarregarModelo(modelo);
  Impressao.SetVariavel("classebatido", TextoCitado(ticket.Classe));
  Impressao.SetVariavel("tamanhobatido", TextoCitado(ticket.Tamanho));
  Impressao.SetVariavel("listafrutas", TextoCitado(ticket.Frutas));
  Impressao.SetVariavel("listaextras", TextoCitado(ticket.Extras));
  Impressao.SetVariavel("numbatido", TextoCitado(ticket.Pedido));
  Impressao.SetVariavel("nomecli", TextoCitado(ticket.Cliente));
  Imprime(Impressao, porta, "Pedido", numero, "Pedido " + ticket.Pedido);
}

}  // namespace ArquivosModulo
