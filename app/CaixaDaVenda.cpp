/*
 * Reads what a sale needs from the till's database and turns a failed check of the till's number
 * into text for the cashier. The single-value readers go through one helper that queries
 * PARAMETROS at each call, so a counter is seen as it stands at that moment and nothing is cached.
 * Payment names take two steps: they are first grouped by kind, then flattened into the list the
 * till shows.
 */
#include "app/CaixaDaVenda.h"

#include "app/ArquivoLog.h"
#include "app/CaixaUnico.h"
#include "app/Estado.h"
#include "app/TiposPagamento.h"

namespace {

// A column name cannot be a bound parameter, so it is joined into the SQL after CheckIdentifier,
// while the till's number is bound. With no row the result is an empty Variant, which the callers
// convert.
Variant ValorDoCaixa(TConnection& banco, int caixa, const std::string& coluna) {
  TQuery q(&banco, "SELECT " + CheckIdentifier(coluna) + " FROM PARAMETROS WHERE COD_CAIXA = :cod");
  q.ParamByName("cod").SetInteger(caixa);
  q.Open();
  return q.IsEmpty() ? Variant() : q.Fields(0).Value();
}

}  // namespace

std::optional<TEmitenteCaixa> LeEmitente(TConnection& banco) {
  TQuery q(&banco, "select * from emitente, parametros where emitente.codigo=ID_emitente OR emitente.codigo='000001'");
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  auto texto = [&q](const char* coluna) { return q.FieldByName(coluna).AsString(); };
  // Filled by position: the order must follow the fields of TEmitenteCaixa, with "filial" going to
  // Nome.
  return TEmitenteCaixa{texto("filial"), texto("fantasia"), texto("cep"), texto("telefone"),
                        texto("cnpj"),   texto("ie"),       texto("cnae"), texto("im")};
}

int NumeroNFCeDoCaixa(TConnection& banco, int caixa) {
  return static_cast<int>(ValorDoCaixa(banco, caixa, "NFCE_NUMERO").AsInteger());
}

int NumeroPedidoDoCaixa(TConnection& banco, int caixa) {
  return static_cast<int>(ValorDoCaixa(banco, caixa, "MODULO_NUMPED").AsInteger());
}

int NumeroBatidosDoCaixa(TConnection& banco, int caixa) {
  return static_cast<int>(ValorDoCaixa(banco, caixa, "MODULO_LAVRENCA_NUMBAT").AsInteger());
}

std::string SituacaoDoCaixa(TConnection& banco, int caixa) {
  return ValorDoCaixa(banco, caixa, "PDV_ABERTO").AsString();
}

bool MesasNoCaixa(TConnection& banco, int caixa) {
  return ValorDoCaixa(banco, caixa, "HABILITA_MESA").AsString() == "1";
}

std::string NomeDoUsuario(TConnection& banco, int codigo) {
  TQuery q(&banco, "SELECT INFO1 FROM ADM WHERE CODIGO = :cod");
  q.ParamByName("cod").SetInteger(codigo);
  q.Open();
  return q.IsEmpty() ? "" : q.Fields(0).AsString();
}

int TipoDaForma(const std::vector<TFormaPgto>& formas, const std::string& forma) {
  int tipo = -1;
  for (const TFormaPgto& f : formas)
    if (f.Nome == forma) tipo = f.forma_tipo;
  return tipo;
}

std::array<TStringList, TIPOS_PAGAMENTO> LeFormasPorTipo(TConnection& banco) {
  std::array<TStringList, TIPOS_PAGAMENTO> formas;
  TQuery q(&banco, "select * from formas order by codigo asc");
  for (q.Open(); !q.Eof(); q.Next()) {
    const int64_t tipo = q.FieldByName("TIPO").AsInteger();
    // The kind indexes the array, so a row with a null or out-of-range TIPO is left out.
    if (!q.FieldByName("TIPO").IsNull() && tipo >= 0 && tipo < TIPOS_PAGAMENTO)
      formas[tipo].Add(q.FieldByName("FORMA_PGTO").AsString());
  }
  return formas;
}

std::vector<TFormaPgto> FormasMostradas(const std::array<TStringList, TIPOS_PAGAMENTO>& formas, TConnection& banco,
                                        int caixa) {
  std::vector<TFormaPgto> mostradas;
  const std::string flags = ValorDoCaixa(banco, caixa, "FORMAS_PGTO").AsString();
  // The names in the order the flags follow, each with its kind's forma_tipo.
  size_t n = 0;
  for (const TTipoPagamento tipo : TiposNaOrdem(&TDadosTipoPagamento::OrdemNoCaixa))
    for (const std::string& nome : formas[tipo]) {
      // n counts hidden names too, keeping each flag on its name. With flags "101" and names A, B,
      // C, D, B is hidden; D, past the end, is shown, as is every name when the flags are empty.
      const bool oculta = n < flags.size() && flags[n] == '0';
      ++n;
      // Ids number only the names shown: in that example A is 1, C is 2 and D is 3.
      if (!oculta) mostradas.push_back({nome, static_cast<int>(mostradas.size()) + 1, DadosDoTipo(tipo).Caixa});
    }
  return mostradas;
}

// Other exceptions than these two pass through to the caller.
std::string TCaixaDaVenda::RecusaDoNumero(const std::function<void()>& aoEsperar, bool exigeRetaguarda) const {
  try {
    Retaguarda.ConfereNumero(aoEsperar, exigeRetaguarda);
    return {};
  } catch (const ECaixaEmUso& e) {
    RegistraNoLog("Venda parada: o número deste caixa foi tomado por outro caixa (" + std::string(e.what()) + ").");
    return "O NÚMERO DESTE CAIXA ESTÁ EM USO EM OUTRO COMPUTADOR! O CAIXA SERÁ FINALIZADO.";
  } catch (const ENumeroNaoConfirmado& e) {
    RegistraNoLog("Venda parada: " + std::string(e.what()) + ".");
    return "A RETAGUARDA NÃO CONFIRMOU O NÚMERO DESTE CAIXA! TENTE NOVAMENTE.";
  }
}

std::pair<std::string, std::string> TCaixaDaVenda::ContadoresNaoFiscais() const { return {sGNF, sGRG}; }
