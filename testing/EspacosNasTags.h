// Documents as other programs write them: XML whitespace (line breaks, tabs)
// inside the start tags, after the name and before the ">".
#pragma once

#include <string>
#include <string_view>

namespace fake {

// The text with, in turn, "\n\t", "\r\n  " and "\t" in place of the first
// blank of each start tag that has attributes, and before the ">" of each
// that has none. End tags, empty-element tags, declarations, comments and
// CDATA are left as they are.
inline std::string ComEspacosNasTags(std::string_view XML) {
  static constexpr std::string_view CEspacos[] = {"\n\t", "\r\n  ", "\t"};
  std::string saida;
  size_t vez = 0;
  for (size_t i = 0; i < XML.size(); ++i) {
    saida += XML[i];
    if (XML[i] != '<' || i + 1 >= XML.size()) continue;
    const char seguinte = XML[i + 1];
    if (seguinte == '/' || seguinte == '?' || seguinte == '!') continue;
    const size_t fim = XML.find('>', i);
    if (fim == std::string_view::npos || XML[fim - 1] == '/') continue;
    const std::string_view tag = XML.substr(i + 1, fim - i - 1);
    const size_t branco = tag.find(' ');
    const std::string_view espaco = CEspacos[vez++ % 3];
    if (branco == std::string_view::npos) {
      saida.append(tag).append(espaco).append(">");
    } else {
      saida.append(tag.substr(0, branco)).append(espaco).append(tag.substr(branco + 1)).append(">");
    }
    i = fim;
  }
  return saida;
}

}  // namespace fake
