// The byte fixtures of the printer tests (tests/data/*.hex): bytes in
// hexadecimal, "text" as ASCII, "text"xN repeated N times, "#" to the end
// of the line a comment.
#pragma once

#include <cctype>
#include <sstream>
#include <stdexcept>
#include <string>

#include "testing/TestTools.h"

inline std::string ArquivoDeDados(const std::string& Nome) {
  return fake::ReadBinaryFile(std::string(QUORSYS_TEST_DATA_DIR) + "/" + Nome);
}

inline std::string LerFixtura(const std::string& Nome) {
  std::istringstream linhas(ArquivoDeDados(Nome));
  std::string linha, bytes;
  while (std::getline(linhas, linha)) {
    for (size_t i = 0; i < linha.size();) {
      const char c = linha[i];
      if (c == '#') break;
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (c == '"') {
        const size_t fim = linha.find('"', i + 1);
        std::string texto = linha.substr(i + 1, fim - i - 1);
        i = fim + 1;
        int vezes = 1;
        if (i < linha.size() && linha[i] == 'x') {
          size_t usados = 0;
          vezes = std::stoi(linha.substr(i + 1), &usados);
          i += 1 + usados;
        }
        for (int v = 0; v < vezes; ++v) bytes += texto;
      } else {
        bytes += static_cast<char>(std::stoi(linha.substr(i, 2), nullptr, 16));
        i += 2;
      }
    }
  }
  return bytes;
}
