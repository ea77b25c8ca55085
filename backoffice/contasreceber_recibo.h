// The receipt of an instalment payment: booked as a non-fiscal document of
// the till (NAO_FISCAL, under the receipts totaliser, which the closing
// counts), printed on the receipt printer as a management report with the
// amount in words, and the management report booked too. The amount in
// words is the receipt's own ("Um Mil Reais."), apart from the receipt
// printers' one.
#pragma once

#include <string>
#include <vector>

#include "backoffice/contasreceber_parcelas.h"

// The amount in words, up to 999.999,99 reais; empty for 0, and, after a
// message, for an amount out of that range.
std::string extenso(double Valor);
// One group of three digits ("123") in words.
std::string MiniExtenso(const std::string& Trio);
std::string ifs(bool condicao, const std::string& a, const std::string& b);

struct TDadosRecibo {
  double Total = 0;  // rtotal: what the receipt books
  double Liquido = 0, Desconto = 0, Juros = 0, Soma = 0, Diferenca = 0;
  std::string NomeCliente, CpfCliente;
  // The instalments paid, with the amounts they had when selected.
  std::vector<TParcela> Parcelas;
};

// The printed lines of the receipt, dated `hoje`.
std::vector<std::string> LinhasRecibo(const TDadosRecibo& dados, TDateTime hoje);

// Books, prints and books the report; raises on a database or printer
// failure (the rows already written stay: the money was received).
void Recibo(const TDadosRecibo& dados);
