// A cashier's day on SQLite, through the real forms: the till opened with a
// change fund, a withdrawal with its two receipts, the day's sales (written
// as the sale screen writes them), an instalment received in cash from the
// back office (a Firebird file), and the till's closing with its record,
// summary and report. The totals are worked out by hand below.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include "Caixa.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/caixa_abertura.h"
#include "backoffice/caixa_fechamento.h"
#include "backoffice/contasreceber.h"
#include "backoffice/contasreceber_pgto.h"
#include "backoffice/sangria.h"
#include "backoffice/suprimento.h"
#include "testing/CupsServer.h"
#include "testing/TestTools.h"

namespace {

// The back office: a Firebird file with its tables, till 1 open today, a
// customer with one instalment of 100,00 five days late at 0,50 a day.
void Retaguarda(TCaixa& caixa, TDateTime hoje) {
  TConnection conexao;
  CriaRetaguardaFirebird(caixa.Ambiente, conexao);
  conexao.ExecSQL("insert into c000000 (codigo, sequencia) values ('000044', 1)");
  conexao.ExecSQL(
      "insert into c000001 (codigo, contasreceber_carencia, contasreceber_juros_dinheiro, contasreceber_valorjuros,"
      " contasreceber_multa, contasreceber_desconto_permitir, plano_recebto_crediario) values ('000001', 0, 1, 0.5, 0,"
      " 0, '1.01.003')");
  conexao.ExecSQL("insert into c000007 (codigo, nome, cpf, situacao) values ('000001', 'ANTONIO PRESTES', '1', 1)");
  TQuery q(&conexao, "insert into c000045 (codigo, situacao, data) values ('000001', 1, :hoje)");
  q.ParamByName("hoje").SetDateTime(hoje);
  q.ExecSQL();
  q.SetSQL(
      "insert into c000049 (codigo, codcliente, codvenda, data_emissao, data_vencimento, valor_original, valor_atual,"
      " valor_pago, documento, situacao, filtro) values ('0000077/01', '000001', '0000077', :emissao, :vencimento, 100,"
      " 100, 0, 'CREDIARIO', 1, 0)");
  q.ParamByName("emissao").SetDateTime(hoje - 35);
  q.ParamByName("vencimento").SetDateTime(hoje - 5);
  q.ExecSQL();
  caixa.Ambiente.Executa(
      "update CONFIG set TOTALIZADOR_NF_RECEBIMENTO = 'RC', NOME_TOTALIZADOR_NF_RECEBIMENTO = 'RECEBIMENTO'");
}

std::string TextoPDF(const std::string& arquivo) {
  const fake::ToolResult r = fake::RunTool("pdftotext -layout " + fake::ShellQuote(arquivo) + " -");
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  return r.Output;
}

// The value beside a label on a line of the report's text.
bool LinhaCom(const std::string& texto, const std::string& rotulo, const std::string& valor) {
  size_t p = 0;
  while ((p = texto.find(rotulo, p)) != std::string::npos) {
    const size_t fim = texto.find('\n', p);
    const std::string linha = texto.substr(p, fim - p);
    if (linha.find(valor) != std::string::npos) return true;
    p = fim;
  }
  return false;
}

TEST(CenarioCaixa, ADayOfTheTillFromOpeningToClosing) {
  if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
  fake::CupsServer cups;
  cups.AddQueue("Bobina", true);

  TCaixa caixa({{"HAB_2V_SANGRIA", 0}, {"IMP_FECHAMENTO", 0}, {"EMAIL_OP", "1"}, {"IMPRESSORA_PORTA", "Bobina"}});
  // The till was opened yesterday at 20:00; the business date is today's.
  const TDateTime hoje = Date(), ontem = hoje - 1;
  const TDateTime abertura = ontem + EncodeTime(20, 0, 0, 0);
  Retaguarda(caixa, hoje);
  caixa.Inicia(abertura);
  frmmodulo->Ajustes.Impressora.Porta = "Bobina";
  int principal = 0;
  std::vector<std::string> emails;
  GanchosCaixa.IniciarPrincipal = [&] { ++principal; };
  GanchosCaixa.EnviarFEmail = [&](const std::string& titulo, const std::string&, const std::string& anexo,
                                  const std::string&) {
    emails.push_back(titulo + "|" + anexo);
    return std::string();
  };
  GanchosCaixa.EmailConfigurado = [] { return true; };

  // The opening, with 100,00 of change fund.
  caixa.RespostasKDialog["Deseja lançar algum suprimento?"] = true;
  caixa.Formularios["frmCaixa_Abertura"] = [](QDialog& f) {
    static_cast<TfrmCaixa_Abertura&>(f).bt_ok->click();
  };
  caixa.Formularios["frmSuprimento"] = [](QDialog& f) {
    auto& s = static_cast<TfrmSuprimento&>(f);
    EXPECT_EQ(s.edt_retirada->text().toStdString(), "Fundo de Caixa");
    s.ed_valor->setValue(100);
    s.bt_ok->click();
  };
  EXPECT_TRUE(TfrmCaixa_Abertura::Executar());
  EXPECT_TRUE(frmmodulo->Ajustes.CaixaAberto);
  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "ABERTO");
  EXPECT_EQ(caixa.Valor("select CAIXA_COO_INICIAL from CONFIG").AsString(), "00124");
  // The period's first number is the first sale's: the opening takes none.
  EXPECT_EQ(caixa.Valor("select NUMERO from SEQUENCIA").AsString(), "123");
  EXPECT_EQ(cups.JobsTaken("Bobina"), 1);

  // A withdrawal of 30,00: two receipts, as the till asks.
  caixa.Formularios["frmSangria"] = [](QDialog& f) {
    auto& s = static_cast<TfrmSangria&>(f);
    s.ed_valor->setValue(30);
    s.edt_retirada->setText("TROCO");
    s.bt_ok->click();
  };
  TfrmSangria::Executar("00124");
  EXPECT_EQ(cups.JobsTaken("Bobina"), 3);
  EXPECT_EQ(caixa.Valor("select count(*) from NAO_FISCAL").AsInteger(), 2);
  EXPECT_EQ(caixa.Valor("select CODIGO from NAO_FISCAL where DESCRICAO = 'SANGRIA'").AsString(), "CX001SAN0");
  EXPECT_EQ(caixa.Valor("select CODIGO from NAO_FISCAL where DESCRICAO = 'SUPRIMENTO'").AsString(), "CX001SUP0");

  // The day's sales. Kinds as the sale stores them: 5 agreement, 6 food,
  // 7 meal, 9 gift voucher.
  const TDateTime manha = hoje + 0;
  auto hora = [](int h, int m) { return EncodeTime(h, m, 0, 0); };
  const std::vector<TVendaTeste> vendas = {
      // Cash 100,00 paid with 120,00.
      {"V1", manha, hora(9, 30), 1, 1, 0, 20, 100, 0, 0, {{"DINHEIRO", 0, 120}}, {}},
      // After midnight, earlier in the day than the opening; its seller is a
      // seller code, not a user of the till.
      {"V2", manha, hora(1, 0), 77, 1, 0, 0, 50, 0, 0, {{"CARTAO CREDITO", 2, 50}}, {}},
      {"V3", manha, hora(10, 0), 1, 1, 0, 0, 40, 0, 1, {{"VALE ALIMENTACAO", 6, 40}}, {}},
      {"V4", manha, hora(10, 5), 1, 1, 0, 0, 25.5, 2.5, 0, {{"CONVENIO", 5, 25.5}}, {}},
      // Cash and debit card with 10,00 of change: the change comes off cash.
      {"V5", manha, hora(11, 0), 1, 1, 0, 10, 70, 0, 0, {{"DINHEIRO", 0, 50}, {"CARTAO DEBITO", 3, 30}}, {}},
      {"V6", manha, hora(11, 30), 1, 1, 0, 0, 12.34, 0, 0, {{"VALE REFEICAO", 7, 12.34}}, {}},
      {"V7", manha, hora(12, 0), 1, 1, 0, 0, 9, 0, 0, {{"VALE PRESENTE", 9, 9}}, {}},
      // Cancelled.
      {"V8", manha, hora(12, 30), 1, 1, 1, 0, 15, 0, 0, {{"DINHEIRO", 0, 15}}, {}},
      // Before the opening: another period.
      {"V9", ontem, hora(10, 0), 1, 1, 0, 0, 999, 0, 0, {{"DINHEIRO", 0, 999}}, {}},
  };
  for (const TVendaTeste& v : vendas) GravaVenda(caixa.Banco(), v);

  // An instalment received in cash: 100,00 and 2,50 of interest. Its
  // receipt report printed three times, the receipt booked at the till.
  caixa.Formularios["frmcontasreceber_pgto"] = [](QDialog& f) {
    auto& pgto = static_cast<Tfrmcontasreceber_pgto&>(f);
    EXPECT_DOUBLE_EQ(pgto.rtotal->value(), 102.5);
    pgto.rdinheiro->setValue(102.5);
    pgto.MeiosExit();
    pgto.bt_gravar->click();
  };
  {
    Tfrmcontasreceber recebimento;
    recebimento.FormShow();
    recebimento.edit1->setText("1");
    recebimento.edit1Enter();
    ASSERT_EQ(recebimento.QRCr().size(), 1u);
    recebimento.Receber();
  }
  EXPECT_EQ(cups.JobsTaken("Bobina"), 6);
  EXPECT_EQ(caixa.Valor("select VALOR from NAO_FISCAL where DESCRICAO = 'RECEBIMENTO'").AsFloat(), 102.5);
  {
    TQuery parcela(&frmmodulo->Conexao_server, "select situacao from c000049");
    parcela.Open();
    EXPECT_EQ(parcela.Fields(0).AsInteger(), 2);
  }

  // The closing: supervisor, closing report, record.
  caixa.Formularios["frmCaixa_Fechamento"] = [](QDialog& f) {
    auto& tela = static_cast<TfrmCaixa_Fechamento&>(f);
    EXPECT_EQ(tela.btfechar->text().toStdString(), "F2 Fechar Caixa");
    tela.btfechar->click();
  };
  TfrmCaixa_Fechamento::Executar(true);

  EXPECT_EQ(caixa.Valor("select CAIXA_SITUACAO from CONFIG").AsString(), "FECHADO");
  EXPECT_FALSE(frmmodulo->Ajustes.CaixaAberto);
  EXPECT_EQ(caixa.Valor("select FECHAMENTO from SEQUENCIA").AsInteger(), 6);
  TQuery q(&caixa.Banco(), "select * from FECHAMENTOS");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 1);
  EXPECT_EQ(q.FieldByName("CODIGO").AsInteger(), 5);
  EXPECT_EQ(q.FieldByName("COD_CAIXA").AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("OPERADOR").AsString(), caixa.NomeOperador);
  // By hand: cash (120 - 20) + (50 - 10); the rest as paid.
  const std::map<std::string, double> esperado = {
      {"F_DINHEIRO", 140}, {"F_CHEQUE", 0},     {"F_CART_CRED", 50}, {"F_CART_DEB", 30},  {"F_CRED_LJ", 0},
      {"F_VALE_ALI", 40},  {"F_VALE_REF", 12.34}, {"F_VALE_PRE", 9},  {"F_VALE_COM", 0},  {"F_CONVENIO", 25.5},
      {"F_OUTROS", 0},     {"SANGRIA", 30},     {"SUPRIMENTO", 100}};
  for (const auto& [coluna, valor] : esperado) EXPECT_DOUBLE_EQ(q.FieldByName(coluna).AsFloat(), valor) << coluna;
  EXPECT_EQ(q.FieldByName("WEB_EX").AsInteger(), 0);

  // The summary: valid JSON whatever the operator's name holds.
  const auto resumo = nlohmann::ordered_json::parse(q.FieldByName("JSON").AsString());
  std::vector<std::string> chaves;
  for (const auto& [chave, valor] : resumo.items()) chaves.push_back(chave);
  EXPECT_EQ(chaves, (std::vector<std::string>{"cnpj", "data_fechamento", "numero_caixa", "nome_operador",
                                              "finalizadoras", "cancelamentos", "total_descontos", "total_acrescimo",
                                              "movimento_caixa"}));
  EXPECT_EQ(resumo["nome_operador"], caixa.NomeOperador);
  EXPECT_EQ(resumo["numero_caixa"], 1);
  const std::vector<std::pair<std::string, double>> finalizadoras = {
      {"01", 140}, {"03", 50}, {"04", 30}, {"10", 40}, {"11", 12.34}, {"12", 9}, {"99", 25.5}};
  ASSERT_EQ(resumo["finalizadoras"].size(), finalizadoras.size()) << resumo.dump();
  for (size_t i = 0; i < finalizadoras.size(); ++i) {
    EXPECT_EQ(resumo["finalizadoras"][i]["tPag"], finalizadoras[i].first);
    EXPECT_DOUBLE_EQ(resumo["finalizadoras"][i]["vPag"].get<double>(), finalizadoras[i].second);
  }
  EXPECT_EQ(resumo["cancelamentos"].dump(), R"([{"tPag":"01","vPag":15}])");
  EXPECT_DOUBLE_EQ(resumo["total_descontos"].get<double>(), 2.5);
  EXPECT_DOUBLE_EQ(resumo["total_acrescimo"].get<double>(), 1);
  EXPECT_EQ(resumo["movimento_caixa"].dump(),
            R"([{"tMov":"RECEBIMENTO","vMov":102.5},{"tMov":"SANGRIA","vMov":30},{"tMov":"SUPRIMENTO","vMov":100}])");
  const std::string data = resumo["data_fechamento"];
  EXPECT_EQ(data.size(), 24u) << data;
  EXPECT_EQ(data.back(), 'Z');
  // The fixed spacing: a blank after every colon, none around the commas.
  EXPECT_NE(q.FieldByName("JSON").AsString().find("\"finalizadoras\": [{\"tPag\": \"01\",\"vPag\": 140},"),
            std::string::npos);

  // The closing report: printed once on the receipt printer, and as the PDF
  // of the e-mail.
  EXPECT_EQ(cups.JobsTaken("Bobina"), 7);
  ASSERT_EQ(emails.size(), 1u);
  EXPECT_EQ(emails[0], "Fechamento de Caixa|" + caixa.Ambiente.Pasta + "Attach.pdf");
  const std::string pdf = TextoPDF(caixa.Ambiente.Pasta + "Attach.pdf");
  EXPECT_NE(pdf.find("Fechamento de Caixa"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("Vendas - Formas de Pagamento"), std::string::npos) << pdf;
  EXPECT_TRUE(LinhaCom(pdf, "DINHEIRO (+)", "(2) 140,00")) << pdf;
  EXPECT_TRUE(LinhaCom(pdf, "SANGRIA (-)", "-30,00")) << pdf;
  EXPECT_TRUE(LinhaCom(pdf, "SUPRIMENTO (+)", "100,00")) << pdf;
  EXPECT_TRUE(LinhaCom(pdf, "RECEBIMENTO", "102,50")) << pdf;
  EXPECT_TRUE(LinhaCom(pdf, "TOTAL EM DINHEIRO", "312,50")) << pdf;
  EXPECT_TRUE(LinhaCom(pdf, "Total", "306,84")) << pdf;
  EXPECT_NE(pdf.find("Cancelamentos - Formas de"), std::string::npos) << pdf;
  EXPECT_TRUE(LinhaCom(pdf, "Descontos", "-2,5")) << pdf;

  // The end of the closing: the shutdown question answered no, the main
  // window's start checks again.
  EXPECT_NE(std::find(caixa.KDialogs.begin(), caixa.KDialogs.end(), "Deseja desligar o computador?"),
            caixa.KDialogs.end());
  EXPECT_EQ(principal, 1);
}

}  // namespace
