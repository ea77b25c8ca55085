// The till's non-fiscal documents (NAO_FISCAL) as the drawer sees them:
// withdrawals, supplies and instalment receipts, management reports left
// out. A receipt counts by the means it came in (its CUPOM_FORMA lines of
// type TIPO_RECEBIMENTO): only its money is drawer cash; any other document
// by its value.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Currency.h"
#include "platform/DateUtils.h"

class TConnection;
class TQuery;

// The type of a receipt's CUPOM_FORMA lines.
inline const char* const TIPO_RECEBIMENTO = "RECEBIMENTO";

struct TMovimentoNaoFiscal {
  std::string Descricao;  // NAO_FISCAL.DESCRICAO: SANGRIA, SUPRIMENTO, the receipts' totaliser...
  std::string Meio;       // a receipt's means; empty for a document without them
  int MeioTipo = -1;      // its kind (CUPOM_FORMA.FORMA_TIPO, 0 money)
  TDateTime Data = 0;     // the day, when asked by day
  Currency Total;

  // What the drawer's cash gains (negative: loses) by it.
  Currency Dinheiro() const;
  // "SANGRIA", "RECEBIMENTO - DINHEIRO".
  std::string Rotulo() const;
};

// The documents whose NAO_FISCAL row (alias n) meets `condicao`, by
// description and means (and day when `porDia`), in that order;
// `parametros` binds the condition's parameters.
std::vector<TMovimentoNaoFiscal> MovimentosNaoFiscais(TConnection& conexao, const std::string& condicao,
                                                      const std::function<void(TQuery&)>& parametros, bool porDia);
