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

struct TLinhaFechamento {
  std::string Forma;  // the label
  std::string Valor;  // the value text
  bool Negrito = false;
};

struct TLinhaGrade {
  std::string ID;
  std::string Descricao;
  double Valor = 0;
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
  // The blind count of TIPO_Z 3: fills the conf_ divergences (counted minus
  // computed); unset, nothing is counted.
  std::function<void(TCalculoFechamento&)> Conferencia;

  // Results.
  double f_sangria = 0, F_suprimento = 0;
  double conf_din = 0, conf_cred = 0, conf_deb = 0, conf_cred_lj = 0, conf_vale_ali = 0, conf_vale_ref = 0,
         conf_convenio = 0, conf_outros = 0, conf_sangria = 0, conf_suprimento = 0;
  std::string json_envio;
  std::vector<TLinhaFechamento> GridFechamento;
  std::vector<TLinhaGrade> grid_forma;
  std::vector<TLinhaGrade> grid_outros;

  // The total of a kind (tpDinheiro .. tpOutros), in cents.
  Currency& Total(int tipo) { return FTotais[tipo]; }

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
    double Total = 0, Troco = 0;
    // The change of the valid sales that had no cash line, once per sale.
    double TrocoSemDinheiro = 0;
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
    double TotalDatas = 0, TrocoDatas = 0, TrocoSemDinheiroDatas = 0;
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
  void LinhaValor(const std::string& forma, double valor, bool negrito = false);
  // The sales or the cancellations of the simplified layout, from the
  // period's payment lines.
  void Vendas(const std::vector<TGrupoPagamento>& grupos, bool cancelado, double (&acumulado)[TIPOS_PAGAMENTO],
              double& vendas, double& suprimentos, double& sangrias, double& dinheiro);
  void Modulo(std::string& json);
  void Divergencias();
  void Produtos();

  TConnection& FConexao;
  std::array<Currency, TIPOS_PAGAMENTO> FTotais{};
};

// The value text of the closing grid: two decimals in the application's
// number format, no thousands separator.
std::string ValorFechamento(double valor);
// A number of the closing summary: the shortest form with at most 15
// significant digits and a decimal point.
std::string NumeroJSON(double valor);
