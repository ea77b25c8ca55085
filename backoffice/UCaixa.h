// Routines the cash drawer and back-office screens share: the next document
// number, texts fitted to their columns, the templates and the printing of
// the screens' printouts, the timed notices, and the calls into the sale
// screen and the services of GanchosCaixa (each logged when it is not
// there).
#pragma once

#include <QColor>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ChaveBusca.h"

class QLabel;
class QWidget;
class TRelatorio;
struct TRelOpcoesImpressao;

// What the operator is asked when the fiscal printer refuses a step of a
// printout, or a block of a management report's lines (to try again).
inline constexpr const char* ERRO_ECF = "Erro no ECF!";
inline constexpr const char* ERRO_RELATORIO = "Erro na impressão do relatório gerencial!";

// The number the next document will take: the largest SEQUENCIA.NUMERO plus
// 1, left for that document to take (the till's opening records it as the
// period's first number and takes none from the sales). Raises
// EDatabaseError when the counter cannot be read.
int64_t ProximoDocumento();

// A report template of the till folder ("Report/" + name).
std::string ModeloRelatorio(const std::string& nome);
// Prepares the report and sends it as the till's printer setting says
// (ImprimeRelatorio: `tipo` and `numero` name its PDF); when the printer or
// the report fails, asks "Deseja tentar outra vez?" and tries again while
// the answer is yes. Nothing when it was given up; else the PDF file
// written, empty when it was printed.
std::optional<std::string> ImprimirComNovaTentativa(TRelatorio& relatorio, const TRelOpcoesImpressao& opcoes,
                                                    const std::string& tipo, const std::string& numero);

// A short notice in a label (red, usually) kept for `ms` milliseconds; then
// `depois` runs (it puts the label back).
void AvisoTemporario(QLabel* label, const std::string& texto, const QColor& cor, int ms,
                     const std::function<void()>& depois);

// The fiscal menu window, modal.
void MostraMenuFiscal(QWidget* dono);

// The sale screen and the services, through GanchosCaixa.
void Imprime_display(const std::string& texto, const QColor& cor);
void Imprime_display_anterior();
bool VendaAberta();
// The number of a document printed outside a sale, the till's last.
void UltimoDocumento(const std::string& numero);
// A line of a management report on the receipt printer at the port.
std::string LinhaGerencial(const std::string& porta, const std::string& linha);
// The management report opened with its title, and closed.
std::string AbreGerencial(const std::string& porta, const std::string& titulo);
std::string FechaGerencial(const std::string& porta);
// The e-mail through the data module: the failure's text, empty when sent.
std::string EnviarFEmail(const std::string& titulo, const std::string& corpo, const std::string& anexo,
                         const std::string& email);
// Whether the till has an e-mail server to send through.
bool EmailConfigurado();
