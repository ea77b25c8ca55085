/*
 * Builds the text lines of the DAV report. TextoDAV fits a variable text to its column, the format
 * functions turn amounts and quantities into text, and the remaining functions join these columns
 * with fixed labels into finished lines.
 */
#include "app/DAV.h"

#include "fiscal/base/VexoUtil.h"
#include "platform/CodePages.h"

std::string TextoDAV(const std::string& texto, int largura, const std::string& caracter, TAlinhamento alinhamento) {
  // Converted to UTF-8 only after the fitting, so a text with accents can hold more bytes than
  // `largura`.
  return CodePageToUtf8(texto_justifica(texto, largura, caracter, alinhamento), CP_IMPRESSORA);
}

std::string TracoDAV() { return std::string(LARGURA_DAV, '-'); }

std::string ValorDAV(Currency valor) { return FormatFloat("###,###,##0.00", valor.ToDouble()); }

std::string QuantidadeDAV(double valor) { return FormatFloat("###,###,##0.000", valor); }

std::vector<std::string> AvisosEDestinatarioDAV(const std::string& nome, const std::string& cpf) {
  return {"  N Ã O   É   D O C U M E N T O   F I S C A L   ",
          "N Ã O   É   V Á L I D O   C O M O   R E C I B O ",
          "         E   C O M O   G A R A N T I A          ",
          "           D E   M E R C A D O R I A            ",
          "   N Ã O   C O M P R O V A   P A G A M E N T O  ",
          std::string(LARGURA_DAV, ' '),
          PadRight("Identificação do Destinatario", LARGURA_DAV),
          TracoDAV(),
          "Nome: " + TextoDAV(nome, 42, " ", taEsquerda),
          "CPF/CNPJ: " + TextoDAV(cpf, 38, " ", taEsquerda)};
}

std::string LinhaNumeroDAV(const std::string& numero) { return TextoDAV("DAV: " + numero, 42, " ", taEsquerda); }

// Neither filled nor cut: a long list goes past the 48 characters.
std::string LinhaAnterioresDAV(const std::string& numeros) { return "Nº do(s) Documento(s) Anterior(es): " + numeros; }

std::vector<std::string> LinhasProdutoDAV(int numero, int codigo, const std::string& nome, double qtde,
                                          const std::string& unidade, Currency preco, Currency total,
                                          Currency desconto) {
  // Both lines add up to 48: 3 + 1 + 13 + 1 + 30 in the first, 14 + 10 + 2 + 1 + 10 + 11 in the
  // second.
  std::vector<std::string> linhas = {
      TextoDAV(IntToStr(numero), 3, "0", taDireita) + " " + TextoDAV(IntToStr(codigo), 13, "0", taDireita) + " " +
          TextoDAV(nome, 30, " ", taEsquerda),
      std::string(14, ' ') + TextoDAV(QuantidadeDAV(qtde), 10, " ", taDireita) +
          TextoDAV(unidade, 2, " ", taEsquerda) + " " + TextoDAV(QuantidadeDAV(preco.ToDouble()), 10, " ", taDireita) +
          TextoDAV(ValorDAV(total), 11, " ", taDireita)};
  // A discount of zero or less adds no line, so the result has two or three.
  if (desconto > Currency()) linhas.push_back("              Desconto:  -" + TextoDAV(ValorDAV(desconto), 8, " ", taDireita));
  return linhas;
}

std::string LinhaTotalDAV(const std::string& rotulo, Currency valor) {
  return PadLeft(rotulo, 37) + TextoDAV(ValorDAV(valor), 11, " ", taDireita);
}
