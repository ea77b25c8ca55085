// VexoTEFBiblioteca: a vendor library of a TEF client, loaded at run time by
// its file name and bound by the names of its functions. Every function
// looked up adds one load of the library, and unloading releases them all,
// so that the library really leaves the process.
#pragma once

#include <map>
#include <string>

class TVexoTEFBiblioteca {
public:
  // The file: PathWithDelim(Pasta) + Nome, or Nome alone without a folder
  // (the system's search).
  static std::string NomeCompleto(const std::string& Pasta, const std::string& Nome);

  // Binds `Funcao` into `Destino` unless it is bound already, loading the
  // library file `Arquivo` when needed. False when the function (or the
  // file) is not there; `Destino` is then left empty.
  template <class F>
  bool Vincular(const std::string& Arquivo, const char* Funcao, F& Destino) {
    if (Destino) return true;
    void* ponteiro = nullptr;
    const bool achou = Procurar(Arquivo, Funcao, ponteiro);
    Destino = achou ? reinterpret_cast<F>(ponteiro) : nullptr;
    return achou;
  }
  // Releases every load made; the caller clears its entry points.
  void Liberar();
  bool Carregada() const { return !FCargas.empty(); }

private:
  bool Procurar(const std::string& Arquivo, const char* Funcao, void*& Ponteiro);
  // Loads by file: the entry points of one file stay valid while its loads
  // are held, even when another file is tried next.
  std::map<std::string, int> FCargas;
};
