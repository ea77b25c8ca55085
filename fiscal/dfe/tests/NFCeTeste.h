// The fixture NFC-e of the tests (an indented document of one item) and
// the same document with more items, as the signing tests and the
// benchmark use them. Header only: the benchmarks use it too.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace teste {

inline std::string LerArquivo(const std::string& Nome) {
  std::ifstream arquivo(Nome, std::ios::binary);
  if (!arquivo) throw std::runtime_error("Arquivo não encontrado: " + Nome);
  std::ostringstream texto;
  texto << arquivo.rdbuf();
  return texto.str();
}

// The fixture, found from this header's folder.
inline std::string NFCeExemplo() {
  std::string pasta = __FILE__;
  pasta.erase(pasta.rfind('/') + 1);
  return LerArquivo(pasta + "data/nfce-exemplo.xml");
}

// The fixture with its item repeated `Itens` times, numbered from 1.
inline std::string NFCeComItens(int Itens) {
  std::string xml = NFCeExemplo();
  const size_t inicio = xml.find("<det nItem=\"1\">");
  const size_t fim = xml.find("</det>", inicio) + 6;
  const std::string item = xml.substr(inicio, fim - inicio);
  std::string itens;
  for (int i = 1; i <= Itens; ++i) {
    std::string copia = item;
    copia.replace(0, 15, "<det nItem=\"" + std::to_string(i) + "\">");
    itens += copia;
  }
  return xml.replace(inicio, fim - inicio, itens);
}

// The document as the writer makes it by default: no line breaks or
// indentation between the elements.
inline std::string SemIdentacao(const std::string& xml) {
  std::string compacto;
  for (size_t i = 0; i < xml.size(); ++i) {
    if (xml[i] != '\n') {
      compacto += xml[i];
      continue;
    }
    while (i + 1 < xml.size() && xml[i + 1] == ' ') ++i;
  }
  return compacto;
}

}  // namespace teste
