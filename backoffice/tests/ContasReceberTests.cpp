// The receivables: the interest and fine of each instalment, the payment
// written on a MariaDB back office through the real browser and payment
// forms, one transaction, two tills at once, and the receipt with the
// amount in words on the receipt printer.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTableWidget>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <optional>

#include "Caixa.h"
#include "app/BaseRemota.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/tests/EsperaNaTela.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/contasreceber.h"
#include "backoffice/contasreceber_banco.h"
#include "backoffice/contasreceber_gravacao.h"
#include "backoffice/contasreceber_pgto.h"
#include "backoffice/contasreceber_recibo.h"
#include "backoffice/fechamento_calculo.h"
#include "platform/CodePages.h"
#include "sale/UFuncoes.h"
#include "sale/UImpressao.h"
#include "testing/CupsServer.h"
#include "testing/ProxyMySQL.h"
#include "testing/TestTools.h"

namespace {

// The PDF files of the till folder whose names start with `tipo`.
std::vector<std::string> PDFs(const std::string& pasta, const std::string& tipo) {
  std::vector<std::string> arquivos;
  std::error_code erro;
  for (const auto& e : std::filesystem::directory_iterator(pasta + "PDF", erro))
    if (e.path().filename().string().starts_with(tipo + "-")) arquivos.push_back(e.path().string());
  std::sort(arquivos.begin(), arquivos.end());
  return arquivos;
}

// ------------------------------------------------------------ interest and fine

struct TCasoCalculo {
  const char* Nome;
  TConfigJuros Config;
  int Atraso;  // days past the due date (negative: not due yet)
  double Atual, Pago;
  int PagoHaDias;  // the last payment that many days ago; -1: never paid
  int Situacao;
  // Expected, worked out here.
  int Situacao2, Dias;
  double Juros;
};

TEST(ContasReceberCalculo, DaysInterestAndFineOfEachInstalment) {
  const TConfigJuros percentual{0, false, 0.33, 2}, carencia{10, false, 0.33, 2}, dinheiro{0, true, 0.50, 0},
      dinheiroMulta{0, true, 0.50, 2}, semTaxa{3, false, 0, 2}, parcial{10, false, 1, 2};
  const std::vector<TCasoCalculo> casos = {
      {"due today", percentual, 0, 100, 0, -1, 1, spVenceHoje, 0, 0},
      {"not due yet", percentual, -5, 100, 0, -1, 1, spAVencer, -5, 0},
      {"grace: 10 days late, nothing charged", carencia, 10, 100, 0, -1, 1, spVencida, 10, 0},
      {"grace passed: 11 days of interest and the fine", carencia, 11, 100, 0, -1, 1, spVencida, 11,
       100 * 11 * 0.33 / 100 + 100 * 2.0 / 100},
      {"money per day whatever the amount", dinheiro, 12, 1234.56, 0, -1, 1, spVencida, 12, 12 * 0.50},
      {"money per day and the fine", dinheiroMulta, 12, 300, 0, -1, 1, spVencida, 12, 12 * 0.50 + 300 * 2.0 / 100},
      {"percentage per day", {0, false, 0.33, 0}, 12, 100, 0, -1, 1, spVencida, 12, 3.96},
      {"paid in part: from the payment, no fine, no grace", parcial, 20, 70, 30, 5, 1, spVencida, 5, 70 * 5 * 1.0 / 100},
      {"no rate: only the fine", semTaxa, 8, 250, 0, -1, 1, spVencida, 8, 250 * 2.0 / 100},
      {"a credit of the customer", percentual, 30, -20, 0, -1, 1, spSemSaldo, 0, 0},
      {"paid", percentual, 30, 0, 100, 2, 2, spPaga, 0, 0},
  };
  for (const TCasoCalculo& c : casos) {
    TParcela p;
    p.DataVencimento = HOJE - c.Atraso;
    p.DataPagamento = c.PagoHaDias >= 0 ? HOJE - c.PagoHaDias : 0;
    p.ValorAtual = Currency(c.Atual);
    p.ValorPago = Currency(c.Pago);
    p.Situacao = c.Situacao;
    CalculaParcela(p, c.Config, HOJE + EncodeTime(15, 30, 0, 0));
    EXPECT_EQ(p.Situacao2, c.Situacao2) << c.Nome;
    EXPECT_EQ(p.Dias, c.Dias) << c.Nome;
    EXPECT_NEAR(p.Juros.ToDouble(), c.Juros, 1e-9) << c.Nome;
    EXPECT_NEAR(p.Restante.ToDouble(), c.Atual + c.Juros, 1e-9) << c.Nome;
  }
}

// ------------------------------------------------------------ amount in words

TEST(Extenso, TheReceiptsOwnWords) {
  TAmbiente ambiente;
  const std::vector<std::pair<double, std::string>> casos = {
      {1, "Um Real."},
      {21, "Vinte e Um Reais."},
      {110, "Cento e Dez Reais."},
      {100, "Cem Reais."},
      {0.01, "Um Centavo."},
      {0.5, "Cinquenta Centavos."},
      {1.01, "Um Real, e Um Centavo."},
      {1000, "Um Mil Reais."},
      {1005, "Um Mil,  e Cinco Reais."},
      {1234.5, "Um Mil, Duzentos e Trinta e Quatro Reais, e Cinquenta Centavos."},
      {17.13, "Dezessete Reais, e Treze Centavos."},
      {999999.99, "Novecentos e Noventa e Nove Mil, Novecentos e Noventa e Nove Reais, e Noventa e Nove Centavos."},
      {0, ""},
  };
  for (const auto& [valor, texto] : casos) EXPECT_EQ(extenso(valor), texto) << valor;
  EXPECT_TRUE(ambiente.Mensagens.empty());
  for (double fora : {999999.991, -0.01}) {
    EXPECT_EQ(extenso(fora), "") << fora;
    ASSERT_FALSE(ambiente.Mensagens.empty());
    EXPECT_EQ(ambiente.Mensagens.back().Texto,
              "O valor está fora do intervalo permitido.O número deve ser maior ou igual a zero e menor que "
              "999.999,99. Se não for corrigido o número não será escrito por extenso.");
  }
}

// ------------------------------------------------------------ the back office

// A till logged in, its back office a MariaDB database of its own with the
// receivables' tables, till 1 open on the back office, one customer.
class ContasReceber : public ::testing::Test {
public:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    banco = std::make_unique<TBancoMySQL>("receber_");
    caixa = std::make_unique<TCaixa>(
        std::map<std::string, Variant>{{"BANCO_HOST", "localhost"}, {"BANCO_CAMINHO_BASE", banco->Nome}});
    banco->Configura(caixa->Ambiente);
    caixa->Inicia(HOJE + EncodeTime(7, 0, 0, 0));
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
    CriaRetaguarda(frmmodulo->Conexao_server);
    Executa("insert into c000000 (codigo, sequencia) values ('000042', 7)");
    Executa("insert into c000000 (codigo, sequencia) values ('000044', 31)");
    Executa("insert into c000000 (codigo, sequencia) values ('000049', 900)");
    Executa("insert into c000045 (codigo, situacao, data) values ('000001', 1, :d)", {{"d", Variant::FromDateTime(HOJE)}});
    Executa(
        "insert into c000007 (codigo, nome, endereco, bairro, cidade, uf, cpf, limite, situacao) values ('000001',"
        " 'JOANA D''ARC DA SILVA SAURO', 'RUA DAS FLORES, 10', 'CENTRO', 'LONDRINA', 'PR', '123.456.789-09', 1500,"
        " 3)");
    Executa("insert into c000041 (codigo, conta, banco, agencia, titular) values ('000001', '12345-6', 'BANCO DO"
            " BRASIL', '0001', 'LOJA')");
    Executa("insert into c000041 (codigo, conta, banco, agencia, titular) values ('000002', '99887-1', 'CAIXA',"
            " '0002', 'LOJA')");
    frmmodulo->Ajustes.TotalizadorRecebimento = "RC";
    frmmodulo->Ajustes.NomeTotalizadorRecebimento = "RECEBIMENTO";
  }

  // The printer's globals go back to how the other tests expect them.
  void TearDown() override {
    frmmodulo->Ajustes.Impressora.Tipo = SemImpressora;
    sGNF.clear();
    frmmodulo->Ajustes.TotalizadorRecebimento.clear();
    frmmodulo->Ajustes.NomeTotalizadorRecebimento.clear();
  }

  void Executa(const std::string& sql, const std::map<std::string, Variant>& parametros = {}) {
    TQuery q(&frmmodulo->Conexao_server, sql);
    for (const auto& [nome, valor] : parametros) q.ParamByName(nome) = valor;
    q.ExecSQL();
  }

  void Config(const TConfigJuros& c, int permitirDesconto = 2) {
    Executa("delete from c000001");
    TQuery q(&frmmodulo->Conexao_server,
             "insert into c000001 (codigo, contasreceber_carencia, contasreceber_juros_dinheiro,"
             " contasreceber_valorjuros, contasreceber_taxajuros, contasreceber_multa, contasreceber_desconto_permitir,"
             " contasreceber_desconto_percent, plano_recebto_crediario) values ('000001', :c, :d, :v, :t, :m, :p, 5,"
             " '1.01.003')");
    q.ParamByName("c").SetInteger(c.Carencia);
    q.ParamByName("d").SetInteger(c.Dinheiro ? 1 : 0);
    q.ParamByName("v").SetFloat(c.Dinheiro ? c.Taxa : 0);
    q.ParamByName("t").SetFloat(c.Dinheiro ? 0 : c.Taxa);
    q.ParamByName("m").SetFloat(c.Multa);
    q.ParamByName("p").SetInteger(permitirDesconto);
    q.ExecSQL();
  }

  struct TParcelaInicial {
    std::string Codigo;
    int Atraso;
    double Atual;
    double Pago = 0;
    int PagoHaDias = -1;
    std::string Documento = "CREDIARIO";
  };

  void Parcela(const TParcelaInicial& p) {
    TQuery q(&frmmodulo->Conexao_server,
             "insert into c000049 (codigo, codcliente, codvenda, data_emissao, data_vencimento, data_pagamento,"
             " valor_original, valor_atual, valor_pago, documento, tipo, situacao, filtro) values (:codigo, '000001',"
             " :venda, :emissao, :vencimento, :pagamento, :original, :atual, :pago, :documento, 'CARTEIRA', 1, 0)");
    q.ParamByName("codigo").SetString(p.Codigo);
    q.ParamByName("venda").SetString(p.Codigo.substr(0, 7));
    q.ParamByName("emissao").SetDateTime(HOJE - 60);
    q.ParamByName("vencimento").SetDateTime(HOJE - p.Atraso);
    if (p.PagoHaDias >= 0)
      q.ParamByName("pagamento").SetDateTime(HOJE - p.PagoHaDias);
    else
      q.ParamByName("pagamento").SetNull();
    q.ParamByName("original").SetFloat(p.Atual + p.Pago);
    q.ParamByName("atual").SetFloat(p.Atual);
    q.ParamByName("pago").SetFloat(p.Pago);
    q.ParamByName("documento").SetString(p.Documento);
    q.ExecSQL();
  }

  // The browser with the customer's open instalments.
  std::unique_ptr<Tfrmcontasreceber> Navegador() {
    auto tela = std::make_unique<Tfrmcontasreceber>();
    tela->FormShow();
    tela->edit1->setText("1");
    tela->edit1Enter();
    return tela;
  }

  // Every row of a back-office table, as text, for before-and-after.
  std::string Tabela(const std::string& tabela, const std::string& ordem) {
    TQuery q(&frmmodulo->Conexao_server, "select * from " + tabela + " order by " + ordem);
    q.Open();
    std::string texto;
    for (; !q.Eof(); q.Next()) {
      for (int i = 0; i < q.FieldCount(); ++i) texto += q.Fields(i).AsString() + "|";
      texto += "\n";
    }
    return texto;
  }
  std::string Retaguarda() { return Tabela("c000000", "codigo") + Lancamentos(); }
  // The same without the code counters: a payment that fails once its
  // codes were drawn (before its transaction) skips them.
  std::string Lancamentos() {
    return Tabela("c000042", "codigo") + Tabela("c000044", "codigo") + Tabela("c000049", "codigo") +
           Tabela("c000050", "codconta") + Tabela("c000007", "codigo");
  }

  std::unique_ptr<TBancoMySQL> banco;
  std::unique_ptr<TCaixa> caixa;
};

// Drives the payment form: the means, the destination, then "Gravar".
struct TPagamento {
  double Meios[5] = {0, 0, 0, 0, 0};
  double Desconto = 0;
  bool Banco = false;
};

void Paga(TCaixa& caixa, const TPagamento& pagamento) {
  caixa.Formularios["frmcontasreceber_pgto"] = [pagamento](QDialog& f) {
    auto& pgto = static_cast<Tfrmcontasreceber_pgto&>(f);
    pgto.rdesconto2->setValue(pagamento.Desconto);
    pgto.rdesconto2Exit();
    if (pagamento.Banco) {
      pgto.rbanco->click();
    } else {
      int i = 0;
      for (QDoubleSpinBox* m : {pgto.rdinheiro, pgto.rchequeav, pgto.rchequeap, pgto.rcartao, pgto.rboleto})
        m->setValue(pagamento.Meios[i++]);
      pgto.MeiosExit();
    }
    pgto.bt_gravar->click();
  };
}

struct TParcelaFinal {
  std::string Codigo;
  double Atual, Pago;
  int Situacao;
};
struct TReciboEsperado {
  std::string CodConta;
  double Parcela, Juros;
  std::optional<double> Pago;
  std::optional<double> Troco, Credito;
  int CaixaBanco;
};
struct TMovimentoEsperado {
  int Movimento;
  double Valor;
  std::optional<double> Entrada, Saida;
};

struct TCasoPagamento {
  const char* Nome;
  TConfigJuros Config;
  std::vector<ContasReceber::TParcelaInicial> Parcelas;
  std::vector<int> Selecao;  // rows of the list, ordered by due date
  TPagamento Pagamento;
  std::deque<TRespostaMensagem> Respostas;
  std::vector<TParcelaFinal> Final;
  std::vector<TReciboEsperado> Recibos;
  std::vector<TMovimentoEsperado> Movimentos;
  std::optional<double> Restante;  // the remainder instalment made
};

void ConfereOpcional(const TField& campo, std::optional<double> esperado, const std::string& onde) {
  if (esperado)
    EXPECT_NEAR(campo.AsFloat(), *esperado, 0.00001) << onde;
  else
    EXPECT_TRUE(campo.IsNull()) << onde << ": " << campo.AsString();
}

TEST_F(ContasReceber, EachPaymentWritesTheRowsWorkedOutByHand) {
  const TConfigJuros percentual{0, false, 0.33, 2}, carencia{10, false, 0.33, 2}, dinheiro{0, true, 0.50, 0},
      parcial{10, false, 1, 2};
  // 100,00 four days late at 0,50 a day: 2,00 of interest.
  const double devido = 100 + 4 * 0.50;
  const double juros12 = 100 * 12 * 0.33 / 100 + 100 * 2.0 / 100;
  const double juros11 = 100 * 11 * 0.33 / 100 + 100 * 2.0 / 100;
  const double jurosParcial = 70 * 5 * 1.0 / 100;
  const auto dinheiroDe = [](double v) { return TPagamento{{v, 0, 0, 0, 0}, 0, false}; };
  const auto cartaoDe = [](double v) { return TPagamento{{0, 0, 0, v, 0}, 0, false}; };
  using R = TRespostaMensagem;
  const std::vector<TCasoPagamento> casos = {
      {"percentage interest and the fine, paid in cash",
       percentual,
       {{"0000101/01", 12, 100}},
       {0},
       dinheiroDe(100 + juros12),
       {},
       {{"0000101/01", 0, 100 + juros12, 2}},
       {{"0000101/01", 100, juros12, 100 + juros12, 0.0, 0.0, 1}},
       {{9, 100 + juros12, 100 + juros12, {}}, {13, juros12, 0.0, {}}},
       {}},
      {"money interest, paid by card",
       dinheiro,
       {{"0000102/01", 12, 250}},
       {0},
       cartaoDe(250 + 12 * 0.50),
       {},
       {{"0000102/01", 0, 256, 2}},
       {{"0000102/01", 250, 6, 256, 0.0, 0.0, 1}},
       {{12, 256, 0.0, {}}, {13, 6, 0.0, {}}},
       {}},
      {"ten days inside the grace: nothing charged",
       carencia,
       {{"0000103/01", 10, 100}},
       {0},
       dinheiroDe(100),
       {},
       {{"0000103/01", 0, 100, 2}},
       {{"0000103/01", 100, 0, 100, 0.0, 0.0, 1}},
       {{9, 100, 100.0, {}}},
       {}},
      {"eleven days: past the grace, every day charged",
       carencia,
       {{"0000104/01", 11, 100}},
       {0},
       dinheiroDe(100 + juros11),
       {},
       {{"0000104/01", 0, 100 + juros11, 2}},
       {{"0000104/01", 100, juros11, 100 + juros11, 0.0, 0.0, 1}},
       {{9, 100 + juros11, 100 + juros11, {}}, {13, juros11, 0.0, {}}},
       {}},
      {"fine once: paid in part before, interest from that payment",
       parcial,
       {{"0000105/01", 20, 70, 30, 5}},
       {0},
       dinheiroDe(70 + jurosParcial),
       {},
       {{"0000105/01", 0, 30 + 70 + jurosParcial, 2}},
       {{"0000105/01", 70, jurosParcial, 70 + jurosParcial, 0.0, 0.0, 1}},
       {{9, 70 + jurosParcial, 70 + jurosParcial, {}}, {13, jurosParcial, 0.0, {}}},
       {}},
      {"partial payment keeps the unpaid interest open",
       dinheiro,
       {{"0000106/01", 4, 100}},
       {0},
       dinheiroDe(50),
       {},
       {{"0000106/01", devido - 50, 50, 1}},
       {{"0000106/01", 100, 2, 50, 0.0, 0.0, 1}},
       {{9, 50, 50.0, {}}, {13, 2, 0.0, {}}},
       {}},
      {"overpaid in cash: change",
       dinheiro,
       {{"0000107/01", 4, 100}},
       {0},
       dinheiroDe(110),
       {R::rmNao, R::rmOk},
       {{"0000107/01", 0, devido, 2}},
       {{"0000107/01", 100, 2, 110, 110 - devido, 0.0, 1}},
       {{9, devido, devido, {}}, {13, 2, 0.0, {}}},
       {}},
      {"overpaid by card: a change row",
       dinheiro,
       {{"0000108/01", 4, 100}},
       {0},
       cartaoDe(110),
       {R::rmNao, R::rmOk},
       {{"0000108/01", 0, devido, 2}},
       {{"0000108/01", 100, 2, 110, 110 - devido, 0.0, 1}},
       {{12, 110, 0.0, {}}, {9, -(110 - devido), 0.0, 110 - devido}, {13, 2, 0.0, {}}},
       {}},
      {"overpaid kept as credit",
       dinheiro,
       {{"0000109/01", 4, 100}},
       {0},
       dinheiroDe(110),
       {R::rmSim},
       {{"0000109/01", devido - 110, 110, 1}},
       {{"0000109/01", 100, 2, 110, 0.0, 110 - devido, 1}},
       {{9, 110, 110.0, {}}, {13, 2, 0.0, {}}},
       {}},
      {"a credit row pays part of an instalment",
       percentual,
       {{"0000110/01", 30, -20}, {"0000111/01", -10, 100}},
       {0, 1},
       dinheiroDe(80),
       {},
       {{"0000110/01", 0, -20, 2}, {"0000111/01", 0, 100, 2}},
       {{"0000110/01", -20, 0, -20, {}, {}, 1}, {"0000111/01", 100, 0, 100, {}, {}, 1}},
       {{9, 80, 80.0, {}}},
       {}},
      {"two instalments paid 70, no remainder",
       percentual,
       {{"0000112/01", -5, 50}, {"0000112/02", -35, 50}},
       {0, 1},
       dinheiroDe(70),
       {R::rmNao},
       {{"0000112/01", 0, 50, 2}, {"0000112/02", 30, 20, 1}},
       {{"0000112/01", 50, 0, 50, 15.0, {}, 1}, {"0000112/02", 50, 0, 20, 15.0, {}, 1}},
       {{9, 70, 70.0, {}}},
       {}},
      {"two instalments paid 70 and a remainder",
       percentual,
       {{"0000113/01", -5, 50}, {"0000113/02", -35, 50}},
       {0, 1},
       dinheiroDe(70),
       {R::rmSim, R::rmSim},
       {{"0000113/01", 0, 50, 2}, {"0000113/02", 0, 50, 2}},
       {{"0000113/01", 50, 0, 50, 15.0, {}, 1}, {"0000113/02", 50, 0, 50, 15.0, {}, 1}},
       {{9, 70, 70.0, {}}},
       30},
      {"two instalments overpaid: the credit in a remainder",
       percentual,
       {{"0000114/01", -5, 50}, {"0000114/02", -35, 50}},
       {0, 1},
       dinheiroDe(120),
       {R::rmSim, R::rmSim, R::rmSim},
       {{"0000114/01", 0, 50, 2}, {"0000114/02", 0, 50, 2}},
       {{"0000114/01", 50, 0, 50, -10.0, 10.0, 1}, {"0000114/02", 50, 0, 50, -10.0, 10.0, 1}},
       {{9, 120, 120.0, {}}},
       -20},
  };
  for (const TCasoPagamento& c : casos) {
    SCOPED_TRACE(c.Nome);
    Executa("delete from c000049");
    Executa("delete from c000050");
    Executa("delete from c000044");
    Config(c.Config);
    for (const auto& p : c.Parcelas) Parcela(p);
    auto tela = Navegador();
    ASSERT_EQ(tela->QRCr().size(), c.Parcelas.size());
    for (int linha : c.Selecao) tela->Seleciona(linha);
    Paga(*caixa, c.Pagamento);
    caixa->Ambiente.Respostas = c.Respostas;
    caixa->Ambiente.Mensagens.clear();
    tela->Receber();
    EXPECT_TRUE(caixa->Ambiente.Respostas.empty()) << "perguntas não feitas";
    for (const TMensagem& m : caixa->Ambiente.Mensagens)
      EXPECT_EQ(m.Texto.find("Houve erro"), std::string::npos) << m.Texto;

    for (const TParcelaFinal& f : c.Final) {
      TQuery q(&frmmodulo->Conexao_server, "select * from c000049 where codigo = :c");
      q.ParamByName("c").SetString(f.Codigo);
      q.Open();
      ASSERT_FALSE(q.IsEmpty()) << f.Codigo;
      EXPECT_NEAR(q.FieldByName("valor_atual").AsFloat(), f.Atual, 0.00001) << f.Codigo;
      EXPECT_NEAR(q.FieldByName("valor_pago").AsFloat(), f.Pago, 0.00001) << f.Codigo;
      EXPECT_EQ(q.FieldByName("situacao").AsInteger(), f.Situacao) << f.Codigo;
      EXPECT_EQ(q.FieldByName("filtro").AsInteger(), 0) << f.Codigo;
      EXPECT_DOUBLE_EQ(q.FieldByName("data_pagamento").AsDateTime(), HOJE) << f.Codigo;
    }
    TQuery r(&frmmodulo->Conexao_server, "select * from c000050 order by codconta");
    r.Open();
    ASSERT_EQ(r.RecordCount(), static_cast<int>(c.Recibos.size()));
    for (const TReciboEsperado& e : c.Recibos) {
      EXPECT_EQ(r.FieldByName("codconta").AsString(), e.CodConta);
      EXPECT_NEAR(r.FieldByName("valor_parcela").AsFloat(), e.Parcela, 0.00001) << e.CodConta;
      EXPECT_NEAR(r.FieldByName("valor_juros").AsFloat(), e.Juros, 0.00001) << e.CodConta;
      ConfereOpcional(r.FieldByName("valor_pago"), e.Pago, e.CodConta + " valor_pago");
      ConfereOpcional(r.FieldByName("troco"), e.Troco, e.CodConta + " troco");
      ConfereOpcional(r.FieldByName("credito"), e.Credito, e.CodConta + " credito");
      EXPECT_EQ(r.FieldByName("codcliente").AsString(), "000001");
      EXPECT_EQ(r.FieldByName("caixa_banco").AsInteger(), e.CaixaBanco);
      r.Next();
    }
    TQuery m(&frmmodulo->Conexao_server, "select * from c000044 order by codigo");
    m.Open();
    ASSERT_EQ(m.RecordCount(), static_cast<int>(c.Movimentos.size()));
    for (const TMovimentoEsperado& e : c.Movimentos) {
      const std::string onde = "movimento " + IntToStr(e.Movimento);
      EXPECT_EQ(m.FieldByName("movimento").AsInteger(), e.Movimento);
      EXPECT_NEAR(m.FieldByName("valor").AsFloat(), e.Valor, 0.00001) << onde;
      ConfereOpcional(m.FieldByName("entrada"), e.Entrada, onde + " entrada");
      ConfereOpcional(m.FieldByName("saida"), e.Saida, onde + " saida");
      EXPECT_EQ(m.FieldByName("codcaixa").AsString(), "000001") << onde;
      EXPECT_EQ(m.FieldByName("codoperador").AsString(), "000001") << onde;
      EXPECT_EQ(m.FieldByName("codconta").AsString(), "1.01.003") << onde;
      EXPECT_EQ(m.FieldByName("situacao").AsInteger(), 1) << onde;
      EXPECT_EQ(m.FieldByName("codigo").AsString().size(), 8u) << onde;
      const std::string historico = m.FieldByName("historico").AsString();
      EXPECT_NE(historico.find("JOANA D'ARC DA SILVA"), std::string::npos) << historico;
      if (c.Parcelas.size() == 1) {
        EXPECT_NE(historico.find(" - Docto: CREDIARIO"), std::string::npos) << historico;
      }
      m.Next();
    }
    TQuery resto(&frmmodulo->Conexao_server, "select * from c000049 where codvenda = 'RESTAN'");
    resto.Open();
    ASSERT_EQ(resto.RecordCount(), c.Restante ? 1 : 0);
    if (c.Restante) {
      EXPECT_EQ(resto.FieldByName("codigo").AsString().substr(6), "/RE");
      EXPECT_NEAR(resto.FieldByName("valor_atual").AsFloat(), *c.Restante, 0.00001);
      EXPECT_NEAR(resto.FieldByName("valor_original").AsFloat(), *c.Restante, 0.00001);
      EXPECT_EQ(resto.FieldByName("documento").AsString(), "RESTANTE DEBITO");
      EXPECT_EQ(resto.FieldByName("tipo").AsString(), "CARTEIRA");
      EXPECT_EQ(resto.FieldByName("codcaixa").AsString(), "1");
      EXPECT_EQ(resto.FieldByName("codvendedor").AsString(), "000001");
      EXPECT_EQ(resto.FieldByName("situacao").AsInteger(), 1);
      Executa("delete from c000049 where codvenda = 'RESTAN'");
    }
  }
}

TEST_F(ContasReceber, ChangeAndDiscountRowsOfOneInstalment) {
  Config({0, true, 0.50, 0});
  Parcela({"0000120/01", 4, 100});
  auto tela = Navegador();
  tela->Seleciona(0);
  // 102,00 due, 10,00 off, paid 95,00 in cash: 3,00 of change.
  Paga(*caixa, {{95, 0, 0, 0, 0}, 10, false});
  caixa->Ambiente.Respostas = {TRespostaMensagem::rmNao, TRespostaMensagem::rmOk};
  tela->Receber();
  EXPECT_TRUE(caixa->Ambiente.Mostrou("T R O C O \r3,00"));
  TQuery m(&frmmodulo->Conexao_server, "select * from c000044 order by codigo");
  m.Open();
  ASSERT_EQ(m.RecordCount(), 3);
  EXPECT_EQ(m.FieldByName("movimento").AsInteger(), 9);
  EXPECT_NEAR(m.FieldByName("valor").AsFloat(), 92, 1e-6);
  m.Next();
  EXPECT_EQ(m.FieldByName("movimento").AsInteger(), 14);
  EXPECT_NEAR(m.FieldByName("valor").AsFloat(), 10, 1e-6);
  // The discount row names the till without its zeros.
  EXPECT_EQ(m.FieldByName("codcaixa").AsString(), "1");
  EXPECT_EQ(m.FieldByName("historico").AsString(), "Desc.Recebto. JOANA D'ARC DA SILVA - Docto: CREDIARIO");
  m.Next();
  EXPECT_EQ(m.FieldByName("movimento").AsInteger(), 13);
  EXPECT_EQ(m.FieldByName("historico").AsString(), "Juros Recebido JOANA D'ARC DA SILVA - Docto: CREDIARIO");
  // Paid 95,00 less 3,00 of change: 92,00, the whole of what was due.
  TQuery p(&frmmodulo->Conexao_server, "select * from c000049");
  p.Open();
  EXPECT_NEAR(p.FieldByName("valor_pago").AsFloat(), 92, 1e-6);
  EXPECT_NEAR(p.FieldByName("valor_atual").AsFloat(), 0, 1e-6);
  EXPECT_EQ(p.FieldByName("situacao").AsInteger(), 2);
}

// Sums that two doubles miss by a hair are exact in cents: nothing is asked,
// no change, credit or remainder is written, and every instalment is paid.
TEST_F(ContasReceber, APaymentExactToTheCentLeavesNoDifference) {
  Config({0, false, 0.33, 2});
  struct TCaso {
    const char* Nome;
    std::vector<double> Parcelas;  // not due yet: no interest
    TPagamento Pagamento;
  };
  const std::vector<TCaso> casos = {
      {"60,90 = 20,30 by cheque + 40,60 by card", {60.90}, {{0, 20.30, 0, 40.60, 0}, 0, false}},
      {"2 x 30,45 = 20,30 in cash + 40,60 by card", {30.45, 30.45}, {{20.30, 0, 0, 40.60, 0}, 0, false}},
      {"2 x 1,32 = 0,01 in cash + 2,63 by card", {1.32, 1.32}, {{0.01, 0, 0, 2.63, 0}, 0, false}},
  };
  int venda = 300;
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    Executa("delete from c000049");
    Executa("delete from c000050");
    Executa("delete from c000044");
    for (size_t i = 0; i < c.Parcelas.size(); ++i)
      Parcela({"0000" + IntToStr(venda) + "/0" + IntToStr(static_cast<int>(i) + 1), -5, c.Parcelas[i]});
    ++venda;
    auto tela = Navegador();
    for (size_t i = 0; i < c.Parcelas.size(); ++i) tela->Seleciona(static_cast<int>(i));
    Paga(*caixa, c.Pagamento);
    caixa->Ambiente.Mensagens.clear();
    tela->Receber();
    for (const TMensagem& m : caixa->Ambiente.Mensagens) {
      EXPECT_NE(m.Texto, "A diferença será lançada como crédito?");
      EXPECT_NE(m.Texto, "Deseja Gerar uma parcela do restante do Débito?");
      EXPECT_NE(m.Texto.rfind("T R O C O", 0), 0u) << m.Texto;
      EXPECT_EQ(m.Texto.find("Houve erro"), std::string::npos) << m.Texto;
    }
    TQuery q(&frmmodulo->Conexao_server, "select * from c000049");
    int parcelas = 0;
    for (q.Open(); !q.Eof(); q.Next(), ++parcelas) {
      EXPECT_EQ(q.FieldByName("codvenda").AsString().substr(0, 4), "0000") << "no remainder instalment";
      EXPECT_EQ(q.FieldByName("valor_atual").AsFloat(), 0) << q.FieldByName("codigo").AsString();
      EXPECT_EQ(q.FieldByName("situacao").AsInteger(), 2) << q.FieldByName("codigo").AsString();
    }
    EXPECT_EQ(parcelas, static_cast<int>(c.Parcelas.size()));
    q.SetSQL("select count(*) from c000044 where saida <> 0 or valor < 0");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0) << "no change row";
    q.SetSQL("select * from c000050");
    for (q.Open(); !q.Eof(); q.Next()) {
      EXPECT_TRUE(q.FieldByName("credito").IsNull() || q.FieldByName("credito").AsFloat() == 0);
      if (c.Parcelas.size() == 1) {
        EXPECT_EQ(q.FieldByName("troco").AsFloat(), 0);
      }
    }
  }
}

// What came in is what the till books, by the means it came in: a part
// payment at what was paid, the change out of the drawer's cash, a cheque
// beside the cash, a payment into a bank account out of the drawer. The
// receipt writes that amount in words; the closing's cash in the drawer
// takes only the money.
TEST_F(ContasReceber, TheTillBooksWhatCameInByItsMeans) {
  Config({0, true, 0.50, 0});  // four days late at 0,50 a day: 102,00 due
  const std::string impressora = caixa->Ambiente.Pasta + "impressora.txt";
  frmmodulo->Ajustes.Impressora.Porta = impressora;
  frmmodulo->Ajustes.Impressora.Tipo = NaoFiscal;
  GanchosCaixa.Imp_Usa_Gerencial = [](const std::string& porta, const std::string& linha) {
    return Imp_Usa_Gerencial(frmmodulo->CaixaDaVenda(), {NaoFiscal, porta}, linha);
  };
  caixa->Formularios["frmcontasreceber_banco"] = [](QDialog& f) {
    auto& b = static_cast<Tfrmcontasreceber_banco&>(f);
    b.econta->setText("12345-6");
    b.econtaExit();
    b.bt_gravar->click();
  };
  using R = TRespostaMensagem;
  struct TMeio {
    std::string Forma;
    int Tipo;
    double Valor;
  };
  struct TCaso {
    const char* Nome;
    TPagamento Pagamento;
    std::deque<R> Respostas;
    std::vector<TMeio> Meios;  // by name
    double Recebido;
    const char* Extenso;
    double Dinheiro;  // into the drawer's cash
  };
  const std::vector<TCaso> casos = {
      {"40,00 of 102,00 in cash", {{40, 0, 0, 0, 0}, 0, false}, {}, {{"DINHEIRO", 0, 40}}, 40, "Quarenta Reais.", 40},
      {"110,00 by card, 8,00 of change in cash",
       {{0, 0, 0, 110, 0}, 0, false},
       {R::rmNao, R::rmOk},
       {{"CARTAO", 10, 110}, {"DINHEIRO", 0, -8}},
       102,
       "Cento e Dois Reais.",
       -8},
      {"60,00 in cash and a cheque of 42,00",
       {{60, 42, 0, 0, 0}, 0, false},
       {},
       {{"CHEQUE A VISTA", 1, 42}, {"DINHEIRO", 0, 60}},
       102,
       "Cento e Dois Reais.",
       60},
      {"into a bank account", {{}, 0, true}, {}, {{"BANCO", 10, 102}}, 102, "Cento e Dois Reais.", 0},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    Executa("delete from c000049");
    caixa->Ambiente.Executa("delete from NAO_FISCAL");
    caixa->Ambiente.Executa("delete from CUPOM_FORMA");
    DeleteFile(impressora);
    Parcela({"0000400/01", 4, 100});
    auto tela = Navegador();
    tela->Seleciona(0);
    Paga(*caixa, c.Pagamento);
    caixa->Ambiente.Respostas = c.Respostas;
    tela->Receber();
    EXPECT_TRUE(caixa->Ambiente.Respostas.empty());

    TQuery q(&caixa->Banco(), "select CODIGO, VALOR from NAO_FISCAL where DENOMINACAO = 'CN'");
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    EXPECT_NEAR(q.FieldByName("VALOR").AsFloat(), c.Recebido, 1e-6);
    const std::string codigo = q.FieldByName("CODIGO").AsString();
    q.SetSQL("select FORMA, FORMA_TIPO, VALOR, TIPO from CUPOM_FORMA where COD_CUPOM = :c order by FORMA");
    q.ParamByName("c").SetString(codigo);
    q.Open();
    for (const TMeio& m : c.Meios) {
      ASSERT_FALSE(q.Eof()) << m.Forma;
      EXPECT_EQ(q.FieldByName("FORMA").AsString(), m.Forma);
      EXPECT_EQ(q.FieldByName("FORMA_TIPO").AsInteger(), m.Tipo) << m.Forma;
      EXPECT_NEAR(q.FieldByName("VALOR").AsFloat(), m.Valor, 1e-6) << m.Forma;
      EXPECT_EQ(q.FieldByName("TIPO").AsString(), "RECEBIMENTO");
      q.Next();
    }
    EXPECT_TRUE(q.Eof());
    const std::string recibo = LeArquivoImpressora(impressora);
    EXPECT_NE(recibo.find(std::string("<b>(") + c.Extenso + ")</b>"), std::string::npos) << recibo;

    TCalculoFechamento fechamento(caixa->Banco());
    fechamento.dtinicio = HOJE;
    fechamento.dtfim = HOJE + 1 + EncodeTime(23, 59, 59, 0);
    fechamento.Calcular();
    std::string dinheiro;
    for (const TLinhaFechamento& l : fechamento.GridFechamento)
      if (l.Forma == "TOTAL EM DINHEIRO") dinheiro = l.Valor;
    EXPECT_EQ(dinheiro, ValorFechamento(Currency(c.Dinheiro)));
  }
}

// A back office without a code counter the payment needs: the cashier is
// told which before the payment form opens, or, for the bank's and the
// remainder's counters, before any question; nothing is written.
TEST_F(ContasReceber, ABackOfficeWithoutACounterIsToldBeforeAnythingIsAsked) {
  Config({0, false, 0.33, 2});
  Parcela({"0000500/01", -5, 50});
  Parcela({"0000500/02", -35, 50});
  const std::string antes = Retaguarda();
  auto tela = Navegador();
  tela->Seleciona(0);
  tela->Seleciona(1);

  Executa("update c000000 set codigo = 'X00044' where codigo = '000044'");
  caixa->Ambiente.Formularios.clear();
  tela->Receber();
  EXPECT_TRUE(caixa->Ambiente.Formularios.empty()) << "the payment form opened";
  ASSERT_FALSE(caixa->Ambiente.Mensagens.empty());
  EXPECT_EQ(caixa->Ambiente.Mensagens.back().Texto,
            "A retaguarda não tem o contador 000044 na tabela de códigos (c000000), que o recebimento usa para numerar"
            " seus lançamentos.\rNada foi gravado. Peça ao responsável pela retaguarda que os cadastre.");
  Executa("update c000000 set codigo = '000044' where codigo = 'X00044'");

  // Paid in part: a remainder could be asked for, and its counter is missing.
  Executa("update c000000 set codigo = 'X00049' where codigo = '000049'");
  Paga(*caixa, {{70, 0, 0, 0, 0}, 0, false});
  caixa->Ambiente.Mensagens.clear();
  tela->Receber();
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Texto.rfind("A retaguarda não tem o contador 000049 ", 0), 0u)
      << caixa->Ambiente.Mensagens[0].Texto;

  // Into a bank account, without the bank movements' counter either.
  Executa("update c000000 set codigo = 'X00042' where codigo = '000042'");
  Paga(*caixa, {{}, 0, true});
  caixa->Ambiente.Mensagens.clear();
  caixa->Ambiente.Formularios.clear();
  tela->Receber();
  ASSERT_EQ(caixa->Ambiente.Mensagens.size(), 1u);
  EXPECT_EQ(caixa->Ambiente.Mensagens[0].Texto.rfind("A retaguarda não tem o contador 000042 ", 0), 0u)
      << caixa->Ambiente.Mensagens[0].Texto;
  EXPECT_EQ(std::count(caixa->Ambiente.Formularios.begin(), caixa->Ambiente.Formularios.end(),
                       "frmcontasreceber_banco"),
            0);
  Executa("update c000000 set codigo = '000042' where codigo = 'X00042'");
  Executa("update c000000 set codigo = '000049' where codigo = 'X00049'");
  EXPECT_EQ(Retaguarda(), antes);
  EXPECT_EQ(caixa->Valor("select count(*) from NAO_FISCAL").AsInteger(), 0);
}

// A till that names no receipts totaliser books its receipts as
// RECEBIMENTO, and the closing shows them under that label.
TEST_F(ContasReceber, AReceiptIsLabelledWhenTheTillNamesNoTotaliser) {
  Config({0, false, 0.33, 2});
  Parcela({"0000510/01", -5, 128});
  frmmodulo->Ajustes.NomeTotalizadorRecebimento.clear();
  auto tela = Navegador();
  tela->Seleciona(0);
  Paga(*caixa, {{128, 0, 0, 0, 0}, 0, false});
  tela->Receber();
  EXPECT_EQ(caixa->Valor("select DESCRICAO from NAO_FISCAL where DENOMINACAO = 'CN'").AsString(), "RECEBIMENTO");
  TCalculoFechamento fechamento(caixa->Banco());
  fechamento.dtinicio = HOJE;
  fechamento.dtfim = HOJE + 1 + EncodeTime(23, 59, 59, 0);
  fechamento.Calcular();
  bool rotulada = false;
  for (const TLinhaFechamento& l : fechamento.GridFechamento) {
    EXPECT_FALSE(l.Forma.empty() && !l.Valor.empty()) << "a value without its label: " << l.Valor;
    rotulada |= l.Forma == "RECEBIMENTO - DINHEIRO" && l.Valor == ValorFechamento(128);
  }
  EXPECT_TRUE(rotulada);
}

TEST_F(ContasReceber, TheDiscountLimit) {
  Parcela({"0000125/01", -3, 100});
  struct TCaso {
    int Permitir;
    double Percentual;
    bool Pergunta;  // the limit's question shown (answered no)
    const char* Mensagem;
  };
  const std::vector<TCaso> casos = {
      {1, 5.000, false, nullptr},
      {1, 5.001, true, nullptr},
      {0, 1, false, "Não é permitido dar desconto no recebimento! Favor se informar com a gerência!"},
      {2, 50, false, nullptr},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Percentual);
    Config({0, false, 0.33, 2}, c.Permitir);
    auto tela = Navegador();
    tela->Seleciona(0);
    caixa->Formularios["frmcontasreceber_pgto"] = [&](QDialog& f) {
      auto& pgto = static_cast<Tfrmcontasreceber_pgto&>(f);
      pgto.rdesconto1->setValue(c.Percentual);
      pgto.rdesconto1Exit();
      pgto.rdinheiro->setValue(pgto.rtotal->value());
      pgto.MeiosExit();
      pgto.bt_gravar->click();
    };
    caixa->Ambiente.Mensagens.clear();
    tela->Receber();
    bool perguntou = false;
    for (const TMensagem& m : caixa->Ambiente.Mensagens)
      perguntou |= m.Texto.rfind("Desconto máximo permito:\r ---> R$ 5,00%  <--- \r", 0) == 0;
    EXPECT_EQ(perguntou, c.Pergunta);
    if (c.Mensagem) {
      EXPECT_TRUE(caixa->Ambiente.Mostrou(c.Mensagem));
    }
    const bool pago = !Tabela("c000050", "codconta").empty();
    EXPECT_EQ(pago, !c.Pergunta && !c.Mensagem);
    if (pago) {
      TQuery q(&frmmodulo->Conexao_server, "select valor_desconto from c000050");
      q.Open();
      EXPECT_NEAR(q.Fields(0).AsFloat(), 100 * c.Percentual / 100, 1e-6);
    }
    Executa("delete from c000050");
    Executa("delete from c000044");
    Executa("update c000049 set valor_atual = 100, valor_pago = 0, situacao = 1");
  }
}

TEST_F(ContasReceber, APaymentIntoABankAccount) {
  Config({0, false, 0.33, 2});
  Parcela({"0000130/01", -10, 100, 0, -1, "DUPL 130"});
  auto tela = Navegador();
  tela->Seleciona(0);
  Paga(*caixa, {{}, 0, true});
  std::string historico;
  caixa->Formularios["frmcontasreceber_banco"] = [&](QDialog& f) {
    auto& b = static_cast<Tfrmcontasreceber_banco&>(f);
    historico = b.Edit1->text().toStdString();
    // An account that exists is completed without the locator.
    b.econta->setText("99887-1");
    b.econtaExit();
    EXPECT_EQ(b.enomeconta->text().toStdString(), "CAIXA");
    b.Edit2->setText("DEP-77");
    b.bt_gravar->click();
  };
  tela->Receber();
  EXPECT_EQ(historico, "Recebto. JOANA D'ARC DA SILVA - Docto: DUPL 130");
  TQuery q(&frmmodulo->Conexao_server, "select * from c000042");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("codigo").AsString(), "000007");
  EXPECT_EQ(q.FieldByName("codcontacorrente").AsString(), "000002");
  EXPECT_NEAR(q.FieldByName("valor").AsFloat(), 100, 1e-6);
  EXPECT_EQ(q.FieldByName("documento").AsString(), "DEP-77");
  EXPECT_EQ(q.FieldByName("tipo").AsString(), "C");
  EXPECT_EQ(q.FieldByName("codconta").AsString(), "1.01.003");
  EXPECT_DOUBLE_EQ(q.FieldByName("data").AsDateTime(), HOJE);
  q.SetSQL("select * from c000044");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("movimento").AsInteger(), 15);
  EXPECT_NEAR(q.FieldByName("valor").AsFloat(), 100, 1e-6);
  EXPECT_NEAR(q.FieldByName("entrada").AsFloat(), 0, 1e-6);
  EXPECT_FALSE(q.FieldByName("saida").IsNull());
  q.SetSQL("select * from c000050");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("caixa_banco").AsInteger(), 2);
  EXPECT_NEAR(q.FieldByName("valor_pago").AsFloat(), 100, 1e-6);
  EXPECT_EQ(caixa->Valor("select count(*) from NAO_FISCAL").AsInteger(), 2);
}

TEST_F(ContasReceber, TheBankFormCancelledWritesNothing) {
  Config({0, false, 0.33, 2});
  Parcela({"0000131/01", -10, 100});
  const std::string antes = Retaguarda();
  auto tela = Navegador();
  tela->Seleciona(0);
  Paga(*caixa, {{}, 0, true});
  // An account that does not exist opens the locator, once, on the whole
  // list; Esc there keeps the account that is current.
  int localizador = 0;
  std::string banco;
  caixa->Formularios["frmloc_contacorrente"] = [&](QDialog& f) {
    ++localizador;
    auto& l = static_cast<Tfrmloc_contacorrente&>(f);
    EXPECT_EQ(l.grid->rowCount(), 2);
    QTest::keyClicks(l.ed_localizar, "998");
    QTest::keyClick(l.ed_localizar, Qt::Key_Escape);
  };
  caixa->Formularios["frmcontasreceber_banco"] = [&](QDialog& f) {
    auto& b = static_cast<Tfrmcontasreceber_banco&>(f);
    b.activateWindow();
    b.econta->setFocus();
    b.econta->setText("000");
    QTest::keyClick(b.econta, Qt::Key_Return);
    banco = b.enomeconta->text().toStdString();
    b.bt_cancelar->click();
  };
  tela->Receber();
  EXPECT_EQ(localizador, 1);
  EXPECT_EQ(banco, "CAIXA");
  EXPECT_EQ(Retaguarda(), antes);
}

TEST_F(ContasReceber, APaymentThatFailsMidwayLeavesEveryTableAsBefore) {
  Config({0, true, 0.50, 0});
  Parcela({"0000140/01", 4, 100});
  Parcela({"0000140/02", -26, 100});
  // The back office refuses the interest row, the last one written.
  Executa("alter table c000044 add constraint sem_juros check (movimento <> 13)");
  const std::string antes = Lancamentos();
  auto tela = Navegador();
  tela->Seleciona(0);
  tela->Seleciona(1);
  Paga(*caixa, {{202, 0, 0, 0, 0}, 0, false});
  tela->Receber();
  EXPECT_EQ(Lancamentos(), antes);
  ASSERT_FALSE(caixa->Ambiente.Mensagens.empty());
  EXPECT_EQ(caixa->Ambiente.Mensagens.back().Texto.rfind("Houve erro no processamento!\r\n", 0), 0u)
      << caixa->Ambiente.Mensagens.back().Texto;
  // Nothing was booked at the till either.
  EXPECT_EQ(caixa->Valor("select count(*) from NAO_FISCAL").AsInteger(), 0);
}

TEST_F(ContasReceber, TwoTillsPayingTheSameInstalment) {
  Config({0, false, 0.33, 2});
  Parcela({"0000150/01", -3, 100});
  auto tela = Navegador();
  tela->Seleciona(0);
  // The other till takes 40,00 of it after this one saw it.
  Executa("update c000049 set valor_atual = 60, valor_pago = 40 where codigo = '0000150/01'");
  const std::string antes = Lancamentos();
  Paga(*caixa, {{100, 0, 0, 0, 0}, 0, false});
  tela->Receber();
  EXPECT_EQ(Lancamentos(), antes);
  ASSERT_FALSE(caixa->Ambiente.Mensagens.empty());
  EXPECT_NE(caixa->Ambiente.Mensagens.back().Texto.find("foi alterada em outro caixa"), std::string::npos);

  // The same payment written twice: the second finds it paid.
  Executa("update c000049 set valor_atual = 100, valor_pago = 0 where codigo = '0000150/01'");
  tela = Navegador();
  TRecebimento r;
  r.Parcelas = tela->QRCr();
  r.CodCliente = "000001";
  r.NomeCliente = "JOANA";
  r.DataPagamento = r.DataCaixa = HOJE;
  r.Caixa = r.Operador = 1;
  r.Liquido = r.Total = 100;
  r.Meios[0] = 100;
  GravaRecebimento(r);
  const std::string pago = Lancamentos();
  EXPECT_THROW(GravaRecebimento(r), EParcelaAlterada);
  EXPECT_EQ(Lancamentos(), pago);
}

// The instalment is claimed as the cashier saw it, at the four places its
// amount is read with: one the back office keeps with more (a third of
// 100,00) is paid; one another till changed by a cent meanwhile is not.
TEST_F(ContasReceber, TheInstalmentIsClaimedAtTheAmountItWasSeenWith) {
  Config({0, false, 0.33, 2});
  Parcela({"0000151/01", -3, 100.0 / 3});
  Parcela({"0000152/01", -3, 19.99});
  auto tela = Navegador();
  ASSERT_EQ(tela->QRCr().size(), 2u);
  auto recebimento = [](const TParcela& parcela) {
    TRecebimento r;
    r.Parcelas = {parcela};
    r.CodCliente = "000001";
    r.NomeCliente = "JOANA";
    r.DataPagamento = r.DataCaixa = HOJE;
    r.Caixa = r.Operador = 1;
    r.Liquido = r.Total = r.Meios[0] = parcela.ValorAtual;
    return r;
  };
  const TParcela terco = tela->QRCr()[0].Codigo == "0000151/01" ? tela->QRCr()[0] : tela->QRCr()[1];
  const TParcela outra = tela->QRCr()[0].Codigo == "0000152/01" ? tela->QRCr()[0] : tela->QRCr()[1];
  EXPECT_EQ(terco.ValorAtual, Currency::FromString("33.3333"));
  GravaRecebimento(recebimento(terco));
  TQuery q(&frmmodulo->Conexao_server, "select situacao from c000049 where codigo = '0000151/01'");
  q.Open();
  EXPECT_EQ(q.FieldByName("situacao").AsInteger(), 2);

  Executa("update c000049 set valor_atual = 19.98 where codigo = '0000152/01'");
  const std::string antes = Lancamentos();
  EXPECT_THROW(GravaRecebimento(recebimento(outra)), EParcelaAlterada);
  EXPECT_EQ(Lancamentos(), antes);
}

// Another till is writing the instalment (its payment not committed yet):
// this one waits the short lock wait of its settings, writes nothing, and
// the cashier is told so in one Portuguese message.
TEST_F(ContasReceber, AnInstalmentAnotherTillIsWritingIsToldWithinSeconds) {
  caixa->Ambiente.Configura("Retaguarda", "EsperaBloqueio", "1");
  frmmodulo->ConectaRetaguarda();
  Config({0, false, 0.33, 2});
  Parcela({"0000160/01", -3, 100});
  auto tela = Navegador();
  tela->Seleciona(0);
  const std::string antes = Lancamentos();
  TConnection outro;
  outro.Open(frmmodulo->Conexao_server.Params());
  outro.StartTransaction();
  TQuery q(&outro, "update c000049 set filtro = 2 where codigo = '0000160/01'");
  q.ExecSQL();
  Paga(*caixa, {{100, 0, 0, 0, 0}, 0, false});
  const auto inicio = std::chrono::steady_clock::now();
  tela->Receber();
  const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  outro.Rollback();
  EXPECT_LT(segundos, 5);
  EXPECT_EQ(Lancamentos(), antes);
  ASSERT_FALSE(caixa->Ambiente.Mensagens.empty());
  EXPECT_EQ(caixa->Ambiente.Mensagens.back().Texto,
            "Outro caixa ou terminal está gravando na retaguarda as mesmas parcelas ou os mesmos contadores neste "
            "momento.\rNada foi gravado. Tente outra vez.");
  EXPECT_EQ(caixa->Valor("select count(*) from NAO_FISCAL").AsInteger(), 0);
}

TEST_F(ContasReceber, NothingSelectedAndNothingToPay) {
  Config({0, false, 0.33, 2});
  auto tela = Navegador();
  EXPECT_TRUE(caixa->Ambiente.Mostrou("Cliente não encontrado!") || tela->QRCr().empty());
  tela->Receber();
  EXPECT_TRUE(caixa->Ambiente.Mostrou("Nenhuma parcela em aberto selecionada!"));
  EXPECT_THROW(GravaRecebimento(TRecebimento{}), EParcelaAlterada);

  // A credit that pays an instalment whole: a total of zero, into a bank.
  Parcela({"0000160/01", 30, -50});
  Parcela({"0000161/01", -5, 50});
  tela = Navegador();
  TRecebimento r;
  r.Parcelas = tela->QRCr();
  r.CodCliente = "000001";
  r.NomeCliente = "JOANA";
  r.DataPagamento = r.DataCaixa = HOJE;
  r.Caixa = r.Operador = 1;
  r.TotalCredito = 50;
  r.Banco = TLancamentoBanco{HOJE, "000001", "", ""};
  EXPECT_NO_THROW(GravaRecebimento(r));
  TQuery q(&frmmodulo->Conexao_server, "select count(*) from c000049 where situacao = 2");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 2);
  q.SetSQL("select * from c000050 where codconta = '0000161/01'");
  q.Open();
  EXPECT_NEAR(q.FieldByName("valor_pago").AsFloat(), 50, 1e-6);
}

TEST_F(ContasReceber, TypedTextIsBoundAndTheBoletoGoesToTheRowShown) {
  Config({0, false, 0.33, 2});
  Parcela({"0000170/01", -3, 100});
  Parcela({"0000170/02", -33, 100});
  Executa("update c000049 set nossonumero = '000123' where codigo = '0000170/01'");
  // Operator text with quotes finds nothing and breaks nothing.
  Tfrmcontasreceber tela;
  tela.FormShow();
  tela.edit1->setText("X' OR '1'='1");
  tela.edit1Enter();
  EXPECT_TRUE(caixa->Ambiente.Mostrou("Cliente não encontrado!"));
  tela.edit1->setText("JOANA D'ARC");
  tela.edit1Enter();
  ASSERT_EQ(tela.QRCr().size(), 2u);
  EXPECT_EQ(tela.Edit3->text().toStdString(), "000001");
  EXPECT_EQ(tela.lbCpf->text().toStdString(), "123.456.789-09");

  // By boleto: a part of the number, and an instalment code with ";".
  tela.edit1->clear();
  tela.edit2->setText("0123' --");
  tela.Carrega();
  EXPECT_TRUE(caixa->Ambiente.Mostrou("Boleto não encontrado!"));
  tela.edit2->setText("0123");
  tela.Carrega();
  ASSERT_EQ(tela.QRCr().size(), 1u);
  EXPECT_EQ(tela.QRCr()[0].Codigo, "0000170/01");
  EXPECT_EQ(tela.edit1->text().toStdString(), "JOANA D'ARC DA SILVA SAURO");
  tela.edit1->clear();
  tela.edit2->setText("0000170;02");
  tela.Carrega();
  EXPECT_EQ(tela.edit2->text().toStdString(), "0000170/02");
  ASSERT_EQ(tela.QRCr().size(), 1u);
  EXPECT_EQ(tela.QRCr()[0].Codigo, "0000170/02");

  // The supervisor changes the boleto number of the row on the screen.
  tela.grid->setCurrentCell(0, 3);
  caixa->Formularios["InputQuery"] = [](QDialog& f) {
    f.findChild<QLineEdit*>("Edit")->setText("7' ; drop table c000049 --");
    f.findChild<QPushButton*>("Ok")->click();
  };
  tela.AlteraNossoNumero();
  TQuery q(&frmmodulo->Conexao_server, "select codigo, nossonumero from c000049 order by codigo");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("nossonumero").AsString(), "000123");
  q.Next();
  EXPECT_EQ(q.FieldByName("nossonumero").AsString(), "7' ; drop table c000049 --");
}

TEST_F(ContasReceber, ACustomerWithNothingOpenIsNoLongerInArrears) {
  Config({0, false, 0.33, 2});
  auto tela = Navegador();
  EXPECT_TRUE(tela->QRCr().empty());
  TQuery q(&frmmodulo->Conexao_server, "select situacao from c000007 where codigo = '000001'");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 1);
}

TEST_F(ContasReceber, AClosedTillTakesNoPayment) {
  Config({0, false, 0.33, 2});
  Parcela({"0000180/01", -3, 100});
  Executa("update c000045 set situacao = 2");
  auto tela = Navegador();
  tela->Receber();  // nothing ticked: the current row is
  EXPECT_TRUE(caixa->Ambiente.Mostrou("Este caixa está fechado! Favor verificar..."));
  EXPECT_EQ(Tabela("c000050", "codconta"), "");
}

TEST_F(ContasReceber, TheReceiptsAndTheProductsOfAnInstalment) {
  Config({0, false, 0.33, 2});
  Parcela({"0000200/01", -3, 100});
  Executa("insert into c000025 (codigo, produto) values ('000010', 'CAMISA POLO')");
  Executa("insert into c000032 (codigo, codnota, codproduto, codcliente, movimento, qtde, total) values ('1',"
          " '0000200', '000010', '000001', 2, 2, 100)");
  Executa("insert into c000032 (codigo, codnota, codproduto, codcliente, movimento, qtde, total) values ('2',"
          " '0000200', '000010', '000001', 5, 9, 900)");
  Executa("insert into c000053 (codigo, codos, codcliente, servico, valor) values ('1', '0000200', '000001',"
          " 'AJUSTE DE BARRA', 15)");
  auto tela = Navegador();
  tela->Recebimentos();
  EXPECT_EQ(tela->lbCapaRecebimentos->text().toStdString(), "Esta conta não possue nenhum recebimento!");
  tela->Produtos();
  ASSERT_EQ(tela->grid_produtos->rowCount(), 2);
  EXPECT_EQ(tela->grid_produtos->item(0, 1)->text().toStdString(), "CAMISA POLO");
  EXPECT_EQ(tela->grid_produtos->item(1, 1)->text().toStdString(), "AJUSTE DE BARRA");

  tela->Seleciona(0);
  Paga(*caixa, {{0, 0, 0, 40, 0}, 0, false});
  tela->Receber();
  ASSERT_EQ(tela->QRCr().size(), 1u);
  tela->Recebimentos();
  EXPECT_TRUE(tela->lbCapaRecebimentos->isHidden());
  ASSERT_EQ(tela->grid_recebimentos->rowCount(), 1);
  EXPECT_EQ(tela->grid_recebimentos->item(0, 1)->text().toStdString(), "40,00");
  EXPECT_EQ(tela->lbCartao->text().toStdString(), "40,00");
  EXPECT_TRUE(tela->ckCaixa->isChecked());
  // Booked under its own code: another instalment of the sale keeps its
  // own; one the back office booked under the first 9 characters shows too.
  Executa("insert into c000050 (codconta, data, valor_pago, codcliente, caixa_banco) values ('0000200/02', :d, 7,"
          " '000001', 1)", {{"d", Variant::FromDateTime(HOJE)}});
  Executa("insert into c000050 (codconta, data, valor_pago, codcliente, caixa_banco) values ('0000200/0', :d, 9,"
          " '000001', 1)", {{"d", Variant::FromDateTime(HOJE - 1)}});
  tela->Recebimentos();
  ASSERT_EQ(tela->grid_recebimentos->rowCount(), 2);
  EXPECT_EQ(tela->grid_recebimentos->item(0, 1)->text().toStdString(), "9,00");
  EXPECT_EQ(tela->grid_recebimentos->item(1, 1)->text().toStdString(), "40,00");

  // F10 steps the filter; after "Todas" comes "Abertas" again.
  for (const char* esperado : {"Vencidas", "Recebidas", "Todas", "Abertas"}) {
    tela->ProximaSituacao();
    EXPECT_EQ(tela->combo_situacao->currentText().toStdString(), esperado);
  }
}

// The pop-up menu holds every command with its key; the keys run its
// entries, the entries with no command are greyed and do nothing; the panel
// under the grid shows the bank of the current row's boleto.
TEST_F(ContasReceber, TheMenuRunsTheKeysCommandsAndTheBoletoShowsItsBank) {
  Config({0, false, 0.33, 2});
  Parcela({"0000210/01", -3, 100});
  Parcela({"0000210/02", -33, 100});
  Executa("update c000049 set nossonumero = '000777', banco = 'BANCO DO BRASIL', agencia = '1234-5', conta ="
          " '98765-0' where codigo = '0000210/01'");
  Tfrmcontasreceber tela;
  tela.show();
  ASSERT_EQ(AtivaJanela(tela), "");
  tela.edit1->setText("1");
  tela.edit1Enter();
  ASSERT_EQ(tela.QRCr().size(), 2u);

  struct TEntrada {
    const char* Texto;
    const char* Tecla;
    bool Comando;
  };
  const TEntrada entradas[] = {
      {"Relação de Contas", "F1", true}, {"Receber", "F2", true},       {"Liquidar", "F3", true},
      {"Incluir", "F4", false},          {"Alterar", "F5", false},      {"Excluir", "Del", false},
      {"Extornar", "F6", false},         {"Recebimentos", "F7", true},  {"Relatórios", "F8", false},
      {"Produtos", "F9", true},          {"Localizar", "F10", true},    {"Renegociar", "F11", false},
      {"Gerar Boletos", "F12", false},   {"Imprimir Cheque", "Ctrl+I", false}, {"Fechar", "Esc", true}};
  std::vector<QAction*> acoes;
  for (QAction* a : tela.pop_menu->actions())
    if (!a->isSeparator()) acoes.push_back(a);
  ASSERT_EQ(acoes.size(), std::size(entradas));
  for (size_t i = 0; i < acoes.size(); ++i) {
    EXPECT_EQ(acoes[i]->text().toStdString(), entradas[i].Texto);
    EXPECT_EQ(acoes[i]->shortcut().toString().toStdString(), entradas[i].Tecla) << entradas[i].Texto;
    EXPECT_EQ(acoes[i]->isEnabled(), entradas[i].Comando) << entradas[i].Texto;
  }
  QPushButton* extrato = nullptr;
  for (QPushButton* b : tela.findChildren<QPushButton*>())
    if (b->text() == "F8 | Extrato") extrato = b;
  ASSERT_NE(extrato, nullptr);
  EXPECT_FALSE(extrato->isEnabled());

  // The current row's boleto and bank, highlighted; a row without one shows none.
  EXPECT_EQ(tela.lbNossoNumero->text().toStdString(), "000777");
  EXPECT_EQ(tela.lbBanco->text().toStdString(), "BANCO DO BRASIL");
  EXPECT_EQ(tela.lbAgencia->text().toStdString(), "1234-5");
  EXPECT_EQ(tela.lbConta->text().toStdString(), "98765-0");
  EXPECT_FALSE(tela.pnBoleto->styleSheet().isEmpty());
  QTest::keyClick(tela.grid, Qt::Key_Down);
  EXPECT_EQ(tela.lbNossoNumero->text().toStdString(), "(nenhum)");
  EXPECT_EQ(tela.lbBanco->text().toStdString(), "");
  EXPECT_TRUE(tela.pnBoleto->styleSheet().isEmpty());

  // F10 and the entry "Localizar" both step the filter; F7 and F1 the pages.
  ASSERT_TRUE(tela.grid->hasFocus());
  QTest::keyClick(tela.grid, Qt::Key_F10);
  EXPECT_EQ(tela.combo_situacao->currentText().toStdString(), "Vencidas");
  acoes[10]->trigger();
  EXPECT_EQ(tela.combo_situacao->currentText().toStdString(), "Recebidas");
  QTest::keyClick(&tela, Qt::Key_F7);
  EXPECT_EQ(tela.paginas->currentIndex(), 1);
  acoes[0]->trigger();
  EXPECT_EQ(tela.paginas->currentIndex(), 0);
  // A greyed entry's key does nothing.
  const std::string antes = Retaguarda();
  for (Qt::Key tecla : {Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F8, Qt::Key_F11, Qt::Key_F12})
    QTest::keyClick(&tela, tecla);
  EXPECT_EQ(tela.paginas->currentIndex(), 0);
  EXPECT_EQ(tela.combo_situacao->currentText().toStdString(), "Recebidas");
  EXPECT_EQ(Retaguarda(), antes);
  EXPECT_TRUE(tela.isVisible());

  // Esc from the grid goes back to the customer; Esc there closes.
  tela.combo_situacao->setCurrentIndex(3);
  tela.grid->setFocus();
  EXPECT_EQ(tela.bt_fechar->text().toStdString(), "ESC | Retornar");
  QTest::keyClick(tela.grid, Qt::Key_Escape);
  EXPECT_TRUE(tela.edit1->hasFocus());
  EXPECT_EQ(tela.bt_fechar->text().toStdString(), "ESC | Fechar");
  QTest::keyClick(tela.edit1, Qt::Key_Escape);
  EXPECT_FALSE(tela.isVisible());
}

// ------------------------------------------------------------ the receipt

TEST_F(ContasReceber, TheReceiptOnTheReceiptPrinterAndItsTwoRows) {
  Config({0, true, 0.50, 0});
  Parcela({"0000190/01", 4, 100, 0, -1, "DUPL 190/1"});
  const std::string impressora = caixa->Ambiente.Pasta + "impressora.txt";
  frmmodulo->Ajustes.Impressora.Porta = impressora;
  frmmodulo->Ajustes.Impressora.Tipo = NaoFiscal;
  GanchosCaixa.Imp_Usa_Gerencial = [](const std::string& porta, const std::string& linha) {
    return Imp_Usa_Gerencial(frmmodulo->CaixaDaVenda(), {NaoFiscal, porta}, linha);
  };
  sGNF = "1234567890";
  const std::string numero = caixa->Valor("select NUMERO from SEQUENCIA").AsString();
  auto tela = Navegador();
  tela->Seleciona(0);
  Paga(*caixa, {{110, 0, 0, 0, 0}, 0, false});
  caixa->Ambiente.Respostas = {TRespostaMensagem::rmNao, TRespostaMensagem::rmOk};
  const TDateTime antes = Now();
  tela->Receber();

  const std::string saida = LeArquivoImpressora(impressora);
  EXPECT_NE(saida.find("<e>   RECIBO DE PAGAMENTO</e>"), std::string::npos) << saida;
  EXPECT_NE(saida.find("Cliente: <b>JOANA D'ARC DA SILVA SAURO</b>"), std::string::npos) << saida;
  EXPECT_NE(saida.find("CPF: <b>123.456.789-09</b>"), std::string::npos) << saida;
  // The printer's code page has â and ç but no ã nor õ: their plain letters are printed.
  EXPECT_NE(saida.find("a importânciade <b>(Cento e Dois Reais.)</b>referente ao recebimento da(s) prestçao(oes)"),
            std::string::npos)
      << saida;
  EXPECT_NE(saida.find(DateToStr(HOJE - 4) + "  000019    DUPL 190/1          100,00"), std::string::npos) << saida;
  EXPECT_NE(saida.find("                                TOTAL:    100,00"), std::string::npos) << saida;
  EXPECT_NE(saida.find("                            ACRESCIMO:      2,00"), std::string::npos) << saida;
  EXPECT_NE(saida.find("                            PAGAMENTO:    110,00"), std::string::npos) << saida;
  EXPECT_NE(saida.find("                             RESTANTE:     -8,00"), std::string::npos) << saida;
  int ano, mes, dia;
  DecodeDate(HOJE, ano, mes, dia);
  EXPECT_NE(saida.find(", " + IntToStr(dia) + " de " + FormatSettings.LongMonthNames[mes - 1] + " de " +
                       IntToStr(ano) + "."),
            std::string::npos)
      << saida;
  EXPECT_NE(saida.find("          Assinatura do Funcionário"), std::string::npos) << saida;

  // The receipt under the receipts' totaliser, its report under "RG": the
  // same document, two keys, numbered from the document sequence every
  // document of the till takes.
  TQuery q(&caixa->Banco(), "select * from NAO_FISCAL order by DENOMINACAO");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  const std::string codigo = q.FieldByName("CODIGO").AsString();
  const int64_t n = StrToInt64(numero) + 1;
  EXPECT_EQ(codigo, frmmodulo->Ajustes.Serie + "REC" + IntToStr(n));
  EXPECT_EQ(q.FieldByName("DENOMINACAO").AsString(), "CN");
  EXPECT_EQ(q.FieldByName("ECF").AsString(), "NAO FISCAL");
  EXPECT_EQ(q.FieldByName("INDICE").AsString(), "RC");
  EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "RECEBIMENTO");
  // Booked at what the drawer kept: 110,00 less 8,00 of change.
  EXPECT_NEAR(q.FieldByName("VALOR").AsFloat(), 102, 1e-6);
  EXPECT_EQ(q.FieldByName("COO").AsString(), "");
  EXPECT_TRUE(q.FieldByName("GRG").IsNull());
  EXPECT_EQ(q.FieldByName("CODVENDEDOR").AsInteger(), 1);
  // No fiscal printer: the computer's clock.
  EXPECT_LE(SecondsBetween(q.FieldByName("HORA").AsDateTime(), antes - std::trunc(antes)), 5);
  q.Next();
  EXPECT_EQ(q.FieldByName("CODIGO").AsString(), codigo + "RG");
  EXPECT_EQ(q.FieldByName("INDICE").AsString(), "RG");
  EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "RELATÓRIO GERENCIAL");
  EXPECT_NEAR(q.FieldByName("VALOR").AsFloat(), 0, 1e-6);
  EXPECT_EQ(q.FieldByName("COO").AsString(), Zerar(IntToStr(n), 5));
  EXPECT_EQ(q.FieldByName("GNF").AsString(), "123456");
  EXPECT_TRUE(caixa->Valor("select GERENCIAL from SEQUENCIA").IsNull());
  // The receipt report, its title whole.
  const std::vector<std::string> comprovantes = PDFs(caixa->Ambiente.Pasta, "Recebimento");
  ASSERT_EQ(comprovantes.size(), 1u);
  const std::string comprovante = fake::RunTool("pdftotext -layout " + fake::ShellQuote(comprovantes[0]) + " -").Output;
  EXPECT_NE(comprovante.find("COMPROVANTE DE RECEBIMENTO"), std::string::npos) << comprovante;
  EXPECT_NE(comprovante.find("Valor Recebido: R$ 110,00"), std::string::npos) << comprovante;
  EXPECT_EQ(caixa->Valor("select NUMERO from SEQUENCIA").AsString(), IntToStr(n));
}

TEST_F(ContasReceber, AReceiptThatCannotBeBookedIsShownAndThePaymentStays) {
  Config({0, false, 0.33, 2});
  Parcela({"0000195/01", -3, 100});
  caixa->Ambiente.Executa("drop table NAO_FISCAL");
  auto tela = Navegador();
  tela->Seleciona(0);
  Paga(*caixa, {{100, 0, 0, 0, 0}, 0, false});
  tela->Receber();
  ASSERT_FALSE(caixa->Ambiente.Mensagens.empty());
  EXPECT_EQ(caixa->Ambiente.Mensagens.back().Texto.rfind("O recebimento foi gravado, mas o recibo não foi emitido!", 0),
            0u);
  EXPECT_NE(LeArquivoTexto(caixa->Ambiente.Pasta + "logPDV.txt").find("Recibo do recebimento não emitido"),
            std::string::npos);
  TQuery q(&frmmodulo->Conexao_server, "select situacao from c000049");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 2);
}

TEST_F(ContasReceber, ExtraInterestStartsAgainWithEveryPayment) {
  Config({0, false, 1, 0});
  Parcela({"0000196/01", 3, 100});
  Parcela({"0000197/01", 2, 100});
  Parcela({"0000197/02", 1, 100});
  // Two extra days on the first: 2 % of its net amount more.
  auto tela = Navegador();
  tela->Seleciona(0);
  caixa->Formularios["frmcontasreceber_pgto"] = [](QDialog& f) {
    auto& pgto = static_cast<Tfrmcontasreceber_pgto&>(f);
    pgto.rdias->setValue(2);
    pgto.rdiasExit();
    EXPECT_NEAR(pgto.rjuros->value(), 3 + 2, 1e-6);
    pgto.rdinheiro->setValue(pgto.rtotal->value());
    pgto.MeiosExit();
    pgto.bt_gravar->click();
  };
  tela->Receber();
  // The next payment, of two instalments with interest, carries none of it.
  tela->Seleciona(0);
  tela->Seleciona(1);
  Paga(*caixa, {{200 + 2 + 1, 0, 0, 0, 0}, 0, false});
  tela->Receber();
  TQuery q(&frmmodulo->Conexao_server, "select codconta, valor_juros from c000050 order by codconta");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 3);
  EXPECT_EQ(q.FieldByName("codconta").AsString(), "0000196/01");
  EXPECT_NEAR(q.FieldByName("valor_juros").AsFloat(), 5, 1e-6);
  for (q.Next(); !q.Eof(); q.Next()) EXPECT_NEAR(q.FieldByName("valor_juros").AsFloat(), 0, 1e-6);
}

// The receipt ends its printout: a queue that does not take it makes the
// receipt raise, which the payment form tells the cashier.
TEST_F(ContasReceber, AReceiptTheQueueRefusesRaises) {
  if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
  fake::CupsServer cups;
  cups.AddQueue("Recibos");
  // The printer of a till that starts (its worker meets this server).
  frmmodulo->CaixaDaVenda().Impressao->Impressao.reset();
  frmmodulo->Ajustes.Impressora.Porta = "Recibos";
  frmmodulo->Ajustes.Impressora.Tipo = NaoFiscal;
  GanchosCaixa.Imp_Usa_Gerencial = [](const std::string& porta, const std::string& linha) {
    return Imp_Usa_Gerencial(frmmodulo->CaixaDaVenda(), {NaoFiscal, porta}, linha);
  };
  GanchosCaixa.Imp_Fecha_Gerencial = [](const std::string& porta) {
    return Imp_Fecha_Gerencial(frmmodulo->CaixaDaVenda(), {NaoFiscal, porta});
  };
  TDadosRecibo d;
  d.NomeCliente = "CONSUMIDOR";
  Recibo(d);
  EXPECT_NE(cups.WaitForJob("Recibos").Bytes.find("RECIBO DE PAGAMENTO"), std::string::npos);
  cups.RemoveQueue("Recibos");
  try {
    Recibo(d);
    ADD_FAILURE() << "a fila removida aceitou o recibo";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("Recibos"), std::string::npos) << e.what();
  }
  frmmodulo->CaixaDaVenda().Impressao->Impressao.reset();
}

// The receipt report's template missing from the till's folder: the cashier
// is told the payment was written and its report not printed, and the
// receipt is still booked and printed.
TEST_F(ContasReceber, AReportThatCannotBePrintedStillBooksTheReceipt) {
  Config({0, false, 0.33, 2});
  Parcela({"0000170/01", -3, 100});
  std::filesystem::remove(caixa->Ambiente.Pasta + "Report/ComprovanteDeRecebimento.fr3");
  auto tela = Navegador();
  tela->Seleciona(0);
  Paga(*caixa, {{100, 0, 0, 0, 0}, 0, false});
  tela->Receber();
  TQuery q(&frmmodulo->Conexao_server, "select situacao from c000049 where codigo = '0000170/01'");
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 2);
  ASSERT_FALSE(caixa->Ambiente.Mensagens.empty());
  EXPECT_EQ(caixa->Ambiente.Mensagens.back().Texto.rfind("O recebimento foi gravado, mas o comprovante não foi "
                                                         "impresso!\r\n", 0),
            0u)
      << caixa->Ambiente.Mensagens.back().Texto;
  EXPECT_EQ(caixa->Valor("select count(*) from NAO_FISCAL").AsInteger(), 2);
}

TEST_F(ContasReceber, AReceiptOfNothingHasNothingInWords) {
  const std::string impressora = caixa->Ambiente.Pasta + "impressora.txt";
  frmmodulo->Ajustes.Impressora.Porta = impressora;
  frmmodulo->Ajustes.Impressora.Tipo = NaoFiscal;
  GanchosCaixa.Imp_Usa_Gerencial = [](const std::string& porta, const std::string& linha) {
    return Imp_Usa_Gerencial(frmmodulo->CaixaDaVenda(), {NaoFiscal, porta}, linha);
  };
  TDadosRecibo d;
  d.NomeCliente = "CONSUMIDOR";
  Recibo(d);
  EXPECT_NE(LeArquivoImpressora(impressora).find("importânciade <b>()</b>referente"), std::string::npos);
  const std::vector<std::string> linhas = LinhasRecibo(d, EncodeDate(2026, 12, 12));
  ASSERT_EQ(linhas.size(), 24u);
  EXPECT_EQ(linhas[18], "Sábado, 12 de Dezembro de 2026.");
}

// ------------------------------------------------------------ the back office silent or cut

constexpr const char* NADA_GRAVADO = "A retaguarda não respondeu.\rNada foi gravado. Tente outra vez.";
constexpr const char* NAO_CONFIRMOU =
    "A retaguarda não confirmou a gravação: o recebimento pode ter sido gravado.\rConsulte as contas do cliente antes "
    "de receber outra vez.";
// A payment not confirmed, found written: told as this till's own.
constexpr const char* GRAVADO_NESTE_CAIXA =
    "O recebimento de R$ 100,00 das parcelas de JOANA D'ARC DA SILVA SAURO, feito neste caixa, que a retaguarda não "
    "havia confirmado, foi gravado.\rO comprovante e o recibo serão impressos agora.";

// The bound, in seconds, of the step meant to meet a stop: it covers the
// step's own statements before the stop on a loaded machine.
constexpr int PRESSA = 3;
// Any other step: longer than a loaded machine takes for it.
constexpr int TEMPO_FOLGADO = 30;

// The same till reaching its back office through a proxy that stops, as a
// server stopped with SIGSTOP, or cuts a connection at a statement; a
// statement left unanswered is given up within PRESSA seconds by the step
// meant to meet the stop. One open instalment of 100,00.
class ContasReceberProxy : public ContasReceber {
public:
  void SetUp() override {
    ContasReceber::SetUp();
    if (IsSkipped()) return;
    proxy = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa->Ambiente.Pasta + "retaguarda.sock");
    caixa->Ambiente.Configura("Retaguarda", "Socket", proxy->Socket());
    caixa->Ambiente.Configura("Retaguarda", "TempoLimite", IntToStr(TEMPO_FOLGADO));
    frmmodulo->ConectaRetaguarda();
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
    Config({0, false, 0.33, 2});
    TConnectionParams p = *frmmodulo->ParametrosRetaguarda();
    p.Socket = SocketMySQL();
    direta.Open(p);
  }
  void TearDown() override {
    if (proxy) proxy->Continua();
    ContasReceber::TearDown();
  }

  // The till's steps on the back office bounded by `segundos`: a step reads
  // them from the settings, or from the data module's connection while it
  // is open, which is made again with them.
  void Limita(int segundos) {
    caixa->Ambiente.Configura("Retaguarda", "TempoLimite", IntToStr(segundos));
    if (frmmodulo->Conexao_server.Connected()) frmmodulo->ConectaRetaguarda();
  }
  // For the step meant to meet a stop, the proxy still answering.
  void ComPressa() { Limita(PRESSA); }
  // Once the proxy answers again: the steps that follow go through.
  void SemPressa() { Limita(TEMPO_FOLGADO); }

  // The instalment open again, nothing paid of it. The data module's
  // connection, which a step that met a silent server drops, made again, as
  // the sale screen makes it before it opens the browser.
  void NovaParcela() {
    frmmodulo->ConectaRetaguarda();
    for (const char* sql : {"delete from c000049", "delete from c000050", "delete from c000044"}) direta.ExecSQL(sql);
    Parcela({"0000300/01", -3, 100});
  }
  // Read past the proxy.
  int64_t Conta(const std::string& sql) {
    TQuery q(&direta, sql);
    q.Open();
    return q.Fields(0).AsInteger();
  }
  int64_t Recibos() { return Conta("select count(*) from c000050 where codconta = '0000300/01'"); }
  int64_t Situacao() { return Conta("select situacao from c000049 where codigo = '0000300/01'"); }
  // The payments that took the success path: their receipt report printed.
  size_t Comprovantes() { return PDFs(caixa->Ambiente.Pasta, "Recebimento").size(); }
  bool Pendente() { return std::filesystem::exists(caixa->Ambiente.Pasta + "recebimento.ini"); }
  // The messages shown since `desde`.
  std::vector<std::string> Mensagens(size_t desde) {
    std::vector<std::string> textos;
    for (size_t i = desde; i < caixa->Ambiente.Mensagens.size(); ++i)
      textos.push_back(caixa->Ambiente.Mensagens[i].Texto);
    return textos;
  }

  // The payment the browser `tela` has ready stopped at its commit, the
  // cashier told it may be written; the proxy gone with what it held (the
  // server keeps the transaction prepared), the till's next way to the
  // server a new one.
  void PagamentoFicaPreparado(std::unique_ptr<Tfrmcontasreceber>& tela) {
    ComPressa();
    proxy->ParaEm("XA COMMIT");
    tela->Receber();
    ASSERT_FALSE(caixa->Ambiente.Mensagens.empty());
    EXPECT_EQ(caixa->Ambiente.Mensagens.back().Texto, NAO_CONFIRMOU);
    tela.reset();
    proxy.reset();
    proxy = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa->Ambiente.Pasta + "retaguarda2.sock");
    caixa->Ambiente.Configura("Retaguarda", "Socket", proxy->Socket());
    SemPressa();
  }
  // Every work the till gave up (its step logs "Retaguarda: sem resposta
  // em") ended, now that the server answers ("o passo interrompido
  // terminou").
  void FimDosPassosInterrompidos() {
    const auto vezes = [this](const std::string& texto) {
      const std::string log = LeArquivoTexto(caixa->Ambiente.Pasta + "logPDV.txt");
      size_t n = 0;
      for (size_t i = log.find(texto); i != std::string::npos; i = log.find(texto, i + 1)) ++n;
      return n;
    };
    EsperaNaTela([&] { return vezes(": o passo interrompido terminou") >= vezes("Retaguarda: sem resposta em "); },
                 "o fim de cada passo interrompido, no log",
                 [&] { return fake::Cauda(LeArquivoTexto(caixa->Ambiente.Pasta + "logPDV.txt")); });
  }
  // Transactions this run left prepared on the server (their names carry
  // its database's mark): other tests share the server.
  int Preparadas() { return static_cast<int>(PreparadasDestaBase(direta).size()); }

  std::unique_ptr<fake::ProxyMySQL> proxy;
  TConnection direta;
};

// The screen's thread as the cashier sees it during a call: a timer of its
// own ticking, and the ticks that found the payment form saying it waits.
struct TTelaDuranteRecebimento {
  TTelaDuranteRecebimento() {
    relogio.setInterval(20);
    QObject::connect(&relogio, &QTimer::timeout, [this] {
      ++Ticks;
      if (Pagamento && !Pagamento->lbAguarde->isHidden()) ++Aguarde;
    });
    relogio.start();
  }
  QTimer relogio;
  Tfrmcontasreceber_pgto* Pagamento = nullptr;
  int Ticks = 0, Aguarde = 0;
};

using fake::Segundos;

// A step waits PRESSA seconds at most, and a payment whose commit it cannot
// learn asks once more: well inside this, however slowly the machine shows
// what follows.
constexpr double LIMITE = 2 * PRESSA + 4;

// The payment's connection cut at each phase of its commit, the server
// alive: the till learns at once from the server whether the payment was
// written. Written, exactly once, the receipt printed as for any payment;
// not, the cashier is told nothing was, and paying again writes it once.
TEST_F(ContasReceberProxy, APaymentCutAtItsCommitIsKnownForCertain) {
  struct TCorte {
    const char* Comando;
    fake::ProxyMySQL::Corte Quando;
    bool Feito;
  };
  const TCorte cortes[] = {
      {"XA PREPARE", fake::ProxyMySQL::Corte::AntesDoServidor, false},
      {"XA PREPARE", fake::ProxyMySQL::Corte::DepoisDoServidor, true},
      {"COMMIT", fake::ProxyMySQL::Corte::AntesDoServidor, true},
      {"COMMIT", fake::ProxyMySQL::Corte::DepoisDoServidor, true},
  };
  for (const TCorte& c : cortes) {
    SCOPED_TRACE(std::string(c.Comando) +
                 (c.Quando == fake::ProxyMySQL::Corte::AntesDoServidor ? " before the server" : " after the server"));
    NovaParcela();
    auto tela = Navegador();
    ASSERT_EQ(tela->QRCr().size(), 1u);
    tela->Seleciona(0);
    Paga(*caixa, {{100, 0, 0, 0, 0}, 0, false});
    const size_t mensagens = caixa->Ambiente.Mensagens.size();
    const size_t comprovantes = Comprovantes();
    proxy->CortaEm(c.Comando, c.Quando, "insert into c000050");
    EXPECT_LT(Segundos([&] { tela->Receber(); }), LIMITE);
    EXPECT_TRUE(proxy->Cortou());
    EXPECT_EQ(Recibos(), c.Feito ? 1 : 0);
    EXPECT_EQ(Situacao(), c.Feito ? 2 : 1);
    EXPECT_EQ(Comprovantes(), comprovantes + (c.Feito ? 1 : 0));
    EXPECT_EQ(Mensagens(mensagens), c.Feito ? std::vector<std::string>{} : std::vector<std::string>{NADA_GRAVADO});
    EXPECT_FALSE(Pendente());
    if (c.Feito) continue;
    tela = Navegador();
    ASSERT_EQ(tela->QRCr().size(), 1u);
    tela->Seleciona(0);
    tela->Receber();
    EXPECT_EQ(Recibos(), 1);
    EXPECT_EQ(Situacao(), 2);
    EXPECT_EQ(Comprovantes(), comprovantes + 1);
  }
}

// The back office stops during the payment: the screen keeps running and
// says the till waits, the cashier is told once within seconds, and paying
// again never writes it twice. Stopped before the commit was noted, nothing
// was written; at its commit, with the server not to be asked, the cashier
// is told it may be written, and the next payment learns it first from the
// server (here: written, told as this till's own and its receipt printed;
// the new one is not tried, the list being no longer the back office's).
// The commit stops once the server ran it: held before it, the session
// would sit idle past the limit the till gave it, and the server, whose
// clock runs on, would end it with the commit never run.
TEST_F(ContasReceberProxy, ABackOfficeThatStopsDuringThePaymentIsToldOnceAndNeverWritesTwice) {
  struct TCaso {
    const char* Para;
    const char* Mensagem;
    bool Pendente;
  };
  const TCaso casos[] = {
      {"update c000049 set filtro", NADA_GRAVADO, false},
      {"XA COMMIT", NAO_CONFIRMOU, true},
  };
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Para);
    NovaParcela();
    auto tela = Navegador();
    ASSERT_EQ(tela->QRCr().size(), 1u);
    tela->Seleciona(0);
    TTelaDuranteRecebimento durante;
    caixa->Formularios["frmcontasreceber_pgto"] = [&](QDialog& f) {
      auto& pgto = static_cast<Tfrmcontasreceber_pgto&>(f);
      durante.Pagamento = &pgto;
      pgto.rdinheiro->setValue(100);
      pgto.MeiosExit();
      pgto.bt_gravar->click();
      durante.Pagamento = nullptr;
    };
    const size_t mensagens = caixa->Ambiente.Mensagens.size();
    const size_t comprovantes = Comprovantes();
    ComPressa();
    proxy->ParaEm(c.Para, "", c.Pendente);
    const int ticks = durante.Ticks;
    EXPECT_LT(Segundos([&] { tela->Receber(); }), LIMITE);
    EXPECT_TRUE(proxy->Parado());
    EXPECT_GT(durante.Ticks - ticks, 10);
    EXPECT_GT(durante.Aguarde, 0);
    EXPECT_EQ(Mensagens(mensagens), std::vector<std::string>{c.Mensagem});
    EXPECT_EQ(Comprovantes(), comprovantes);
    proxy->Continua();
    SemPressa();
    EXPECT_EQ(Pendente(), c.Pendente);
    EXPECT_EQ(Recibos(), c.Pendente ? 1 : 0);

    // Paid again from the same list.
    Paga(*caixa, {{100, 0, 0, 0, 0}, 0, false});
    const size_t depois = caixa->Ambiente.Mensagens.size();
    tela->Receber();
    EXPECT_EQ(Recibos(), 1);
    EXPECT_EQ(Situacao(), 2);
    EXPECT_FALSE(Pendente());
    if (c.Pendente) {
      EXPECT_EQ(Mensagens(depois), std::vector<std::string>{GRAVADO_NESTE_CAIXA});
      EXPECT_EQ(Comprovantes(), comprovantes + 1);
    } else {
      EXPECT_EQ(Mensagens(depois), std::vector<std::string>{});
      EXPECT_EQ(Comprovantes(), comprovantes + 1);
    }
  }
}

// The back office stops at the payment's commit and the till's connections
// to it are lost there, its transaction left prepared on the server,
// holding the instalment: the cashier is told it may be written, and the
// next payment asks the server first, which commits it (written once),
// instead of waiting on the rows it holds; it is told as this till's own
// and its receipt printed.
TEST_F(ContasReceberProxy, APaymentLeftPreparedOnTheServerIsCommittedByTheNextPayment) {
  NovaParcela();
  auto tela = Navegador();
  ASSERT_EQ(tela->QRCr().size(), 1u);
  tela->Seleciona(0);
  Paga(*caixa, {{100, 0, 0, 0, 0}, 0, false});
  const size_t mensagens = caixa->Ambiente.Mensagens.size();
  ComPressa();
  proxy->ParaEm("XA COMMIT");
  tela->Receber();
  EXPECT_EQ(Mensagens(mensagens), std::vector<std::string>{NAO_CONFIRMOU});
  // The proxy gone with what it held: the server keeps the transaction
  // prepared, with no session, and the back office's next opening commits
  // it.
  proxy = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa->Ambiente.Pasta + "retaguarda2.sock");
  caixa->Ambiente.Configura("Retaguarda", "Socket", proxy->Socket());
  caixa->Ambiente.Configura("Retaguarda", "TempoLimite", IntToStr(TEMPO_FOLGADO));
  frmmodulo->ConectaRetaguarda();
  EXPECT_TRUE(Pendente());
  EXPECT_EQ(Recibos(), 1);

  Paga(*caixa, {{100, 0, 0, 0, 0}, 0, false});
  const size_t depois = caixa->Ambiente.Mensagens.size();
  const size_t comprovantes = Comprovantes();
  EXPECT_LT(Segundos([&] { tela->Receber(); }), LIMITE);
  EXPECT_FALSE(Pendente());
  EXPECT_EQ(Recibos(), 1);
  EXPECT_EQ(Situacao(), 2);
  EXPECT_EQ(Conta("select count(*) from c000044"), 1);
  EXPECT_EQ(Mensagens(depois), std::vector<std::string>{GRAVADO_NESTE_CAIXA});
  EXPECT_EQ(Comprovantes(), comprovantes + 1);
  // Its receipt booked at the till, at what came in.
  EXPECT_EQ(caixa->Valor("select count(*) from NAO_FISCAL").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(caixa->Valor("select sum(valor) from NAO_FISCAL").AsFloat(), 100);
  // None of this run's (their names carry its database's mark): other
  // tests share the server.
  EXPECT_EQ(PreparadasDestaBase(direta), std::vector<std::string>{});
}

// A payment whose connection is lost between its PREPARE and its COMMIT,
// the server keeping its transaction prepared (the till gone with what it
// held), holds only its own rows: the shop's other stations number cash
// movements, bank entries and instalments at once, no row of the counters
// held. The receivables opened again on the till settle it: written, told
// as this till's own, its receipt printed.
TEST_F(ContasReceberProxy, APaymentLeftPreparedHoldsNoCounterAndIsSettledAsTheReceivablesOpen) {
  struct TCaso {
    const char* Nome;
    std::vector<TParcelaInicial> Parcelas;
    TPagamento Pagamento;
    std::deque<TRespostaMensagem> Respostas;
    const char* Soma;
  };
  const TCaso casos[] = {
      {"in cash", {{"0000300/01", -3, 100}}, {{100, 0, 0, 0, 0}, 0, false}, {}, "100,00"},
      {"into a bank account", {{"0000300/01", -3, 100}}, {{}, 0, true}, {}, "100,00"},
      {"two instalments in part, the rest in a new one",
       {{"0000301/01", -5, 50}, {"0000301/02", -35, 50}},
       {{70, 0, 0, 0, 0}, 0, false},
       {TRespostaMensagem::rmSim, TRespostaMensagem::rmSim},
       "70,00"},
  };
  caixa->Formularios["frmcontasreceber_banco"] = [](QDialog& f) {
    auto& b = static_cast<Tfrmcontasreceber_banco&>(f);
    b.econta->setText("99887-1");
    b.econtaExit();
    b.bt_gravar->click();
  };
  direta.ExecSQL("set session innodb_lock_wait_timeout = 1");
  for (const TCaso& c : casos) {
    SCOPED_TRACE(c.Nome);
    frmmodulo->ConectaRetaguarda();
    for (const char* sql : {"delete from c000049", "delete from c000050", "delete from c000044", "delete from c000042"})
      direta.ExecSQL(sql);
    for (const TParcelaInicial& p : c.Parcelas) Parcela(p);
    auto tela = Navegador();
    ASSERT_EQ(tela->QRCr().size(), c.Parcelas.size());
    for (size_t linha = 0; linha < c.Parcelas.size(); ++linha) tela->Seleciona(static_cast<int>(linha));
    Paga(*caixa, c.Pagamento);
    caixa->Ambiente.Respostas = c.Respostas;
    PagamentoFicaPreparado(tela);
    ASSERT_TRUE(Pendente());
    EXPECT_EQ(Conta("select count(*) from c000044"), 0);

    // Another station numbers its rows at once.
    for (const char* contador : {"000044", "000042", "000049"}) {
      try {
        direta.StartTransaction();
        TQuery q(&direta, "update c000000 set sequencia = sequencia + 1 where codigo = :codigo");
        q.ParamByName("codigo").SetString(contador);
        q.ExecSQL();
        direta.Commit();
      } catch (const std::exception& e) {
        ADD_FAILURE() << "contador " << contador << ": " << e.what();
        if (direta.InTransaction()) direta.Rollback();
      }
    }

    const size_t antes = caixa->Ambiente.Mensagens.size();
    const size_t comprovantes = Comprovantes();
    const int64_t naoFiscais = caixa->Valor("select count(*) from NAO_FISCAL").AsInteger();
    tela = std::make_unique<Tfrmcontasreceber>();
    tela->FormShow();
    EXPECT_FALSE(Pendente());
    EXPECT_EQ(Mensagens(antes),
              std::vector<std::string>{"O recebimento de R$ " + std::string(c.Soma) +
                                       " das parcelas de JOANA D'ARC DA SILVA SAURO, feito neste caixa, que a "
                                       "retaguarda não havia confirmado, foi gravado.\rO comprovante e o recibo "
                                       "serão impressos agora."});
    EXPECT_EQ(Comprovantes(), comprovantes + 1);
    EXPECT_EQ(caixa->Valor("select count(*) from NAO_FISCAL").AsInteger(), naoFiscais + 2);
    EXPECT_GE(Conta("select count(*) from c000044"), 1);
    EXPECT_EQ(Conta("select count(*) from c000050"), static_cast<int64_t>(c.Parcelas.size()));
    EXPECT_EQ(Preparadas(), 0);
  }
}

// A payment left prepared that an administrator undid at the server (XA
// ROLLBACK): its note says it was prepared, but the back office has none of
// its rows, and that is what the till goes by. The receivables, opened
// again, tell it was not written (no receipt), and it is paid again once.
TEST_F(ContasReceberProxy, APaymentUndoneAtTheServerIsToldNotWritten) {
  NovaParcela();
  auto tela = Navegador();
  ASSERT_EQ(tela->QRCr().size(), 1u);
  tela->Seleciona(0);
  Paga(*caixa, {{100, 0, 0, 0, 0}, 0, false});
  PagamentoFicaPreparado(tela);
  ASSERT_TRUE(Pendente());
  ASSERT_EQ(Preparadas(), 1);
  DesfazPreparadasNoServidor(direta);
  const size_t antes = caixa->Ambiente.Mensagens.size();
  const size_t comprovantes = Comprovantes();
  tela = std::make_unique<Tfrmcontasreceber>();
  tela->FormShow();
  EXPECT_FALSE(Pendente());
  EXPECT_EQ(Mensagens(antes),
            std::vector<std::string>{"O recebimento de R$ 100,00 das parcelas de JOANA D'ARC DA SILVA SAURO, feito "
                                     "neste caixa, que a retaguarda não havia confirmado, não foi gravado.\rAs "
                                     "parcelas continuam em aberto: receba-as outra vez."});
  EXPECT_EQ(Comprovantes(), comprovantes);
  EXPECT_EQ(Recibos(), 0);
  EXPECT_EQ(Situacao(), 1);
  EXPECT_EQ(caixa->Valor("select count(*) from NAO_FISCAL").AsInteger(), 0);

  tela->edit1->setText("1");
  tela->edit1Enter();
  ASSERT_EQ(tela->QRCr().size(), 1u);
  tela->Seleciona(0);
  Paga(*caixa, {{100, 0, 0, 0, 0}, 0, false});
  tela->Receber();
  EXPECT_EQ(Recibos(), 1);
  EXPECT_EQ(Situacao(), 2);
  EXPECT_EQ(Comprovantes(), comprovantes + 1);
}

// A payment whose outcome the back office still cannot give when the next
// payment is written: nothing is written and the cashier is told so, once;
// with the back office answering, the receivables opened again find the
// first one written, tell it as this till's own and print its receipt.
TEST_F(ContasReceberProxy, APaymentNotYetConfirmedStopsTheNextOne) {
  NovaParcela();
  auto tela = Navegador();
  ASSERT_EQ(tela->QRCr().size(), 1u);
  tela->Seleciona(0);
  Paga(*caixa, {{100, 0, 0, 0, 0}, 0, false});
  // The commit reaches the server; the till does not learn it.
  ComPressa();
  proxy->ParaEm("XA COMMIT", "", true);
  tela->Receber();
  ASSERT_FALSE(caixa->Ambiente.Mensagens.empty());
  EXPECT_EQ(caixa->Ambiente.Mensagens.back().Texto, NAO_CONFIRMOU);
  // The works the till gave up end first (one of them asks the server too).
  proxy->Continua();
  FimDosPassosInterrompidos();
  ASSERT_TRUE(Pendente());
  EXPECT_EQ(Recibos(), 1);

  proxy->ParaEm("xa recover");
  const size_t antes = caixa->Ambiente.Mensagens.size();
  const size_t comprovantes = Comprovantes();
  tela->Receber();
  EXPECT_TRUE(proxy->Parado());
  EXPECT_EQ(Mensagens(antes),
            std::vector<std::string>{"A retaguarda não respondeu: o recebimento de R$ 100,00 das parcelas de JOANA "
                                     "D'ARC DA SILVA SAURO, feito neste caixa, que a retaguarda não havia confirmado, "
                                     "ainda não pôde ser confirmado.\rNada foi gravado. Tente outra vez."});
  EXPECT_TRUE(Pendente());
  EXPECT_EQ(Recibos(), 1);
  EXPECT_EQ(Comprovantes(), comprovantes);

  proxy->Continua();
  SemPressa();
  const size_t depois = caixa->Ambiente.Mensagens.size();
  tela = std::make_unique<Tfrmcontasreceber>();
  tela->FormShow();
  EXPECT_EQ(Mensagens(depois), std::vector<std::string>{GRAVADO_NESTE_CAIXA});
  EXPECT_FALSE(Pendente());
  EXPECT_EQ(Recibos(), 1);
  EXPECT_EQ(Situacao(), 2);
  EXPECT_EQ(Comprovantes(), comprovantes + 1);
}

// The bank accounts of a payment into the bank, read with the back office
// stopped: the screen keeps running, the cashier is told once, and the
// form, with no account, records none; once the server answers they are
// read again as the form shows.
TEST_F(ContasReceberProxy, TheBankAccountsOnAStoppedBackOfficeAreToldOnce) {
  TTelaDuranteRecebimento durante;
  const size_t mensagens = caixa->Ambiente.Mensagens.size();
  ComPressa();
  proxy->ParaEm("from c000041");
  {
    Tfrmcontasreceber_banco banco(HOJE, "Recebto.");
    const int ticks = durante.Ticks;
    EXPECT_LT(Segundos([&] { banco.show(); }), LIMITE);
    EXPECT_TRUE(proxy->Parado());
    EXPECT_GT(durante.Ticks - ticks, 10);
    EXPECT_EQ(Mensagens(mensagens),
              std::vector<std::string>{"Não foi possível se conectar ao servidor!\rA retaguarda não respondeu."});
    banco.bt_gravar->click();
    EXPECT_EQ(banco.Lancamento.CodContaCorrente, "");
  }
  proxy->Continua();
  SemPressa();
  Tfrmcontasreceber_banco banco(HOJE, "Recebto.");
  banco.show();
  banco.econta->setText("99887-1");
  banco.econtaExit();
  EXPECT_EQ(banco.enomeconta->text().toStdString(), "CAIXA");
  banco.bt_gravar->click();
  EXPECT_EQ(banco.Lancamento.CodContaCorrente, "000002");
}

// The browser's reads with the back office stopped: the screen keeps
// running, the cashier is told once within seconds, and the list reads again
// once the server answers.
TEST_F(ContasReceberProxy, TheBrowsersReadsOnAStoppedBackOfficeAreToldOnce) {
  NovaParcela();
  auto tela = std::make_unique<Tfrmcontasreceber>();
  tela->FormShow();
  TTelaDuranteRecebimento durante;
  const size_t mensagens = caixa->Ambiente.Mensagens.size();
  ComPressa();
  proxy->ParaEm("from c000049");
  tela->edit1->setText("1");
  const int ticks = durante.Ticks;
  EXPECT_LT(Segundos([&] { tela->edit1Enter(); }), LIMITE);
  EXPECT_TRUE(proxy->Parado());
  EXPECT_GT(durante.Ticks - ticks, 10);
  EXPECT_EQ(Mensagens(mensagens),
            std::vector<std::string>{"Não foi possível se conectar ao servidor!\rA retaguarda não respondeu."});
  EXPECT_TRUE(tela->QRCr().empty());
  proxy->Continua();
  SemPressa();
  tela->edit1Enter();
  EXPECT_EQ(tela->QRCr().size(), 1u);
}

}  // namespace
