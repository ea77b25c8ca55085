/*
 * Turns the figures of a sale's lines into fixed-width text with HTML escapes and colours: an
 * item's columns, and its discount, surcharge and cancellation lines. The functions share no
 * state. For money, exibidas picks the format mask, while casas goes to formatfloat with the
 * value.
 */
#include "sale/LinhasDoCupom.h"

#include <QString>

#include "app/funcoes.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/TotaisVenda.h"

namespace {

// A text padded or cut to the width, accents stripped, safe inside the
// grid's HTML.
std::string Coluna(const std::string& texto, int largura) {
  // Escaping comes last because it lengthens the text: done first, an ampersand would take five
  // places of the width instead of one.
  return LinhaSimples(PadRight(Tiraacento_display(texto), largura));
}

// A number (quantity, price, total) of an item's line, never run into the
// column before it.
std::string ColunaNumero(const std::string& texto, size_t largura) {
  // At width 8, a text of 5 characters gets 3 spaces in front; one of 8 or more stays whole after
  // a single space and pushes the rest right.
  return texto.size() < largura ? PadLeft(texto, largura) : " " + texto;
}

}  // namespace

std::string LinhaSimples(const std::string& texto) {
  return QString::fromStdString(texto).toHtmlEscaped().toStdString();
}

std::string LinhaItem(const std::string& item, const std::string& codigo, const std::string& nome,
                      const std::string& unidade, double qtde, Currency unitario, Currency total, const double* estoque,
                      int casas, int exibidas) {
  const auto grade = [casas, exibidas](auto valor) {
    return ColunaNumero(formatfloat(FormatoGrade(exibidas), valor, casas), 8);
  };
  // Without a stock figure 8 blanks take its place, so the line keeps its length.
  return Zerar(item, 4) + " " + Zerar(codigo, 6) + " " + Coluna(nome, 15) + " " + Coluna(unidade, 2) +
         ColunaNumero(formatqtde("########0.000", qtde), 9) + grade(unitario) + grade(total) +
         (estoque ? grade(*estoque) : std::string(8, ' '));
}

std::string LinhaDescontoRegistro(Currency desconto, int casas, int exibidas) {
  return "<i><FONT color=\"#FF0000\">            Desconto em R$           " +
         PadLeft(formatfloat(FormatoValor(exibidas), -desconto, casas), 9) + "</i></FONT>";
}

// One space fewer than in the discount line makes up for the longer word, keeping the amounts
// aligned.
std::string LinhaAcrescimoRegistro(Currency acrescimo, int casas, int exibidas) {
  return "<i><FONT color=\"#0000FF\">            Acréscimo em R$          " +
         PadLeft(formatfloat(FormatoValor(exibidas), acrescimo, casas), 9) + "</i></FONT>";
}

// Quantity and total change sign, the unit price does not: 2 at 3.50 shows -2, 3.50 and -7.00.
std::string LinhaCancelamento(const std::string& item, double qtde, Currency unitario, Currency total, int casas,
                              int exibidas) {
  return "<FONT color=\"#FF0000\">Cancelamento do Item " + Zerar(item, 4) + "  " +
         PadLeft(formatqtde("###,###,##0.000", -qtde), 10) +
         PadLeft(formatfloat(FormatoValor(exibidas), unitario, casas), 9) +
         PadLeft(formatfloat(FormatoValor(exibidas), -total, casas), 9) + "</FONT>";
}

// The discount comes off the unit price, whatever the quantity: 10.00 less 1.50 shows -1.50 and
// 8.50.
std::string LinhaDescontoItem(const std::string& item, double qtde, Currency desconto, Currency unitario, int casas,
                              int exibidas) {
  return "<FONT color=\"#FF0000\">Desconto do Item " + Zerar(item, 4) + "  " +
         PadLeft(formatqtde("###,###,##0.000", qtde), 10) +
         PadLeft(formatfloat(FormatoValor(exibidas), -desconto, casas), 9) +
         PadLeft(formatfloat(FormatoValor(exibidas), unitario - desconto, casas), 9) + "</FONT>";
}
