/*
 * Works out what each receivable instalment costs to pay on a given day. LerConfigJuros turns the
 * settings row into a TConfigJuros; LerParcelas copies the query's rows into TParcela records and
 * passes each through CalculaParcela, which fills in state, days, interest and amount due. Only
 * open instalments with a balance above zero are charged.
 */
#include "backoffice/contasreceber_parcelas.h"

#include <cmath>

#include "fiscal/base/VexoUtil.h"
#include "platform/SysUtils.h"
#include "platform/db/Database.h"

TConfigJuros LerConfigJuros(const TQuery& config) {
  TConfigJuros c;
  // Without a settings row the defaults stand: no interest, no fine, no grace days.
  if (config.IsEmpty()) return c;
  c.Carencia = static_cast<int>(config.FieldByName("CONTASRECEBER_CARENCIA").AsInteger());
  c.Dinheiro = config.FieldByName("CONTASRECEBER_JUROS_DINHEIRO").AsInteger() == 1;
  c.Taxa = config.FieldByName(c.Dinheiro ? "CONTASRECEBER_VALORJUROS" : "CONTASRECEBER_TAXAJUROS").AsFloat();
  c.Multa = config.FieldByName("CONTASRECEBER_MULTA").AsFloat();
  return c;
}

void CalculaParcela(TParcela& p, const TConfigJuros& config, TDateTime hoje) {
  hoje = std::trunc(hoje);
  const Currency v = p.ValorAtual;
  p.Situacao2 = 0;
  if (p.Situacao == 2) p.Situacao2 = spPaga;
  if (p.Situacao == 1) {
    const double vencimento = std::trunc(p.DataVencimento);
    p.Situacao2 = hoje == vencimento ? spVenceHoje : hoje > vencimento ? spVencida : spAVencer;
  }
  p.Dias = 0;
  p.Juros = 0;
  p.Restante = v;
  if (p.Situacao != 1) return;
  // A zero or negative balance leaves Dias and Juros at 0 and Restante at the balance itself.
  if (v <= Currency()) {
    p.Situacao2 = spSemSaldo;
    return;
  }
  // An instalment paid in part counts from its last payment, without a new
  // fine and without grace days.
  int dias;
  Currency multa;
  if (p.DataPagamento > 0) {
    // When the part payment came before the due date, the due date is the later of the two and
    // still counts.
    dias = static_cast<int>(std::trunc(hoje - std::trunc(std::max(p.DataVencimento, p.DataPagamento))));
  } else {
    dias = static_cast<int>(std::trunc(hoje - std::trunc(p.DataVencimento)));
    if (config.Multa > 0) multa = v * config.Multa / int64_t(100);
  }
  // Grace decides whether to charge, not for how many days: with Carencia 5, day 5 costs nothing
  // and day 6 is charged for all 6.
  const bool cobra = p.ValorPago != Currency() ? dias > 0 : dias - config.Carencia > 0;
  Currency juros;
  // As a percentage, 100.00 ten days late at Taxa 0.1 gives 1.00; with Dinheiro set, Taxa 0.50
  // gives 5.00 whatever the balance.
  if (cobra && config.Taxa != 0)
    juros = config.Dinheiro ? Currency(dias) * config.Taxa : v * (dias * config.Taxa) / int64_t(100);
  // Negative before the due date: three days ahead gives -3.
  p.Dias = dias;
  if (cobra) {
    p.Restante = v + multa + juros;
    p.Juros = multa + juros;
  }
}

namespace {

TDateTime DataOuZero(const TQuery& q, const char* coluna) {
  const TField& f = q.FieldByName(coluna);
  return f.IsNull() ? 0 : f.AsDateTime();
}

}  // namespace

std::vector<TParcela> LerParcelas(TQuery& q, const TConfigJuros& config, TDateTime hoje) {
  std::vector<TParcela> parcelas;
  auto texto = [&](const char* coluna) { return q.FieldByName(coluna).AsString(); };
  auto valor = [&](const char* coluna) { return q.FieldByName(coluna).AsCurrency(); };
  // Back offices that keep no bank with the instalment leave it empty.
  auto opcional = [&](const char* coluna) {
    const TField* f = q.FindField(coluna);
    return f ? f->AsString() : std::string();
  };
  for (q.First(); !q.Eof(); q.Next()) {
    TParcela p;
    p.Codigo = texto("CODIGO");
    p.CodCliente = texto("CODCLIENTE");
    p.CodVenda = texto("CODVENDA");
    p.CodVendedor = texto("CODVENDEDOR");
    p.CodCaixa = texto("CODCAIXA");
    p.Documento = texto("DOCUMENTO");
    p.Tipo = texto("TIPO");
    p.NossoNumero = texto("NOSSONUMERO");
    p.CodCedente = texto("CODCEDENTE");
    p.CodRegiao = texto("CODREGIAO");
    p.Banco = opcional("BANCO");
    p.Agencia = opcional("AGENCIA");
    p.Conta = opcional("CONTA");
    p.DataEmissao = DataOuZero(q, "DATA_EMISSAO");
    p.DataVencimento = DataOuZero(q, "DATA_VENCIMENTO");
    p.DataPagamento = DataOuZero(q, "DATA_PAGAMENTO");
    p.ValorOriginal = valor("VALOR_ORIGINAL");
    p.ValorAtual = valor("VALOR_ATUAL");
    p.ValorPago = valor("VALOR_PAGO");
    p.ValorJuros = valor("VALOR_JUROS");
    p.ValorDesconto = valor("VALOR_DESCONTO");
    p.Situacao = static_cast<int>(q.FieldByName("SITUACAO").AsInteger());
    CalculaParcela(p, config, hoje);
    parcelas.push_back(std::move(p));
  }
  q.First();
  return parcelas;
}

std::string Dinheiro(Currency valor) { return FormatFloat("###,###,##0.00", valor.ToDouble()); }
