// Nothing is lost when the till dies in the middle of a confirmation: a sale
// paid by debit card, with an NFC-e or with a SAT CF-e, is killed (SIGKILL)
// at each step of its confirmation, the till is started again, and
// afterwards the database, the fake PayGo Web library's journal, the fake
// tax authority or the emulated SAT's journal, and the document folders show
// one sale record, one document issued once, one card confirmed and every
// other card transaction undone. A sale imported from a document of each
// kind is killed the same way: the document is charged once.
#include <gtest/gtest.h>

#include <signal.h>

#include <QLabel>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "Caixa.h"
#include "Documentos.h"
#include "Importacoes.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "app/Ganchos.h"
#include "app/IntegracaoTEF.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/UFuncoes.h"
#include "sale/venda.h"
#include "sat/extrato/VexoSATExtratoFortesFr.h"
#include "tef/VexoTEFPayGoComum.h"
#include "testing/CupsServer.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/PGWebFalsa.h"
#include "testing/SefazNFe.h"

namespace {

// Every question answered "Sim": the pending card of a finished sale is
// confirmed, the unfinished sale is gone on with.
void RespondeSim(TCaixa& caixa) {
  Dialogos::DefinirRespondedores(
      [&caixa](const TMensagem& m) {
        caixa.Mensagens.push_back(m);
        return m.Botoes == TBotoesMensagem::bmSimNao ? TRespostaMensagem::rmSim : TRespostaMensagem::rmOk;
      },
      [](QDialog&) {});
}

TfrmVenda& AbreCaixa(TCaixa& caixa) {
  caixa.Fiscal = 1;
  caixa.Inicia();
  LigaTEF(caixa);
  return caixa.Venda();
}

}  // namespace

// The till that dies: the sale of 15,00 of seller 7 paid by debit card,
// killed when the confirmation reaches the step.
int VendaComFalha(const char* pasta, const char* passo) {
  TCaixa caixa(pasta, false);
  // A till that asks for the seller as each sale opens: the cashier picks 7.
  caixa.Parametro("IDENTIFICA_VENDEDOR", 0);
  TfrmVenda& v = AbreCaixa(caixa);
  Ganchos.Vendedor = [](int& codigo, std::string& nome) {
    codigo = 7;
    nome = "BIA";
    return true;
  };
  const std::string alvo = passo;
  ObservadorPassos = [&alvo](const std::string& p) {
    if (p != alvo) return;
    std::cout << "MORTO EM " << p << std::endl;
    raise(SIGKILL);
  };
  Registra(v, {"6"});
  Paga(v, 2, 15);
  std::cout << "NAO MORREU" << std::endl;
  return 3;
}

// The till started again in the same folder: whatever sale is still open
// is paid again, as a cashier would.
int VendaReiniciada(const char* pasta) {
  TCaixa caixa(pasta, false);
  RespondeSim(caixa);
  TfrmVenda& v = AbreCaixa(caixa);
  if (v.Venda.Aberta) {
    std::cout << "VENDA CONTINUADA" << std::endl;
    Paga(v, 2, 15);
  }
  std::cout << (v.Venda.Aberta ? "VENDA ABERTA" : "VENDA FECHADA") << std::endl;
  for (const TMensagem& m : caixa.Mensagens) std::cout << "MENSAGEM " << m.Texto << std::endl;
  IntegracaoTEF().VexoTEFD1.DesInicializar(gpPayGoWeb);
  // What waits for the printer goes, as the program does when it ends.
  ImpressaoDoCaixa(frmmodulo->CaixaDaVenda()).Esvazia();
  return 0;
}

namespace {

const char* const CPassos[] = {PASSO_CARTOES_APROVADOS, PASSO_DOCUMENTO_ENVIADO, PASSO_DOCUMENTO_EMITIDO,
                               PASSO_DOCUMENTO_IMPRESSO, PASSO_REGISTROS_GRAVADOS, PASSO_CARTOES_CONFIRMADOS};

// What the print spool still holds: each file's name and first line.
std::string NoSpool(const std::string& pasta) {
  std::string r;
  for (const auto& e : std::filesystem::directory_iterator(pasta + "Impressao")) {
    const std::string conteudo = fake::ReadBinaryFile(e.path().string());
    r += e.path().filename().string() + ": " + conteudo.substr(0, conteudo.find('\n')) + "\n";
  }
  return r;
}

// The till killed at the step and started again; what the restart wrote.
std::string MorreEReinicia(const std::string& pasta, const char* passo) {
  std::string saida;
  EXPECT_EQ(ProgramaFilho({"--venda-falha", pasta, passo}, saida), -2) << saida;
  EXPECT_NE(saida.find(std::string("MORTO EM ") + passo), std::string::npos) << saida;
  std::string reinicio;
  EXPECT_EQ(ProgramaFilho({"--venda-reiniciada", pasta}, reinicio), 0) << reinicio;
  EXPECT_NE(reinicio.find("VENDA FECHADA"), std::string::npos) << reinicio;
  return reinicio;
}

// One sale record of 15,00 of the seller chosen as it opened, with its item
// and payment; nothing left to recover.
void UmaVendaSemResiduos(TCaixa& caixa, const std::string& reinicio) {
  auto conta = [&](const std::string& sql) { return caixa.Valor(sql).AsInteger(); };
  ASSERT_EQ(conta("select count(*) from cupom"), 1) << reinicio;
  EXPECT_EQ(conta("select cancelado from cupom"), 0);
  EXPECT_EQ(conta("select cod_vendedor from cupom"), 7);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom").AsFloat(), 15);
  EXPECT_EQ(conta("select count(*) from cupom_item"), 1);
  EXPECT_EQ(conta("select count(*) from cupom_forma"), 1);
  EXPECT_EQ(conta("select count(*) from cupom_temp"), 0);
  EXPECT_EQ(conta("select count(*) from cupom_item_temp"), 0);
  EXPECT_EQ(conta("select count(*) from cupom_forma where cod_cupom = 'temp'"), 0);
}

// One card confirmed; every other approval undone; nothing pending.
void UmCartaoConfirmado(fake::PGWebFalsa& tef, const std::string& reinicio) {
  const auto aprovadas = tef.Chamadas("Resultado|aprovada|");
  int confirmadas = 0, desfeitas = 0;
  for (const std::string& c : tef.Chamadas("PW_iConfirmation|")) {
    const std::string status = fake::PGWebFalsa::Campos(c).at(1);
    if (status == std::to_string(PWCNF_CNF_AUTO) || status == std::to_string(PWCNF_CNF_MANU_AUT))
      ++confirmadas;
    else
      ++desfeitas;
  }
  EXPECT_EQ(confirmadas, 1) << reinicio;
  EXPECT_EQ(static_cast<int>(aprovadas.size()), confirmadas + desfeitas) << reinicio;
  EXPECT_TRUE(tef.Pendentes().empty());
}

class Falhas : public ::testing::TestWithParam<const char*> {};

TEST_P(Falhas, MortoNoPassoReiniciaSemPerderNemCobrarDuasVezes) {
  fake::TempDir raiz;
  const std::string pasta = raiz.Path() + "/";
  fake::SefazNFe sefaz(nfeteste::CPastaSchemas);
  {
    TCaixa preparo(pasta);
    PreparaLoja(preparo);
    PreparaNFCe(preparo, sefaz);
    PreparaTEF(preparo);
  }
  fake::PGWebFalsa tef(pasta + "TEF/PGWeb");
  tef.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|aprovada\n");

  const std::string reinicio = MorreEReinicia(pasta, GetParam());

  TCaixa caixa(pasta, false);
  auto conta = [&](const std::string& sql) { return caixa.Valor(sql).AsInteger(); };
  UmaVendaSemResiduos(caixa, reinicio);
  // Number 41 authorised once, 42 next.
  EXPECT_EQ(conta("select nfce_num from cupom"), 41);
  EXPECT_EQ(conta("select offline from cupom"), 0);
  EXPECT_EQ(conta("select nfce_numero from parametros"), 42);
  const std::string chave = caixa.Valor("select chave_nfce from cupom").AsString();
  EXPECT_EQ(sefaz.DocumentStatus(chave), 100);
  EXPECT_EQ(AutorizacoesPedidas(sefaz), 1);
  EXPECT_EQ(Arquivos(pasta + "NFCe/Transmitidas", "-nfe.xml").size(), 1u);
  EXPECT_TRUE(Arquivos(pasta + "NFCe/Contingencias", "-nfe.xml").empty());
  EXPECT_EQ(conta("select count(*) from nfce_pendente"), 0);
  UmCartaoConfirmado(tef, reinicio);
}

INSTANTIATE_TEST_SUITE_P(Passos, Falhas, ::testing::ValuesIn(CPassos),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// The same with the SAT: the emulated SAT keeps its state in the till's
// folder, as a device outlives the till, and its journal shows one sale sent.
class FalhasSAT : public ::testing::TestWithParam<const char*> {
protected:
  void TearDown() override { unsetenv("QUORSYS_SAT_EMULADOR_ESTADO"); }
};

TEST_P(FalhasSAT, MortoNoPassoReiniciaComUmCFeSo) {
  fake::TempDir raiz;
  const std::string pasta = raiz.Path() + "/";
  setenv("QUORSYS_SAT_EMULADOR_ESTADO", (pasta + "sat.estado").c_str(), 1);
  {
    TCaixa preparo(pasta);
    PreparaLoja(preparo);
    PreparaSAT(preparo);
    PreparaTEF(preparo);
  }
  fake::PGWebFalsa tef(pasta + "TEF/PGWeb");
  tef.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|aprovada\n");

  const std::string reinicio = MorreEReinicia(pasta, GetParam());

  TCaixa caixa(pasta, false);
  UmaVendaSemResiduos(caixa, reinicio);
  EXPECT_EQ(caixa.Valor("select offline from cupom").AsInteger(), 0);
  EXPECT_GT(caixa.Valor("select nfce_num from cupom").AsInteger(), 0);
  EXPECT_TRUE(FileExists(caixa.Valor("select chave_nfce from cupom").AsString()));
  const std::string diario = DiarioEmuladorSAT();
  EXPECT_EQ(Chamadas(diario, "EnviarDadosVenda"), 1) << reinicio << "\n" << diario;
  // Killed once the SAT had answered: the restart asked the SAT for that
  // session's answer.
  if (std::string(GetParam()) == PASSO_DOCUMENTO_ENVIADO) EXPECT_EQ(Chamadas(diario, "ConsultarNumeroSessao"), 1) << diario;
  UmCartaoConfirmado(tef, reinicio);
}

INSTANTIATE_TEST_SUITE_P(Passos, FalhasSAT, ::testing::ValuesIn(CPassos),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// The same with the till's receipt printer on a print queue (the raw
// receipt's lines and the document's copy), killed at each step and also
// once the queue took the copy, before the till let go of it: after the
// restart the queue has printed the document's copy once, and each part of
// the raw receipt once (a receipt cut off by the stop goes in two jobs:
// what was printed before it, and the rest).
const char* const CPassosFila[] = {PASSO_CARTOES_APROVADOS, PASSO_DOCUMENTO_ENVIADO,  PASSO_DOCUMENTO_EMITIDO,
                                   PASSO_DOCUMENTO_IMPRESSO, PASSO_REGISTROS_GRAVADOS, PASSO_CARTOES_CONFIRMADOS,
                                   PASSO_COPIAS_IMPRESSAS};

// The jobs the queue printed: the document's copies titled so, and the raw
// receipt's lines, in the order they went.
struct TImpresso {
  int Copias = 0;
  std::string Recibo;
};
TImpresso Impresso(fake::CupsServer& cups, const std::string& fila, const std::string& titulo) {
  TImpresso r;
  const int tomados = cups.JobsTaken(fila);
  // Raises, naming the queue and what it printed, when they never come.
  const std::vector<fake::CupsServer::Job> impressos = cups.WaitForJobs(fila, tomados);
  for (const fake::CupsServer::Job& j : impressos) {
    if (j.Title == titulo) ++r.Copias;
    if (j.Title.rfind("Impressão ", 0) == 0) r.Recibo += j.Bytes;
  }
  return r;
}

int Vezes(const std::string& texto, const std::string& trecho) {
  int n = 0;
  for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
  return n;
}

// The receipt's header, its item and its end each once.
void ReciboUmaVez(const std::string& recibo, const std::string& reinicio) {
  EXPECT_EQ(Vezes(recibo, "P R O D U T O"), 1) << reinicio << recibo;
  EXPECT_EQ(Vezes(recibo, "VL. PAGO"), 1) << reinicio << recibo;
}

// One print server for the suite (its start is much of a case's set-up),
// and a queue of each case's own, which no other case's jobs reach.
class FalhasNaFila : public ::testing::TestWithParam<const char*> {
public:
  static void SetUpTestSuite() {
    if (fake::CupsServer::Available()) cups = std::make_unique<fake::CupsServer>();
  }
  static void TearDownTestSuite() { cups.reset(); }

protected:
  void SetUp() override {
    if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
    ASSERT_TRUE(cups);
    fila = "Recibos" + std::to_string(++filas);
    cups->AddQueue(fila, true);
  }
  void TearDown() override { unsetenv("QUORSYS_SAT_EMULADOR_ESTADO"); }
  // The receipt printer on the case's queue, one copy of the document.
  void NaFila(TCaixa& caixa) const {
    caixa.Parametro("IMPRESSORA_PORTA", fila);
    caixa.Parametro("DANFE_COPIAS", 1);
  }
  static inline std::unique_ptr<fake::CupsServer> cups;
  static inline int filas = 0;
  std::string fila;
};

TEST_P(FalhasNaFila, NFCeImpressaUmaVezNoReinicio) {
  fake::TempDir raiz;
  const std::string pasta = raiz.Path() + "/";
  fake::SefazNFe sefaz(nfeteste::CPastaSchemas);
  {
    TCaixa preparo(pasta);
    PreparaLoja(preparo);
    PreparaNFCe(preparo, sefaz);
    PreparaTEF(preparo);
    NaFila(preparo);
  }
  fake::PGWebFalsa tef(pasta + "TEF/PGWeb");
  tef.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|aprovada\n");

  const std::string reinicio = MorreEReinicia(pasta, GetParam());

  TCaixa caixa(pasta, false);
  UmaVendaSemResiduos(caixa, reinicio);
  EXPECT_EQ(caixa.Valor("select nfce_num from cupom").AsInteger(), 41);
  const TImpresso impresso = Impresso(*cups, fila, "NFC-e 41");
  EXPECT_EQ(impresso.Copias, 1) << reinicio;
  ReciboUmaVez(impresso.Recibo, reinicio);
  EXPECT_EQ(NoSpool(pasta), "") << reinicio;
}

TEST_P(FalhasNaFila, CFeImpressoUmaVezNoReinicio) {
  fake::TempDir raiz;
  const std::string pasta = raiz.Path() + "/";
  setenv("QUORSYS_SAT_EMULADOR_ESTADO", (pasta + "sat.estado").c_str(), 1);
  {
    TCaixa preparo(pasta);
    PreparaLoja(preparo);
    PreparaSAT(preparo);
    PreparaTEF(preparo);
    NaFila(preparo);
  }
  fake::PGWebFalsa tef(pasta + "TEF/PGWeb");
  tef.Cenario("transacao\nresultado|aprovada\ntransacao\nresultado|aprovada\n");

  const std::string reinicio = MorreEReinicia(pasta, GetParam());

  TCaixa caixa(pasta, false);
  UmaVendaSemResiduos(caixa, reinicio);
  TCFe cfe;
  cfe.LoadFromFile(caixa.Valor("select chave_nfce from cupom").AsString());
  const TImpresso impresso = Impresso(*cups, fila, TVexoSATExtratoFortes::TituloExtrato(cfe));
  EXPECT_EQ(impresso.Copias, 1) << reinicio;
  ReciboUmaVez(impresso.Recibo, reinicio);
  EXPECT_EQ(NoSpool(pasta), "") << reinicio;
}

INSTANTIATE_TEST_SUITE_P(Passos, FalhasNaFila, ::testing::ValuesIn(CPassosFila),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// A sale imported from each kind of document, paid in cash with an NFC-e,
// killed at each step the NFC-e goes through and finished at the restart:
// one sale with the document's items (a pre-sale's with its seller), one
// NFC-e, and the document charged once (concluded, and offered by no screen
// any more).
const char* const CPassosNFCe[] = {PASSO_DOCUMENTO_ENVIADO, PASSO_DOCUMENTO_EMITIDO, PASSO_DOCUMENTO_IMPRESSO,
                                   PASSO_REGISTROS_GRAVADOS};

class FalhasImportacao : public ::testing::TestWithParam<std::tuple<TTipoImportacao, const char*>> {
protected:
};

TEST_P(FalhasImportacao, MortaNoPassoTerminaNaVoltaECobraODocumentoUmaVez) {
  const auto [tipo, passo] = GetParam();
  TLojaImportacao loja;
  if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  fake::SefazNFe sefaz(nfeteste::CPastaSchemas);
  TCaixa caixa;
  PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, tipo);
  PreparaNFCe(caixa, sefaz);
  IniciaCaixaImportacao(caixa, loja.Posto);
  CriaDocumento(caixa, tipo);
  const std::string antes = EstadoDocumento(caixa, loja, tipo);
  const int64_t vendas = caixa.Valor("select count(*) from cupom").AsInteger();
  const int64_t numero = caixa.Valor("select nfce_numero from parametros").AsInteger();
  const int autorizadas = AutorizacoesPedidas(sefaz);  // the exchanged sale of a voucher
  caixa.Encerra();

  std::string saida;
  ASSERT_EQ(ProgramaFilho({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(tipo), passo}, saida),
            -2)
      << saida;
  std::string reinicio;
  ASSERT_EQ(ProgramaFilho({"--importacao-reiniciada", caixa.Pasta, loja.Posto, "sim"}, reinicio), 0) << reinicio;
  EXPECT_NE(reinicio.find("VENDA FECHADA"), std::string::npos) << reinicio;

  auto conta = [&](const std::string& sql) { return caixa.Valor(sql).AsInteger(); };
  ASSERT_EQ(conta("select count(*) from cupom"), vendas + 1) << reinicio;
  const std::string K = caixa.Valor("select codigo from cupom order by codigo desc").AsString();
  EXPECT_EQ(conta("select cancelado from cupom where codigo = '" + K + "'"), 0);
  EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom where codigo = '" + K + "'").AsFloat(),
                   TotalImportado(tipo));
  EXPECT_EQ(conta("select count(*) from cupom_item where cancelado = 0 and cod_cupom = '" + K + "'"),
            tipo == tiAbastecimento ? 1 : 2);
  EXPECT_EQ(conta("select nfce_num from cupom where codigo = '" + K + "'"), numero) << saida << reinicio;
  // A pre-sale's seller is its sale's on a till that asks for none: recorded
  // and printed so whichever run finished the sale.
  if (tipo == tiPreVenda) {
    EXPECT_EQ(conta("select cod_vendedor from cupom where codigo = '" + K + "'"), 3) << reinicio;
    EXPECT_NE(fake::ReadBinaryFile(caixa.PortaImpressora()).find("Vendedor 003 - CARLOS VENDEDOR"), std::string::npos)
        << reinicio;
  }
  EXPECT_EQ(conta("select count(*) from cupom_temp"), 0);
  EXPECT_EQ(AutorizacoesPedidas(sefaz), autorizadas + 1);
  const std::string depois = EstadoDocumento(caixa, loja, tipo);
  EXPECT_NE(depois, antes) << reinicio;

  // Started once more: no screen takes the document again.
  TfrmVenda& v = IniciaCaixaImportacao(caixa, loja.Posto);
  Importa(caixa, v, tipo);
  if (tipo == tiVoucher)
    EXPECT_EQ(Mensagem(v), "Voucher não encontrado ou já resgatado.");
  else
    EXPECT_FALSE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(EstadoDocumento(caixa, loja, tipo), depois);
}

INSTANTIATE_TEST_SUITE_P(Passos, FalhasImportacao,
                         ::testing::Combine(::testing::ValuesIn(CTiposImportacao), ::testing::ValuesIn(CPassosNFCe)),
                         [](const ::testing::TestParamInfo<std::tuple<TTipoImportacao, const char*>>& i) {
                           return NomeImportacao(std::get<0>(i.param)) + "_" + std::get<1>(i.param);
                         });

}  // namespace
