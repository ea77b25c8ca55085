// The auxiliary sale document (DAV) of a service order or a quote as its
// management report prints it: lines 48 characters wide, each text filled
// and cut as the receipt printer's texts are.
#pragma once

#include <string>
#include <vector>

#include "app/funcoes.h"
#include "platform/Currency.h"

inline constexpr int LARGURA_DAV = 48;

// A text of the report: filled with `caracter` and cut to the width.
std::string TextoDAV(const std::string& texto, int largura, const std::string& caracter, TAlinhamento alinhamento);
// A rule across the report.
std::string TracoDAV();
// Amounts ("###,###,##0.00") and quantities or unit prices ("###,###,##0.000").
std::string ValorDAV(Currency valor);
std::string QuantidadeDAV(double valor);

// The warnings that the DAV is no fiscal document, then its recipient: from
// the first warning to the "CPF/CNPJ:" line.
std::vector<std::string> AvisosEDestinatarioDAV(const std::string& nome, const std::string& cpf);
// "DAV: " and the number.
std::string LinhaNumeroDAV(const std::string& numero);
// The earlier DAV numbers of the document.
std::string LinhaAnterioresDAV(const std::string& numeros);
// A product: its number in the report, code and name, then quantity, unit,
// unit price and total, and its discount when it has one.
std::vector<std::string> LinhasProdutoDAV(int numero, int codigo, const std::string& nome, double qtde,
                                          const std::string& unidade, Currency preco, Currency total,
                                          Currency desconto);
// A totals line: the label ("Subtotal:") right-aligned to 37 characters,
// the amount to 11.
std::string LinhaTotalDAV(const std::string& rotulo, Currency valor);
