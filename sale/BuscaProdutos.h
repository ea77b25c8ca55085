// The product searches of the sale screen as statements with the operator's
// text bound as a parameter: by barcode and by code (exact, as text, so
// that a barcode keeps its leading zeros), by reference and by name (the
// text anywhere in the column, case ignored for every Portuguese letter),
// the grid barcode and the product of a grid row. Inactive products
// (situacao 1) are never found, but by the grid barcode.
//
// On the SQLite database the substring searches go through a trigram
// index of names and references (ESTOQUE_BUSCA), kept by triggers, so that
// a catalogue of a million products answers at once; every candidate is
// still checked against the plain condition.
#pragma once

#include <string>

class TConnection;
class TQuery;

// The indexes the searches need; the trigram index is built once from the
// products already there. Safe to run at every start.
void PreparaBuscaProdutos(TConnection& conexao);

void BuscaPorBarras(TQuery& q, const std::string& texto);
void BuscaPorCodigo(TQuery& q, const std::string& codigo);
// At most two rows, in the order of the search (enough to tell one match
// from several and to take the first).
void BuscaPorReferencia(TQuery& q, const std::string& texto);
void BuscaPorNome(TQuery& q, const std::string& texto);
void BuscaGrade(TQuery& q, const std::string& codbarra);
void BuscaProdutoGrade(TQuery& q, const std::string& codproduto);

// The LIKE pattern of a text searched anywhere, upper-cased, with "%", "_"
// and "\" escaped by "\".
std::string PadraoContem(const std::string& texto);
