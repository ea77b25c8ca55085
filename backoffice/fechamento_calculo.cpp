#include "backoffice/fechamento_calculo.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "app/Entities.h"
#include "app/MovimentoNaoFiscal.h"
#include "app/funcoes.h"
#include "backoffice/UCaixa.h"
#include "devices/unECF.h"
#include "fiscal/base/VexoUtil.h"

namespace {

// A text of the closing summary, escaped as JSON wants it.
std::string TextoJSON(const std::string& texto) {
  return nlohmann::json(texto).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Currency Centavos(Currency valor) { return RoundABNT(valor, 2); }

// The payment items of the summary: one per kind with a total above 0.
std::string ItensPagamento(const TTotaisTipo& acumulado) {
  std::string itens;
  for (int tipo = 0; tipo < TIPOS_PAGAMENTO; ++tipo)
    if (Centavos(acumulado[tipo]) > Currency())
      itens += std::string(itens.empty() ? "" : ",") + "{\"tPag\": " + TextoJSON(CodigoTPag(tipo)) +
               ",\"vPag\": " + NumeroJSON(acumulado[tipo]) + "}";
  return itens;
}

std::string Contagem(int64_t quantidade, Currency valor) {
  return "(" + IntToStr(quantidade) + ") " + ValorFechamento(valor);
}

// The counts of the module 'Lavrenca', by the product names.
struct TContagem {
  const char* Coluna;
  const char* Rotulo;     // on the grid
  const char* Descricao;  // in the summary
};

bool Comeca(const std::string& nome, const char* prefixo) { return StartsStr(prefixo, nome); }
bool Termina(const std::string& nome, const char* sufixo) { return EndsStr(sufixo, nome); }

// The count columns a product name falls in (a name may count in several).
std::vector<std::string> ColunasDoNome(const std::string& nome) {
  std::vector<std::string> c;
  const bool trioAcai = Termina(nome, "TRIO ACAI");
  if (Comeca(nome, "MD") && !trioAcai) c.push_back("M");
  if (Comeca(nome, "GD") && !trioAcai) c.push_back("G");
  if (Termina(nome, "SIMPLES")) c.push_back("Simp");
  if (Termina(nome, "PREMIUM")) c.push_back("Prem");
  if (Termina(nome, "TRIO")) c.push_back("Trio");
  if (nome == "MD TRIO ACAI") c.push_back("TrioAcaiM");
  if (nome == "GD TRIO ACAI") c.push_back("TrioAcaiG");
  if (Comeca(nome, "M1")) c.push_back("W1");
  if (Comeca(nome, "M2")) c.push_back("W2");
  if (Comeca(nome, "TR ")) c.push_back("W3");
  return c;
}

}  // namespace

std::string CodigoTPag(int tipo) {
  return tipo >= 0 && tipo < TIPOS_PAGAMENTO ? DadosDoTipo(TTipoPagamento(tipo)).TPagResumo : "99";
}

std::string ValorFechamento(Currency valor) { return FormatarValor(Centavos(valor), 2, false); }

std::string NumeroJSON(Currency valor) { return Centavos(valor).ToString(); }

// ============================================================ the period

std::string TCalculoFechamento::Momento(const std::string& data, const std::string& hora) const {
  switch (FConexao.Dialect()) {
    case TSqlDialect::sdFirebird: return "(CAST(" + data + " AS DATE) + CAST(" + hora + " AS TIME))";
    case TSqlDialect::sdMySQL: return "TIMESTAMP(DATE(" + data + "), TIME(" + hora + "))";
    case TSqlDialect::sdSQLite: break;
  }
  return "(date(" + data + ") || ' ' || time(" + hora + "))";
}

// The dates first (the index of the rows' date), then the moment itself: a
// sale after midnight, earlier in the day than the opening, is in the
// period. A row of a day strictly inside the period is in it whatever its
// time: only the rows of the first and last days have their moment made
// (on SQLite the dates compared as stored, "+", not converted row by row to
// the column's numeric affinity).
std::string TCalculoFechamento::Periodo(const std::string& alias) const {
  return Datas(alias) + " and " + NoPeriodo(alias);
}

std::string TCalculoFechamento::NoPeriodo(const std::string& alias) const {
  const std::string data = (FConexao.Dialect() == TSqlDialect::sdSQLite ? "+" : "") + alias + ".DATA";
  return "(" + data + " >= :dentroi and " + data + " < :dentrof or " + Momento(alias + ".DATA", alias + ".HORA") +
         " between :inicio and :fim)";
}

std::string TCalculoFechamento::ForaDoPeriodo(const std::string& alias) const {
  return "(" + alias + ".DATA between :datai and :fimprimeiro or " + alias + ".DATA between :dentrof and :dataf) and not " +
         NoPeriodo(alias);
}

std::string TCalculoFechamento::Datas(const std::string& alias) const {
  return alias + ".DATA between :datai and :dataf";
}

void TCalculoFechamento::ParametrosPeriodo(TQuery& q) const {
  q.ParamByName("datai").SetDateTime(DateOf(dtinicio));
  q.ParamByName("dataf").SetDateTime(DateOf(dtfim) + EncodeTime(23, 59, 59, 0));
  q.ParamByName("dentroi").SetDateTime(DateOf(dtinicio) + 1);
  q.ParamByName("dentrof").SetDateTime(DateOf(dtfim));
  q.ParamByName("fimprimeiro").SetDateTime(DateOf(dtinicio) + EncodeTime(23, 59, 59, 0));
  q.ParamByName("inicio").SetDateTime(dtinicio);
  q.ParamByName("fim").SetDateTime(dtfim);
}

// ============================================================ grid rows

void TCalculoFechamento::Linha(const std::string& forma, const std::string& valor, bool negrito) {
  GridFechamento.push_back({forma, valor, negrito});
}

void TCalculoFechamento::LinhaValor(const std::string& forma, Currency valor, bool negrito) {
  Linha(forma, ValorFechamento(valor), negrito);
}

void TCalculoFechamento::Limpar() {
  FTotais = {};
  FDivergencias = {};
  f_sangria = F_suprimento = conf_sangria = conf_suprimento = Currency();
  json_envio.clear();
  GridFechamento.clear();
}

void TCalculoFechamento::Calcular() {
  Limpar();
  if (Ajustes.TIPO_Z == 0) {
    Classico();
    FormasClassico();
  } else {
    const std::vector<TGrupoPagamento> grupos = PagamentosDoPeriodo();
    Simplificado(grupos);
    FormasSimplificado(grupos);
  }
}

// ============================================================ simplified layout

// The period's payment lines by seller (when grouped), payment name and
// kind: the valid and the cancelled sales whose moment lies in the period,
// and the valid sales of its dates (the payment-form grid). One pass over
// the lines of the period's dates; those of its first and last days whose
// moment is outside it, a few, are then taken off.
std::vector<TCalculoFechamento::TGrupoPagamento> TCalculoFechamento::PagamentosDoPeriodo() {
  // Over most of the sales, the payment lines are read in the order of their
  // names (an index of the closing), each finding its sale: the groups come
  // out already in order; when the period's dates hold every sale's date,
  // there is no date to compare at each line. Over a few days, the sales of
  // those days find their lines.
  const TDatasDasVendas datas = FConexao.Dialect() == TSqlDialect::sdSQLite ? DatasDasVendas() : TDatasDasVendas{};
  std::vector<TGrupoPagamento> grupos = Pagamentos(datas.Todas ? "" : Datas("c"), datas.QuaseTodas);
  const std::vector<TGrupoPagamento> fora = Pagamentos(ForaDoPeriodo("c"), false);
  for (TGrupoPagamento& g : grupos) {
    g.TotalDatas = g.Soma[0].Total;
    g.TrocoDatas = g.Soma[0].Troco;
    g.TrocoSemDinheiroDatas = g.Soma[0].TrocoSemDinheiro;
    g.LinhasDatas = g.Soma[0].Linhas;
    for (const TGrupoPagamento& f : fora)
      if (f.Vendedor == g.Vendedor && f.Forma == g.Forma && f.FormaTipo == g.FormaTipo && f.SemForma == g.SemForma)
        for (int k = 0; k < 2; ++k) {
          g.Soma[k].Total -= f.Soma[k].Total;
          g.Soma[k].Troco -= f.Soma[k].Troco;
          g.Soma[k].TrocoSemDinheiro -= f.Soma[k].TrocoSemDinheiro;
          g.Soma[k].Linhas -= f.Soma[k].Linhas;
          g.Soma[k].Quantidade -= f.Soma[k].Quantidade;
        }
  }
  return grupos;
}

// The payment lines of the sales that meet the condition, by seller (when
// grouped), payment name and kind, summed apart for the valid and the
// cancelled sales. A sale's change is repeated on each of its lines; that
// of a valid sale without a cash line is also summed on its first line
// alone, in the same pass (only a line that is not cash, of a sale that gave
// change, is compared with the sale's other lines).
std::vector<TCalculoFechamento::TGrupoPagamento> TCalculoFechamento::Pagamentos(const std::string& condicao,
                                                                              bool porFormas) {
  const bool agrupar = Ajustes.AgruparVendedor;
  // The sum of the lines that meet a condition. SQLite adds up only those (a
  // filtered aggregate) instead of feeding every line to every sum.
  const bool filtrada = FConexao.Dialect() == TSqlDialect::sdSQLite;
  const auto soma = [filtrada](const std::string& valor, const std::string& condicao) {
    return filtrada ? " total(" + valor + ") filter (where " + condicao + ")"
                    : " sum(case when " + condicao + " then " + valor + " else 0 end)";
  };
  std::string sql = "select ";
  if (agrupar) sql += "c.COD_VENDEDOR as CodOperador, a.INFO1 as NomeOperador, ";
  sql += "f.FORMA as Forma, f.FORMA_TIPO as FormaTipo";
  for (int cancelado = 0; cancelado < 2; ++cancelado) {
    const std::string quando = "c.CANCELADO = " + IntToStr(cancelado);
    const std::string sufixo = cancelado ? "Cancelado" : "";
    sql += "," + soma("f.VALOR", quando) + " as Total" + sufixo + "," + soma("c.VALOR_TROCO", quando) + " as Troco" +
           sufixo + "," + (filtrada ? " count(*) filter (where " + quando + ")" : soma("1", quando)) + " as Linhas" +
           sufixo;
  }
  const std::string troco = IntToStr(DadosDoTipo(TipoDoTroco()).Caixa);
  sql += "," +
         soma("c.VALOR_TROCO", "c.VALOR_TROCO > 0 and f.FORMA_TIPO <> " + troco +
                                   " and c.CANCELADO = 0 and not exists (select 1 from CUPOM_FORMA g where g.COD_CUPOM ="
                                   " f.COD_CUPOM and (g.FORMA_TIPO = " + troco + " or g.CODIGO < f.CODIGO))") +
         " as TrocoSemDinheiro";
  sql += porFormas ? " from CUPOM_FORMA f cross join CUPOM c on f.COD_CUPOM = c.CODIGO"
                   : " from CUPOM_FORMA f inner join CUPOM c on f.COD_CUPOM = c.CODIGO";
  if (agrupar) sql += " left join ADM a on c.COD_VENDEDOR = a.CODIGO";
  std::string onde = condicao;
  if (!bFecharCaixa) onde += std::string(onde.empty() ? "" : " and ") + "c.COD_OPERADOR = :operador";
  if (!onde.empty()) sql += " where " + onde;
  sql += agrupar ? " group by c.COD_VENDEDOR, a.INFO1, f.FORMA, f.FORMA_TIPO order by 1, 3, 4"
                 : " group by f.FORMA, f.FORMA_TIPO order by 1, 2";
  TQuery q(&FConexao, sql);
  ParametrosPeriodo(q);
  if (!bFecharCaixa) q.ParamByName("operador").SetInteger(iuserCode);
  std::vector<TGrupoPagamento> grupos;
  for (q.Open(); !q.Eof(); q.Next()) {
    TGrupoPagamento g;
    if (agrupar) {
      g.Vendedor = q.FieldByName("CodOperador").AsInteger();
      // A seller who is not a user of the till shows by code.
      g.NomeVendedor = q.FieldByName("NomeOperador").IsNull() ? IntToStr(g.Vendedor)
                                                               : q.FieldByName("NomeOperador").AsString();
    }
    g.Forma = q.FieldByName("Forma").AsString();
    g.SemForma = q.FieldByName("Forma").IsNull();
    g.FormaTipo = q.FieldByName("FormaTipo").IsNull() ? -1 : static_cast<int>(q.FieldByName("FormaTipo").AsInteger());
    for (int cancelado = 0; cancelado < 2; ++cancelado) {
      const std::string sufixo = cancelado ? "Cancelado" : "";
      TSomaPagamento& soma = g.Soma[cancelado];
      soma.Total = q.FieldByName("Total" + sufixo).AsCurrency();
      soma.Troco = q.FieldByName("Troco" + sufixo).AsCurrency();
      soma.Linhas = q.FieldByName("Linhas" + sufixo).AsInteger();
      soma.Quantidade = g.SemForma ? 0 : soma.Linhas;
    }
    g.Soma[0].TrocoSemDinheiro = q.FieldByName("TrocoSemDinheiro").AsCurrency();
    grupos.push_back(g);
  }
  return grupos;
}

// As far as the dates of the first and the last sale tell (steps of the
// date index). Every date lies between the period's dates when the first and
// the last do, compared as the lines' filter compares them (a date stored
// otherwise than as a text sorts outside), and no sale lacks one.
TCalculoFechamento::TDatasDasVendas TCalculoFechamento::DatasDasVendas() {
  TQuery q(&FConexao,
           "select (select min(DATA) from CUPOM) as primeira, (select max(DATA) from CUPOM) as ultima,"
           " (select min(DATA) from CUPOM) >= :datai and (select max(DATA) from CUPOM) <= :dataf and"
           " not exists (select 1 from CUPOM where DATA is null) as todas");
  ParametrosPeriodo(q);
  q.Open();
  if (q.FieldByName("primeira").IsNull()) return {};
  const double primeira = DateOf(q.FieldByName("primeira").AsDateTime());
  const double ultima = DateOf(q.FieldByName("ultima").AsDateTime());
  const double dias = std::min(ultima, DateOf(dtfim)) - std::max(primeira, DateOf(dtinicio)) + 1;
  return {dias > (ultima - primeira + 1) / 2, q.FieldByName("todas").AsInteger() == 1};
}

void TCalculoFechamento::Vendas(const std::vector<TGrupoPagamento>& grupos, bool cancelado, TTotaisTipo& acumulado,
                                Currency& vendas, Currency& suprimentos, Currency& sangrias, Currency& dinheiro) {
  const bool agrupar = Ajustes.AgruparVendedor;
  const std::string titulo = cancelado ? "Cancelamentos" : "Vendas";
  if (!agrupar) Linha(titulo + " - Formas de Pagamento", "", true);
  bool primeiro = true;
  int64_t vendedor = 0;
  for (const TGrupoPagamento& grupo : grupos) {
    const TSomaPagamento& g = grupo.Soma[cancelado ? 1 : 0];
    if (g.Linhas == 0) continue;
    if (agrupar && (primeiro || grupo.Vendedor != vendedor)) {
      vendedor = grupo.Vendedor;
      Linha(titulo + " - Operador " + grupo.NomeVendedor, "", true);
    }
    primeiro = false;
    const std::string& forma = grupo.Forma;
    const int tipo = TipoDoCaixa(grupo.FormaTipo);
    if (tipo == TipoDoTroco())
      acumulado[tipo] += g.Total - g.Troco;
    else if (tipo >= 0)
      acumulado[tipo] += g.Total;
    if (forma == "SANGRIA") {
      Linha(forma + " (-)", Contagem(g.Quantidade, -(g.Total - g.Troco)));
      sangrias += g.Total - g.Troco;
    } else if (forma == "SUPRIMENTO") {
      Linha(forma + " (+)", Contagem(g.Quantidade, g.Total - g.Troco));
      suprimentos += g.Total - g.Troco;
    } else if (forma == "DINHEIRO") {
      Linha(forma + " (+)", Contagem(g.Quantidade, g.Total - g.Troco));
      vendas += g.Total - g.Troco;
      dinheiro += g.Total - g.Troco;
    } else {
      Linha(forma, Contagem(g.Quantidade, g.Total));
      vendas += g.Total;
    }
  }
}

void TCalculoFechamento::Simplificado(const std::vector<TGrupoPagamento>& grupos) {
  const TDateTime agora = Now();
  const TDateTime utc = LocalToUniversal(agora);
  const std::string numero = OnlyNumber(Ajustes.NumeroCaixa);
  std::string json = "{\"cnpj\": " + TextoJSON(OnlyNumber(Ajustes.Cnpj)) + ",\"data_fechamento\": " +
                     TextoJSON(FormatDateTime("yyyy-mm-dd", utc) + "T" + FormatDateTime("hh:nn:ss.zzz", utc) + "Z") +
                     ",\"numero_caixa\": " + IntToStr(StrToInt64Def(numero.substr(0, 18), 0)) +
                     ",\"nome_operador\": " + TextoJSON(Ajustes.NomeOperador) + ",\"finalizadoras\": [";

  TTotaisTipo acumulado{};
  Currency vendas, suprimentos, sangrias, dinheiro;
  Vendas(grupos, false, acumulado, vendas, suprimentos, sangrias, dinheiro);
  // The change leaves the drawer in cash even when the sale took no cash (a
  // voucher worth more than it): off the sales and the cash.
  Currency troco;
  for (const TGrupoPagamento& g : grupos) troco += g.Soma[0].TrocoSemDinheiro;
  if (Centavos(troco) != Currency()) {
    LinhaValor("TROCO (-)", -troco);
    acumulado[TipoDoTroco()] -= troco;
    vendas -= troco;
    dinheiro -= troco;
  }
  for (int tipo = 0; tipo < TIPOS_PAGAMENTO; ++tipo) Total(tipo) = Centavos(acumulado[tipo]);
  LinhaValor("Total", vendas, true);
  LinhaValor("Sub-Total", vendas + suprimentos - sangrias, true);
  Linha("", "");
  json += ItensPagamento(acumulado) + "]";

  // Withdrawals, supplies and receipts of the period, whoever recorded
  // them; a receipt by the means it came in, only its money into the drawer.
  Linha("Operações em Caixa", "", true);
  Currency caixa = dinheiro;
  std::string movimento;
  std::string grupo;
  Currency totalGrupo;
  auto fechaGrupo = [&] {
    movimento += std::string(movimento.empty() ? "" : ",") + "{\"tMov\": " + TextoJSON(grupo) +
                 ",\"vMov\": " + NumeroJSON(totalGrupo) + "}";
  };
  const std::vector<TMovimentoNaoFiscal> movimentos = MovimentosNaoFiscais(
      FConexao, Periodo("n"), [this](TQuery& q) { ParametrosPeriodo(q); }, false);
  for (size_t i = 0; i < movimentos.size(); ++i) {
    const TMovimentoNaoFiscal& m = movimentos[i];
    if (i > 0 && m.Descricao != grupo) {
      fechaGrupo();
      totalGrupo = Currency();
    }
    grupo = m.Descricao;
    totalGrupo += m.Total;
    const Currency total = m.Total;
    if (m.Meio.empty() && m.Descricao == "SANGRIA") {
      LinhaValor(m.Rotulo() + " (-)", -total);
      f_sangria = Centavos(total);
    } else if (m.Meio.empty() && m.Descricao == "SUPRIMENTO") {
      LinhaValor(m.Rotulo() + " (+)", total);
      F_suprimento = Centavos(total);
    } else {
      LinhaValor(m.Rotulo(), total);
    }
    caixa += m.Dinheiro();
  }
  if (!movimentos.empty()) fechaGrupo();
  LinhaValor("DINHEIRO (+)", dinheiro);
  LinhaValor("TOTAL EM DINHEIRO", caixa, true);

  Linha("", "");
  TTotaisTipo cancelados{};
  Currency ignorado[4];
  Vendas(grupos, true, cancelados, ignorado[0], ignorado[1], ignorado[2], ignorado[3]);
  json += ",\"cancelamentos\": [" + ItensPagamento(cancelados) + "]";

  Linha("Descontos e acrescimos", "", true);
  // Over the period's dates, less the sales of its first and last days whose
  // moment is outside it.
  Currency desconto, acrescimo;
  int64_t descontos = 0, acrescimos = 0;  // sales that have them
  TQuery q(&FConexao);
  for (const auto& [condicao, sinal] : {std::pair{Datas("c"), 1}, std::pair{ForaDoPeriodo("c"), -1}}) {
    std::string sql =
        "select count(c.VALOR_DESCONTO) as descontos, sum(c.VALOR_DESCONTO) as desconto, count(c.VALOR_ACRESCIMO) as"
        " acrescimos, sum(c.VALOR_ACRESCIMO) as acrescimo from CUPOM c where " + condicao;
    if (!bFecharCaixa) sql += " and c.COD_OPERADOR = :codvendedor";
    q.SetSQL(sql + " and c.CANCELADO = 0");
    ParametrosPeriodo(q);
    if (!bFecharCaixa) q.ParamByName("codvendedor").SetInteger(iuserCode);
    q.Open();
    descontos += sinal * q.FieldByName("descontos").AsInteger();
    desconto += q.FieldByName("desconto").AsCurrency() * sinal;
    acrescimos += sinal * q.FieldByName("acrescimos").AsInteger();
    acrescimo += q.FieldByName("acrescimo").AsCurrency() * sinal;
  }
  const bool semDesconto = descontos == 0, semAcrescimo = acrescimos == 0;
  json += ",\"total_descontos\": " + NumeroJSON(Centavos(desconto)) + ",\"total_acrescimo\": " +
          NumeroJSON(Centavos(acrescimo)) + ",\"movimento_caixa\": [" + movimento + "]";
  // The sums' own text: money columns, with their two places ("-1,00";
  // "0,00" when the sales gave none: no minus before nothing taken off);
  // nothing when no sale has the column.
  const std::string descontosTexto = ValorFechamento(desconto);
  Linha("Descontos", semDesconto                                   ? std::string("-")
                     : descontosTexto == ValorFechamento(Currency()) ? descontosTexto
                                                                     : "-" + descontosTexto);
  Linha("Acrescimo", semAcrescimo ? std::string() : ValorFechamento(acrescimo));
  LinhaValor("Total", acrescimo - desconto, true);

  Modulo(json);
  json_envio = json;

  if (Ajustes.TIPO_Z == 3) {
    if (Conferencia) Conferencia(*this);
    if (Ajustes.IMP_PRODUTOS == 0) Divergencias();
  }
  if (Ajustes.IMP_PRODUTOS == 0) Produtos();
}

void TCalculoFechamento::Modulo(std::string& json) {
  if (!Ajustes.ModuloAtivo || Ajustes.ModuloTipo != "Lavrenca") {
    json += "}";
    return;
  }
  std::string sql =
      "select e.NOME as nome, count(*) as quantidade from ESTOQUE e, CUPOM_ITEM i, CUPOM c"
      " where c.CODIGO = i.COD_CUPOM and i.COD_PRODUTO = e.CODIGO and " + Periodo("c");
  if (!bFecharCaixa) sql += " and c.COD_OPERADOR = :codvendedor";
  TQuery q(&FConexao, sql + " and c.CANCELADO = 0 group by e.NOME");
  ParametrosPeriodo(q);
  if (!bFecharCaixa) q.ParamByName("codvendedor").SetInteger(iuserCode);
  std::map<std::string, int64_t> contagens;
  for (q.Open(); !q.Eof(); q.Next())
    for (const std::string& coluna : ColunasDoNome(q.FieldByName("nome").AsString()))
      contagens[coluna] += q.FieldByName("quantidade").AsInteger();

  static const TContagem linhas[] = {{"M", "Copos M", "Copos M"},
                                     {"G", "Copos G", "Copos G"},
                                     {"Simp", "Salada de Frutas Simples", "Salada de Frutas Simples"},
                                     {"Prem", "Salada de Frutas Premium", "Salada de Frutas Premium"},
                                     {"Trio", "Trio", "Trio"},
                                     {"TrioAcaiM", "Trio Açaí M", "Trio Acai M"},
                                     {"TrioAcaiG", "Trio Açaí G", "Trio Acai G"}};
  Linha("", "");
  Linha("Lavrenca Vendas", "", true);
  std::string itens;
  int64_t soma = 0;
  auto item = [&](const std::string& rotulo, const std::string& descricao, int64_t quantidade) {
    Linha(rotulo, IntToStr(quantidade));
    itens += std::string(itens.empty() ? "" : ",") + "{\"descricao\": " + TextoJSON(descricao) +
             ",\"quantidade\": " + IntToStr(quantidade) + ",\"valor\": 0}";
    soma += quantidade;
  };
  for (const TContagem& l : linhas) item(l.Rotulo, l.Descricao, contagens[l.Coluna]);
  item("Waffle", "Waffle", contagens["W1"] + contagens["W2"] + contagens["W3"]);
  Linha("Total", IntToStr(soma), true);
  json += ",\"cos_vendas\": [" + itens + "]}";
}

void TCalculoFechamento::Divergencias() {
  std::vector<std::pair<Currency, const char*>> divergencias;
  for (int tipo = 0; tipo < TIPOS_PAGAMENTO; ++tipo)
    if (const char* rotulo = TiposDePagamento[tipo].Conferencia.Divergencia)
      divergencias.emplace_back(Divergencia(tipo), rotulo);
  divergencias.emplace_back(conf_sangria, "Sangria R$ ");
  divergencias.emplace_back(conf_suprimento, "Suprimento R$ ");
  Linha("", "");
  Linha("Divergencias", "", true);
  for (const auto& [valor, rotulo] : divergencias)
    if (Centavos(valor) != Currency()) Linha(rotulo, FormatFloat("###,###,##0.00", valor.ToDouble()));
}

// The products of the period sold with the closing operator as their seller.
void TCalculoFechamento::Produtos() {
  TQuery q(&FConexao,
           "select e.NOME as nome, sum(i.QTDE) as qtde, sum(i.VALOR_TOTAL) as valor_total"
           " from CUPOM_ITEM i, CUPOM c, ESTOQUE e"
           " where i.COD_CUPOM = c.CODIGO and i.COD_PRODUTO = e.CODIGO and c.COD_VENDEDOR = :codvendedor and " +
               Periodo("c") + " and c.CANCELADO = 0 group by e.NOME order by e.NOME");
  ParametrosPeriodo(q);
  q.ParamByName("codvendedor").SetInteger(iuserCode);
  Linha("", "");
  Linha("Produtos", "", true);
  for (q.Open(); !q.Eof(); q.Next())
    Linha(LeftStrNativeString(q.FieldByName("nome").AsString(), 22),
          "(" + FloatToStr(q.FieldByName("qtde").AsFloat()) + ") " +
              ValorFechamento(q.FieldByName("valor_total").AsCurrency()));
}

// By payment name, net of change, over every sale of the period's dates;
// the change of a sale comes off its cash lines only, as in the totals by
// kind.
void TCalculoFechamento::FormasSimplificado(const std::vector<TGrupoPagamento>& grupos) {
  std::map<std::string, Currency> formas;
  Currency troco;
  for (const TGrupoPagamento& g : grupos) {
    if (g.LinhasDatas > 0)
      formas[g.Forma] += g.TotalDatas - (TipoDoCaixa(g.FormaTipo) == TipoDoTroco() ? g.TrocoDatas : Currency());
    troco += g.TrocoSemDinheiroDatas;
  }
  // The change of a sale that took no cash left the drawer all the same.
  if (Centavos(troco) != Currency()) formas["TROCO"] -= troco;
  grid_forma.clear();
  for (const auto& [forma, valor] : formas)
    grid_forma.push_back({IntToStr(static_cast<int64_t>(grid_forma.size()) + 1), forma, valor});
}

void TCalculoFechamento::CalcularOutros() {
  std::string sql = "select n.INDICE as indice, n.DESCRICAO as descricao, sum(n.VALOR) as total from NAO_FISCAL n where " +
                    Datas("n");
  if (!bFecharCaixa) sql += " and n.CODVENDEDOR = :codvendedor";
  TQuery q(&FConexao, sql + " group by n.INDICE, n.DESCRICAO order by n.INDICE");
  ParametrosPeriodo(q);
  if (!bFecharCaixa) q.ParamByName("codvendedor").SetInteger(iuserCode);
  grid_outros.clear();
  for (q.Open(); !q.Eof(); q.Next())
    grid_outros.push_back({Zerar(q.FieldByName("indice").AsString(), 2), q.FieldByName("descricao").AsString(),
                           q.FieldByName("total").AsCurrency()});
}

// ============================================================ classic layout

void TCalculoFechamento::Classico() {
  const std::string operador = bFecharCaixa ? "" : " and c.COD_OPERADOR = :codvendedor";
  auto parametros = [&](TQuery& q) {
    ParametrosPeriodo(q);
    if (!bFecharCaixa) q.ParamByName("codvendedor").SetInteger(iuserCode);
  };
  TQuery q(&FConexao, "select sum(c.VALOR_TROCO) as Troco from CUPOM c where " + Periodo("c") + operador +
                          " and c.CANCELADO = 0");
  parametros(q);
  q.Open();
  const Currency troco = q.IsEmpty() ? Currency() : q.FieldByName("Troco").AsCurrency();

  Linha("", "");
  Linha("Formas de Pgto Vendas", "", true);
  const std::string vendas =
      "select CodOperador, Forma, sum(Valor) as total from (select c.COD_VENDEDOR as CodOperador, f.FORMA as Forma,"
      " f.VALOR as Valor from CUPOM_FORMA f inner join CUPOM c on f.COD_CUPOM = c.CODIGO where " + Periodo("c") +
      operador + " and c.CANCELADO = :cancelado) tmp group by CodOperador, Forma order by CodOperador, Forma";
  // One row per payment name and seller, by the rules of the names.
  auto linhas = [&](int cancelado, Currency& outros, Currency& suprimentos, Currency& sangrias) {
    q.SetSQL(vendas);
    parametros(q);
    q.ParamByName("cancelado").SetInteger(cancelado);
    q.Open();
    const bool vazia = q.IsEmpty();
    if (cancelado && !vazia) {
      Linha("", "");
      Linha("Formas de Pgto Canceladas", "", true);
    }
    for (; !q.Eof(); q.Next()) {
      const std::string forma = q.FieldByName("Forma").AsString();
      const Currency total = q.FieldByName("total").AsCurrency();
      if (forma == "SANGRIA") {
        LinhaValor(forma + " (-)", -total);
        sangrias += total;
      } else if (forma == "SUPRIMENTO") {
        LinhaValor(forma + " (+)", total);
        suprimentos += total;
      } else {
        LinhaValor(forma, total);
        outros += total;
      }
    }
    return !vazia;
  };
  Currency total, suprimentos, sangrias;
  linhas(0, total, suprimentos, sangrias);
  LinhaValor("Total", total, true);
  LinhaValor("Troco (-)", -troco);
  LinhaValor("Sub-Total", total + suprimentos - sangrias - troco, true);
  Linha("", "");

  // The cash in the drawer: the cash payment lines of the period's sales and
  // its non-fiscal documents other than management reports.
  Linha("Resumo - Dinheiro em Caixa", "", true);
  std::map<std::string, Currency> resumo;
  q.SetSQL("select f.FORMA as Forma, sum(f.VALOR) as total from CUPOM_FORMA f inner join CUPOM c on"
           " f.COD_CUPOM = c.CODIGO where " + Periodo("c") + operador + " and c.CANCELADO = 0 group by f.FORMA");
  parametros(q);
  for (q.Open(); !q.Eof(); q.Next()) {
    const std::string forma = q.FieldByName("Forma").AsString();
    const std::string nome = AnsiUpperCase(forma);
    if (nome == "DINHEIRO" || nome == "DEVOLUÇÃO") resumo[forma] += q.FieldByName("total").AsCurrency();
  }
  // A receipt counts by its money only; what it took by other means is not
  // in the drawer.
  for (const TMovimentoNaoFiscal& m :
       MovimentosNaoFiscais(FConexao, Periodo("n") + (bFecharCaixa ? "" : " and n.CODVENDEDOR = :codvendedor"),
                            parametros, false))
    if (m.Meio.empty() || m.MeioTipo == 0) resumo[m.Descricao] += m.Total;
  Currency caixa;
  for (const auto& [forma, valor] : resumo) {
    if (forma == "SANGRIA") {
      LinhaValor(forma + " (-)", -valor);
      caixa -= valor;
    } else if (forma == "SUPRIMENTO") {
      LinhaValor(forma + " (+)", valor);
      caixa += valor;
    } else {
      LinhaValor(forma, valor - troco);
      caixa += valor;
    }
  }
  LinhaValor("TOTAL EM DINHEIRO", caixa - troco, true);

  Currency cancelado, ignorado[2];
  if (linhas(1, cancelado, ignorado[0], ignorado[1])) LinhaValor("Total Cancelamentos", cancelado, true);
}

void TCalculoFechamento::FormasClassico() {
  std::string sql =
      "select Forma, sum(Valor) as total from (select f.FORMA as Forma, f.VALOR as Valor from CUPOM_FORMA f"
      " inner join CUPOM c on f.COD_CUPOM = c.CODIGO where " + Datas("c");
  if (!bFecharCaixa) sql += " and c.COD_OPERADOR = :codvendedor";
  TQuery q(&FConexao, sql + ") tmp group by Forma order by Forma");
  ParametrosPeriodo(q);
  if (!bFecharCaixa) q.ParamByName("codvendedor").SetInteger(iuserCode);
  grid_forma.clear();
  for (q.Open(); !q.Eof(); q.Next())
    grid_forma.push_back({IntToStr(static_cast<int64_t>(grid_forma.size()) + 1), q.FieldByName("Forma").AsString(),
                          q.FieldByName("total").AsCurrency()});
}

// ============================================================ the closing record

int64_t TCalculoFechamento::GravarFechamentoCaixa(TDateTime abertura, TDateTime momento) {
  FConexao.StartTransaction();
  try {
    TQuery q(&FConexao,
             "update CONFIG set caixa_situacao = 'FECHADO', caixa_data_movto = :data, fechamento = :datafechamento");
    q.ParamByName("data").SetDateTime(abertura);
    q.ParamByName("datafechamento").SetDateTime(momento);
    q.ExecSQL();
    q.SetSQL("select FECHAMENTO from SEQUENCIA");
    q.Open();
    const int64_t codigo = q.IsEmpty() ? 0 : q.FieldByName("FECHAMENTO").AsInteger();
    // The kinds' totals in their columns, in the kinds' order.
    std::string colunas, totais;
    for (int tipo = 0; tipo < TIPOS_PAGAMENTO; ++tipo) {
      colunas += std::string(", ") + TiposDePagamento[tipo].ColunaFechamento;
      totais += ", :t" + IntToStr(tipo);
    }
    q.SetSQL("insert into FECHAMENTOS (CODIGO, DATA, COD_CAIXA, OPERADOR" + colunas +
             ", SANGRIA, SUPRIMENTO, JSON, ERRO_ENVIO, EX, WEB_EX) values (:codigo, :data, :caixa, :operador" + totais +
             ", :sangria, :suprimento, :json, '', 0, 0)");
    q.ParamByName("codigo").SetInteger(codigo);
    q.ParamByName("data").SetDateTime(momento);
    q.ParamByName("caixa").SetInteger(f_caixa);
    q.ParamByName("operador").SetString(CabeNaColuna("FECHAMENTOS", "OPERADOR", n_caixa));
    for (int tipo = 0; tipo < TIPOS_PAGAMENTO; ++tipo) q.ParamByName("t" + IntToStr(tipo)).SetCurrency(Total(tipo));
    q.ParamByName("sangria").SetCurrency(f_sangria);
    q.ParamByName("suprimento").SetCurrency(F_suprimento);
    q.ParamByName("json").SetBlob(json_envio);
    q.ExecSQL();
    q.SetSQL("update SEQUENCIA set FECHAMENTO = :proximo");
    q.ParamByName("proximo").SetInteger(codigo + 1);
    if (q.ExecSQL() == 0) throw EDatabaseError("Tabela SEQUENCIA sem registro: o fechamento não pode ser numerado");
    FConexao.Commit();
    return codigo;
  } catch (...) {
    FConexao.Rollback();
    throw;
  }
}
