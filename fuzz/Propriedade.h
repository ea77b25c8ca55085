// What the fuzz targets share: a property that does not hold ends the run
// with what was compared, so that libFuzzer keeps the input that broke it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace fuzz {

inline void Exigir(bool Valida, std::string_view Propriedade, std::string_view Esperado = {},
                   std::string_view Obtido = {}) {
  if (Valida) return;
  std::fprintf(stderr, "Propriedade falhou: %.*s\n--- esperado:\n%.*s\n--- obtido:\n%.*s\n",
               static_cast<int>(Propriedade.size()), Propriedade.data(), static_cast<int>(Esperado.size()),
               Esperado.data(), static_cast<int>(Obtido.size()), Obtido.data());
  std::abort();
}

inline std::string Texto(const uint8_t* Dados, size_t Tamanho) {
  return std::string(reinterpret_cast<const char*>(Dados), Tamanho);
}

}  // namespace fuzz
