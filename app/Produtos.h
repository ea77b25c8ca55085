// The till's products (ESTOQUE) as records, and the lookups that the sale
// screen and the back-office screens share. Every statement binds the
// operator's text as a value.
//
// Two ways of finding: the sale's lookup (LocalizaProduto) turns a typed
// code, barcode, scale label, grid barcode, reference or name into one
// product, every product but the inactive ones (SITUACAO 1) being seen; the
// product search lists the active products (SITUACAO 0) whose barcode or
// code is a number, or whose reference or name begins with a text.
//
// On the SQLite database the substring searches go through a trigram index
// of names and references (ESTOQUE_BUSCA), kept by triggers, and the
// beginnings through the schema's key indexes, so that a catalogue of a
// million products answers at once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Currency.h"
#include "platform/DateUtils.h"

class TConnection;

// A product as the lookups read it. A product found through the size and
// colour grid (Grade) carries the grid entry's name (the product's, a blank
// and the size), barcode, colour and price.
struct TProduto {
  std::string Codigo;  // as stored
  std::string Nome, Barra, Referencia, Grupo, SubGrupo, Unidade, CST, CSOSN, CFOP, St, IAT, IPPT, Tamanho, Cor;
  Currency Preco;  // PRECO_VENDA
  Currency Custo, PrecoPromocao;
  double Aliquota = 0, Estoque = 0, DescontoMaximo = 0;
  TDateTime InicioPromocao = 0, FinalPromocao = 0;
  TDateTime PromocaoRelampago = 0;  // the end of a flash promotion, 0 for none
  TDateTime DataEstoque = 0;        // 0 when unknown
  int Situacao = 0;
  bool UsaTabelaPreco = false;   // USA_TB_PC "SIM": the price comes from the price table
  bool InvertePrecoQtd = false;  // INVERTE_PRECO_QTD 1: the typed quantity is an amount of money
  std::string Foto;              // the picture's bytes, empty for none
  bool Grade = false;

  // The code as a number (0 when it is none).
  int CodigoNumero() const;
  // A promotion price above 0 whose period, both days included, holds the date.
  bool EmPromocao(TDateTime data) const;
  // The price in force on the date: the promotion's or PRECO_VENDA.
  Currency PrecoVigente(TDateTime data) const;
  // A flash promotion that ended before `agora`: the product is not sold.
  bool PromocaoRelampagoVencida(TDateTime agora) const;
  // Without CSOSN or CFOP no fiscal document can carry the product.
  bool SemDadosFiscais() const;
};

// What the sale's lookup made of a text.
struct TProdutoLocalizado {
  std::optional<TProduto> Produto;
  double Qtde = 1;     // the quantity before "X" or "*", else 1
  double Total = 0;    // a scale label's amount, else 0
  bool VariosNomes = false;  // the text was a name of several products
};

// The product search, with a text (empty: none): the code chosen, 0 for none.
using TEscolheProduto = std::function<int(const std::string& texto)>;

// The quantity prefix of the sale's code field ("3X789", "2,5*789"): the
// quantity and the text after the mark; none without a number before it.
std::optional<std::pair<double, std::string>> PrefixoQuantidade(const std::string& texto);

// The sale's lookup of what the cashier typed: an optional quantity prefix
// ("3X789", "2,5*789"), then, for an empty text, the product chosen in the
// search; for a text shorter than 8 characters, an integer is a barcode,
// else a code, and any other text a barcode, else a reference (the first),
// else a name; a longer text that begins with "2" and has at most 13
// characters is a scale label (the code in the `digitosBalanca` characters
// after the "2", looked up as a barcode; the amount in characters 8 to 12,
// in cents); any other long text a reference, else a barcode, else a name.
// A name of several products is handed to `escolhe` when
// `escolheEntreNomes`, else the first in name order is taken. What was not
// found is then looked up as a grid barcode (not after a scale label, an
// empty text or a name handed to the search).
TProdutoLocalizado LocalizaProduto(TConnection& conexao, std::string texto, int digitosBalanca,
                                   const TEscolheProduto& escolhe, bool escolheEntreNomes);

// Which products a lookup sees: the sale's, all but the inactive ones
// (SITUACAO 1); the product search's, the active ones (SITUACAO 0).
enum class TProdutosVistos { pvNaoInativos, pvAtivos };

std::vector<TProduto> ProdutosPorBarras(TConnection& conexao, const std::string& barra, TProdutosVistos vistos);
// The code compared as a number: stored with leading zeros or without.
std::vector<TProduto> ProdutosPorCodigo(TConnection& conexao, int64_t codigo, TProdutosVistos vistos);
// The products (not inactive) in whose reference or name the text occurs,
// case ignored for every Portuguese letter: at most two, in the order of
// references (then colour and size) or names; enough to tell one match
// from several and to take the first.
std::vector<TProduto> ProdutosComReferencia(TConnection& conexao, const std::string& texto);
std::vector<TProduto> ProdutosComNome(TConnection& conexao, const std::string& texto);
// The product of the code as stored, whatever its state.
std::optional<TProduto> ProdutoDoCodigo(TConnection& conexao, const std::string& codigo);
// The products of a group (its code, six digits), inactive ones too, by
// name: their code and name.
std::vector<TProduto> ProdutosDoGrupo(TConnection& conexao, const std::string& grupo);
// The product of a grid barcode (ESTOQUE_GRADE), as the grid entry sells it.
std::optional<TProduto> ProdutoDaGrade(TConnection& conexao, const std::string& codbarra);

// The product search's list of the active products whose reference or name
// begins with the text, capitals and accents aside, in the order of that
// key, then of the reference, colour and size or of the name, then of the
// code: a page at a time, the rows from `inicio`, at most `quantos`.
enum class TColunaInicio { ciReferencia, ciNome };
using TPaginasProdutos = std::function<std::vector<TProduto>(int inicio, int quantos)>;
TPaginasProdutos ProdutosPorInicio(TConnection& conexao, const std::string& texto, TColunaInicio coluna);

// The indexes the lookups need; the trigram index is built once from the
// products already there. Safe to run at every start.
void PreparaBuscaProdutos(TConnection& conexao);
