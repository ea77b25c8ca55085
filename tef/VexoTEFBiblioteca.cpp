#include "tef/VexoTEFBiblioteca.h"

#include "fiscal/base/VexoUtil.h"

std::string TVexoTEFBiblioteca::NomeCompleto(const std::string& Pasta, const std::string& Nome) {
  return Trim(Pasta).empty() ? Nome : PathWithDelim(Pasta) + Nome;
}

bool TVexoTEFBiblioteca::Procurar(const std::string& Arquivo, const char* Funcao, void*& Ponteiro) {
  TLibHandle handle = nullptr;
  const bool achou = FunctionDetect(Arquivo, Funcao, Ponteiro, handle);
  if (handle) {
    // A library of another name was loaded before: let it go first.
    if (FCargas > 0 && FArquivo != Arquivo) Liberar();
    FArquivo = Arquivo;
    ++FCargas;
  } else {
    FUltimoErro = LastLibraryError();
  }
  return achou;
}

void TVexoTEFBiblioteca::Liberar() {
  for (; FCargas > 0; --FCargas) UnLoadLibrary(FArquivo);
}
