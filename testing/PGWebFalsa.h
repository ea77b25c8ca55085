// The fake PayGo Web library of testing/paygoweb as the tests see it: its
// working folder (where it keeps its host state), the scenario it follows and
// the journal of the calls it took. The tests that use it link the interface
// target tef_pgweb_falsa, which gives the library's folder and file name.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

namespace fake {

class PGWebFalsa {
public:
  // `Pasta`: the working folder the engine is to give the library (created).
  explicit PGWebFalsa(const std::string& Pasta) : FPasta(Pasta) { ForceDirectories(Pasta); }

  static std::string PastaBiblioteca() { return QUORSYS_PGWEB_FALSA_PASTA; }
  static std::string NomeBiblioteca() { return QUORSYS_PGWEB_FALSA_NOME; }
  const std::string& Pasta() const { return FPasta; }

  // The scenario (see PGWebLibFalsa.cpp): settings, then one block per
  // transaction.
  void Cenario(const std::string& Texto) const { WriteFileBytes(FPasta + "/cenario.txt", Texto); }
  // The calls so far, one a line: function|argument|...
  std::vector<std::string> Diario() const { return Linhas("diario.txt"); }
  // The journal lines that start with `Prefixo`.
  std::vector<std::string> Chamadas(const std::string& Prefixo) const {
    std::vector<std::string> achadas;
    for (const std::string& l : Diario())
      if (l.rfind(Prefixo, 0) == 0) achadas.push_back(l);
    return achadas;
  }
  // The host's transactions awaiting a confirmation: reqnum|locref|extref|virtmerch|authsyst.
  std::vector<std::string> Pendentes() const {
    std::vector<std::string> pendentes;
    for (const std::string& l : Linhas("estado.txt"))
      if (l.rfind("pendente=", 0) == 0) pendentes.push_back(l.substr(9));
    return pendentes;
  }
  // The fields of a journal line.
  static std::vector<std::string> Campos(const std::string& Linha) {
    std::vector<std::string> campos;
    std::stringstream ss(Linha);
    std::string campo;
    while (std::getline(ss, campo, '|')) campos.push_back(campo);
    if (!Linha.empty() && Linha.back() == '|') campos.emplace_back();
    return campos;
  }

private:
  std::vector<std::string> Linhas(const std::string& Nome) const {
    std::vector<std::string> linhas;
    if (!FileExists(FPasta + "/" + Nome)) return linhas;
    std::stringstream ss(ReadFileBytes(FPasta + "/" + Nome));
    std::string l;
    while (std::getline(ss, l)) linhas.push_back(l);
    return linhas;
  }
  std::string FPasta;
};

}  // namespace fake
