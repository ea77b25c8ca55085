// The figures of a cash period, as the closing screen shows, prints and
// stores them: the closing grid (simplified or classic layout), the totals
// by payment kind, withdrawals and supplies, the blind count's divergences,
// the payment-form and non-fiscal grids, and the closing summary (JSON).
// It reads the sales (CUPOM, CUPOM_FORMA, CUPOM_ITEM) and the non-fiscal
// documents (NAO_FISCAL) of the period on the connection it is given, and
// writes the closing record.
//
// A sale counts when the moment it was made (its date with its time of
// day) lies in the period, whoever its seller is. Payment lines keep the
// kind in the numbering the sale stores (TipoDoCaixa maps it); each
// computation sets every figure afresh.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/TiposPagamento.h"
#include "platform/Currency.h"
#include "platform/DateUtils.h"
#include "platform/db/Database.h"

// The kinds of the closing, in the order of its totals and of FECHAMENTOS,
// are those of app/TiposPagamento.h. The summary's payment-means code of
// the kind ("01" cash ... "99" agreement and others).
std::string CodigoTPag(int tipo);

// An amount of each kind, in cents.
using TTotaisTipo = std::array<Currency, TIPOS_PAGAMENTO>;

struct TLinhaFechamento {
  std::string Forma;  // the label
  std::string Valor;  // the value text
  bool Negrito = false;
};

struct TLinhaGrade {
  std::string ID;
  std::string Descricao;
  Currency Valor;
};

// The settings a computation reads (PARAMETROS of the till and the
// application state).
struct TAjustesFechamento {
  int TIPO_Z = 1;                // 0: classic layout; 2 and 3: grid hidden; 3: blind count
  int IMP_PRODUTOS = 1;          // 0: products block (and the divergence rows)
  bool ModuloAtivo = false;      // MODULO_ATIVADO = 0
  std::string ModuloTipo;        // MODULO_TIPO
  bool AgruparVendedor = false;  // FECHAMENTO_AGRUPARVENDEDOR = 0
  std::string Cnpj;              // the shop's CNPJ
  std::string NumeroCaixa;       // the till number field's text
  std::string NomeOperador;      // the operator field's text
};

class TCalculoFechamento {
public:
  explicit TCalculoFechamento(TConnection& conexao) : FConexao(conexao) {}

  // The period and who closes.
  bool bFecharCaixa = true;  // till (all operators) or operator (its own sales)
  TDateTime dtinicio = 0, dtfim = 0;
  int iuserCode = 0;
  int f_caixa = 0;
  std::string n_caixa;
  TAjustesFechamento Ajustes;
  // The blind count of TIPO_Z 3: fills the divergences (counted minus
  // computed) of the kinds it counts and conf_sangria, conf_suprimento;
  // unset, nothing is counted.
  std::function<void(TCalculoFechamento&)> Conferencia;

  // Results, in cents.
  Currency f_sangria, F_suprimento;
  Currency conf_sangria, conf_suprimento;
  std::string json_envio;
  std::vector<TLinhaFechamento> GridFechamento;
  std::vector<TLinhaGrade> grid_forma;
  std::vector<TLinhaGrade> grid_outros;

  // The total of a kind (tpDinheiro .. tpOutros), in cents.
  Currency& Total(int tipo) { return FTotais[tipo]; }
  // The blind count's divergence of a kind; 0 for a kind it does not count.
  Currency& Divergencia(int tipo) { return FDivergencias[tipo]; }

  // The computation the layout asks for (classic for TIPO_Z 0), then its
  // payment-form pass.
  void Calcular();
  // The non-fiscal grid (run by the period filter).
  void CalcularOutros();

  // The till closing's record, in one transaction: CONFIG closed (with the
  // period's opening and the closing moment), the FECHAMENTOS row numbered
  // by SEQUENCIA.FECHAMENTO, and that counter advanced. Raises
  // EDatabaseError with nothing changed. Returns the record's code.
  int64_t GravarFechamentoCaixa(TDateTime abertura, TDateTime momento);

private:
  // The sums of a group's lines of valid or of cancelled sales.
  struct TSomaPagamento {
    Currency Total, Troco;
    // The change of the valid sales that had no cash line, once per sale.
    Currency TrocoSemDinheiro;
    int64_t Linhas = 0, Quantidade = 0;  // lines, and lines with a payment name
  };
  // A group of the period's payment lines (PagamentosDoPeriodo).
  struct TGrupoPagamento {
    int64_t Vendedor = 0;
    std::string NomeVendedor, Forma;
    bool SemForma = false;        // no payment name
    int FormaTipo = -1;           // as stored; -1 when none
    TSomaPagamento Soma[2];       // valid, cancelled sales of the period
    // Valid sales of the period's dates.
    Currency TotalDatas, TrocoDatas, TrocoSemDinheiroDatas;
    int64_t LinhasDatas = 0;
  };
  std::vector<TGrupoPagamento> PagamentosDoPeriodo();
  // The lines of the sales that meet the condition (none: every sale).
  std::vector<TGrupoPagamento> Pagamentos(const std::string& condicao, bool porFormas);
  // How the period's dates stand to those of the till's sales.
  struct TDatasDasVendas {
    bool QuaseTodas = false;  // the period holds most of the sales' days
    bool Todas = false;       // it holds every sale's date
  };
  TDatasDasVendas DatasDasVendas();

  void Limpar();
  void Simplificado(const std::vector<TGrupoPagamento>& grupos);
  void FormasSimplificado(const std::vector<TGrupoPagamento>& grupos);
  void Classico();
  void FormasClassico();

  // The period's filter of a table with DATA and HORA (by the moment of
  // each row), and its parameters.
  std::string Periodo(const std::string& alias) const;
  // The moment of the row lies in the period (its dates aside).
  std::string NoPeriodo(const std::string& alias) const;
  // The rows of the period's first and last days whose moment is outside it.
  std::string ForaDoPeriodo(const std::string& alias) const;
  std::string Datas(const std::string& alias) const;
  void ParametrosPeriodo(TQuery& q) const;
  std::string Momento(const std::string& data, const std::string& hora) const;

  void Linha(const std::string& forma, const std::string& valor, bool negrito = false);
  void LinhaValor(const std::string& forma, Currency valor, bool negrito = false);
  // The sales or the cancellations of the simplified layout, from the
  // period's payment lines.
  void Vendas(const std::vector<TGrupoPagamento>& grupos, bool cancelado, TTotaisTipo& acumulado, Currency& vendas,
              Currency& suprimentos, Currency& sangrias, Currency& dinheiro);
  void Modulo(std::string& json);
  void Divergencias();
  void Produtos();

  TConnection& FConexao;
  TTotaisTipo FTotais{};
  TTotaisTipo FDivergencias{};
};

// The value text of the closing grid: rounded to cents, two decimals in the
// application's number format, no thousands separator.
std::string ValorFechamento(Currency valor);
// An amount of the closing summary: rounded to cents, the shortest form
// with a decimal point.
std::string NumeroJSON(Currency valor);
