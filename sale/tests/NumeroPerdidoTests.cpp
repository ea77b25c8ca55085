// A till stopped past its bound (a machine suspended, a process stopped)
// while another till with its number takes it: woken, it records, issues
// and prints nothing more under that number, and stops with the refusal's
// message, its open sale kept for its next start. And a till whose session
// holding the number is ended at the server (by an administrator, or a
// network device) at any step of a sale, a till with its number started at
// once: the second is refused, the first records its sale.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>

#include <chrono>
#include <iostream>
#include <string>

#include "Caixa.h"
#include "Importacoes.h"
#include "app/CaixaDaVenda.h"
#include "app/Aplicacao.h"
#include "platform/IniFiles.h"
#include "app/modulo.h"
#include "sale/PassosDaVenda.h"
#include "sale/venda.h"

namespace {

// The bound of both tills: twice this.
constexpr const char* kTempoLimite = "2";

// Where the till of NumeroPerdido stops: with its sale on the payment
// panel, CONFIRMAR not pressed yet; or in the middle of CONFIRMAR, its
// document issued and neither printed nor recorded.
constexpr const char* kPronta = "pronta";

void PreparaCaixa(TCaixa& caixa, const std::string& retaguarda) {
  PreparaCaixaImportacao(caixa, retaguarda, "", tiPreVenda);
  TIniFile(caixa.Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "TempoLimite", kTempoLimite);
}

int64_t Contagem(TCaixa& caixa, const std::string& sql) { return caixa.Valor(sql).AsInteger(); }

}  // namespace

// The till that holds the number: one item, the payment panel, and then
// it stops itself at `parada` (kPronta, or a step of CONFIRMAR). Woken, it
// goes on as a cashier would (CONFIRMAR pressed), and runs until the
// program ends; it writes what it did.
int NumeroPerdido(const char* pasta, const char* parada) {
  TCaixa caixa(pasta, false);
  TfrmVenda& v = IniciaCaixaImportacao(caixa, "");
  if (!frmmodulo->Conexao_server.Connected()) {
    std::cout << "SEM RETAGUARDA" << std::endl;
    return 4;
  }
  ObservadorPassos = [alvo = std::string(parada)](const std::string& p) {
    if (p != alvo) return;
    std::cout << "PARADO EM " << p << std::endl;
    raise(SIGSTOP);
  };
  Digita(v.ed_barra, "1");
  Enter(v.ed_barra);
  Tecla(v.ed_barra, Qt::Key_F3);
  if (std::string(parada) == kPronta) {
    std::cout << "PARADO EM " << kPronta << std::endl;
    raise(SIGSTOP);
  }
  ConfirmaImportada(v);
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ESPERA_MAXIMA_MS);
  while (!Application::Terminated() && std::chrono::steady_clock::now() < limite)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  std::cout << "MENSAGEM " << Mensagem(v) << std::endl;
  for (const std::string& d : caixa.Dialogos) std::cout << "DIALOGO " << d << std::endl;
  return Application::Terminated() ? Application::ExitCode() : 3;
}

// The till that holds the number, held at `passo` of a cash sale of one
// item as a slow printer or authority holds it: its screen waits there for
// a line on its input, the renewal of its number going on meanwhile. It
// goes on as a cashier would, and writes what it recorded.
int NumeroNaSessao(const char* pasta, const char* passo) {
  TCaixa caixa(pasta, false);
  TfrmVenda& v = IniciaCaixaImportacao(caixa, "");
  if (!frmmodulo->Conexao_server.Connected()) {
    std::cout << "SEM RETAGUARDA" << std::endl;
    return 4;
  }
  ObservadorPassos = [alvo = std::string(passo)](const std::string& p) {
    if (p != alvo) return;
    std::cout << "NO PASSO " << p << std::endl;
    std::string linha;
    std::getline(std::cin, linha);
  };
  Digita(v.ed_barra, "1");
  Enter(v.ed_barra);
  ConfirmaImportada(v);
  std::cout << "GRAVADAS " << Contagem(caixa, "select count(*) from cupom") << std::endl;
  for (const std::string& d : caixa.Dialogos) std::cout << "DIALOGO " << d << std::endl;
  return Application::Terminated() ? Application::ExitCode() : 0;
}

struct TNumeroPerdido {
  bool Firebird;
  const char* Parada;
};

class NumeroPerdido_ : public ::testing::TestWithParam<TNumeroPerdido> {};

TEST_P(NumeroPerdido_, OCaixaAcordadoNaoGravaNemImprimeComONumeroTomado) {
  TLojaImportacao loja(GetParam().Firebird);
  if (!loja.Disponivel()) GTEST_SKIP() << "sem servidor MariaDB de teste";
  fake::TempDir raiz;
  const std::string pastaDono = raiz.Path() + "/dono/", pastaOutro = raiz.Path() + "/outro/";
  {
    TCaixa dono(pastaDono);
    PreparaCaixa(dono, loja.Retaguarda);
  }
  TProgramaFilho dono({"--numero-perdido", pastaDono, GetParam().Parada});
  std::string antes;
  ASSERT_TRUE(dono.LeAte("PARADO EM " + std::string(GetParam().Parada) + "\n", antes)) << antes;
  ASSERT_TRUE(dono.Parou());
  // What its printer took while it held the number (the receipt's head, as
  // the sale opened).
  const std::string impresso = fake::ReadBinaryFile(pastaDono + "impressora.txt");

  // A till with the same number, started while the first is stopped: it
  // takes the number once the server shows the holder silent past its
  // bound, and sells under it.
  {
    TCaixa outro(pastaOutro);
    PreparaCaixa(outro, loja.Retaguarda);
    TfrmVenda& v = IniciaCaixaImportacao(outro, "");
    ASSERT_TRUE(outro.Dialogos.empty()) << outro.Dialogos[0];
    ASSERT_TRUE(frmmodulo->Conexao_server.Connected()) << fake::ReadBinaryFile(pastaOutro + "logPDV.txt");
    Digita(v.ed_barra, "1");
    Enter(v.ed_barra);
    ConfirmaImportada(v);
    EXPECT_EQ(Contagem(outro, "select count(*) from cupom where numero = '000123'"), 1);
    EXPECT_FALSE(v.Venda.Aberta);

    // The first till woken: it learns that its number was taken before
    // it prints or records, and stops with the message.
    dono.Continua();
    std::string resto;
    EXPECT_EQ(dono.Espera(resto), 1) << resto << fake::ReadBinaryFile(pastaDono + "logPDV.txt");
    EXPECT_NE(resto.find("DIALOGO O caixa número 001 já está aberto em outro computador"), std::string::npos)
        << resto;
    EXPECT_NE(fake::ReadBinaryFile(pastaDono + "logPDV.txt").find("número tomado pela sessão"), std::string::npos);
    // It said that it waited for the back office before it was refused.
    EXPECT_NE(fake::ReadBinaryFile(pastaDono + "logDisplay.txt").find(kConfirmandoNumero), std::string::npos)
        << fake::ReadBinaryFile(pastaDono + "logDisplay.txt");
  }
  // Its sale neither recorded nor printed past its head, and kept open.
  TCaixa depois(pastaDono, false);
  EXPECT_EQ(Contagem(depois, "select count(*) from cupom"), 0);
  EXPECT_EQ(Contagem(depois, "select count(*) from cupom_temp"), 1);
  EXPECT_EQ(fake::ReadBinaryFile(depois.PortaImpressora()), impresso);
}

INSTANTIATE_TEST_SUITE_P(Casos, NumeroPerdido_,
                         ::testing::Values(TNumeroPerdido{false, kPronta},
                                           TNumeroPerdido{false, PASSO_DOCUMENTO_EMITIDO},
                                           TNumeroPerdido{true, kPronta},
                                           TNumeroPerdido{true, PASSO_DOCUMENTO_EMITIDO}),
                         [](const auto& info) {
                           return std::string(info.param.Firebird ? "Firebird" : "MariaDB") + "_" +
                                  info.param.Parada;
                         });

struct TSessaoEncerrada {
  bool Firebird;
  const char* Passo;
};

class SessaoEncerrada_ : public ::testing::TestWithParam<TSessaoEncerrada> {};

// The session that holds the number ended at the server while its till
// sells (held at a step: the sale opened, its document issued, its receipt
// printed), and a till with the same number started at once: that till
// waits for the holder, which comes back on a new session at its next
// renewal, and is refused; the holder records its sale. No rule lets the
// second take the number while the first may still act under it.
TEST_P(SessaoEncerrada_, OOutroCaixaEhRecusadoEODonoGravaASuaVenda) {
  TLojaImportacao loja(GetParam().Firebird);
  if (!loja.Disponivel()) GTEST_SKIP() << "sem servidor MariaDB de teste";
  fake::TempDir raiz;
  const std::string pastaDono = raiz.Path() + "/dono/", pastaOutro = raiz.Path() + "/outro/";
  {
    TCaixa dono(pastaDono);
    PreparaCaixa(dono, loja.Retaguarda);
  }
  TProgramaFilho dono({"--numero-na-sessao", pastaDono, GetParam().Passo});
  std::string antes;
  ASSERT_TRUE(dono.LeAte("NO PASSO " + std::string(GetParam().Passo) + "\n", antes)) << antes;

  // Ended as an administrator ends it.
  {
    TConnection servidor;
    servidor.Open(ParametrosDaBase(loja.Retaguarda));
    TQuery q(&servidor, "select sessao from quorsys_caixas where caixa = '001'");
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    servidor.EndSession(q.Fields(0).AsInteger());
  }
  {
    TCaixa outro(pastaOutro);
    PreparaCaixa(outro, loja.Retaguarda);
    IniciaCaixaImportacao(outro, "");
    ASSERT_EQ(outro.Dialogos.size(), 1u) << fake::ReadBinaryFile(pastaOutro + "logPDV.txt");
    EXPECT_EQ(outro.Dialogos[0].find("O caixa número 001 já está aberto em outro computador"), 0u)
        << outro.Dialogos[0];
    EXPECT_TRUE(Application::Terminated());
    EXPECT_EQ(Application::ExitCode(), 1);
  }

  ASSERT_TRUE(dono.Escreve("\n"));
  std::string resto;
  EXPECT_EQ(dono.Espera(resto), 0) << resto << fake::ReadBinaryFile(pastaDono + "logPDV.txt");
  EXPECT_NE(resto.find("GRAVADAS 1\n"), std::string::npos) << resto;
  EXPECT_EQ(resto.find("DIALOGO"), std::string::npos) << resto;
  EXPECT_NE(fake::ReadBinaryFile(pastaDono + "logPDV.txt").find("renovada de novo, numa sessão nova"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Passos, SessaoEncerrada_,
                         ::testing::Values(TSessaoEncerrada{false, PASSO_VENDA_ABERTA},
                                           TSessaoEncerrada{false, PASSO_DOCUMENTO_EMITIDO},
                                           TSessaoEncerrada{false, PASSO_DOCUMENTO_IMPRESSO},
                                           TSessaoEncerrada{true, PASSO_VENDA_ABERTA},
                                           TSessaoEncerrada{true, PASSO_DOCUMENTO_EMITIDO},
                                           TSessaoEncerrada{true, PASSO_DOCUMENTO_IMPRESSO}),
                         [](const auto& info) {
                           return std::string(info.param.Firebird ? "Firebird" : "MariaDB") + "_" +
                                  info.param.Passo;
                         });
