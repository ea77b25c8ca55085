// What the fake vendor libraries and programs of the TEF tests share: the
// scenario a test writes in their working folder, the journal of the calls
// they take and the little state they keep there between loads (so that a
// till that starts again finds the same peer). Header only: the fakes are
// shared libraries and programs of their own.
//
//   cenario.txt  lines "key=value" before the first line "transacao" are
//                settings; then one block of lines per transaction, each
//                line fields separated by "|".
//   diario.txt   one line per call: "function|argument|...".
//   estado.txt   lines "key=value" (a key may repeat).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fake::cenario {

using TLinha = std::vector<std::string>;

inline TLinha Separar(const std::string& Texto, char Separador = '|') {
  TLinha partes;
  std::string atual;
  for (char c : Texto) {
    if (c == Separador) {
      partes.push_back(atual);
      atual.clear();
    } else {
      atual += c;
    }
  }
  partes.push_back(atual);
  return partes;
}

struct TCenario {
  std::map<std::string, std::string> Config;
  std::vector<std::vector<TLinha>> Blocos;

  std::string Valor(const std::string& Chave, const std::string& Padrao = "") const {
    const auto it = Config.find(Chave);
    return it == Config.end() ? Padrao : it->second;
  }
};

inline TCenario Ler(const std::string& Arquivo) {
  TCenario c;
  std::ifstream f(Arquivo);
  std::string linha;
  while (std::getline(f, linha)) {
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    if (linha.empty() || linha[0] == '#') continue;
    if (linha == "transacao") {
      c.Blocos.emplace_back();
    } else if (c.Blocos.empty()) {
      const size_t igual = linha.find('=');
      if (igual != std::string::npos) c.Config[linha.substr(0, igual)] = linha.substr(igual + 1);
    } else {
      c.Blocos.back().push_back(Separar(linha));
    }
  }
  return c;
}

inline void Anotar(const std::string& Arquivo, const TLinha& Campos) {
  std::string linha;
  for (size_t i = 0; i < Campos.size(); ++i) linha += (i ? "|" : "") + Campos[i];
  linha += "\n";
  if (FILE* f = std::fopen(Arquivo.c_str(), "a")) {
    std::fputs(linha.c_str(), f);
    std::fclose(f);
  }
}

using TEstado = std::multimap<std::string, std::string>;

inline TEstado LerEstado(const std::string& Arquivo) {
  TEstado e;
  std::ifstream f(Arquivo);
  std::string linha;
  while (std::getline(f, linha)) {
    const size_t igual = linha.find('=');
    if (igual != std::string::npos) e.emplace(linha.substr(0, igual), linha.substr(igual + 1));
  }
  return e;
}

inline void GravarEstado(const std::string& Arquivo, const TEstado& Estado) {
  std::string texto;
  for (const auto& [chave, valor] : Estado) texto += chave + "=" + valor + "\n";
  const std::string temporario = Arquivo + ".tmp";
  if (FILE* f = std::fopen(temporario.c_str(), "w")) {
    std::fputs(texto.c_str(), f);
    std::fclose(f);
    std::rename(temporario.c_str(), Arquivo.c_str());
  }
}

inline int Numero(const TEstado& Estado, const std::string& Chave) {
  const auto it = Estado.find(Chave);
  return it == Estado.end() ? 0 : std::atoi(it->second.c_str());
}

inline void DefinirNumero(TEstado& Estado, const std::string& Chave, int Valor) {
  Estado.erase(Chave);
  Estado.emplace(Chave, std::to_string(Valor));
}

// "\n" in a scenario text stands for a line break.
inline std::string QuebrasDeLinha(const std::string& Texto) {
  std::string r;
  for (size_t i = 0; i < Texto.size(); ++i) {
    if (Texto[i] == '\\' && i + 1 < Texto.size() && Texto[i + 1] == 'n') {
      r += '\n';
      ++i;
    } else {
      r += Texto[i];
    }
  }
  return r;
}

inline std::string Substituir(std::string Texto, const std::string& De, const std::string& Para) {
  for (size_t p = Texto.find(De); p != std::string::npos; p = Texto.find(De, p + Para.size()))
    Texto.replace(p, De.size(), Para);
  return Texto;
}

}  // namespace fake::cenario
