#include "backoffice/contasreceber_gravacao.h"

#include <cmath>

#include "app/ArquivoLog.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/db/Database.h"

double TRecebimento::Soma() const { return Meios[0] + Meios[1] + Meios[2] + Meios[3] + Meios[4]; }

double TRecebimento::Diferenca() const { return Banco ? 0 : Total - Soma(); }

namespace {

enum TMovimento { mvDinheiro = 9, mvChequeAV = 10, mvChequeAP = 11, mvCartao = 12, mvJuros = 13, mvDesconto = 14,
                  mvBoleto = 15 };
const int MOVIMENTO_MEIO[5] = {mvDinheiro, mvChequeAV, mvChequeAP, mvCartao, mvBoleto};

std::string Codigo(const std::string& contador, int digitos) {
  const std::string codigo = codifica(contador, digitos);
  if (codigo.empty()) throw EDatabaseError("o contador " + contador + " não está na tabela de códigos (c000000)");
  return codigo;
}

void Nulo(TParam& p, double valor, bool nulo) {
  if (nulo)
    p.SetNull();
  else
    p.SetFloat(valor);
}

// One payment being written: its figures as they change, and the rows.
class TGravacao {
public:
  TGravacao(const TRecebimento& r) : R(r), Q(&frmmodulo->Conexao_server) {
    Nome20 = LeftStrNativeString(r.NomeCliente, 20);
    Soma = r.Banco ? r.Total : r.Soma();
    Diferenca = r.Banco ? 0 : r.Total - Soma;
    for (int i = 0; i < 5; ++i) Meios[i] = r.Banco ? 0 : r.Meios[i];
  }

  TResultadoRecebimento Grava();

private:
  void Uma(const TParcela& p);
  void Varias();
  void Recibo(const std::string& codconta, const TParcela& p, double parcela, double juros, std::optional<double> desconto,
              std::optional<double> pago, const double meios[5], std::optional<double> troco,
              std::optional<double> credito);
  // The instalment, only when it is still open at the amount seen.
  void AtualizaParcela(const TParcela& p, double valorPago, double valorAtual, int situacao);
  void Movimento(const std::string& codcaixa, double valor, std::optional<double> entrada, std::optional<double> saida,
                 int movimento, const std::string& historico);
  void MovimentosFinais(const std::string& docto, const std::string& caixaDesconto);
  void Restante();
  void LancamentoBanco();

  const TRecebimento& R;
  TQuery Q;
  std::string Nome20;
  double Soma, Diferenca, Meios[5];
  double Troco = 0, Credito = 0;
  std::string CodigoRestante;
};

TResultadoRecebimento TGravacao::Grava() {
  if (R.Banco) LancamentoBanco();
  if (R.Parcelas.size() == 1)
    Uma(R.Parcelas.front());
  else
    Varias();
  return {Soma, Diferenca, Troco, Credito, CodigoRestante};
}

void TGravacao::Recibo(const std::string& codconta, const TParcela& p, double parcela, double juros,
                       std::optional<double> desconto, std::optional<double> pago, const double meios[5],
                       std::optional<double> troco, std::optional<double> credito) {
  Q.SetSQL(
      "insert into c000050"
      " (codconta,data,valor_parcela,valor_juros,valor_desconto,valor_pago,dinheiro,chequeav,chequeap,cartao,boleto,"
      "troco,credito,codcliente,caixa_banco)"
      " values"
      " (:codconta,:data,:valor_parcela,:valor_juros,:valor_desconto,:valor_pago,:dinheiro,:chequeav,:chequeap,:cartao,"
      ":boleto,:troco,:credito,:codcliente,:caixa_banco)");
  Q.ParamByName("codconta").SetString(codconta);
  Q.ParamByName("data").SetDateTime(R.DataPagamento);
  Q.ParamByName("valor_parcela").SetFloat(parcela);
  Q.ParamByName("valor_juros").SetFloat(juros);
  Nulo(Q.ParamByName("valor_desconto"), desconto.value_or(0), !desconto);
  Nulo(Q.ParamByName("valor_pago"), pago.value_or(0), !pago);
  const char* nomes[5] = {"dinheiro", "chequeav", "chequeap", "cartao", "boleto"};
  for (int i = 0; i < 5; ++i) Nulo(Q.ParamByName(nomes[i]), meios[i], meios[i] == 0 && R.Parcelas.size() != 1);
  Nulo(Q.ParamByName("troco"), troco.value_or(0), !troco);
  Nulo(Q.ParamByName("credito"), credito.value_or(0), !credito);
  Q.ParamByName("codcliente").SetString(p.CodCliente);
  Q.ParamByName("caixa_banco").SetInteger(R.Banco ? 2 : 1);
  Q.ExecSQL();
}

void TGravacao::AtualizaParcela(const TParcela& p, double valorPago, double valorAtual, int situacao) {
  // First the instalment is claimed, only as the cashier saw it: the flag
  // takes a value it never keeps, so that the row always changes and every
  // database counts it (MariaDB counts only the rows it changed).
  Q.SetSQL(
      "update c000049 set filtro = 2 where codigo = :codigo and situacao = 1 and valor_atual between :minimo and"
      " :maximo");
  Q.ParamByName("codigo").SetString(p.Codigo);
  Q.ParamByName("minimo").SetFloat(p.ValorAtual - 0.00005);
  Q.ParamByName("maximo").SetFloat(p.ValorAtual + 0.00005);
  if (Q.ExecSQL() != 1)
    throw EParcelaAlterada("A parcela " + p.Codigo +
                           " foi alterada em outro caixa depois de selecionada (já recebida ou com outro valor)!\r"
                           "Nada foi gravado. Consulte as contas do cliente novamente.");
  Q.SetSQL(
      "update c000049 set valor_pago = :pago, valor_atual = :atual, situacao = :situacao, data_pagamento = :data,"
      " filtro = 0 where codigo = :codigo");
  Q.ParamByName("pago").SetFloat(valorPago);
  Q.ParamByName("atual").SetFloat(valorAtual);
  Q.ParamByName("situacao").SetInteger(situacao);
  Q.ParamByName("data").SetDateTime(R.DataPagamento);
  Q.ParamByName("codigo").SetString(p.Codigo);
  Q.ExecSQL();
}

void TGravacao::Movimento(const std::string& codcaixa, double valor, std::optional<double> entrada,
                          std::optional<double> saida, int movimento, const std::string& historico) {
  const std::string codigo = Codigo("000044", 8);
  Q.SetSQL(
      "insert into c000044 (codigo, codcaixa, codoperador, data, valor, entrada, saida, codconta, movimento, situacao,"
      " historico) values (:codigo, :codcaixa, :codoperador, :data, :valor, :entrada, :saida, :codconta, :movimento, 1,"
      " :historico)");
  Q.ParamByName("codigo").SetString(codigo);
  Q.ParamByName("codcaixa").SetString(codcaixa);
  Q.ParamByName("codoperador").SetString(Zerar(IntToStr(R.Operador), 6));
  Q.ParamByName("data").SetDateTime(R.DataCaixa);
  Q.ParamByName("valor").SetFloat(valor);
  Nulo(Q.ParamByName("entrada"), entrada.value_or(0), !entrada);
  Nulo(Q.ParamByName("saida"), saida.value_or(0), !saida);
  Q.ParamByName("codconta").SetString(R.Plano);
  Q.ParamByName("movimento").SetInteger(movimento);
  Q.ParamByName("historico").SetString(historico);
  Q.ExecSQL();
}

void TGravacao::LancamentoBanco() {
  const TLancamentoBanco& b = *R.Banco;
  const std::string codigo = Codigo("000042", 6);
  Q.SetSQL(
      "insert into c000042 (codigo, data, codcontacorrente, valor, documento, historico, tipo, codconta)"
      " values (:codigo, :data, :conta, :valor, :documento, :historico, 'C', :codconta)");
  Q.ParamByName("codigo").SetString(codigo);
  Q.ParamByName("data").SetDateTime(b.Data);
  Q.ParamByName("conta").SetString(b.CodContaCorrente);
  Q.ParamByName("valor").SetFloat(R.Total);
  Q.ParamByName("documento").SetString(b.Documento);
  Q.ParamByName("historico").SetString(b.Historico);
  Q.ParamByName("codconta").SetString(R.Plano);
  Q.ExecSQL();
}

// The discount and interest rows, and for a payment into a bank its one
// movement; `docto` ends the histories.
void TGravacao::MovimentosFinais(const std::string& docto, const std::string& caixaDesconto) {
  const std::string caixa = Zerar(IntToStr(R.Caixa), 6);
  if (R.Banco) Movimento(caixa, R.Total, 0.0, 0.0, mvBoleto, "Recebto. " + Nome20 + docto);
  if (R.Desconto2 > 0) Movimento(caixaDesconto, R.Desconto2, 0.0, std::nullopt, mvDesconto, "Desc.Recebto. " + Nome20 + docto);
  if (R.Juros > 0) Movimento(caixa, R.Juros, 0.0, std::nullopt, mvJuros, "Juros Recebido " + Nome20 + docto);
}

void TGravacao::Uma(const TParcela& p) {
  const double va = p.ValorAtual, j = R.Juros, d = R.Desconto2, s = Soma, dif = Diferenca;
  double pago = p.ValorPago, atual;
  if (dif < 0 && R.DiferencaComoCredito) {
    pago += s;
    atual = va + j - d - s;
    Credito = -dif;
  } else if (dif < 0) {
    pago += s + dif;
    atual = va + j - (d + s + dif);
    Troco = -dif;
  } else {
    pago += s;
    atual = Arredonda2(va + j - d - s);
  }
  int situacao = 1;
  if (atual > -0.02 && atual < 0.02) {
    atual = 0;
    situacao = 2;
  }
  AtualizaParcela(p, pago, atual, situacao);
  Recibo(p.Codigo.substr(0, 9), p, R.Liquido, j, d, s, Meios, Troco, Credito);

  const std::string docto = " - Docto: " + p.Documento;
  const std::string caixa = Zerar(IntToStr(R.Caixa), 6);
  if (!R.Banco) {
    double troco = Troco;
    for (int i = 0; i < 5; ++i) {
      if (Meios[i] == 0) continue;
      if (i == 0) {
        Movimento(caixa, Meios[0] - troco, Meios[0] - troco, std::nullopt, mvDinheiro, "Recebto. " + Nome20 + docto);
        troco = 0;
        continue;
      }
      Movimento(caixa, Meios[i], 0.0, std::nullopt, MOVIMENTO_MEIO[i], "Recebto. " + Nome20 + docto);
      if (troco != 0) {
        Movimento(caixa, -troco, 0.0, troco, mvDinheiro, "Troco no Recebto. " + Nome20 + docto);
        troco = 0;
      }
    }
  }
  // In a payment into the till the discount row names the till without its
  // zeros, as the back office has always had it.
  MovimentosFinais(docto, R.Banco ? caixa : IntToStr(R.Caixa));
}

void TGravacao::Varias() {
  if (Diferenca < 0 && R.DiferencaComoCredito) {
    Credito = -Diferenca;
  } else if (Diferenca < 0) {
    // The change leaves the till: the cash kept is what stays.
    Troco = -Diferenca;
    Meios[0] += Diferenca;
    Diferenca = 0;
  }
  const bool restante = R.GerarRestante && Diferenca != 0;
  double a = Soma + R.TotalCredito + R.Desconto2, b = a;
  for (const TParcela& p : R.Parcelas) {
    const double va = p.ValorAtual;
    const double juros = R.Juros != 0 ? va * R.JurosAMais + p.ValorJuros : 0;
    const std::optional<double> desconto =
        R.Desconto1 != 0 ? std::optional<double>(R.Desconto1 / 100 * va) : std::nullopt;
    std::optional<double> pagoRecibo;
    if (restante) {
      pagoRecibo = Arredonda2(va);
    } else if (b > 0) {
      if (va <= b) {
        pagoRecibo = Arredonda2(va);
        b -= va;
      } else {
        pagoRecibo = Arredonda2(b);
        b = 0;
      }
    }
    // Each instalment's part of the payment; a payment of nothing has none.
    const double parte = R.Total != 0 ? (va + juros - desconto.value_or(0)) * 100 / R.Total : 0;
    double meios[5];
    for (int i = 0; i < 5; ++i) meios[i] = Meios[i] != 0 ? Meios[i] * parte / 100 : 0;
    Recibo(p.Codigo, p, va, juros, desconto, pagoRecibo, meios,
           Diferenca != 0 ? std::optional<double>(Diferenca * parte / 100) : std::nullopt,
           Credito != 0 ? std::optional<double>(Credito * parte / 100) : std::nullopt);

    double pago = p.ValorPago, atual = va;
    int situacao = 1;
    if (restante || Diferenca == 0) {
      pago += va;
      atual = 0;
      situacao = 2;
    } else if (a > 0) {
      if (R.Juros > 0) {
        if (p.Restante <= a + R.JurosDesconto) {
          pago += va;
          a -= p.Restante;
          atual = 0;
          situacao = 2;
        } else {
          pago += a;
          atual = p.Restante > a ? p.Restante - a : Arredonda2(p.Restante - a);
          a = 0;
        }
      } else if (va <= a) {
        pago += va;
        a -= va;
        atual = 0;
        situacao = 2;
      } else {
        pago += a;
        if (pago < 0) {
          atual = 0;
          situacao = 2;
        } else {
          atual = Arredonda2(va - a);
        }
        a = 0;
      }
    }
    if (atual < 0) {
      atual = 0;
      situacao = 2;
    }
    if (atual <= 0) situacao = 2;
    AtualizaParcela(p, pago, atual, situacao);
  }
  if (restante) Restante();

  if (!R.Banco) {
    const std::string caixa = Zerar(IntToStr(R.Caixa), 6);
    for (int i = 0; i < 5; ++i)
      if (Meios[i] != 0)
        Movimento(caixa, Meios[i], i == 0 ? Meios[0] : 0.0, std::nullopt, MOVIMENTO_MEIO[i], "Recebto. " + Nome20);
  }
  MovimentosFinais("", Zerar(IntToStr(R.Caixa), 6));
}

void TGravacao::Restante() {
  CodigoRestante = Codigo("000049", 6) + "/RE";
  Q.SetSQL(
      "insert into c000049 (codigo, codvenda, codcliente, codvendedor, codcaixa, data_emissao, data_vencimento,"
      " valor_original, valor_atual, valor_pago, documento, tipo, situacao, filtro) values (:codigo, 'RESTAN', :cliente,"
      " :vendedor, :caixa, :data, :data, :valor, :valor, 0, 'RESTANTE DEBITO', 'CARTEIRA', 1, 0)");
  Q.ParamByName("codigo").SetString(CodigoRestante);
  Q.ParamByName("cliente").SetString(R.CodCliente);
  Q.ParamByName("vendedor").SetString(Zerar(IntToStr(R.Operador), 6));
  Q.ParamByName("caixa").SetString(IntToStr(R.Caixa));
  Q.ParamByName("data").SetDateTime(R.DataCaixa);
  Q.ParamByName("valor").SetFloat(Diferenca);
  Q.ExecSQL();
}

}  // namespace

TResultadoRecebimento GravaRecebimento(const TRecebimento& recebimento) {
  if (recebimento.Parcelas.empty()) throw EParcelaAlterada("Nenhuma parcela em aberto selecionada!");
  TConnection& conexao = frmmodulo->Conexao_server;
  conexao.StartTransaction();
  try {
    TGravacao gravacao(recebimento);
    const TResultadoRecebimento resultado = gravacao.Grava();
    conexao.Commit();
    return resultado;
  } catch (const std::exception& e) {
    conexao.Rollback();
    LogPDV("Recebimento de parcelas do cliente " + recebimento.CodCliente + " não gravado: " + e.what());
    throw;
  }
}
