// The lines of the sale in progress: one per line of the document as the
// sale screen lists it (a live item, a cancelled item or its cancellation, a
// discount or surcharge line, a line of the closing printout), each with
// every value the sale's steps read. The screen's grid is a view of it; the
// totals, the records and the documents are built from it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/Currency.h"

// Row kinds (Tipo).
inline constexpr int tlItem = 1, tlCancelado = 3, tlDesconto = 4, tlAcrescimo = 5;

struct TItemVenda {
  std::string Texto;  // the printed line: simple HTML
  int Tipo = 0;
  std::string Item;  // item number, zero-padded to 3
  int Codigo = 0;
  std::string Produto;
  double Qtde = 0;
  Currency Preco;
  // Per unit when typed at registration; the whole line's after an item
  // discount.
  Currency Desconto, Acrescimo;
  Currency Total;
  double Aliquota = 0;
  std::string CST, Unidade;
  int Cancelado = 0;
  std::string Tamanho, Cor;
  int Grade = 0;  // found through the size/colour grid barcode
  std::string CodigoBarras, Grupo, SubGrupo;
  Currency PrecoCusto;
  std::string Abastecimento;  // fuel dispensing code, "0" for none

  // A live item of the sale (not cancelled).
  bool Ativo() const { return Tipo == tlItem && Cancelado == 0; }
};

// A display line of its own kind: a discount or surcharge line, a line of
// the closing printout.
TItemVenda LinhaDeTexto(std::string texto, int tipo);

// Told before and after every change, so that a view follows the lines.
enum TMudancaItens { miLimpa, miAdiciona, miAltera, miRemove };
class TObservadorItensVenda {
public:
  virtual ~TObservadorItensVenda() = default;
  virtual void InicioMudanca(TMudancaItens mudanca, int linha) = 0;
  virtual void FimMudanca(TMudancaItens mudanca, int linha) = 0;
};

class TItensVenda {
public:
  int Tamanho() const { return static_cast<int>(FLinhas.size()); }
  bool Vazio() const { return FLinhas.empty(); }
  const TItemVenda& operator[](int linha) const { return FLinhas.at(static_cast<size_t>(linha)); }
  const std::vector<TItemVenda>& Linhas() const { return FLinhas; }

  // A line at the end; its number.
  int Adiciona(TItemVenda item);
  // Changes one line in place.
  void Altera(int linha, const std::function<void(TItemVenda&)>& mudanca);
  void Remove(int linha);
  void Limpa();

  // The first line of an item number (ignoring case; -1 when none), and
  // whether another line of that number follows it (its cancellation or
  // discount line).
  int Encontra(const std::string& item, bool& segundaLinha) const;
  // Whether a line is an item sold (not cancelled).
  bool TemItemAtivo() const;

  void SetObservador(TObservadorItensVenda* observador) { FObservador = observador; }

private:
  std::vector<TItemVenda> FLinhas;
  TObservadorItensVenda* FObservador = nullptr;
};

// The live items' figures: the sum of their lines at the product's price
// (what the documents list), and of the discounts and surcharges of whole
// lines (an item typed at another price, an item discount). The sale's
// total is Subtotal - Desconto + Acrescimo. Each sum is rounded to the
// till's `casas` places as it goes.
struct TAjustesItens {
  Currency Subtotal, Desconto, Acrescimo;
};
TAjustesItens AjustesItens(const TItensVenda& itens, int casas);
