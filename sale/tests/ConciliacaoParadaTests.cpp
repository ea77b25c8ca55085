// The merge of pre-sales (F5 in the queue, OK on the merge form) with the
// back office reached through a proxy that cuts the connection or stops
// answering at a chosen statement: the merged pre-sales are taken and the
// new one written together or not at all; an answer lost is learnt from the
// server at once; a server that stops is given up within the time-out, the
// screen painting meanwhile, the cashier told once, and what it left is
// learnt by the next merge, so that every pre-sale ends either in the one
// merged pre-sale or open, and nothing stays held.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Caixa.h"
#include "Documentos.h"
#include "app/BaseRemota.h"
#include "app/Ganchos.h"
#include "app/modulo.h"
#include "app/tests/Ambiente.h"
#include "app/tests/EsperaNaTela.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "sale/PreVendasRetaguarda.h"
#include "sale/TelaDaVenda.h"
#include "sale/prevenda_conciliar.h"
#include "sale/venda.h"
#include "testing/ProxyMySQL.h"

namespace {

using Relogio = std::chrono::steady_clock;

double Desde(Relogio::time_point inicio) { return std::chrono::duration<double>(Relogio::now() - inicio).count(); }

// The back office's time-out here; a step waits on it for that long at
// most, and a message shown waits a moment more: well inside LIMITE.
constexpr int TEMPO_LIMITE = 2;
constexpr double LIMITE = 3 * TEMPO_LIMITE;

const char* const NAO_REALIZADA = "A retaguarda não respondeu e a conciliação não foi realizada. Tente outra vez.";
const char* const NAO_CONFIRMADA =
    "A retaguarda não respondeu e não foi possível confirmar a conciliação.\rConcilie outra vez quando a retaguarda "
    "responder.";

// The screen's thread while the till waits: a timer of its own ticking,
// and the ticks that found the message line saying that it waits.
class TTela {
public:
  explicit TTela(const TfrmVenda& v) {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this, &v] {
      ++Ticks;
      if (Mensagem(v).starts_with("AGUARDE...")) ++Esperando;
    });
    FTimer.start();
  }
  int Ticks = 0, Esperando = 0;

private:
  QTimer FTimer;
};

class ConciliacaoParada : public ::testing::Test {
protected:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    banco = std::make_unique<TBancoMySQL>("conciliacao_");
    PreparaLoja(caixa);
    proxy = std::make_unique<fake::ProxyMySQL>(SocketMySQL(), caixa.Pasta + "retaguarda.sock");
    TIniFile ini(caixa.Pasta + "cfg/cfg.ini");
    ini.WriteString("Retaguarda", "Socket", proxy->Socket());
    ini.WriteString("Retaguarda", "Usuario", "root");
    ini.WriteString("Retaguarda", "TempoLimite", IntToStr(TEMPO_LIMITE));
    caixa.Parametro("BANCO_HOST", "localhost");
    caixa.Parametro("BANCO_CAMINHO_BASE", banco->Nome);
    caixa.Parametro("ATIVA_PRE_VENDA", 0);
    caixa.Inicia();
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected());
    v = &caixa.Venda();
    // The merge waits as the sale screen shows its steps.
    Ganchos.EsperaRetaguarda = [this] { return std::make_shared<TPassoDaVenda>(*v, TBaseRemota::Retaguarda); };

    // The test's own way to the server, past the proxy; a row held is
    // reported at once rather than waited for.
    TConnectionParams p = frmmodulo->Conexao_server.Params();
    p.Socket = SocketMySQL();
    direta.Open(p);
    direta.ExecSQL("set session innodb_lock_wait_timeout = 1");
    CriaRetaguarda(direta);
    Servidor("insert into c000000 (codigo, sequencia) values ('000048', 500), ('000032', 9000)");
    Servidor("insert into c000007 (codigo, nome) values ('000001', 'CONSUMIDOR FINAL'), ('000002', 'JOANA D''ARC')");
    Servidor("insert into c000008 (codigo, nome) values ('000003', 'CARLOS VENDEDOR')");
    Servidor("insert into c000025 (codigo, produto, unidade, cst, aliquota, codbarra, comissao) values "
             "('000001', 'ARROZ TIPO 1 5KG', 'UN', '000', 18, '7891234567895', 0), "
             "('000006', 'PRODUTO DE QUINZE', 'UN', '000', 18, '7891000100103', 0)");
    CriaPreVendas();
    // As the queue listed them when the cashier chose them.
    for (const TPreVenda& p : PreVendasAbertas(direta)) listadas.push_back({p, ItensPreVenda(direta, p.Codigo)});
    ASSERT_EQ(listadas.size(), 2u);
  }
  void TearDown() override {
    Ganchos.EsperaRetaguarda = nullptr;
    if (proxy) proxy->Continua();
  }

  void Servidor(const std::string& sql) { direta.ExecSQL(sql); }
  Variant ValorServidor(const std::string& sql) {
    TQuery q(&direta, sql);
    q.Open();
    return q.IsEmpty() ? Variant() : q.Fields(0).Value();
  }
  // Two open pre-sales of two customers, and nothing else.
  void CriaPreVendas() {
    Servidor("delete from c000074");
    Servidor("delete from c000075");
    Servidor("insert into c000074 (codigo, data, codcliente, codvendedor, codcaixa, total, subtotal, tipo, situacao) "
             "values ('000010', current_date, '000001', '000003', '000001', 15, 15, 0, 1), "
             "('000011', current_date, '000002', '000003', '000001', 21.99, 21.99, 0, 1)");
    Servidor("insert into c000075 (codigo, codnota, numeronota, codproduto, qtde, unitario, total, desconto, acrescimo,"
             " unidade, codcliente, codvendedor, movimento, data) values "
             "('000001', '000010', '000010', '000006', 1, 15, 15, 0, 0, 'UN', '000001', '000003', 2, current_date), "
             "('000002', '000011', '000011', '000001', 1, 21.99, 21.99, 0, 0, 'UN', '000002', '000003', 2, "
             "current_date)");
  }

  // OK on the merge form of the two pre-sales as the queue listed them:
  // the new pre-sale's code when it was made.
  std::optional<std::string> Concilia() {
    TfrmPrevenda_conciliar form(v->Caixa);
    for (const auto& [p, itens] : listadas) form.Adiciona(p, itens);
    form.bt_okClick();
    return form.Conciliada();
  }

  // A merged pre-sale as the back office shows it.
  std::string Estado(const std::string& codigo) {
    TQuery q(&direta, "select situacao, cupom_fiscal from c000074 where codigo = :c");
    q.ParamByName("c").SetString(codigo);
    q.Open();
    if (q.IsEmpty()) return "ausente";
    return "situacao=" + q.Fields(0).AsString() + " marca=" + q.Fields(1).AsString();
  }
  // The pre-sales the merges wrote, and the open ones among them.
  int64_t Novas() { return ValorServidor("select count(*) from c000074 where codigo > '000011'").AsInteger(); }
  int64_t NovasAbertas() {
    return ValorServidor("select count(*) from c000074 where codigo > '000011' and situacao = 1").AsInteger();
  }
  // Transactions this run left prepared on the server (their names carry
  // its database's mark).
  int Preparadas() { return static_cast<int>(PreparadasDestaBase(direta).size()); }
  // The till's note of a merge whose outcome it does not know yet.
  std::string Pendente() {
    const Variant nota = caixa.Valor("select PARVAL from CONFIG where PARNOM = 'CONCILIACAO_PENDENTE'");
    return nota.IsNull() ? "" : nota.AsString();
  }
  // Another till takes the pre-sale as a sale does: whether it got it (a
  // row still held raises).
  bool OutroCaixaToma(const std::string& codigo) {
    TQuery q(&direta,
             "update c000074 set situacao = 2, cupom_fiscal = '002-000001' where codigo = :c and situacao = 1");
    q.ParamByName("c").SetString(codigo);
    return q.ExecSQL() > 0;
  }
  // The messages that say that the back office did not answer.
  int AvisosDeSilencio() {
    int avisos = 0;
    for (const TMensagem& m : caixa.Mensagens) avisos += m.Texto.find("não respondeu") != std::string::npos;
    return avisos;
  }
  // The till's log, empty until it writes the first line.
  std::string Log() { return LeArquivoTexto(caixa.Pasta + "logPDV.txt"); }
  size_t Vezes(const std::string& texto) {
    const std::string log = Log();
    size_t vezes = 0;
    for (size_t i = log.find(texto); i != std::string::npos; i = log.find(texto, i + 1)) ++vezes;
    return vezes;
  }

  // Every merged pre-sale is in the one new pre-sale, which is open and
  // held by nobody: another till takes it.
  void ConciliadasUmaVez() {
    EXPECT_EQ(Estado("000010"), "situacao=2 marca=001-000000");
    EXPECT_EQ(Estado("000011"), "situacao=2 marca=001-000000");
    ASSERT_EQ(Novas(), 1);
    EXPECT_EQ(NovasAbertas(), 1);
    const std::string nova = ValorServidor("select codigo from c000074 where codigo > '000011'").AsString();
    EXPECT_EQ(ValorServidor("select count(*) from c000075 where numeronota = '" + nova + "'").AsInteger(), 2);
    EXPECT_DOUBLE_EQ(ValorServidor("select total from c000074 where codigo = '" + nova + "'").AsFloat(), 36.99);
    EXPECT_EQ(Preparadas(), 0);
    EXPECT_EQ(Pendente(), "");
    EXPECT_TRUE(OutroCaixaToma(nova));
  }
  // Nothing merged: both pre-sales open, and held by nobody.
  void NadaConciliado() {
    EXPECT_EQ(Estado("000010").substr(0, 10), "situacao=1");
    EXPECT_EQ(Estado("000011").substr(0, 10), "situacao=1");
    EXPECT_EQ(Novas(), 0);
    EXPECT_EQ(Preparadas(), 0);
    EXPECT_EQ(Pendente(), "");
    EXPECT_TRUE(OutroCaixaToma("000010"));
    EXPECT_TRUE(OutroCaixaToma("000011"));
  }

  std::unique_ptr<TBancoMySQL> banco;
  TCaixa caixa;
  TfrmVenda* v = nullptr;
  std::unique_ptr<fake::ProxyMySQL> proxy;
  TConnection direta;
  std::vector<std::pair<TPreVenda, std::vector<TItemRetaguarda>>> listadas;
};

// The merge as it goes: the pre-sales taken and the new one written in one
// transaction, committed in two phases; the queue's new pre-sale has every
// item; the till notes nothing pending.
TEST_F(ConciliacaoParada, AMergeTakesItsPreSalesAndWritesTheNewOneInOneTransaction) {
  ASSERT_EQ(Concilia(), "000500");
  EXPECT_TRUE(caixa.Mensagens.empty());
  std::vector<std::string> passos;
  for (const std::string& c : proxy->Comandos())
    for (const char* passo : {"XA START", "update c000074", "insert into c000074", "insert into c000075",
                              "XA PREPARE", "XA COMMIT"})
      if (UpperCase(c).starts_with(UpperCase(passo))) passos.push_back(passo);
  EXPECT_EQ(passos, (std::vector<std::string>{"XA START", "update c000074", "update c000074", "insert into c000074",
                                              "insert into c000075", "insert into c000075", "XA PREPARE",
                                              "XA COMMIT"}));
  EXPECT_EQ(ValorServidor("select codcliente from c000074 where codigo = '000500'").AsString(), "000001");
  ConciliadasUmaVez();
}

// A pre-sale another till concluded after the queue listed it stops the
// merge as it always did, and nothing is taken or written.
TEST_F(ConciliacaoParada, APreSaleAnotherTillConcludedStopsTheMergeTakingNothing) {
  ASSERT_TRUE(OutroCaixaToma("000011"));
  EXPECT_FALSE(Concilia());
  EXPECT_TRUE(caixa.Mostrou("A pré-venda nº 000011 já foi concluída ou cancelada em outro caixa!\rConciliação não "
                            "realizada."));
  EXPECT_EQ(Estado("000010").substr(0, 10), "situacao=1");
  EXPECT_EQ(Estado("000011"), "situacao=2 marca=002-000001");
  EXPECT_EQ(Novas(), 0);
  EXPECT_EQ(Preparadas(), 0);
  EXPECT_EQ(Pendente(), "");
}

// Where the merge's commit is cut (its answer lost, the server alive), and
// whether the merge was made then.
struct TCorte {
  const char* Comando;
  fake::ProxyMySQL::Corte Quando;
  bool Feita;
};
constexpr TCorte kCortes[] = {
    {"XA PREPARE", fake::ProxyMySQL::Corte::AntesDoServidor, false},
    {"XA PREPARE", fake::ProxyMySQL::Corte::DepoisDoServidor, true},
    {"COMMIT", fake::ProxyMySQL::Corte::AntesDoServidor, true},
    {"COMMIT", fake::ProxyMySQL::Corte::DepoisDoServidor, true},
};

// The connection cut at each phase of the merge's commit: the till learns
// from the server at once whether it was made, and says so; the merge is
// made exactly once or not at all, each pre-sale in the new one or open.
TEST_F(ConciliacaoParada, AMergeCutAtItsCommitIsDoneExactlyOnceOrNotAtAll) {
  for (const TCorte& corte : kCortes) {
    SCOPED_TRACE(std::string(corte.Comando) +
                 (corte.Quando == fake::ProxyMySQL::Corte::AntesDoServidor ? " before the server" : " after the server"));
    CriaPreVendas();
    caixa.Mensagens.clear();
    proxy->CortaEm(corte.Comando, corte.Quando, "insert into c000075");
    const Relogio::time_point inicio = Relogio::now();
    const std::optional<std::string> conciliada = Concilia();
    EXPECT_LT(Desde(inicio), LIMITE);
    EXPECT_TRUE(proxy->Cortou());
    EXPECT_EQ(conciliada.has_value(), corte.Feita);
    if (corte.Feita) {
      EXPECT_TRUE(caixa.Mensagens.empty());
      ConciliadasUmaVez();
    } else {
      ASSERT_EQ(caixa.Mensagens.size(), 1u);
      EXPECT_EQ(caixa.Mensagens[0].Texto, NAO_REALIZADA);
      NadaConciliado();
    }
  }
}

// Where the server stops answering during the merge, and whether the till
// can know, once it is given up, that nothing was made.
struct TParada {
  const char* Comando;
  bool Incerta;
};
constexpr TParada kParadas[] = {
    {"update c000074 set situacao = 2", false},
    {"XA PREPARE", true},
    {"XA COMMIT", true},
};

// The server stops at each statement of the merge that decides it: the
// step gives up within the time-out, the screen painting and saying that it
// waits, and the cashier is told once (that nothing was done, or that it
// could not be confirmed). Once the server answers, the merge tried again
// learns first what the one given up did: the pre-sales end in one new
// pre-sale, and nothing is left held.
TEST_F(ConciliacaoParada, AMergeOnAStoppedServerIsGivenUpWithinTheTimeOutAndLeavesNothingHeld) {
  for (const TParada& parada : kParadas) {
    SCOPED_TRACE(parada.Comando);
    CriaPreVendas();
    caixa.Mensagens.clear();
    proxy->ParaEm(parada.Comando);
    const size_t interrompidos = Vezes("o passo interrompido terminou");
    const size_t desistidos = Vezes("segundos; o passo foi interrompido");
    std::optional<std::string> conciliada;
    double tempo = 0;
    int ticks = 0, esperando = 0;
    {
      const TTela tela(*v);
      const Relogio::time_point inicio = Relogio::now();
      conciliada = Concilia();
      tempo = Desde(inicio);
      ticks = tela.Ticks;
      esperando = tela.Esperando;
    }
    EXPECT_TRUE(proxy->Parado());
    EXPECT_LT(tempo, LIMITE);
    EXPECT_GT(ticks, 0);
    EXPECT_GT(esperando, 0);
    EXPECT_FALSE(conciliada);
    ASSERT_EQ(caixa.Mensagens.size(), 1u);
    EXPECT_EQ(caixa.Mensagens[0].Texto, parada.Incerta ? NAO_CONFIRMADA : NAO_REALIZADA);
    EXPECT_EQ(Pendente().empty(), !parada.Incerta);

    proxy->Continua();
    // A work given up ends on its own once the server answers; one whose
    // own read time-out came first has ended already.
    if (Vezes("segundos; o passo foi interrompido") > desistidos)
      EsperaNaTela([&] { return Vezes("o passo interrompido terminou") > interrompidos; },
                   "o fim do passo interrompido, no log", [&] { return fake::Cauda(Log()); });
    if (!parada.Incerta) {
      NadaConciliado();
      CriaPreVendas();
    }
    // The queue still lists the pre-sales: the cashier merges them again.
    caixa.Mensagens.clear();
    conciliada = Concilia();
    if (!conciliada) {
      // The merge given up was made: told, and this one not tried.
      ASSERT_EQ(caixa.Mensagens.size(), 1u);
      EXPECT_NE(caixa.Mensagens[0].Texto.find("A conciliação que não pôde ser confirmada foi feita na retaguarda"),
                std::string::npos)
          << caixa.Mensagens[0].Texto;
    } else {
      EXPECT_TRUE(caixa.Mensagens.empty());
    }
    ConciliadasUmaVez();
  }
}

}  // namespace
