// The back office's server stopped (SIGSTOP: it takes connections and
// answers nothing) or killed for a minute while a till sells: the till
// sells sale after sale on its own database, the cashier waiting on that
// server once at most, as the outage begins; the status line says that the
// back office is away, and that it is back once it answers again; the log
// says both. Back, the till holds its number as before: a till that asks
// for it then is refused. Through the cashier's screen, on a server of the
// test's own of either kind.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "Caixa.h"
#include "Documentos.h"
#include "Importacoes.h"
#include "app/CaixaDaVenda.h"
#include "app/CaixaUnico.h"
#include "app/modulo.h"
#include "app/tests/Ambiente.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "sale/venda.h"
#include "testing/ServidorFirebird.h"
#include "testing/ServidorMariaDB.h"
#include "testing/TestTools.h"

namespace {

using Relogio = std::chrono::steady_clock;

// How long the back office is away.
constexpr std::chrono::seconds kForaDoAr{60};

// The server's fault: stopped, or killed (and started again on its files).
struct TForaDoAr {
  bool Firebird;
  bool Morto;
};

class RetaguardaForaDoAr : public ::testing::TestWithParam<TForaDoAr> {
protected:
  void SetUp() override {
    if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    PreparaLoja(caixa);
    PreparaServidor();
    TConnection raiz;
    raiz.Open(base);
    CriaRetaguarda(raiz);
    raiz.Close();
    caixa.Parametro("BANCO_HOST", Firebird() ? base.Server : "localhost");
    caixa.Parametro("BANCO_CAMINHO_BASE", base.Database);
    TIniFile cfg(caixa.Pasta + "cfg/cfg.ini");
    if (!Firebird()) cfg.WriteString("Retaguarda", "Socket", base.Socket);
    cfg.WriteString("Retaguarda", "Usuario", "root");
    cfg.WriteString("Retaguarda", "SenhaFirebird", base.Password);
    cfg.WriteString("Retaguarda", "TempoLimite", "5");
    caixa.Inicia();
    v = &caixa.Venda();
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected()) << Log();
  }
  void TearDown() override {
    if (mariadb) mariadb->Continua();
    if (firebird) firebird->Continua();
  }
  bool Firebird() const { return GetParam().Firebird; }
  void PreparaServidor() {
    if (Firebird()) {
      firebird = std::make_unique<fake::ServidorFirebird>(pasta.File("firebird"));
      base.Dialect = TSqlDialect::sdFirebird;
      base.Server = firebird->Servidor();
      base.Database = firebird->CriaBase("retaguarda.fdb");
      base.UserName = firebird->Usuario();
      base.Password = firebird->Senha();
      return;
    }
    mariadb = std::make_unique<fake::ServidorMariaDB>(pasta.File("mariadb"));
    base.Dialect = TSqlDialect::sdMySQL;
    base.Socket = mariadb->Socket();
    base.UserName = "root";
    TConnection servidor;
    servidor.Open(base);
    servidor.ExecSQL("create database retaguarda");
    base.Database = "retaguarda";
  }
  fake::ProcessoDoServidor& Servidor() {
    if (firebird) return *firebird;
    return *mariadb;
  }
  void Falha() {
    if (GetParam().Morto)
      Servidor().Mata();
    else
      Servidor().Para();
  }
  void Volta() {
    if (!GetParam().Morto) return Servidor().Continua();
    if (firebird)
      firebird->Inicia();
    else
      mariadb->Inicia();
  }
  std::string Log() { return LeArquivoTexto(caixa.Pasta + "logPDV.txt"); }
  // How many times the screen said that a step waits for the back office
  // to confirm the till's number.
  size_t Esperas() {
    const std::string exibido = LeArquivoTexto(caixa.Pasta + "logDisplay.txt");
    size_t n = 0;
    for (size_t p = exibido.find(kConfirmandoNumero); p != std::string::npos;
         p = exibido.find(kConfirmandoNumero, p + 1))
      ++n;
    return n;
  }
  int64_t Vendas() { return caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(); }
  // A sale of one item paid in cash, as the cashier makes it; the longest
  // noted (a figure, for the log).
  void Vende(const char* codigo) {
    const Relogio::time_point inicio = Relogio::now();
    Digita(v->ed_barra, codigo);
    Enter(v->ed_barra);
    ASSERT_TRUE(v->Venda.Aberta) << Mensagem(*v) << "\n" << Log();
    ConfirmaImportada(*v);
    ASSERT_FALSE(v->Venda.Aberta) << Mensagem(*v) << "\n" << Log();
    maisLonga = std::max(maisLonga, std::chrono::duration<double>(Relogio::now() - inicio).count());
  }
  ::testing::AssertionResult Mostra(const std::string& texto) {
    if (QTest::qWaitFor([&] { return v->lb_retaguarda->text().toStdString() == texto; }, ESPERA_MAXIMA_MS))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "esperou " << ESPERA_MAXIMA_MS / 1000 << " s pela linha de estado \""
                                         << texto << "\"; mostra \"" << v->lb_retaguarda->text().toStdString()
                                         << "\"\no log do caixa:\n" << Log();
  }

  fake::TempDir pasta;
  std::unique_ptr<fake::ServidorFirebird> firebird;
  std::unique_ptr<fake::ServidorMariaDB> mariadb;
  TConnectionParams base;
  TCaixa caixa;
  TfrmVenda* v = nullptr;
  double maisLonga = 0;
};

TEST_P(RetaguardaForaDoAr, OCaixaVendeComASuaBaseEGuardaONumero) {
  Vende("1");
  EXPECT_EQ(v->lb_retaguarda->text().toStdString(), "");
  maisLonga = 0;

  Falha();
  const Relogio::time_point inicio = Relogio::now();
  int64_t vendas = 1;
  // Sale after sale as the outage begins, until the status line says the
  // back office is away: one of them may wait for it, once.
  const auto fora = [&] { return v->lb_retaguarda->text().toStdString() == "RETAGUARDA FORA DO AR"; };
  while (!fora()) {
    ASSERT_LT(Relogio::now() - inicio, std::chrono::milliseconds(ESPERA_MAXIMA_MS))
        << "a linha de estado não disse que a retaguarda está fora do ar\n" << Log();
    Vende(vendas++ % 2 ? "2" : "1");
    QTest::qWait(200);
  }
  // And on, at a cashier's pace, as long as it is away.
  while (Relogio::now() - inicio < kForaDoAr) {
    Vende(vendas++ % 2 ? "2" : "1");
    QTest::qWait(1000);
  }
  EXPECT_TRUE(fora());
  EXPECT_EQ(Vendas(), vendas);
  EXPECT_LE(Esperas(), 1u) << LeArquivoTexto(caixa.Pasta + "logDisplay.txt");
  EXPECT_NE(Log().find("Retaguarda fora do alcance deste caixa"), std::string::npos) << Log();

  Volta();
  ASSERT_TRUE(Mostra("RETAGUARDA DE VOLTA"));
  EXPECT_NE(Log().find("Retaguarda de volta"), std::string::npos) << Log();
  Vende("1");
  EXPECT_EQ(Vendas(), vendas + 1);

  // Another till asking for the number now: the holder renews, and it is
  // refused.
  TConnection outro;
  outro.Open(base);
  EXPECT_THROW(ReservaNumeroCaixa(outro, 1), ECaixaEmUso);
  std::cout << "[          ] " << vendas - 1 << " vendas com a retaguarda fora do ar por "
            << kForaDoAr.count() << " s; " << Esperas() << " espera(s) pela retaguarda; a venda mais longa em "
            << maisLonga << " s" << std::endl;
}

std::string NomeForaDoAr(const ::testing::TestParamInfo<TForaDoAr>& info) {
  return info.param.Firebird ? "Firebird" : "MariaDB";
}

// Apart, so that ctest runs them side by side: each is its outage's length.
INSTANTIATE_TEST_SUITE_P(Parado, RetaguardaForaDoAr,
                         ::testing::Values(TForaDoAr{false, false}, TForaDoAr{true, false}), NomeForaDoAr);
INSTANTIATE_TEST_SUITE_P(Morto, RetaguardaForaDoAr,
                         ::testing::Values(TForaDoAr{false, true}, TForaDoAr{true, true}), NomeForaDoAr);

}  // namespace
