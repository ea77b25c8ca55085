// The non-fiscal receipt, printed line by line as the sale happens: the
// header when the sale opens, a pair of lines per item, a line per
// cancelled item, the totals, payments and closing lines; management
// reports; and the cash-drawer pulse.
//
// Each Imp_ routine prints through the printer of the till its caller
// hands it (ImpressaoDoCaixa), on the receipt printer the caller names (its
// port, serial settings, pause after a line and closing feed), closing the
// port after every line, and answers "OK"; when that printer's kind is not
// the non-fiscal printer it prints nothing and still answers "OK". A port
// that cannot be opened or written raises EInOutError. On a device or a
// queue the lines go through the printer's worker (TImpressao): a line that
// fails there is told to the screen that printed it. A cancellation (of an
// item or of the sale) does not wait for what the printer still has to
// print: it raises only for a printer whose last line failed, which it
// waits for (TImpressao::Confere), and so does the end of a printout closed
// inside CONFIRMAR (the credit-sale voucher), which goes behind the
// receipt. The end of a management report, whose answer its caller
// records, waits for the printer with the screen live and raises
// (TImpressao::Aguarda). The receipt's end (Imp_Fecha_Cupom), the
// cancellation and the end of a management report end a printout: on a
// print queue, that is when its lines go as one job (TImpressao::Conclui).
#pragma once

#include <string>

#include "app/CaixaDaVenda.h"
#include "platform/Classes.h"
#include "platform/Currency.h"
#include "platform/db/Database.h"
#include "sale/UImpressao.h"

// The till's receipt printer, made the first time it is asked for and
// then the one every copy of the till prints on.
TImpressao& ImpressaoDoCaixa(const TCaixaDaVenda& caixa);

// The owner's name of the receipt of the sale of that number in the print
// spool (TImpressao::Identifica).
std::string ReciboDaVenda(const std::string& numero);
// The receipt's header, numero the sale's, the shop's name and address as
// the till's database holds them, `data` the till's date.
std::string Imp_Abre_Cupom(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, TDateTime data,
                           const std::string& numero, const std::string& CPF, const std::string& Nome,
                           const std::string& Endereco, bool pbImprimirNoCabecalho);
std::string Imp_Vende_item(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, const std::string& Codigo,
                           const std::string& produto, const std::string& unidade, const std::string& aliquota,
                           double quantidade, Currency valor_unitario, Currency valor_desconto,
                           Currency valor_acrescimo, const std::string& tipo_desconto_acrescimo, Currency total);
std::string Imp_Cancela_Item(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, const std::string& Item);
std::string Imp_Cancela_Cupom(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora);
// The totals block: the items at their prices, every discount and surcharge
// of the sale in money (items' and the sale's), and what is to pay, so that
// subtotal - desconto + acrescimo = total.
std::string Imp_Inicia_Fechamento(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, Currency subtotal,
                                  Currency desconto, Currency acrescimo, Currency total);
std::string Imp_Forma_Pgto(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora,
                           const std::string& forma_pgto, Currency valor);
// The end of the receipt: what was paid, the change, the message, a line
// for the customer's signature when store credit pays part of it, and the
// paper's feed.
std::string Imp_Termina_Fechamento(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora,
                                   const std::string& Mensagem, Currency ValorPago, Currency Troco,
                                   bool assinatura = false);
// The receipt ended (its printout: TImpressao::Conclui), once its end is noted
// with the sale; nothing when no receipt is being printed.
std::string Imp_Fecha_Cupom(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora);
// A step of the receipt's closing reached on paper (TImpressao::Marca).
void Imp_Marca(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, const std::string& passo);
std::string Imp_Abre_Gerencial(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora,
                               const std::string& Texto);
std::string Imp_Usa_Gerencial(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora, const std::string& Texto);
std::string Imp_Fecha_Gerencial(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora);
// The same for a report printed inside CONFIRMAR (the credit-sale voucher):
// no wait for what the printer still has to print before it.
std::string Imp_Fecha_Comprovante(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora);
std::string Imp_Fecha_Cupom_Resumido(const TCaixaDaVenda& caixa, const TImpressoraCaixa& impressora,
                                     const std::string& forma_pgto, const std::string& Mensagem, Currency valor);

// The drawer kick of the till's receipt-printer model (PARAMETROS
// IMPRESSORA_MODELO: "BEMATECH", "DARUMA" or "EPSON", exact) on the till's
// drawer port, set as its receipt printer's serial port, sent by the
// till's printer's worker after the lines handed over before it; never reports an
// error (it is logged).
void AcionaGavetaNaoFiscal(const TCaixaDaVenda& caixa, const TAjustesVenda& ajustes);

std::string SystemDrive();
// The number of the text in the system's format; 0 when it is not one.
double IsFloat(const std::string& s);
// The first `largura` characters of the text, filled with Caractere.
std::string CompletaStr(const std::string& texto, const std::string& Caractere, int largura);
