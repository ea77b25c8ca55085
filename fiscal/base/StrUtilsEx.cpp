#include "fiscal/base/StrUtilsEx.h"

#include <cstring>
#include <vector>

#include "platform/SysUtils.h"

namespace {

// The forms of the text and of the pattern that are searched. Positions
// found in the searched text must be positions in S, so letters are folded
// only by a mapping that keeps the byte length: the full one when it does,
// ASCII letters otherwise.
struct TBusca {
  std::string texto;  // empty when S itself is searched
  std::string padrao;
};

TBusca PreparaBusca(std::string_view S, std::string_view OldPattern, TReplaceFlags Flags) {
  if ((Flags & rfIgnoreCase) == 0) return {{}, std::string(OldPattern)};
  std::string padrao = AnsiUpperCase(OldPattern);
  if (padrao == AnsiLowerCase(OldPattern)) return {{}, std::string(OldPattern)};  // no letters
  std::string texto = AnsiUpperCase(S);
  if (texto.size() != S.size() || padrao.size() != OldPattern.size()) {
    texto = UpperCase(S);
    padrao = UpperCase(OldPattern);
  }
  return {std::move(texto), std::move(padrao)};
}

}  // namespace

std::string FastStringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                              TReplaceFlags Flags) {
  if (S.empty()) return {};
  if (OldPattern.empty()) return std::string(S);

  const TBusca busca = PreparaBusca(S, OldPattern, Flags);
  const std::string_view texto = busca.texto.empty() ? S : std::string_view(busca.texto);
  const std::string_view padrao = busca.padrao;

  std::vector<size_t> posicoes;
  posicoes.reserve(32);
  for (size_t p = texto.find(padrao); p != std::string_view::npos; p = texto.find(padrao, p + padrao.size())) {
    posicoes.push_back(p);
    if ((Flags & rfReplaceAll) == 0) break;
  }
  if (posicoes.empty()) return std::string(S);

  if (NewPattern.size() == OldPattern.size()) {
    std::string r(S);
    for (size_t p : posicoes) r.replace(p, NewPattern.size(), NewPattern);
    return r;
  }

  std::string r;
  r.resize(S.size() - posicoes.size() * OldPattern.size() + posicoes.size() * NewPattern.size());
  char* destino = r.data();
  size_t de = 0;
  for (size_t p : posicoes) {
    std::memcpy(destino, S.data() + de, p - de);
    destino += p - de;
    std::memcpy(destino, NewPattern.data(), NewPattern.size());
    destino += NewPattern.size();
    de = p + OldPattern.size();
  }
  std::memcpy(destino, S.data() + de, S.size() - de);
  return r;
}
