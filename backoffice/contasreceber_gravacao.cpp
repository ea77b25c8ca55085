#include "backoffice/contasreceber_gravacao.h"

#include <cmath>
#include <filesystem>
#include <memory>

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

std::string Codigo(TConnection& conexao, const std::string& contador, int digitos) {
  const std::string codigo = codifica(conexao, contador, digitos);
  if (codigo.empty()) throw EDatabaseError("o contador " + contador + " não está na tabela de códigos (c000000)");
  return codigo;
}

void Nulo(TParam& p, Currency valor, bool nulo) {
  if (nulo)
    p.SetNull();
  else
    p.SetCurrency(valor);
}

void Opcional(TParam& p, std::optional<Currency> valor) { Nulo(p, valor.value_or(Currency()), !valor); }

// Within two cents of nothing: the instalment is paid.
bool Quitada(Currency atual) { return atual > Currency(-0.02) && atual < Currency(0.02); }

// One payment being written: its figures as they change, and the rows.
class TGravacao {
public:
  TGravacao(const TRecebimento& r, TConnection& conexao) : R(r), Q(&conexao), Conexao(conexao) {
    Nome20 = LeftStrNativeString(r.NomeCliente, 20);
    Soma = r.Banco ? r.Total : r.Soma();
    Diferenca = r.Banco ? Currency() : r.Total - Soma;
    for (int i = 0; i < 5; ++i) Meios[i] = r.Banco ? Currency() : r.Meios[i];
  }

  TResultadoRecebimento Grava();

private:
  void Uma(const TParcela& p);
  void Varias();
  void Recibo(const std::string& codconta, const TParcela& p, Currency parcela, Currency juros,
              std::optional<Currency> desconto, std::optional<Currency> pago, const Currency meios[5],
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
  TQuery Q;
  TConnection& Conexao;
  std::string Nome20;
  Currency Soma, Diferenca, Meios[5];
  Currency Troco, Credito;
  std::string CodigoRestante;
};

TResultadoRecebimento TGravacao::Grava() {
  if (R.Banco) LancamentoBanco();
  if (R.Parcelas.size() == 1)
    Uma(R.Parcelas.front());
  else
    Varias();
  return {Soma, Diferenca, Troco, Credito, CodigoRestante, Recebido()};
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
                       std::optional<Currency> desconto, std::optional<Currency> pago, const Currency meios[5],
                       std::optional<Currency> troco, std::optional<Currency> credito) {
  Q.SetSQL(
      "insert into c000050"
      " (codconta,data,valor_parcela,valor_juros,valor_desconto,valor_pago,dinheiro,chequeav,chequeap,cartao,boleto,"
      "troco,credito,codcliente,caixa_banco)"
      " values"
      " (:codconta,:data,:valor_parcela,:valor_juros,:valor_desconto,:valor_pago,:dinheiro,:chequeav,:chequeap,:cartao,"
      ":boleto,:troco,:credito,:codcliente,:caixa_banco)");
  Q.ParamByName("codconta").SetString(codconta);
  Q.ParamByName("data").SetDateTime(R.DataPagamento);
  Q.ParamByName("valor_parcela").SetCurrency(parcela);
  Q.ParamByName("valor_juros").SetCurrency(juros);
  Opcional(Q.ParamByName("valor_desconto"), desconto);
  Opcional(Q.ParamByName("valor_pago"), pago);
  const char* nomes[5] = {"dinheiro", "chequeav", "chequeap", "cartao", "boleto"};
  for (int i = 0; i < 5; ++i) Nulo(Q.ParamByName(nomes[i]), meios[i], meios[i] == Currency() && R.Parcelas.size() != 1);
  Opcional(Q.ParamByName("troco"), troco);
  Opcional(Q.ParamByName("credito"), credito);
  Q.ParamByName("codcliente").SetString(p.CodCliente);
  Q.ParamByName("caixa_banco").SetInteger(R.Banco ? 2 : 1);
  Q.ExecSQL();
}

void TGravacao::AtualizaParcela(const TParcela& p, Currency valorPago, Currency valorAtual, int situacao) {
  // First the instalment is claimed, only as the cashier saw it: the flag
  // takes a value it never keeps, so that the row always changes and every
  // database counts it (MariaDB counts only the rows it changed).
  Q.SetSQL(
      "update c000049 set filtro = 2 where codigo = :codigo and situacao = 1 and valor_atual between :minimo and"
      " :maximo");
  Q.ParamByName("codigo").SetString(p.Codigo);
  Q.ParamByName("minimo").SetFloat(p.ValorAtual.ToDouble() - 0.00005);
  Q.ParamByName("maximo").SetFloat(p.ValorAtual.ToDouble() + 0.00005);
  if (Q.ExecSQL() != 1)
    throw EParcelaAlterada("A parcela " + p.Codigo +
                           " foi alterada em outro caixa depois de selecionada (já recebida ou com outro valor)!\r"
                           "Nada foi gravado. Consulte as contas do cliente novamente.");
  Q.SetSQL(
      "update c000049 set valor_pago = :pago, valor_atual = :atual, situacao = :situacao, data_pagamento = :data,"
      " filtro = 0 where codigo = :codigo");
  Q.ParamByName("pago").SetCurrency(valorPago);
  Q.ParamByName("atual").SetCurrency(valorAtual);
  Q.ParamByName("situacao").SetInteger(situacao);
  Q.ParamByName("data").SetDateTime(R.DataPagamento);
  Q.ParamByName("codigo").SetString(p.Codigo);
  Q.ExecSQL();
}

void TGravacao::Movimento(const std::string& codcaixa, Currency valor, std::optional<Currency> entrada,
                          std::optional<Currency> saida, int movimento, const std::string& historico) {
  const std::string codigo = Codigo(Conexao, CONTADOR_MOVIMENTO, 8);
  Q.SetSQL(
      "insert into c000044 (codigo, codcaixa, codoperador, data, valor, entrada, saida, codconta, movimento, situacao,"
      " historico) values (:codigo, :codcaixa, :codoperador, :data, :valor, :entrada, :saida, :codconta, :movimento, 1,"
      " :historico)");
  Q.ParamByName("codigo").SetString(codigo);
  Q.ParamByName("codcaixa").SetString(codcaixa);
  Q.ParamByName("codoperador").SetString(Zerar(IntToStr(R.Operador), 6));
  Q.ParamByName("data").SetDateTime(R.DataCaixa);
  Q.ParamByName("valor").SetCurrency(valor);
  Opcional(Q.ParamByName("entrada"), entrada);
  Opcional(Q.ParamByName("saida"), saida);
  Q.ParamByName("codconta").SetString(R.Plano);
  Q.ParamByName("movimento").SetInteger(movimento);
  Q.ParamByName("historico").SetString(historico);
  Q.ExecSQL();
}

void TGravacao::LancamentoBanco() {
  const TLancamentoBanco& b = *R.Banco;
  const std::string codigo = Codigo(Conexao, CONTADOR_BANCO, 6);
  Q.SetSQL(
      "insert into c000042 (codigo, data, codcontacorrente, valor, documento, historico, tipo, codconta)"
      " values (:codigo, :data, :conta, :valor, :documento, :historico, 'C', :codconta)");
  Q.ParamByName("codigo").SetString(codigo);
  Q.ParamByName("data").SetDateTime(b.Data);
  Q.ParamByName("conta").SetString(b.CodContaCorrente);
  Q.ParamByName("valor").SetCurrency(R.Total);
  Q.ParamByName("documento").SetString(b.Documento);
  Q.ParamByName("historico").SetString(b.Historico);
  Q.ParamByName("codconta").SetString(R.Plano);
  Q.ExecSQL();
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
    Currency meios[5];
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
  CodigoRestante = Codigo(Conexao, CONTADOR_PARCELA, 6) + "/RE";
  Q.SetSQL(
      "insert into c000049 (codigo, codvenda, codcliente, codvendedor, codcaixa, data_emissao, data_vencimento,"
      " valor_original, valor_atual, valor_pago, documento, tipo, situacao, filtro) values (:codigo, 'RESTAN', :cliente,"
      " :vendedor, :caixa, :data, :data, :valor, :valor, 0, 'RESTANTE DEBITO', 'CARTEIRA', 1, 0)");
  Q.ParamByName("codigo").SetString(CodigoRestante);
  Q.ParamByName("cliente").SetString(R.CodCliente);
  Q.ParamByName("vendedor").SetString(Zerar(IntToStr(R.Operador), 6));
  Q.ParamByName("caixa").SetString(IntToStr(R.Caixa));
  Q.ParamByName("data").SetDateTime(R.DataCaixa);
  Q.ParamByName("valor").SetCurrency(Diferenca);
  Q.ExecSQL();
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

namespace {

// A payment's commit the till could not learn the outcome of, noted in its
// folder until the server is asked: what its transaction is, and what it
// wrote (for the log).
struct TCommitPendente {
  TCommitNaBase Commit;
  std::string OQue;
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
  return p;
}

// Written whole, before the transaction is prepared, and again once it is.
void AnotaPendente(const TCommitPendente& p) {
  TMemIniFile ini(ArquivoPendente());
  ini.WriteString(SECAO_PENDENTE, "Xid", p.Commit.Xid);
  ini.WriteInt64(SECAO_PENDENTE, "Sessao", p.Commit.Sessao);
  ini.WriteBool(SECAO_PENDENTE, "Preparada", p.Commit.Preparada);
  ini.WriteString(SECAO_PENDENTE, "OQue", p.OQue);
  ini.UpdateFile();
}

void MarcaPreparada() {
  std::optional<TCommitPendente> p = CommitPendente();
  if (!p) throw Exception("A anotação do recebimento em gravação sumiu de " + ArquivoPendente());
  p->Commit.Preparada = true;
  AnotaPendente(*p);
}

// Once the outcome is known. A note that cannot be removed is resolved
// again by the next payment, which finds the same outcome.
void EsquecePendente() {
  std::error_code erro;
  std::filesystem::remove(ArquivoPendente(), erro);
  if (erro) RegistraNoLog("Recebimento: a anotação " + ArquivoPendente() + " não foi apagada: " + erro.message());
}

// From a step's work: whether the noted commit was made, learnt from the
// server on `conexao`, the note then forgotten.
bool ResolvePendente(TConnection& conexao, const TCommitPendente& p) {
  const bool feita = ResolveNaBase(conexao, p.Commit, p.OQue, [] { NaTela(MarcaPreparada); });
  NaTela(EsquecePendente);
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

// The step's work: a payment left pending resolved first (its transaction,
// prepared, would hold the rows and counters this one writes), then this
// one written and committed in two phases, noted in the till's folder
// before the first.
TResultadoRecebimento GravaNoPasso(const TRecebimento& r, TConnection& principal,
                                   const std::optional<TCommitPendente>& pendente,
                                   const std::shared_ptr<TAndamento>& andamento) {
  TConnection& conexao = ConexaoDoPasso(principal);
  if (pendente) ResolvePendente(conexao, *pendente);
  IniciaNaBase(conexao);
  try {
    TGravacao gravacao(r, conexao);
    const TResultadoRecebimento resultado = gravacao.Grava();
    const std::string oque = "Retaguarda: recebimento de parcelas do cliente " + r.CodCliente;
    ConfirmaNaBase(conexao, oque, [&] {
      // Told the screen, which refuses once it gave the work up: then
      // nothing is committed. One phase (a local file) loses no answer.
      const TCommitNaBase& commit = CommitEmCurso()->Commit;
      NaTela([&] {
        if (!commit.Xid.empty()) AnotaPendente({commit, oque});
        andamento->Resultado = resultado;
        andamento->Xid = commit.Xid;
      });
      if (!commit.Xid.empty()) CommitEmCurso()->AoPreparar = [] { NaTela(MarcaPreparada); };
    });
    NaTela([&] {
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
  return ForaDaTela([pendente, principal] { return ResolvePendente(ConexaoDoPasso(*principal), pendente); });
}

// The payment's step failed once its rows were about to be committed: a
// commit noted is asked of the server at once. Made, its rows; not made,
// `falha` (a silence told as one in which nothing was written); not known,
// told so, the note kept for the next payment. One not noted (one phase)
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
  const auto andamento = std::make_shared<TAndamento>();
  try {
    try {
      TPassoRemoto passo(TBaseRemota::Retaguarda, aviso);
      TConnection* principal = &frmmodulo->Conexao_server;
      return ForaDaTela([r = recebimento, principal, pendente = CommitPendente(), andamento] {
        return GravaNoPasso(r, *principal, pendente, andamento);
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
