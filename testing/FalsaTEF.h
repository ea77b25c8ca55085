// A fake TEF peer's folder as the tests see it (the CliSiTef and D-TEF
// libraries of testing/clisitef and testing/dtef, the TicketCar program of
// testing/ticketcar): the environment variable that names it to the fake,
// the scenario the test writes there and the journal the fake keeps
// (testing/CenarioFalso.h).
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

namespace fake {

class FalsaTEF {
public:
  // `Pasta` is created and named in `Variavel` for the fake.
  FalsaTEF(std::string Pasta, std::string Variavel) : FPasta(std::move(Pasta)), FVariavel(std::move(Variavel)) {
    ForceDirectories(FPasta);
    setenv(FVariavel.c_str(), FPasta.c_str(), 1);
  }
  ~FalsaTEF() { unsetenv(FVariavel.c_str()); }
  FalsaTEF(const FalsaTEF&) = delete;
  FalsaTEF& operator=(const FalsaTEF&) = delete;

  const std::string& Pasta() const { return FPasta; }
  std::string Arquivo(const std::string& Nome) const { return FPasta + "/" + Nome; }
  void Cenario(const std::string& Texto) const { WriteFileBytes(Arquivo("cenario.txt"), Texto); }
  // The journal's lines, and those that start with `Prefixo`.
  std::vector<std::string> Diario() const { return Linhas("diario.txt"); }
  std::vector<std::string> Chamadas(const std::string& Prefixo) const {
    std::vector<std::string> achadas;
    for (const std::string& l : Diario())
      if (l.rfind(Prefixo, 0) == 0) achadas.push_back(l);
    return achadas;
  }
  std::vector<std::string> Estado() const { return Linhas("estado.txt"); }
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
    if (!FileExists(Arquivo(Nome))) return linhas;
    std::stringstream ss(ReadFileBytes(Arquivo(Nome)));
    for (std::string l; std::getline(ss, l);) linhas.push_back(l);
    return linhas;
  }
  std::string FPasta;
  std::string FVariavel;
};

}  // namespace fake
