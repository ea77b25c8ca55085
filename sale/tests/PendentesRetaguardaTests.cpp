// What a till leaves unknown on its back office when its way to it dies at
// a commit, the server keeping the transaction prepared: a receivables
// payment, a merge of pre-sales. The till started again settles them as the
// sale screen shows, and the pre-sale queue settles a merge as it opens,
// both by what the server holds (the transaction, then the rows it wrote):
// a payment found written is told as this till's own and its receipt
// printed and booked; a merge is told made or not, its pre-sales in the new
// one or open.
#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>


#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Caixa.h"
#include "Documentos.h"
#include "app/main/Ligacoes.h"
#include "app/BaseRemota.h"
#include "app/Ganchos.h"
#include "app/modulo.h"
#include "app/tests/Ambiente.h"
#include "backoffice/GanchosCaixa.h"
#include "backoffice/contasreceber.h"
#include "backoffice/contasreceber_pgto.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "sale/PreVendasRetaguarda.h"
#include "sale/TelaDaVenda.h"
#include "sale/UFuncoes.h"
#include "sale/prevenda.h"
#include "sale/prevenda_conciliar.h"
#include "sale/venda.h"
#include "testing/ProxyMySQL.h"

namespace {
namespace pendentes {

const char* const NAO_CONFIRMOU =
    "A retaguarda não confirmou a gravação: o recebimento pode ter sido gravado.\rConsulte as contas do cliente antes "
    "de receber outra vez.";
const char* const GRAVADO_NESTE_CAIXA =
    "O recebimento de R$ 100,00 das parcelas de JOANA D'ARC, feito neste caixa, que a retaguarda não havia "
    "confirmado, foi gravado.\rO comprovante e o recibo serão impressos agora.";
const char* const CONCILIACAO_NAO_CONFIRMADA =
    "A retaguarda não respondeu e não foi possível confirmar a conciliação.\rConcilie outra vez quando a retaguarda "
    "responder.";

class PendentesRetaguarda : public ::testing::Test {
protected:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    banco = std::make_unique<TBancoMySQL>("pendentes_");
    PreparaLoja(caixa);
    proxy = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa.Pasta + "retaguarda.sock");
    TIniFile ini(caixa.Pasta + "cfg/cfg.ini");
    ini.WriteString("Retaguarda", "Socket", proxy->Socket());
    ini.WriteString("Retaguarda", "Usuario", "root");
    ini.WriteString("Retaguarda", "TempoLimite", "2");
    caixa.Parametro("BANCO_HOST", "localhost");
    caixa.Parametro("BANCO_CAMINHO_BASE", banco->Nome);
    caixa.Parametro("ATIVA_PRE_VENDA", 0);
    // The hooks the program entry fills, as the program has them.
    Ganchos.AcertaRecebimento = [] { AcertaRecebimento(); };
    Ganchos.EsperaRetaguarda = []() -> std::shared_ptr<void> {
      if (!frmVenda) return std::make_shared<TPassoRemoto>(TBaseRemota::Retaguarda);
      return std::make_shared<TPassoDaVenda>(*frmVenda, TBaseRemota::Retaguarda);
    };
    LigaGerencialAoCaixa();

    // The test's own way to the server, past the proxy.
    TConnectionParams p;
    p.Dialect = TSqlDialect::sdMySQL;
    p.Socket = SocketMySQL();
    p.UserName = "root";
    p.Database = banco->Nome;
    direta.Open(p);
    CriaRetaguarda(direta);
    Servidor("insert into c000000 (codigo, sequencia) values ('000044', 31), ('000042', 7), ('000049', 900), "
             "('000048', 500), ('000032', 9000)");
    Servidor("insert into c000045 (codigo, situacao, data) values ('000001', 1, current_date)");
    Servidor("insert into c000001 (codigo, contasreceber_desconto_permitir, plano_recebto_crediario) values "
             "('000001', 2, '1.01.003')");
    Servidor("insert into c000007 (codigo, nome, cpf) values ('000001', 'JOANA D''ARC', '123.456.789-09'), "
             "('000002', 'CONSUMIDOR FINAL', '')");
    Servidor("insert into c000008 (codigo, nome) values ('000003', 'CARLOS VENDEDOR')");
    Servidor("insert into c000025 (codigo, produto, unidade, cst, aliquota, codbarra, comissao) values "
             "('000006', 'PRODUTO DE QUINZE', 'UN', '000', 18, '7891000100103', 0)");
    Inicia();
  }
  void TearDown() override {
    Ganchos = {};
    GanchosCaixa = {};
    caixa.Formulario = nullptr;
    if (proxy) proxy->Continua();
  }

  // The program started, its sale screen shown.
  void Inicia() {
    caixa.Inicia();
    v = &caixa.Venda();
  }
  // The till gone with its way to the back office: the server keeps what
  // the till had prepared. Its next start reaches the server on a new way.
  void CaixaCai() {
    caixa.Encerra();
    proxy.reset();
    proxy = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa.Pasta + "retaguarda2.sock");
    TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "Socket", proxy->Socket());
  }

  void Servidor(const std::string& sql) { direta.ExecSQL(sql); }
  int64_t Conta(const std::string& sql) {
    TQuery q(&direta, sql);
    q.Open();
    return q.Fields(0).AsInteger();
  }
  // This run's transactions left prepared on the server (their names carry
  // its database's mark).
  std::vector<std::string> Preparadas() { return PreparadasDestaBase(direta); }
  // What an administrator does to free what they hold.
  void DesfazNoServidor() { DesfazPreparadasNoServidor(direta); }
  // The receipt reports written (as PDF: the till prints to a file).
  size_t Comprovantes() const {
    size_t comprovantes = 0;
    for (const std::string& a : Arquivos(caixa.Pasta + "PDF", ".pdf"))
      comprovantes += std::filesystem::path(a).filename().string().starts_with("Recebimento-");
    return comprovantes;
  }
  size_t Vezes(const std::string& texto) const {
    size_t vezes = 0;
    for (const TMensagem& m : caixa.Mensagens) vezes += m.Texto == texto;
    return vezes;
  }

  std::unique_ptr<TBancoMySQL> banco;
  TCaixa caixa;
  TfrmVenda* v = nullptr;
  std::unique_ptr<fake::ProxyMySQL> proxy;
  TConnection direta;
};

// A payment of 100,00 in cash whose commit stops at the server; the till
// goes down before it learns what became of it. Started again, it commits
// it, tells the cashier it was this till's payment and prints and books its
// receipt; the instalment is paid once.
TEST_F(PendentesRetaguarda, APaymentLeftPreparedIsSettledAsTheTillStartsAndItsReceiptPrinted) {
  Servidor("insert into c000049 (codigo, codcliente, codvenda, data_emissao, data_vencimento, valor_original,"
           " valor_atual, valor_pago, documento, tipo, situacao, filtro) values ('0000300/01', '000001', '0000300',"
           " current_date, current_date + interval 3 day, 100, 100, 0, 'CREDIARIO', 'CARTEIRA', 1, 0)");
  {
    Tfrmcontasreceber tela(v);
    tela.FormShow();
    tela.edit1->setText("1");
    tela.edit1Enter();
    ASSERT_EQ(tela.QRCr().size(), 1u);
    tela.Seleciona(0);
    caixa.Formulario = [](QDialog& f) {
      auto* pagamento = dynamic_cast<Tfrmcontasreceber_pgto*>(&f);
      if (!pagamento) return;
      pagamento->rdinheiro->setValue(100);
      pagamento->MeiosExit();
      pagamento->bt_gravar->click();
    };
    proxy->ParaEm("XA COMMIT");
    tela.Receber();
    caixa.Formulario = nullptr;
  }
  ASSERT_FALSE(caixa.Mensagens.empty());
  EXPECT_EQ(caixa.Mensagens.back().Texto, NAO_CONFIRMOU);
  CaixaCai();
  ASSERT_EQ(Preparadas().size(), 1u);
  ASSERT_TRUE(std::filesystem::exists(caixa.Pasta + "recebimento.ini"));
  EXPECT_EQ(Conta("select count(*) from c000050"), 0);

  caixa.Mensagens.clear();
  Inicia();
  EXPECT_EQ(Vezes(GRAVADO_NESTE_CAIXA), 1u);
  EXPECT_FALSE(std::filesystem::exists(caixa.Pasta + "recebimento.ini"));
  EXPECT_TRUE(Preparadas().empty());
  EXPECT_EQ(Conta("select count(*) from c000050"), 1);
  EXPECT_EQ(Conta("select situacao from c000049 where codigo = '0000300/01'"), 2);
  EXPECT_EQ(Conta("select count(*) from c000044"), 1);
  // The receipt report, and the receipt booked at the till at what came in.
  EXPECT_EQ(Comprovantes(), 1u);
  EXPECT_EQ(caixa.Valor("select count(*) from NAO_FISCAL").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(caixa.Valor("select sum(valor) from NAO_FISCAL").AsFloat(), 100);

  // Nothing left to settle: the next start says nothing of it.
  caixa.Encerra();
  caixa.Mensagens.clear();
  Inicia();
  EXPECT_EQ(Vezes(GRAVADO_NESTE_CAIXA), 0u);
  EXPECT_EQ(caixa.Valor("select count(*) from NAO_FISCAL").AsInteger(), 2);
}

// Where a merge left unknown is settled, and whether an administrator undid
// it at the server meanwhile.
struct TAcertoConciliacao {
  const char* Nome;
  bool NaFila;     // as the queue opens (else as the till starts)
  bool Desfeita;   // XA ROLLBACK by hand before
};
void PrintTo(const TAcertoConciliacao& c, std::ostream* os) { *os << c.Nome; }

class ConciliacaoPendente : public PendentesRetaguarda, public ::testing::WithParamInterface<TAcertoConciliacao> {
protected:
  // Two open pre-sales of two customers.
  void CriaPreVendas() {
    Servidor("insert into c000074 (codigo, data, codcliente, codvendedor, codcaixa, total, subtotal, tipo, situacao) "
             "values ('000010', current_date, '000001', '000003', '000001', 15, 15, 0, 1), "
             "('000011', current_date, '000002', '000003', '000001', 15, 15, 0, 1)");
    Servidor("insert into c000075 (codigo, codnota, numeronota, codproduto, qtde, unitario, total, desconto, acrescimo,"
             " unidade, codcliente, codvendedor, movimento, data) values "
             "('000001', '000010', '000010', '000006', 1, 15, 15, 0, 0, 'UN', '000001', '000003', 2, current_date), "
             "('000002', '000011', '000011', '000006', 1, 15, 15, 0, 0, 'UN', '000002', '000003', 2, current_date)");
  }
  std::string Situacoes() {
    TQuery q(&direta, "select codigo, situacao from c000074 order by codigo");
    std::string s;
    for (q.Open(); !q.Eof(); q.Next()) s += q.Fields(0).AsString() + "=" + q.Fields(1).AsString() + " ";
    return s;
  }
  std::string Nota() {
    const Variant nota = caixa.Valor("select PARVAL from CONFIG where PARNOM = 'CONCILIACAO_PENDENTE'");
    return nota.IsNull() ? "" : nota.AsString();
  }
};

// The merge's commit stops at the server and the till goes down; the
// pre-sales end in the new one when the server still held it prepared, and
// open when an administrator undid it, and the cashier is told which, once,
// as the till starts or as the queue opens.
TEST_P(ConciliacaoPendente, AMergeLeftPreparedIsSettledByWhatTheServerHolds) {
  const TAcertoConciliacao& c = GetParam();
  CriaPreVendas();
  {
    TfrmPrevenda_conciliar form(v->Caixa, v);
    for (const TPreVenda& p : PreVendasAbertas(direta)) form.Adiciona(p, ItensPreVenda(direta, p.Codigo));
    proxy->ParaEm("XA COMMIT");
    form.bt_okClick();
    EXPECT_FALSE(form.Conciliada());
  }
  EXPECT_EQ(Vezes(CONCILIACAO_NAO_CONFIRMADA), 1u);
  CaixaCai();
  ASSERT_EQ(Preparadas().size(), 1u);
  if (c.Desfeita) DesfazNoServidor();

  caixa.Mensagens.clear();
  if (c.NaFila) {
    // Started while the back office's server is away: nothing can be asked.
    proxy->Para();
    Inicia();
    EXPECT_NE(Nota(), "");
    proxy->Continua();
    caixa.Formulario = [](QDialog& f) {
      if (dynamic_cast<TfrmPre_Venda*>(&f)) f.reject();
    };
    v->menu_PrevendaClick();
    caixa.Formulario = nullptr;
  } else {
    Inicia();
  }
  const std::string feita = "A conciliação que não pôde ser confirmada foi feita na retaguarda: as suas pré-vendas "
                            "estão na pré-venda nº 000500.";
  const std::string naoFeita = "A conciliação que não pôde ser confirmada não foi feita na retaguarda: as suas "
                               "pré-vendas continuam em aberto.";
  EXPECT_EQ(Vezes(c.Desfeita ? naoFeita : feita), 1u);
  EXPECT_EQ(Vezes(c.Desfeita ? feita : naoFeita), 0u);
  EXPECT_EQ(Nota(), "");
  EXPECT_TRUE(Preparadas().empty());
  EXPECT_EQ(Situacoes(), c.Desfeita ? "000010=1 000011=1 " : "000010=2 000011=2 000500=1 ");
}

INSTANTIATE_TEST_SUITE_P(Acertos, ConciliacaoPendente,
                         ::testing::Values(TAcertoConciliacao{"AoIniciar", false, false},
                                           TAcertoConciliacao{"AoIniciarDesfeita", false, true},
                                           TAcertoConciliacao{"NaFila", true, false},
                                           TAcertoConciliacao{"NaFilaDesfeita", true, true}),
                         [](const auto& info) { return std::string(info.param.Nome); });

}  // namespace pendentes
}  // namespace
