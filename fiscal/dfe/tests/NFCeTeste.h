// The hand-made NFC-e of the signing tests: an indented fixture of the test
// shop (the e-CNPJ of the test certificates), as read from its file or put on
// one line. The NFC-e the writer makes is testing/nfe/NFCeVenda.h's.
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

// The fixture, by the absolute path of the tests' data folder (ccache may
// make __FILE__ relative to the build folder).
inline std::string NFCeExemplo() { return LerArquivo(QUORSYS_TEST_DATA_DIR "/nfce-exemplo.xml"); }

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
