// The order module's own files as the bridge's commands read and write
// them: XML documents whose root element is the module's name upper-cased,
// the numbers the module writes, files written whole and the tickets sent
// to the till's printers.
#pragma once

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ArquivoXml.h"
#include "platform/Currency.h"

class TRelatorio;

namespace ArquivosModulo {

// The module's name (`nomeModulo`, the till's) upper-cased: the root
// element of its files.
std::string NomeRaiz(const std::string& nomeModulo);

// The top-level element named after the module; raises when there is none.
const xmlNode* Raiz(xmlDoc* doc, const std::string& nomeModulo);
// The first child element of that name (null when none), or raises.
const xmlNode* Filho(const xmlNode* pai, const std::string& nome);
const xmlNode* FilhoObrigatorio(const xmlNode* pai, const std::string& nome);
// The child elements in order.
std::vector<const xmlNode*> Elementos(const xmlNode* pai);
std::string Texto(const xmlNode* n);
std::string TextoDe(const xmlNode* pai, const std::string& nome);
// Each child's `campo` followed by ", " (also after the last).
std::string Lista(const xmlNode* pai, const std::string& campo);

// The module's numbers and yes/no texts; a text that is not one raises in
// Portuguese. Yes/no: "true"/"false" in any case, or a number (0 is no).
// Money as written ("12,50", "12.5", "1.234,56": either separator, the
// last one decimal), read exactly to the ten-thousandth.
int Inteiro(const std::string& texto);
double Decimal(const std::string& texto);
Currency Dinheiro(const std::string& texto);
bool Logico(const std::string& texto);

// Written whole (a temporary file renamed into place): a reader never sees
// half of it.
void GravaArquivo(const std::string& arquivo, const std::string& bytes);

// A report prepared and sent to the port given (a queue, or a PDF in the
// till folder when the port is a file or a device), with no dialog.
void Imprime(TRelatorio& relatorio, const std::string& porta, const std::string& tipo, const std::string& numero,
             const std::string& titulo);

// A ticket template of the till's "Report" folder in the receipt layout of
// the till (`tipoDanfe`), or the plain one when that layout has none.
std::string ModeloTicket(const std::string& nome, const std::string& tipoDanfe);

// The kitchen ticket of one ordered item, on the kitchen's printer `porta`
// (PortaCozinha, sale/Cozinha.h); `numero` names its PDF on a till without
// a printer queue.
struct TTicketCozinha {
  std::string Classe, Tamanho, Frutas, Extras, Pedido, Cliente;
};
void ImprimeTicketCozinha(const std::string& modelo, const TTicketCozinha& ticket, const std::string& numero,
                          const std::string& porta);

}  // namespace ArquivosModulo
