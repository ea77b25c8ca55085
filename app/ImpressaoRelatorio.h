// The till's reports (X reading, closing, withdrawal and supply receipts,
// cancellation, customer and delivery notes) all leave through here: the
// till's printer setting (Ajustes.Impressora.Porta, PARAMETROS.IMPRESSORA_PORTA)
// decides. A CUPS queue prints them; a file port (the demo till's
// "impressora.txt"), a device, or a till whose setting asks for the default
// queue when it has none gets a PDF in the till's "PDF" folder, named by the
// report's kind and number, and the operator is told where.
#pragma once

#include <string>

class TRelDocumento;
struct TRelOpcoesImpressao;

// The PDF file a report of that kind and number becomes on this till:
// "PDF/<kind>-<number>.pdf", or, when a file of that name exists, the first
// free of "<kind>-<number>_2.pdf", "_3"...: nothing written is replaced.
std::string ArquivoPDFDoRelatorio(const std::string& tipo, const std::string& numero);
// Tells the operator where the report titled so was written.
void AvisaPDFGravado(const std::string& titulo, const std::string& arquivo);
// A procedure whose document was just printed told done in one box: the
// text, and where the document titled so went when it became a PDF. Not
// the PDF's box and then another: the keys the operator types to go on
// after answering the first would be taken by the second.
void AvisaConcluido(const std::string& texto, const std::string& titulo, const std::string& arquivo);
// The same as a notice that holds nothing (the sale's documents: the next
// sale is not kept waiting on it).
void NotificaPDFGravado(const std::string& titulo, const std::string& arquivo);

// Sends the prepared report; the queue in `opcoes` is replaced by the
// till's setting. Returns the PDF file written, empty when it was printed;
// both are logged, and the PDF is told to the operator unless `opcoes` is
// silent (the caller tells it). Raises ERelatorio when the queue is unknown, refuses the
// job or the file cannot be written: nothing then looks printed.
std::string ImprimeRelatorio(const TRelDocumento& documento, const TRelOpcoesImpressao& opcoes,
                             const std::string& tipo, const std::string& numero);
// The same on another port of the till (the kitchen's printer).
std::string ImprimeRelatorioNaPorta(const TRelDocumento& documento, const TRelOpcoesImpressao& opcoes,
                                    const std::string& porta, const std::string& tipo, const std::string& numero);
