/*
 * Keeps the sale's lines in one vector and wraps each change to it in Muda, which calls the
 * observer, if one is set, before and after the vector changes. Adding, altering, removing and
 * clearing take that path; the searches only read. A line's number is its index, so a removal
 * shifts the later ones down.
 */
#include "sale/ItensVenda.h"

#include <algorithm>

#include <stdexcept>

#include "platform/SysUtils.h"

TItemVenda LinhaDeTexto(std::string texto, int tipo) {
  TItemVenda l;
  l.Texto = std::move(texto);
  l.Tipo = tipo;
  return l;
}

namespace {

// Tells the observer of a change around it.
template <class F>
void Muda(TObservadorItensVenda* o, TMudancaItens m, int linha, F&& mudanca) {
  if (o) o->InicioMudanca(m, linha);
  mudanca();
  if (o) o->FimMudanca(m, linha);
}

}  // namespace

int TItensVenda::Adiciona(TItemVenda item) {
  const int linha = Tamanho();
  Muda(FObservador, miAdiciona, linha, [&] { FLinhas.push_back(std::move(item)); });
  return linha;
}

void TItensVenda::Altera(int linha, const std::function<void(TItemVenda&)>& mudanca) {
  // Fetched before the observer is told, so a bad number throws out_of_range with no change
  // announced.
  TItemVenda& item = FLinhas.at(static_cast<size_t>(linha));
  Muda(FObservador, miAltera, linha, [&] { mudanca(item); });
}

void TItensVenda::Remove(int linha) {
  if (linha < 0 || linha >= Tamanho()) throw std::out_of_range("linha da venda inexistente");
  Muda(FObservador, miRemove, linha, [&] { FLinhas.erase(FLinhas.begin() + linha); });
}

void TItensVenda::Limpa() {
  Muda(FObservador, miLimpa, 0, [&] { FLinhas.clear(); });
}
int TItensVenda::Encontra(const std::string& item, bool& segundaLinha) const {
  const std::string procura = UpperCase(item);
  segundaLinha = false;
  const int n = Tamanho();
  int primeira = -1;
  for (int r = 0; r < n && primeira < 0; ++r)
    if (UpperCase(FLinhas[r].Item) == procura) primeira = r;
  if (primeira < 0) return -1;
  // Starts after the first match and wraps: with 4 lines and a match at 2 it looks at 3, 0 and 1.
  for (int i = 1; i < n && !segundaLinha; ++i)
    segundaLinha = UpperCase(FLinhas[(primeira + i) % n].Item) == procura;
  return primeira;
}

bool TItensVenda::TemItemAtivo() const {
  return std::any_of(FLinhas.begin(), FLinhas.end(), [](const TItemVenda& l) { return l.Ativo(); });
}
