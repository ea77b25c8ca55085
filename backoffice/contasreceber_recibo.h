// The receipt of an instalment payment: booked as a non-fiscal document of
// the till (NAO_FISCAL, under the receipts totaliser) at what was received,
// with one CUPOM_FORMA line per means it came in by (TMovimentoNaoFiscal:
// the closing and the payment-means report count only its cash as the
// drawer's),
// printed on the receipt printer as a management report with that amount in
// words, and the management report booked too. Its number comes from the
// document sequence every document of the till takes (Max). The amount in
// words is the receipt's own ("Um Mil Reais."), apart from the receipt
// printers' one.
#pragma once

#include <string>
#include <vector>

#include "backoffice/contasreceber_gravacao.h"
#include "backoffice/contasreceber_parcelas.h"

// The amount in words, up to 999.999,99 reais; empty for 0, and, after a
// message, for an amount out of that range.
std::string extenso(double Valor);
// One group of three digits ("123") in words.
std::string MiniExtenso(const std::string& Trio);
std::string ifs(bool condicao, const std::string& a, const std::string& b);

// The description of the receipts in NAO_FISCAL when the till names no
// receipts totaliser.
inline const char* const RECEBIMENTO = "RECEBIMENTO";

// The printed lines of the receipt, dated `hoje`.
std::vector<std::string> LinhasRecibo(const TDadosRecibo& dados, TDateTime hoje);

// Books, prints and books the report; raises on a database or printer
// failure (the rows already written stay: the money was received). Returns
// the receipt's code in NAO_FISCAL.
std::string Recibo(const TDadosRecibo& dados);

// A payment written, on paper: the receipt report three times on the
// receipt printer, then the receipt (Recibo); a failure of either is told
// to the cashier (the payment stays written) and the other still done.
void ImprimeRecebimento(const TDadosRecibo& dados);
