/*
 * Sums the till's non-fiscal documents by description and payment means, optionally by day, in one
 * grouped query whose rows Dinheiro and Rotulo then read, an empty Meio standing for a document
 * without payment lines.
 */
#include "app/MovimentoNaoFiscal.h"

#include "platform/db/Database.h"

Currency TMovimentoNaoFiscal::Dinheiro() const {
  // A receipt of 50.00 gives 50.00 when its kind is 0, and nothing for another kind or an unknown
  // one (-1).
  if (!Meio.empty()) return MeioTipo == 0 ? Total : Currency();
  return Descricao == "SANGRIA" ? -Total : Total;
}

std::string TMovimentoNaoFiscal::Rotulo() const { return Meio.empty() ? Descricao : Descricao + " - " + Meio; }

std::vector<TMovimentoNaoFiscal> MovimentosNaoFiscais(TConnection& conexao, const std::string& condicao,
                                                      const std::function<void(TQuery&)>& parametros, bool porDia) {
  const std::string dia = porDia ? ", n.DATA" : "";
  // The type test sits in the join, not in the where, so a document without receipt lines survives
  // with a null f.VALOR and counts by n.VALOR.
  TQuery q(&conexao,
           "select n.DESCRICAO as descricao, f.FORMA as meio, f.FORMA_TIPO as tipo" + (porDia ? dia + " as dia" : "") +
               ", sum(coalesce(f.VALOR, n.VALOR)) as total from NAO_FISCAL n left join CUPOM_FORMA f on"
               " f.COD_CUPOM = n.CODIGO and f.TIPO = :recebimento where " + condicao +
               " and n.INDICE <> 'RG' group by n.DESCRICAO, f.FORMA, f.FORMA_TIPO" + dia +
               " order by n.DESCRICAO, f.FORMA" + dia);
  q.ParamByName("recebimento").SetString(TIPO_RECEBIMENTO);
  parametros(q);
  std::vector<TMovimentoNaoFiscal> movimentos;
  for (q.Open(); !q.Eof(); q.Next()) {
    TMovimentoNaoFiscal m;
    m.Descricao = q.FieldByName("descricao").AsString();
    m.Meio = q.FieldByName("meio").IsNull() ? "" : q.FieldByName("meio").AsString();
    m.MeioTipo = q.FieldByName("tipo").IsNull() ? -1 : static_cast<int>(q.FieldByName("tipo").AsInteger());
    if (porDia) m.Data = q.FieldByName("dia").AsDateTime();
    m.Total = q.FieldByName("total").AsCurrency();
    movimentos.push_back(std::move(m));
  }
  return movimentos;
}
