#include "backoffice/contasreceber_gravacao.h"

#include <array>
#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/LeituraRetaguarda.h"
#include "app/PassoRemoto.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "platform/db/Database.h"

Currency TRecebimento::Soma() const { return Meios[0] + Meios[1] + Meios[2] + Meios[3] + Meios[4]; }

Currency TRecebimento::Diferenca() const { return Banco ? Currency() : Total - Soma(); }

Currency TotalRecebido(const std::vector<TMeioRecebido>& recebido) {
  Currency total;
  for (const TMeioRecebido& m : recebido) total += m.Valor;
  return total;
}

namespace {

enum TMovimento { mvDinheiro = 9, mvChequeAV = 10, mvChequeAP = 11, mvCartao = 12, mvJuros = 13, mvDesconto = 14,
                  mvBoleto = 15 };
const int MOVIMENTO_MEIO[5] = {mvDinheiro, mvChequeAV, mvChequeAP, mvCartao, mvBoleto};
// The form's means as the till books them; a card's kind (credit or debit)
// is not asked.
const TMeioRecebido MEIOS[5] = {{"DINHEIRO", 0, {}},
                                {"CHEQUE A VISTA", 1, {}},
                                {"CHEQUE A PRAZO", 1, {}},
                                {"CARTAO", 10, {}},
                                {"BOLETO/DEP.", 10, {}}};
const TMeioRecebido BANCO = {"BANCO", 10, {}};

const char* const CONTADOR_MOVIMENTO = "000044";
const char* const CONTADOR_BANCO = "000042";
const char* const CONTADOR_PARCELA = "000049";

void Nulo(TParam& p, Currency valor, bool nulo) {
  if (nulo)
    p.SetNull();
  else
    p.SetCurrency(valor);
}

void Opcional(TParam& p, std::optional<Currency> valor) { Nulo(p, valor.value_or(Currency()), !valor); }

// Within two cents of nothing: the instalment is paid.
bool Quitada(Currency atual) { return atual > Currency(-0.02) && atual < Currency(0.02); }

// The codes the payment's new rows take, drawn before its transaction.
struct TCodigos {
  std::deque<std::string> Movimentos;  // c000044, in the order the rows are written
  std::string Banco;                   // c000042
  std::string Restante;                // c000049, "/RE" added
};

using TMeios = std::array<Currency, 5>;

// One payment: its figures worked out as the rows are (the constructor),
// the codes they need drawn, then the rows written in the order they were
// worked out.
class TGravacao {
public:
  explicit TGravacao(const TRecebimento& r) : R(r) {
    Nome20 = LeftStrNativeString(r.NomeCliente, 20);
    Soma = r.Banco ? r.Total : r.Soma();
    Diferenca = r.Banco ? Currency() : r.Total - Soma;
    for (int i = 0; i < 5; ++i) Meios[i] = r.Banco ? Currency() : r.Meios[i];
    if (R.Banco) LancamentoBanco();
    if (R.Parcelas.size() == 1)
      Uma(R.Parcelas.front());
    else
      Varias();
  }

  // In a transaction of their own on `conexao`.
  TCodigos Codigos(TConnection& conexao) const;
  // Within the transaction under way on `conexao`.
  TResultadoRecebimento Grava(TConnection& conexao, TCodigos codigos) const;

private:
  using TEscrita = std::function<void(TQuery& q, TCodigos& codigos)>;

  void Uma(const TParcela& p);
  void Varias();
  void Recibo(const std::string& codconta, const TParcela& p, Currency parcela, Currency juros,
              std::optional<Currency> desconto, std::optional<Currency> pago, const TMeios& meios,
              std::optional<Currency> troco, std::optional<Currency> credito);
  // The instalment, only when it is still open at the amount seen.
  void AtualizaParcela(const TParcela& p, Currency valorPago, Currency valorAtual, int situacao);
  void Movimento(const std::string& codcaixa, Currency valor, std::optional<Currency> entrada,
                 std::optional<Currency> saida, int movimento, const std::string& historico);
  void MovimentosFinais(const std::string& docto, const std::string& caixaDesconto);
  void Restante();
  void LancamentoBanco();
  std::vector<TMeioRecebido> Recebido() const;

  const TRecebimento& R;
  std::string Nome20;
  Currency Soma, Diferenca;
  TMeios Meios;
  Currency Troco, Credito;
  // The rows, in order, and how many cash movements they number.
  std::vector<TEscrita> Escritas;
  size_t Movimentos = 0;
  bool ComRestante = false;
};

TCodigos TGravacao::Codigos(TConnection& conexao) const {
  TCodigos c;
  for (const std::string& codigo : CodigosDaSequencia(conexao, CONTADOR_MOVIMENTO, 8, Movimentos))
    c.Movimentos.push_back(codigo);
  if (R.Banco) c.Banco = CodigosDaSequencia(conexao, CONTADOR_BANCO, 6, 1).front();
  if (ComRestante) c.Restante = CodigosDaSequencia(conexao, CONTADOR_PARCELA, 6, 1).front() + "/RE";
  return c;
}

TResultadoRecebimento TGravacao::Grava(TConnection& conexao, TCodigos codigos) const {
  TQuery q(&conexao);
  const std::string restante = codigos.Restante;
  for (const TEscrita& escrita : Escritas) escrita(q, codigos);
  return {Soma, Diferenca, Troco, Credito, restante, Recebido()};
}

// The change leaves the till in cash, whatever the means it was paid by.
std::vector<TMeioRecebido> TGravacao::Recebido() const {
  if (R.Banco) {
    TMeioRecebido banco = BANCO;
    banco.Valor = R.Total;
    return {banco};
  }
  std::vector<TMeioRecebido> recebido;
  for (int i = 0; i < 5; ++i) {
    TMeioRecebido meio = MEIOS[i];
    meio.Valor = i == 0 ? R.Meios[0] - Troco : R.Meios[i];
    if (meio.Valor != Currency()) recebido.push_back(meio);
  }
  return recebido;
}

void TGravacao::Recibo(const std::string& codconta, const TParcela& p, Currency parcela, Currency juros,
                       std::optional<Currency> desconto, std::optional<Currency> pago, const TMeios& meios,
                       std::optional<Currency> troco, std::optional<Currency> credito) {
  const bool uma = R.Parcelas.size() == 1;
  Escritas.push_back([=, this](TQuery& q, TCodigos&) {
    q.SetSQL(
        "insert into c000050"
        " (codconta,data,valor_parcela,valor_juros,valor_desconto,valor_pago,dinheiro,chequeav,chequeap,cartao,boleto,"
        "troco,credito,codcliente,caixa_banco)"
        " values"
        " (:codconta,:data,:valor_parcela,:valor_juros,:valor_desconto,:valor_pago,:dinheiro,:chequeav,:chequeap,"
        ":cartao,:boleto,:troco,:credito,:codcliente,:caixa_banco)");
    q.ParamByName("codconta").SetString(codconta);
    q.ParamByName("data").SetDateTime(R.DataPagamento);
    q.ParamByName("valor_parcela").SetCurrency(parcela);
    q.ParamByName("valor_juros").SetCurrency(juros);
    Opcional(q.ParamByName("valor_desconto"), desconto);
    Opcional(q.ParamByName("valor_pago"), pago);
    const char* nomes[5] = {"dinheiro", "chequeav", "chequeap", "cartao", "boleto"};
    for (int i = 0; i < 5; ++i) Nulo(q.ParamByName(nomes[i]), meios[i], meios[i] == Currency() && !uma);
    Opcional(q.ParamByName("troco"), troco);
    Opcional(q.ParamByName("credito"), credito);
    q.ParamByName("codcliente").SetString(p.CodCliente);
    q.ParamByName("caixa_banco").SetInteger(R.Banco ? 2 : 1);
    q.ExecSQL();
  });
}

void TGravacao::AtualizaParcela(const TParcela& p, Currency valorPago, Currency valorAtual, int situacao) {
  Escritas.push_back([=, this](TQuery& q, TCodigos&) {
    // First the instalment is claimed, only as the cashier saw it: its amount
    // at the four places it was read with (a back office may keep more), the
    // flag taking a value it never keeps, so that the row always changes and
    // every database counts it (MariaDB counts only the rows it changed).
    q.SetSQL("update c000049 set filtro = 2 where codigo = :codigo and situacao = 1 and round(valor_atual, 4) = :atual");
    q.ParamByName("codigo").SetString(p.Codigo);
    q.ParamByName("atual").SetCurrency(p.ValorAtual);
    if (q.ExecSQL() != 1)
      throw EParcelaAlterada("A parcela " + p.Codigo +
                             " foi alterada em outro caixa depois de selecionada (já recebida ou com outro valor)!\r"
                             "Nada foi gravado. Consulte as contas do cliente novamente.");
    q.SetSQL(
        "update c000049 set valor_pago = :pago, valor_atual = :atual, situacao = :situacao, data_pagamento = :data,"
        " filtro = 0 where codigo = :codigo");
    q.ParamByName("pago").SetCurrency(valorPago);
    q.ParamByName("atual").SetCurrency(valorAtual);
    q.ParamByName("situacao").SetInteger(situacao);
    q.ParamByName("data").SetDateTime(R.DataPagamento);
    q.ParamByName("codigo").SetString(p.Codigo);
    q.ExecSQL();
  });
}

void TGravacao::Movimento(const std::string& codcaixa, Currency valor, std::optional<Currency> entrada,
                          std::optional<Currency> saida, int movimento, const std::string& historico) {
  ++Movimentos;
  Escritas.push_back([=, this](TQuery& q, TCodigos& codigos) {
    q.SetSQL(
        "insert into c000044 (codigo, codcaixa, codoperador, data, valor, entrada, saida, codconta, movimento, "
        "situacao, historico) values (:codigo, :codcaixa, :codoperador, :data, :valor, :entrada, :saida, :codconta, "
        ":movimento, 1, :historico)");
    q.ParamByName("codigo").SetString(codigos.Movimentos.front());
    codigos.Movimentos.pop_front();
    q.ParamByName("codcaixa").SetString(codcaixa);
    q.ParamByName("codoperador").SetString(Zerar(IntToStr(R.Operador), 6));
    q.ParamByName("data").SetDateTime(R.DataCaixa);
    q.ParamByName("valor").SetCurrency(valor);
    Opcional(q.ParamByName("entrada"), entrada);
    Opcional(q.ParamByName("saida"), saida);
    q.ParamByName("codconta").SetString(R.Plano);
    q.ParamByName("movimento").SetInteger(movimento);
    q.ParamByName("historico").SetString(historico);
    q.ExecSQL();
  });
}

void TGravacao::LancamentoBanco() {
  Escritas.push_back([this](TQuery& q, TCodigos& codigos) {
    const TLancamentoBanco& b = *R.Banco;
    q.SetSQL(
        "insert into c000042 (codigo, data, codcontacorrente, valor, documento, historico, tipo, codconta)"
        " values (:codigo, :data, :conta, :valor, :documento, :historico, 'C', :codconta)");
    q.ParamByName("codigo").SetString(codigos.Banco);
    q.ParamByName("data").SetDateTime(b.Data);
    q.ParamByName("conta").SetString(b.CodContaCorrente);
    q.ParamByName("valor").SetCurrency(R.Total);
    q.ParamByName("documento").SetString(b.Documento);
    q.ParamByName("historico").SetString(b.Historico);
    q.ParamByName("codconta").SetString(R.Plano);
    q.ExecSQL();
  });
}

// The discount and interest rows, and for a payment into a bank its one
// movement; `docto` ends the histories.
void TGravacao::MovimentosFinais(const std::string& docto, const std::string& caixaDesconto) {
  const std::string caixa = Zerar(IntToStr(R.Caixa), 6);
  if (R.Banco) Movimento(caixa, R.Total, Currency(), Currency(), mvBoleto, "Recebto. " + Nome20 + docto);
  if (R.Desconto2 > Currency())
    Movimento(caixaDesconto, R.Desconto2, Currency(), std::nullopt, mvDesconto, "Desc.Recebto. " + Nome20 + docto);
  if (R.Juros > Currency())
    Movimento(caixa, R.Juros, Currency(), std::nullopt, mvJuros, "Juros Recebido " + Nome20 + docto);
}

void TGravacao::Uma(const TParcela& p) {
  const Currency va = p.ValorAtual, j = R.Juros, d = R.Desconto2, s = Soma, dif = Diferenca;
  Currency pago = p.ValorPago, atual;
  if (dif < Currency() && R.DiferencaComoCredito) {
    pago += s;
    atual = va + j - d - s;
    Credito = -dif;
  } else if (dif < Currency()) {
    pago += s + dif;
    atual = va + j - (d + s + dif);
    Troco = -dif;
  } else {
    pago += s;
    atual = (va + j - d - s).Rounded(2);
  }
  int situacao = 1;
  if (Quitada(atual)) {
    atual = Currency();
    situacao = 2;
  }
  AtualizaParcela(p, pago, atual, situacao);
  // Booked under the instalment's own code, as a payment of several is.
  Recibo(p.Codigo, p, R.Liquido, j, d, s, Meios, Troco, Credito);

  const std::string docto = " - Docto: " + p.Documento;
  const std::string caixa = Zerar(IntToStr(R.Caixa), 6);
  if (!R.Banco) {
    Currency troco = Troco;
    for (int i = 0; i < 5; ++i) {
      if (Meios[i] == Currency()) continue;
      if (i == 0) {
        Movimento(caixa, Meios[0] - troco, Meios[0] - troco, std::nullopt, mvDinheiro, "Recebto. " + Nome20 + docto);
        troco = Currency();
        continue;
      }
      Movimento(caixa, Meios[i], Currency(), std::nullopt, MOVIMENTO_MEIO[i], "Recebto. " + Nome20 + docto);
      if (troco != Currency()) {
        Movimento(caixa, -troco, Currency(), troco, mvDinheiro, "Troco no Recebto. " + Nome20 + docto);
        troco = Currency();
      }
    }
  }
  // In a payment into the till the discount row names the till without its
  // zeros, as the back office has always had it.
  MovimentosFinais(docto, R.Banco ? caixa : IntToStr(R.Caixa));
}

void TGravacao::Varias() {
  if (Diferenca < Currency() && R.DiferencaComoCredito) {
    Credito = -Diferenca;
  } else if (Diferenca < Currency()) {
    // The change leaves the till: the cash kept is what stays.
    Troco = -Diferenca;
    Meios[0] += Diferenca;
    Diferenca = Currency();
  }
  const bool restante = R.GerarRestante && Diferenca != Currency();
  Currency a = Soma + R.TotalCredito + R.Desconto2, b = a;
  for (const TParcela& p : R.Parcelas) {
    const Currency va = p.ValorAtual;
    const Currency juros = R.Juros != Currency() ? va * R.JurosAMais + p.ValorJuros : Currency();
    const std::optional<Currency> desconto =
        R.Desconto1 != 0 ? std::optional<Currency>(va * R.Desconto1 / int64_t(100)) : std::nullopt;
    std::optional<Currency> pagoRecibo;
    if (restante) {
      pagoRecibo = va.Rounded(2);
    } else if (b > Currency()) {
      if (va <= b) {
        pagoRecibo = va.Rounded(2);
        b -= va;
      } else {
        pagoRecibo = b.Rounded(2);
        b = Currency();
      }
    }
    // Each instalment's part of the payment; a payment of nothing has none.
    const double parte = R.Total != Currency()
                             ? (va + juros - desconto.value_or(Currency())).ToDouble() / R.Total.ToDouble()
                             : 0;
    TMeios meios;
    for (int i = 0; i < 5; ++i) meios[i] = Meios[i] * parte;
    Recibo(p.Codigo, p, va, juros, desconto, pagoRecibo, meios,
           Diferenca != Currency() ? std::optional<Currency>(Diferenca * parte) : std::nullopt,
           Credito != Currency() ? std::optional<Currency>(Credito * parte) : std::nullopt);

    Currency pago = p.ValorPago, atual = va;
    int situacao = 1;
    if (restante || Diferenca == Currency()) {
      pago += va;
      atual = Currency();
      situacao = 2;
    } else if (a > Currency()) {
      if (R.Juros > Currency()) {
        if (p.Restante <= a + R.JurosDesconto) {
          pago += va;
          a -= p.Restante;
          atual = Currency();
          situacao = 2;
        } else {
          pago += a;
          atual = p.Restante > a ? p.Restante - a : (p.Restante - a).Rounded(2);
          a = Currency();
        }
      } else if (va <= a) {
        pago += va;
        a -= va;
        atual = Currency();
        situacao = 2;
      } else {
        pago += a;
        if (pago < Currency()) {
          atual = Currency();
          situacao = 2;
        } else {
          atual = (va - a).Rounded(2);
        }
        a = Currency();
      }
    }
    if (atual < Currency()) {
      atual = Currency();
      situacao = 2;
    }
    if (atual <= Currency()) situacao = 2;
    AtualizaParcela(p, pago, atual, situacao);
  }
  if (restante) Restante();

  if (!R.Banco) {
    const std::string caixa = Zerar(IntToStr(R.Caixa), 6);
    for (int i = 0; i < 5; ++i)
      if (Meios[i] != Currency())
        Movimento(caixa, Meios[i], i == 0 ? Meios[0] : Currency(), std::nullopt, MOVIMENTO_MEIO[i],
                  "Recebto. " + Nome20);
  }
  MovimentosFinais("", Zerar(IntToStr(R.Caixa), 6));
}

void TGravacao::Restante() {
  ComRestante = true;
  Escritas.push_back([this, valor = Diferenca](TQuery& q, TCodigos& codigos) {
    q.SetSQL(
        "insert into c000049 (codigo, codvenda, codcliente, codvendedor, codcaixa, data_emissao, data_vencimento,"
        " valor_original, valor_atual, valor_pago, documento, tipo, situacao, filtro) values (:codigo, 'RESTAN',"
        " :cliente, :vendedor, :caixa, :data, :data, :valor, :valor, 0, 'RESTANTE DEBITO', 'CARTEIRA', 1, 0)");
    q.ParamByName("codigo").SetString(codigos.Restante);
    q.ParamByName("cliente").SetString(R.CodCliente);
    q.ParamByName("vendedor").SetString(Zerar(IntToStr(R.Operador), 6));
    q.ParamByName("caixa").SetString(IntToStr(R.Caixa));
    q.ParamByName("data").SetDateTime(R.DataCaixa);
    q.ParamByName("valor").SetCurrency(valor);
    q.ExecSQL();
  });
}

}  // namespace

std::vector<std::string> ContadoresDoRecebimento(bool banco, bool restante) {
  std::vector<std::string> contadores = {CONTADOR_MOVIMENTO};
  if (banco) contadores.push_back(CONTADOR_BANCO);
  if (restante) contadores.push_back(CONTADOR_PARCELA);
  return contadores;
}

std::vector<std::string> ContadoresFaltando(const std::vector<std::string>& contadores) {
  return LeNaRetaguarda([contadores](TConnection& conexao) {
    std::vector<std::string> faltando;
    TQuery q(&conexao, "select count(*) from c000000 where codigo = :codigo");
    for (const std::string& c : contadores) {
      q.ParamByName("codigo").SetString(c);
      q.Open();
      if (q.Fields(0).AsInteger() == 0) faltando.push_back(c);
    }
    return faltando;
  });
}

std::string MensagemContadoresFaltando(const std::vector<std::string>& faltando) {
  std::string lista;
  for (const std::string& c : faltando) lista += (lista.empty() ? "" : ", ") + c;
  return "A retaguarda não tem " + std::string(faltando.size() == 1 ? "o contador " : "os contadores ") + lista +
         " na tabela de códigos (c000000), que o recebimento usa para numerar seus lançamentos.\r"
         "Nada foi gravado. Peça ao responsável pela retaguarda que os cadastre.";
}

TDadosRecibo ReciboDoRecebimento(const TRecebimento& r, const TResultadoRecebimento& resultado) {
  TDadosRecibo d;
  d.Recebido = resultado.Recebido;
  d.Liquido = r.Liquido;
  d.Desconto = r.Desconto2;
  d.Juros = r.Juros;
  d.Soma = resultado.Soma;
  d.Diferenca = resultado.Diferenca;
  d.NomeCliente = r.NomeCliente;
  d.CpfCliente = r.CpfCliente;
  d.NomeNaTela = r.NomeNaTela;
  d.Parcelas = r.Parcelas;
  d.Operador = r.Operador;
  d.NomeOperador = r.NomeOperador;
  d.Data = r.DataSistema;
  return d;
}

namespace {

// ------------------------------------------------------------ the receipt kept with the note

using nlohmann::json;

json ReciboEmJson(const TDadosRecibo& d) {
  json recebido = json::array();
  for (const TMeioRecebido& m : d.Recebido)
    recebido.push_back({{"forma", m.Forma}, {"tipo", m.FormaTipo}, {"valor", m.Valor.Raw()}});
  json parcelas = json::array();
  for (const TParcela& p : d.Parcelas)
    parcelas.push_back({{"codigo", p.Codigo},
                        {"venda", p.CodVenda},
                        {"documento", p.Documento},
                        {"vencimento", p.DataVencimento},
                        {"atual", p.ValorAtual.Raw()}});
  return {{"recebido", recebido},
          {"liquido", d.Liquido.Raw()},
          {"desconto", d.Desconto.Raw()},
          {"juros", d.Juros.Raw()},
          {"soma", d.Soma.Raw()},
          {"diferenca", d.Diferenca.Raw()},
          {"cliente", d.NomeCliente},
          {"cpf", d.CpfCliente},
          {"naTela", d.NomeNaTela},
          {"parcelas", parcelas},
          {"operador", d.Operador},
          {"nomeOperador", d.NomeOperador},
          {"data", d.Data}};
}

Currency ValorDe(const json& j, const char* chave) { return Currency::FromRaw(j.at(chave).get<int64_t>()); }

TDadosRecibo ReciboDoJson(const json& j) {
  TDadosRecibo d;
  for (const json& m : j.at("recebido"))
    d.Recebido.push_back({m.at("forma").get<std::string>(), m.at("tipo").get<int>(), ValorDe(m, "valor")});
  for (const json& p : j.at("parcelas")) {
    TParcela parcela;
    parcela.Codigo = p.at("codigo").get<std::string>();
    parcela.CodVenda = p.at("venda").get<std::string>();
    parcela.Documento = p.at("documento").get<std::string>();
    parcela.DataVencimento = p.at("vencimento").get<double>();
    parcela.ValorAtual = ValorDe(p, "atual");
    d.Parcelas.push_back(parcela);
  }
  d.Liquido = ValorDe(j, "liquido");
  d.Desconto = ValorDe(j, "desconto");
  d.Juros = ValorDe(j, "juros");
  d.Soma = ValorDe(j, "soma");
  d.Diferenca = ValorDe(j, "diferenca");
  d.NomeCliente = j.at("cliente").get<std::string>();
  d.CpfCliente = j.at("cpf").get<std::string>();
  d.NomeNaTela = j.at("naTela").get<std::string>();
  d.Operador = j.at("operador").get<int>();
  d.NomeOperador = j.at("nomeOperador").get<std::string>();
  d.Data = j.at("data").get<double>();
  return d;
}

// ------------------------------------------------------------ the note of a payment not confirmed

// A payment's commit the till could not learn the outcome of, noted in its
// folder until the server is asked: what its transaction is, what it wrote
// (for the log), the code of its first cash movement (a row only that
// payment writes: whether it is there tells whether it was made) and its
// receipt.
struct TCommitPendente {
  TCommitNaBase Commit;
  std::string OQue;
  std::string Movimento;
  TDadosRecibo Recibo;
};

const char* const SECAO_PENDENTE = "CommitPendente";

std::string ArquivoPendente() { return Application::Folder() + "recebimento.ini"; }

std::optional<TCommitPendente> CommitPendente() {
  const TMemIniFile ini(ArquivoPendente());
  if (!ini.SectionExists(SECAO_PENDENTE)) return std::nullopt;
  TCommitPendente p;
  p.Commit.Xid = ini.ReadString(SECAO_PENDENTE, "Xid", "");
  p.Commit.Sessao = ini.ReadInt64(SECAO_PENDENTE, "Sessao", 0);
  p.Commit.Preparada = ini.ReadBool(SECAO_PENDENTE, "Preparada", false);
  p.OQue = ini.ReadString(SECAO_PENDENTE, "OQue", "");
  p.Movimento = ini.ReadString(SECAO_PENDENTE, "Movimento", "");
  // A receipt that cannot be read back is only not printed: the payment is
  // still asked of the server.
  try {
    p.Recibo = ReciboDoJson(json::parse(ini.ReadString(SECAO_PENDENTE, "Recibo", "")));
  } catch (const std::exception& e) {
    RegistraNoLog("Recebimento: o recibo anotado em " + ArquivoPendente() + " não pôde ser lido: " + e.what());
  }
  return p;
}

// Written whole, before the transaction is prepared, and again once it is.
void AnotaPendente(const TCommitPendente& p) {
  TMemIniFile ini(ArquivoPendente());
  ini.WriteString(SECAO_PENDENTE, "Xid", p.Commit.Xid);
  ini.WriteInt64(SECAO_PENDENTE, "Sessao", p.Commit.Sessao);
  ini.WriteBool(SECAO_PENDENTE, "Preparada", p.Commit.Preparada);
  ini.WriteString(SECAO_PENDENTE, "OQue", p.OQue);
  ini.WriteString(SECAO_PENDENTE, "Movimento", p.Movimento);
  ini.WriteString(SECAO_PENDENTE, "Recibo", ReciboEmJson(p.Recibo).dump());
  ini.UpdateFile();
}

void MarcaPreparada() {
  TMemIniFile ini(ArquivoPendente());
  if (!ini.SectionExists(SECAO_PENDENTE))
    throw Exception("A anotação do recebimento em gravação sumiu de " + ArquivoPendente());
  ini.WriteBool(SECAO_PENDENTE, "Preparada", true);
  ini.UpdateFile();
}

// Once the outcome is known. A note that cannot be removed is resolved
// again later, which finds the same outcome.
void EsquecePendente() {
  std::error_code erro;
  std::filesystem::remove(ArquivoPendente(), erro);
  if (erro) RegistraNoLog("Recebimento: a anotação " + ArquivoPendente() + " não foi apagada: " + erro.message());
}

// Whether the cash movement of that code is on the back office.
bool MovimentoGravado(TConnection& conexao, const std::string& codigo) {
  TQuery q(&conexao, "select count(*) from c000044 where codigo = :codigo");
  q.ParamByName("codigo").SetString(codigo);
  q.Open();
  return q.Fields(0).AsInteger() > 0;
}

// From a step's work (`passo`): whether the noted payment was made, learnt
// from the server on the step's connection for `principal`, the note then
// forgotten. Its transaction still
// prepared is committed; once it is no longer prepared, its rows tell (a
// transaction undone at the server by hand left none), and the note only
// for a payment with no cash movement.
bool ResolvePendente(const TTrabalhoDoPasso& passo, TConnection& principal, const TCommitPendente& p) {
  TConnection& conexao = passo.Conexao(principal);
  bool feita = ResolveNaBase(conexao, p.Commit, p.OQue, [&] { passo.NaTela(MarcaPreparada); });
  if (!p.Movimento.empty()) {
    const bool gravada = MovimentoGravado(conexao, p.Movimento);
    if (gravada != feita)
      RegistraNoLog(p.OQue + ": o movimento " + p.Movimento + (gravada ? " está" : " não está") +
                    " na retaguarda; o recebimento " + (gravada ? "foi" : "não foi") + " gravado");
    feita = gravada;
  }
  passo.NaTela(EsquecePendente);
  return feita;
}

// What the screen knows of the payment its step writes, told by the work
// (NaTela): the rows it worked out, once about to be committed, the name of
// their transaction (empty: one phase) and whether the commit was made.
struct TAndamento {
  std::optional<TResultadoRecebimento> Resultado;
  std::string Xid;
  bool Feito = false;
};

// The step's work: the rows' codes drawn in a transaction of their own,
// then the payment written and committed in two phases, noted in the till's
// folder before the first.
TResultadoRecebimento GravaNoPasso(const TTrabalhoDoPasso& passo, const TRecebimento& r, TConnection& principal,
                                   const std::shared_ptr<TAndamento>& andamento) {
  TConnection& conexao = passo.Conexao(principal);
  const TGravacao gravacao(r);
  TCodigos codigos = gravacao.Codigos(conexao);
  const std::string movimento = codigos.Movimentos.empty() ? std::string() : codigos.Movimentos.front();
  IniciaNaBase(conexao);
  try {
    const TResultadoRecebimento resultado = gravacao.Grava(conexao, std::move(codigos));
    const std::string oque = "Retaguarda: recebimento de parcelas do cliente " + r.CodCliente;
    ConfirmaNaBase(conexao, oque, [&](TCommitEmCurso& emCurso) {
      // Told the screen, which refuses once it gave the work up: then
      // nothing is committed. One phase (a local file) loses no answer.
      const TCommitNaBase& commit = emCurso.Commit;
      passo.NaTela([&] {
        if (!commit.Xid.empty()) AnotaPendente({commit, oque, movimento, ReciboDoRecebimento(r, resultado)});
        andamento->Resultado = resultado;
        andamento->Xid = commit.Xid;
      });
      if (!commit.Xid.empty()) emCurso.AoPreparar = [&passo] { passo.NaTela(MarcaPreparada); };
    });
    passo.NaTela([&] {
      EsquecePendente();
      andamento->Resultado = resultado;
      andamento->Feito = true;
    });
    return resultado;
  } catch (...) {
    // The server undoes what was not prepared; a prepared transaction it
    // keeps, for its name.
    try {
      if (&conexao != &principal)
        conexao.Close();
      else if (conexao.InTransaction())
        conexao.Rollback();
    } catch (const std::exception& e) {
      RegistraNoLog("Retaguarda: conexão não fechada: " + std::string(e.what()));
    }
    throw;
  }
}

// A payment noted pending, asked of the server in a step of its own.
bool ResolveNoPasso(const TCommitPendente& pendente, const std::function<void(bool)>& aviso) {
  TPassoRemoto passo(TBaseRemota::Retaguarda, aviso);
  TConnection* principal = &frmmodulo->Conexao_server;
  return ForaDaTela(
      [pendente, principal](const TTrabalhoDoPasso& passo) { return ResolvePendente(passo, *principal, pendente); });
}

// The payment's step failed once its rows were about to be committed: a
// commit noted is asked of the server at once. Made, its rows; not made,
// `falha` (a silence told as one in which nothing was written); not known,
// told so, the note kept for AcertaRecebimento. One not noted (one phase)
// fails as it failed.
TResultadoRecebimento ResolveFalha(const TAndamento& andamento, const std::exception& falha,
                                   const std::function<void(bool)>& aviso) {
  if (andamento.Feito) return *andamento.Resultado;
  const std::optional<TCommitPendente> pendente = CommitPendente();
  if (andamento.Xid.empty() || !pendente || pendente->Commit.Xid != andamento.Xid) throw;
  bool feita = false;
  try {
    feita = ResolveNoPasso(*pendente, aviso);
  } catch (const std::exception& e) {
    RegistraNoLog(pendente->OQue + ": sem confirmação da retaguarda (" + falha.what() +
                  "), que não pôde ser consultada: " + e.what());
    throw EDatabaseError(falha.what(), TDbFailure::dfUnconfirmed);
  }
  if (feita) return *andamento.Resultado;
  if (DatabaseFailure(falha) == TDbFailure::dfUnconfirmed)
    throw EDatabaseError(std::string("o commit não foi feito: ") + falha.what(), TDbFailure::dfNoAnswer);
  throw;
}

}  // namespace

TResultadoRecebimento GravaRecebimento(const TRecebimento& recebimento, const std::function<void(bool)>& aviso) {
  if (recebimento.Parcelas.empty()) throw EParcelaAlterada("Nenhuma parcela em aberto selecionada!");
  // Its transaction may still hold the rows this one would write.
  if (CommitPendente())
    throw Exception("Um recebimento anterior deste caixa ainda não foi confirmado pela retaguarda.");
  const auto andamento = std::make_shared<TAndamento>();
  try {
    try {
      TPassoRemoto passo(TBaseRemota::Retaguarda, aviso);
      TConnection* principal = &frmmodulo->Conexao_server;
      return ForaDaTela(
          [r = recebimento, principal, andamento](const TTrabalhoDoPasso& passo) {
            return GravaNoPasso(passo, r, *principal, andamento);
          });
    } catch (const std::exception& e) {
      // Never about to be committed: nothing of it can be.
      if (!andamento->Resultado) {
        if (DatabaseFailure(e) == TDbFailure::dfUnconfirmed)
          throw EDatabaseError(std::string("nada foi anotado para o commit: ") + e.what(), TDbFailure::dfNoAnswer);
        throw;
      }
      return ResolveFalha(*andamento, e, aviso);
    }
  } catch (const std::exception& e) {
    LogPDV("Recebimento de parcelas do cliente " + recebimento.CodCliente +
           (DatabaseFailure(e) == TDbFailure::dfUnconfirmed ? " sem confirmação da retaguarda: " : " não gravado: ") +
           e.what());
    throw;
  }
}

std::optional<TRecebimentoPendente> ResolveRecebimentoPendente() {
  const std::optional<TCommitPendente> pendente = CommitPendente();
  if (!pendente) return std::nullopt;
  TRecebimentoPendente r;
  r.Recibo = pendente->Recibo;
  try {
    const std::shared_ptr<void> espera = EsperaDaLista();
    TConnection* principal = &RetaguardaDaLista();
    const bool feito =
        ForaDaTela([p = *pendente, principal](const TTrabalhoDoPasso& passo) {
          return ResolvePendente(passo, *principal, p);
        });
    r.Desfecho = feito ? TRecebimentoPendente::Feito : TRecebimentoPendente::NaoFeito;
  } catch (const std::exception& e) {
    r.Desfecho = TRecebimentoPendente::Incerto;
    RegistraNoLog(pendente->OQue + ": a retaguarda ainda não pôde confirmar o recebimento: " + e.what());
    return r;
  }
  LogPDV("Recebimento de parcelas do cliente " + pendente->Recibo.NomeCliente + " que a retaguarda não havia " +
         "confirmado: " + (r.Desfecho == TRecebimentoPendente::Feito ? "gravado" : "não gravado"));
  return r;
}

std::string MensagemRecebimentoPendente(const TRecebimentoPendente& p) {
  const std::string qual = "recebimento de R$ " + Dinheiro(p.Recibo.Soma) + " das parcelas de " +
                           p.Recibo.NomeCliente + ", feito neste caixa, que a retaguarda não havia confirmado, ";
  switch (p.Desfecho) {
    case TRecebimentoPendente::Feito: return "O " + qual + "foi gravado.\rO comprovante e o recibo serão impressos agora.";
    case TRecebimentoPendente::NaoFeito:
      return "O " + qual + "não foi gravado.\rAs parcelas continuam em aberto: receba-as outra vez.";
    case TRecebimentoPendente::Incerto: break;
  }
  return "A retaguarda não respondeu: o " + qual + "ainda não pôde ser confirmado.\rNada foi gravado. Tente outra vez.";
}

std::string MensagemFalhaGravacao(const std::exception& e) {
  switch (DatabaseFailure(e)) {
    case TDbFailure::dfLocked:
      return "Outro caixa ou terminal está gravando na retaguarda as mesmas parcelas ou os mesmos contadores neste "
             "momento.\rNada foi gravado. Tente outra vez.";
    case TDbFailure::dfNoAnswer: return "A retaguarda não respondeu.\rNada foi gravado. Tente outra vez.";
    case TDbFailure::dfUnconfirmed:
      return "A retaguarda não confirmou a gravação: o recebimento pode ter sido gravado.\rConsulte as contas do "
             "cliente antes de receber outra vez.";
    case TDbFailure::dfOther: break;
  }
  return std::string("Houve erro no processamento!\r\n") + e.what();
}
