/*
 * Looks up functions in a library file and counts the loads per file, so that Liberar can undo
 * each one.
 */
#include "tef/VexoTEFBiblioteca.h"

#include "fiscal/base/VexoUtil.h"

std::string TVexoTEFBiblioteca::NomeCompleto(const std::string& Pasta, const std::string& Nome) {
  return Trim(Pasta).empty() ? Nome : PathWithDelim(Pasta) + Nome;
}

bool TVexoTEFBiblioteca::Procurar(const std::string& Arquivo, const char* Funcao, void*& Ponteiro) {
  TLibHandle handle = nullptr;
  const bool achou = FunctionDetect(Arquivo, Funcao, Ponteiro, handle);
  // Counted whenever a handle came back, even if the function was not found.
  if (handle) ++FCargas[Arquivo];
  return achou;
}

void TVexoTEFBiblioteca::Liberar() {
  for (auto& [arquivo, cargas] : FCargas)
    for (; cargas > 0; --cargas) UnLoadLibrary(arquivo);
  FCargas.clear();
}
