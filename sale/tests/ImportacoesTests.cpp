// Whatever a till takes from outside itself for a sale (a pre-sale, a
// quote, a service order, a table, a tab, a fuel dispensing, an exchange
// voucher) is charged once and never left taken by a sale that did not
// happen: each kind imported through the cashier's screens on a MariaDB back
// office and fuel database, and its sale recorded, given up, cut off by a
// SIGKILL and cancelled at the restart, left with an item the sale refused,
// or raced by a second till; after each, the document's rows and the
// till's records. A till gone after its PREPARE, and a transaction undone
// by hand, also with the back office on a Firebird server.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <QFrame>
#include <QLabel>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <tuple>

#include "Caixa.h"
#include "Documentos.h"
#include "Importacoes.h"
#include "app/BaseRemota.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"
#include "app/tests/Ambiente.h"
#include "sale/ImportacaoRetaguarda.h"
#include "sale/Troca.h"
#include "sale/venda.h"
#include "testing/ProxyFirebird.h"
#include "testing/ProxyMySQL.h"
#include "testing/ServidorFirebird.h"
#include "testing/ServidorMariaDB.h"

namespace {

struct TEstados {
  const char* Antes;      // as the back office, the pumps or the exchange left it
  const char* Gravada;    // its sale recorded
  const char* Desistida;  // its sale given up (also after a restart)
  const char* Recusada;   // the sale refused an item and the cashier sold nothing
};

TEstados Esperados(TTipoImportacao tipo) {
  switch (tipo) {
    case tiPreVenda: return {"tipo=0 situacao=1", "tipo=0 situacao=2", "tipo=0 situacao=3", "tipo=0 situacao=1"};
    case tiOrcamento: return {"tipo=9 situacao=1", "tipo=10 situacao=1", "tipo=9 situacao=1", "tipo=9 situacao=1"};
    case tiOrdemServico: return {"situacao=ABERTA", "situacao=FECHADA", "situacao=CANCELADA", "situacao=ABERTA"};
    case tiMesa:
    case tiComanda: return {"mesa=1 linhas=2", "mesa=0 linhas=0", "mesa=1 linhas=2", "mesa=1 linhas=3"};
    case tiAbastecimento: return {"ex=0", "ex=1", "ex=0", ""};
    case tiVoucher: return {"aberto", "resgatado", "aberto", ""};
  }
  return {};
}

// The live items a document becomes in its sale.
int ItensDoDocumento(TTipoImportacao tipo) { return tipo == tiAbastecimento ? 1 : 2; }

class Importacoes : public ::testing::TestWithParam<TTipoImportacao> {
protected:
  void SetUp() override {
    if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
    PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, Tipo());
  }
  void TearDown() override {
    ObservadorPassos = nullptr;
  }
  TTipoImportacao Tipo() const { return GetParam(); }
  TfrmVenda& Inicia() { return IniciaCaixaImportacao(caixa, loja.Posto); }
  std::string Estado() { return EstadoDocumento(caixa, loja, Tipo()); }
  int64_t Conta(const std::string& sql) { return caixa.Valor(sql).AsInteger(); }
  // The last sale record of the till: cancelled or not, its total, its live items.
  std::string UltimaVenda() {
    const std::string codigo = caixa.Valor("select codigo from cupom order by codigo desc").AsString();
    if (codigo.empty()) return "nenhuma";
    return "cancelado=" + caixa.Valor("select cancelado from cupom where codigo = '" + codigo + "'").AsString() +
           " total=" + FormatFloat("0.00", caixa.Valor("select valor_total from cupom where codigo = '" + codigo + "'").AsFloat()) +
           " itens=" +
           IntToStr(Conta("select count(*) from cupom_item where cancelado = 0 and cod_cupom = '" + codigo + "'"));
  }
  std::string Gravada() {
    return "cancelado=0 total=" + FormatFloat("0.00", TotalImportado(Tipo())) +
           " itens=" + IntToStr(ItensDoDocumento(Tipo()));
  }
  // Nothing left to recover.
  void SemVendaAberta(const TfrmVenda& v) {
    EXPECT_FALSE(v.Venda.Aberta);
    EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0);
    EXPECT_EQ(Conta("select count(*) from cupom_item_temp"), 0);
  }
  // No screen of this till takes the document again.
  void NaoImportaDeNovo(TfrmVenda& v) {
    Importa(caixa, v, Tipo());
    if (Tipo() == tiVoucher) {
      EXPECT_EQ(Mensagem(v), "Voucher não encontrado ou já resgatado.");
      EXPECT_FALSE(v.pn_fechamento->isVisible());
    } else {
      EXPECT_FALSE(v.Venda.Aberta) << Estado();
    }
    if (v.Venda.Aberta) DesisteDaVenda(v);
    // A sold quote is no pre-sale either.
    const std::vector<std::string> fila = FilaDePreVendas(caixa, v);
    EXPECT_EQ(std::count(fila.begin(), fila.end(), CodigoDocumento(Tipo())), 0);
  }

  TLojaImportacao loja;
  TCaixa caixa;
};

// Recorded: the document concluded, the sale with its items, and no screen
// offers the document again.
TEST_P(Importacoes, VendaGravadaConcluiODocumento) {
  TfrmVenda& v = Inicia();
  CriaDocumento(caixa, Tipo());
  ASSERT_EQ(Estado(), Esperados(Tipo()).Antes);
  Importa(caixa, v, Tipo());
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_TRUE(v.pn_fechamento->isVisible()) << Mensagem(v);
  EXPECT_EQ(v.Venda.rTotal_Venda, Currency(TotalImportado(Tipo())));
  ConfirmaImportada(v);
  ASSERT_FALSE(v.Venda.Aberta) << Mensagem(v) << fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt");
  SemVendaAberta(v);
  EXPECT_EQ(UltimaVenda(), Gravada());
  EXPECT_EQ(Estado(), Esperados(Tipo()).Gravada);
  NaoImportaDeNovo(v);
  EXPECT_EQ(Estado(), Esperados(Tipo()).Gravada);
}

// Given up by the cashier (F4 and the supervisor): the sale recorded
// cancelled, the document given back (a pre-sale or a service order
// cancelled with it).
TEST_P(Importacoes, VendaDesistidaDevolveODocumento) {
  TfrmVenda& v = Inicia();
  CriaDocumento(caixa, Tipo());
  Importa(caixa, v, Tipo());
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  DesisteDaVenda(v);
  SemVendaAberta(v);
  EXPECT_EQ(UltimaVenda().substr(0, 11), "cancelado=1");
  EXPECT_EQ(Estado(), Esperados(Tipo()).Desistida);
}

// The documents whose sale is cancelled on paper once it is recorded given
// up.
class DesistidaSemImpressora : public Importacoes {};

// Given up with a printer that cannot take the cancellation: the sale is
// recorded given up and the document given back (or cancelled) first, then
// the cancellation is printed, and its failure told, with its cause, once
// the screen is ready for the next sale.
TEST_P(DesistidaSemImpressora, GravaDepoisImprimeEDizQueNaoImprimiu) {
  TfrmVenda& v = Inicia();
  CriaDocumento(caixa, Tipo());
  Importa(caixa, v, Tipo());
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  const std::string numero = v.Venda.NumeroVenda;
  frmmodulo->Ajustes.Impressora.Porta = caixa.Pasta + "sem-pasta/impressora.txt";
  std::string venda, documento;
  caixa.Responde = [&](const TMensagem& m) -> std::optional<TRespostaMensagem> {
    if (m.Texto.find("não foi impresso") == std::string::npos) return std::nullopt;
    venda = UltimaVenda().substr(0, 11);
    documento = Estado();
    return std::nullopt;
  };
  DesisteDaVenda(v);
  SemVendaAberta(v);
  EXPECT_TRUE(caixa.Mostrou("A venda " + numero + " foi cancelada, mas o cancelamento não foi impresso:\r" +
                            "Erro de E/S: não foi possível abrir a porta " + frmmodulo->Ajustes.Impressora.Porta));
  EXPECT_EQ(venda, "cancelado=1");
  EXPECT_EQ(documento, Esperados(Tipo()).Desistida);
  EXPECT_EQ(Estado(), Esperados(Tipo()).Desistida);
  EXPECT_EQ(v.focusWidget(), v.ed_barra);
}

INSTANTIATE_TEST_SUITE_P(Tipos, DesistidaSemImpressora,
                         ::testing::Values(tiPreVenda, tiOrcamento, tiOrdemServico, tiMesa, tiComanda),
                         [](const ::testing::TestParamInfo<TTipoImportacao>& i) { return NomeImportacao(i.param); });

}  // namespace

// Where a till of VendaImportada dies once the cashier gives its sale up:
// as the give-back's transaction is prepared, before its commit.
const char* const DEVOLUCAO_PREPARADA = "devolucao_preparada";

// Where a till of VendaImportada stops (SIGSTOP: its process and its
// sessions alive and silent, as after a power cut with no word to the
// server) rather than dies: PARADO_EM and the step, once; started again
// (SIGCONT), it goes on as if it had not died.
const std::string PARADO_EM = "parado:";

// A till that imports the document and dies at `parada`: a step of the
// confirmation, "aberta" with the sale open on the payment panel, a step
// of the sale given up by the cashier (the document given back, the sale
// recorded given up), or DEVOLUCAO_PREPARADA.
int VendaImportada(const char* pasta, const char* retaguarda, const char* posto, const char* tipo,
                   const char* parada) {
  TCaixa caixa(pasta, false);
  TfrmVenda& v = IniciaCaixaImportacao(caixa, posto);
  std::string alvo = parada;
  bool desistindo = false;
  const bool para = alvo.rfind(PARADO_EM, 0) == 0;
  if (para) alvo.erase(0, PARADO_EM.size());
  ObservadorPassos = [&alvo, &desistindo, para](const std::string& p) {
    if (para) {
      if (p != alvo) return;
      alvo.clear();
      std::cout << "PARADO EM " << p << std::endl;
      raise(SIGSTOP);
      return;
    }
    const bool morre =
        alvo == DEVOLUCAO_PREPARADA ? desistindo && p == PASSO_DOCUMENTO_PREPARADO : p == alvo;
    if (!morre) return;
    std::cout << "MORTO EM " << alvo << std::endl;
    raise(SIGKILL);
  };
  Importa(caixa, v, static_cast<TTipoImportacao>(std::stoi(tipo)));
  if (!v.Venda.Aberta) {
    std::cout << "NAO IMPORTADA " << Mensagem(v) << std::endl;
    return 4;
  }
  if (alvo == "aberta") {
    std::cout << "MORTO EM aberta" << std::endl;
    raise(SIGKILL);
  }
  if (alvo == PASSO_DOCUMENTO_DEVOLVIDO || alvo == PASSO_VENDA_DESISTIDA || alvo == DEVOLUCAO_PREPARADA) {
    // A table is taken at CONFIRMAR: a receipt that cannot be written leaves
    // its sale open with it, to be given up.
    if (std::stoi(tipo) == tiMesa || std::stoi(tipo) == tiComanda) {
      caixa.Parametro("PASTA_XML_COMPROVANTES", caixa.PortaImpressora() + "/nao-e-pasta");
      ConfirmaImportada(v);
    }
    desistindo = true;
    DesisteDaVenda(v);
  } else {
    ConfirmaImportada(v);
  }
  std::cout << "NAO MORREU " << Mensagem(v) << "\n" << fake::ReadBinaryFile(caixa.Pasta + "logDisplay.txt") << std::endl;
  (void)retaguarda;
  return 3;
}

// The same till started again: "sim" goes on with the sale left open and
// pays it, "nao" gives it up. The supervisor, asked whether a document no
// till can tell of is with this sale, answers `supervisor` ("sim", "nao";
// none: No).
int ImportacaoReiniciada(const char* pasta, const char* posto, const char* resposta, const char* supervisor) {
  TCaixa caixa(pasta, false);
  const bool continua = std::string(resposta) == "sim";
  const bool comEstaVenda = supervisor && std::string(supervisor) == "sim";
  caixa.Responde = [continua, comEstaVenda](const TMensagem& m) -> std::optional<TRespostaMensagem> {
    if (m.Texto.find("Deseja prosseguir com o seu fechamento?") != std::string::npos)
      return continua ? TRespostaMensagem::rmSim : TRespostaMensagem::rmNao;
    if (m.Texto.find("está com esta venda?") != std::string::npos)
      return comEstaVenda ? TRespostaMensagem::rmSim : TRespostaMensagem::rmNao;
    return std::nullopt;
  };
  TfrmVenda& v = IniciaCaixaImportacao(caixa, posto);
  if (v.Venda.Aberta && continua) ConfirmaImportada(v);
  std::cout << (v.Venda.Aberta ? "VENDA ABERTA" : "VENDA FECHADA") << std::endl;
  for (const TMensagem& m : caixa.Mensagens) std::cout << "MENSAGEM " << m.Texto << std::endl;
  return 0;
}

// A till of CaixasConcorrentes started in its folder: what it left open is
// gone on with or given up at random ("acerta": given up, and nothing
// else), then it imports open pre-sales, quotes and tables of its own one
// after another, selling or giving up each at random, until it is killed;
// while its folder holds the file "caos" it also dies at one step in four
// of what its restart settles, of a sale opening, of a document, an item
// going in or a confirmation. "morre": it dies as the first claim it makes
// is prepared on the server, before its commit. It writes each attempt
// out, so that a till that writes nothing has stopped. No one
// is asked whether a document is with its sale (every commit is named,
// and the server tells): a question asked is written out, and answered No.
int CaixaAoAcaso(const char* pasta, const char* posto, const char* semente, const char* modo) {
  std::mt19937 acaso(static_cast<unsigned>(std::stoul(semente)));
  const bool acerta = std::string(modo) == "acerta";
  const bool morre = std::string(modo) == "morre";
  TCaixa caixa(pasta, false);
  caixa.Responde = [&acaso, acerta](const TMensagem& m) -> std::optional<TRespostaMensagem> {
    if (m.Texto.find("está com esta venda?") != std::string::npos) {
      std::cout << "PERGUNTOU " << m.Texto << std::endl;
      return TRespostaMensagem::rmNao;
    }
    if (m.Texto.find("Deseja prosseguir com o seu fechamento?") == std::string::npos) return std::nullopt;
    return !acerta && acaso() % 2 ? TRespostaMensagem::rmSim : TRespostaMensagem::rmNao;
  };
  const std::string caos = std::string(pasta) + "caos";
  if (morre)
    ObservadorPassos = [&caixa](const std::string& passo) {
      if (passo != PASSO_DOCUMENTO_PREPARADO || LeOrigem(caixa.Banco()).Estado != eoTomandoCommit) return;
      std::cout << "MORTO EM " << passo << std::endl;
      raise(SIGKILL);
    };
  else if (!acerta)
    ObservadorPassos = [&acaso, caos](const std::string& passo) {
      if (acaso() % 4 || !FileExists(caos)) return;
      std::cout << "MORTO EM " << passo << std::endl;
      raise(SIGKILL);
    };
  TfrmVenda& v = IniciaCaixaImportacao(caixa, posto);
  std::cout << "INICIADO" << std::endl;
  if (v.Venda.Aberta && !acerta) ConfirmaImportada(v);
  if (v.Venda.Aberta) DesisteDaVenda(v);
  std::cout << (v.Venda.Aberta ? "VENDA ABERTA" : "VENDA FECHADA") << std::endl;
  for (int volta = 0; !acerta && volta < 1000; ++volta) {
    // A sale the back office left open (it did not answer) is gone on with.
    if (!v.Venda.Aberta) {
      const TTipoImportacao tipo = std::array{tiPreVenda, tiOrcamento, tiMesa}[acaso() % 3];
      if (!ImportaAoAcaso(caixa, v, tipo, static_cast<unsigned>(acaso()))) {
        std::cout << "NADA IMPORTADO " << NomeImportacao(tipo) << std::endl;
        continue;
      }
      std::cout << "IMPORTADA " << v.Venda.NumeroVenda << std::endl;
    }
    if (acaso() % 3)
      ConfirmaImportada(v);
    else
      DesisteDaVenda(v);
    std::cout << (v.Venda.Aberta ? "VENDA ABERTA " : "VENDA FECHADA ") << Mensagem(v) << std::endl;
  }
  return 0;
}

namespace {

// The till dies with the sale open; started again, the cashier gives the
// sale up: the document is given back as if the till had never died.
TEST_P(Importacoes, VendaCortadaECanceladaNaVoltaDevolveODocumento) {
  {
    Inicia();
    CriaDocumento(caixa, Tipo());
    caixa.Encerra();
  }
  std::string saida;
  ASSERT_EQ(ProgramaFilho({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(Tipo()), "aberta"},
                          saida),
            -2)
      << saida;
  std::string reinicio;
  ASSERT_EQ(ProgramaFilho({"--importacao-reiniciada", caixa.Pasta, loja.Posto, "nao"}, reinicio), 0) << reinicio;
  EXPECT_NE(reinicio.find("VENDA FECHADA"), std::string::npos) << reinicio;
  EXPECT_EQ(Conta("select count(*) from cupom_temp"), 0) << reinicio;
  EXPECT_EQ(UltimaVenda().substr(0, 11), "cancelado=1") << reinicio;
  EXPECT_EQ(Estado(), Esperados(Tipo()).Desistida) << reinicio;
}

// A document with an item the sale refuses: the cashier is told which, and
// selling nothing gives the document back as it was.
TEST_P(Importacoes, ItemRecusadoSemVenderDevolveODocumento) {
  if (Tipo() == tiAbastecimento || Tipo() == tiVoucher) GTEST_SKIP() << "um único valor, conferido antes da venda";
  TfrmVenda& v = Inicia();
  CriaDocumento(caixa, Tipo(), true);
  Importa(caixa, v, Tipo());
  EXPECT_TRUE(caixa.Mostrou("FEIJÃO PRETO 1KG")) << Mensagem(v);
  SemVendaAberta(v);
  EXPECT_EQ(Estado(), Esperados(Tipo()).Recusada);
}

// A second till after the same document while the first one's sale is
// issuing its document (the first one dies there): the second is offered
// nothing and issues nothing; the first, started again, finishes its sale
// and the document is charged once.
TEST_P(Importacoes, SegundoCaixaNaoCobraODocumentoDeNovo) {
  {
    Inicia();
    CriaDocumento(caixa, Tipo());
    caixa.Encerra();
  }
  std::string saida;
  ASSERT_EQ(ProgramaFilho({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(Tipo()),
                           PASSO_DOCUMENTO_EMITIDO},
                          saida),
            -2)
      << saida;

  if (Tipo() == tiVoucher) {
    // The voucher lives in the till's database: a second till on it reads
    // it taken.
    TConnection outro;
    outro.Open(caixa.Banco().Params());
    EXPECT_FALSE(VoucherAberto(outro, caixa.Valor("select ident from troca").AsString())) << saida;
  } else {
    TCaixa segundo;
    PreparaCaixaImportacao(segundo, loja.Retaguarda, loja.Posto, Tipo());
    TfrmVenda& v2 = IniciaCaixaImportacao(segundo, loja.Posto);
    Importa(segundo, v2, Tipo());
    if (v2.pn_fechamento->isVisible()) ConfirmaImportada(v2);
    EXPECT_FALSE(v2.Venda.Aberta) << Mensagem(v2);
    EXPECT_EQ(segundo.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 0) << Mensagem(v2);
    EXPECT_TRUE(Arquivos(segundo.Pasta + "Comprovantes", ".xml").empty());
    if (v2.Venda.Aberta) DesisteDaVenda(v2);
    segundo.Encerra();
  }

  std::string reinicio;
  ASSERT_EQ(ProgramaFilho({"--importacao-reiniciada", caixa.Pasta, loja.Posto, "sim"}, reinicio), 0) << reinicio;
  EXPECT_NE(reinicio.find("VENDA FECHADA"), std::string::npos) << reinicio;
  EXPECT_EQ(UltimaVenda(), Gravada()) << reinicio;
  EXPECT_EQ(Estado(), Esperados(Tipo()).Gravada) << reinicio;
}

INSTANTIATE_TEST_SUITE_P(Tipos, Importacoes, ::testing::ValuesIn(CTiposImportacao),
                         [](const ::testing::TestParamInfo<TTipoImportacao>& i) { return NomeImportacao(i.param); });

// ------------------------------------------------------------ a till killed while the back office changes

// A till killed at an instant of its document on the back office: just
// after the claim committed there (a pre-sale, quote, order or dispensing
// as it is imported, a table or tab at CONFIRMAR), just after the give-back
// of the sale the cashier gave up committed there, and just after that sale
// was recorded given up, before its cancellation report. Meanwhile a second
// till goes after the document and sells it if it can; then the first till
// is started again, its cashier going on with the sale ("sim") or giving it
// up ("nao"). At the end one live sale at most holds the document, which is
// sold if one does and as it was (or cancelled with the sale given up) if
// none does; nothing is left open on the first till. Where the first till
// cannot know whether it took the document (no column of that document
// names the till), the supervisor is asked and answers as it was.
struct TFalhaRetaguarda {
  TTipoImportacao Tipo;
  const char* Parada;
  bool Continua;
};

class FalhasRetaguarda : public ::testing::TestWithParam<TFalhaRetaguarda> {
protected:
};

TEST_P(FalhasRetaguarda, DocumentoVendidoUmaVezOuComoEstava) {
  const TFalhaRetaguarda f = GetParam();
  TLojaImportacao loja;
  if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  const std::string parada = f.Parada;
  TCaixa caixa;
  PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, f.Tipo);
  IniciaCaixaImportacao(caixa, loja.Posto);
  CriaDocumento(caixa, f.Tipo);
  const std::string antes = EstadoDocumento(caixa, loja, f.Tipo);
  const TEstados esperados = Esperados(f.Tipo);
  caixa.Encerra();

  std::string saida;
  ASSERT_EQ(ProgramaFilho({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(f.Tipo), parada},
                          saida),
            -2)
      << saida;
  ASSERT_NE(saida.find("MORTO EM " + parada), std::string::npos) << saida;

  // The second till, meanwhile.
  int64_t vendasSegundo = 0;
  {
    TCaixa segundo;
    PreparaCaixaImportacao(segundo, loja.Retaguarda, loja.Posto, f.Tipo);
    segundo.Parametro("COD_CAIXA", 2);
    TfrmVenda& v2 = IniciaCaixaImportacao(segundo, loja.Posto);
    Importa(segundo, v2, f.Tipo);
    if (v2.Venda.Aberta) ConfirmaImportada(v2);
    if (v2.Venda.Aberta) DesisteDaVenda(v2);
    EXPECT_FALSE(v2.Venda.Aberta) << Mensagem(v2);
    vendasSegundo = segundo.Valor("select count(*) from cupom where cancelado = 0").AsInteger();
    segundo.Encerra();
  }

  // The first till again; the supervisor answers as it was: the document
  // was this till's when it died after taking it, and another's (or none's)
  // when it died giving it back.
  std::string reinicio;
  ASSERT_EQ(ProgramaFilho({"--importacao-reiniciada", caixa.Pasta, loja.Posto, f.Continua ? "sim" : "nao",
                           parada == PASSO_DOCUMENTO_TOMADO ? "sim" : "nao"},
                          reinicio),
            0)
      << reinicio;
  EXPECT_NE(reinicio.find("VENDA FECHADA"), std::string::npos) << reinicio;

  const int64_t vendasPrimeiro = caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger();
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0) << reinicio;
  EXPECT_LE(vendasPrimeiro + vendasSegundo, 1) << saida << reinicio;
  const std::string depois = EstadoDocumento(caixa, loja, f.Tipo);
  if (vendasPrimeiro + vendasSegundo == 1) {
    EXPECT_EQ(depois, esperados.Gravada) << reinicio;
    if (vendasPrimeiro == 1) {
      EXPECT_DOUBLE_EQ(caixa.Valor("select valor_total from cupom where cancelado = 0").AsFloat(),
                       TotalImportado(f.Tipo));
    }
  } else {
    EXPECT_TRUE(depois == antes || depois == esperados.Desistida) << depois << "\n" << reinicio;
  }
  // No one is asked: every commit is noted with its transaction's name, and
  // the server tells what it did.
  EXPECT_EQ(reinicio.find("está com esta venda?"), std::string::npos) << reinicio;
  // A sale the till died giving up is cancelled on paper once, after its
  // record, whichever run records it (a dispensing's sale prints nothing).
  if (parada != PASSO_DOCUMENTO_TOMADO && f.Tipo != tiAbastecimento) {
    const std::string papel = fake::ReadBinaryFile(caixa.PortaImpressora());
    size_t cancelamentos = 0;
    for (size_t p = papel.find("VENDA CANCELADA"); p != std::string::npos; p = papel.find("VENDA CANCELADA", p + 1))
      ++cancelamentos;
    EXPECT_EQ(cancelamentos, 1u) << papel << "\n" << saida << reinicio;
  }
}

std::vector<TFalhaRetaguarda> CasosFalhaRetaguarda() {
  std::vector<TFalhaRetaguarda> casos;
  for (const TTipoImportacao tipo : {tiPreVenda, tiOrcamento, tiOrdemServico, tiMesa, tiComanda, tiAbastecimento})
    for (const char* parada : {PASSO_DOCUMENTO_TOMADO, PASSO_DOCUMENTO_DEVOLVIDO, PASSO_VENDA_DESISTIDA})
      for (const bool continua : {true, false}) casos.push_back({tipo, parada, continua});
  return casos;
}

INSTANTIATE_TEST_SUITE_P(Instantes, FalhasRetaguarda, ::testing::ValuesIn(CasosFalhaRetaguarda()),
                         [](const ::testing::TestParamInfo<TFalhaRetaguarda>& i) {
                           return NomeImportacao(i.param.Tipo) + "_" + i.param.Parada + "_" +
                                  (i.param.Continua ? "sim" : "nao");
                         });

// ------------------------------------------------------------ a till gone after PREPARE

// The kinds a till takes from the back office or the fuel database, each
// once taken (the claim) and once given back (the sale given up).
struct TPreparada {
  TTipoImportacao Tipo;
  bool Devolucao;
  bool Firebird = false;  // the back office on a Firebird server (else on MariaDB)
  // The first till's way to the Firebird back office dies once its commit
  // is prepared, the server never told (else the till is killed there).
  bool SemCaminho = false;
};

std::vector<TPreparada> CasosPreparada(std::initializer_list<TTipoImportacao> tipos, bool firebird,
                                       bool semCaminho = false) {
  std::vector<TPreparada> casos;
  for (const TTipoImportacao tipo : tipos)
    for (const bool devolucao : {false, true}) casos.push_back({tipo, devolucao, firebird, semCaminho});
  return casos;
}

std::string NomePreparada(const ::testing::TestParamInfo<TPreparada>& i) {
  return NomeImportacao(i.param.Tipo) + (i.param.Devolucao ? "_devolucao" : "_tomada");
}

// A first till imports a document and is killed once its claim (or, its
// sale given up, the give-back) is prepared on the server, before the
// commit; it is never started again. A second till, already running (its
// fuel panel read, a table it sells imported already), goes after the
// document: it is never told that another till is using it nor that the
// back office did not answer; it finds the first till's transaction
// committed (the server shows its session gone) and sells the document
// when it was given back (a quote, a table, a dispensing; a pre-sale and a
// service order are cancelled with the sale given up), or is told at once
// that it is taken. Nothing is left prepared on the server. With its way
// to a Firebird back office dead instead (its commit prepared, the server
// keeping its session for as long as its system's keepalive takes, the
// till ending as it will), the second till, both tills giving the back
// office three seconds to answer (a loaded machine's answers take more
// than one before the first till reaches its commit), goes after the
// document once the server shows the transaction past its limit (six
// seconds after it started), and the same holds.
class PreparadaSemCaixa : public ::testing::TestWithParam<TPreparada> {
protected:
};

// The commit the first till noted for its document, read from its
// recovery row: from its database as it is, the till of this process left
// working in its own folder (TCaixa::Banco would make the first till's
// folder the program's).
TCommitNaBase CommitAnotado(TCaixa& caixa) {
  TConnection local;
  local.Open({TSqlDialect::sdSQLite, caixa.Pasta + "BD/DATPDV.db"});
  return LeOrigem(local).Commit;
}

// The cashier's screen said another till held the document, or that its
// database did not answer.
std::string AvisoDeEspera(TCaixa& caixa) {
  std::string textos = fake::ReadBinaryFile(caixa.Pasta + "logDisplay.txt");
  for (const TMensagem& m : caixa.Mensagens) textos += m.Texto + "\n";
  for (const char* espera : {"usando", "USANDO", "não respondeu", "NÃO RESPONDEU"})
    if (textos.find(espera) != std::string::npos) return textos;
  return "";
}

TEST_P(PreparadaSemCaixa, OutroCaixaNaoEsperaPeloQueMorreu) {
  const TPreparada c = GetParam();
  TLojaImportacao loja{c.Firebird};
  if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  TCaixa caixa;
  PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, c.Tipo);
  IniciaCaixaImportacao(caixa, loja.Posto);
  CriaDocumento(caixa, c.Tipo);
  caixa.Encerra();
  std::unique_ptr<fake::ProxyFirebird> caminho;
  if (c.SemCaminho) {
    caminho = std::make_unique<fake::ProxyFirebird>(fake::ServidorFirebirdDoPrograma().Porta());
    caixa.Parametro("BANCO_HOST", caminho->Servidor());
    caminho->ParaEm(fake::ProxyFirebird::kConfirma,
                    c.Devolucao ? DevolucaoDaPreVenda(true) : TomadaDaPreVenda(true));
  }

  TCaixa segundo;
  PreparaCaixaImportacao(segundo, loja.Retaguarda, loja.Posto, c.Tipo);
  segundo.Parametro("COD_CAIXA", 2);
  if (c.SemCaminho)
    for (TCaixa* um : {&caixa, &segundo}) TIniFile(um->Pasta + "cfg/cfg.ini").WriteString("Retaguarda", "TempoLimite", "3");
  TfrmVenda& v2 = IniciaCaixaImportacao(segundo, loja.Posto);
  // A table is taken at CONFIRMAR: the second till has it in its sale
  // before the first one takes it.
  const bool mesaNaVenda = c.Tipo == tiMesa && !c.Devolucao;
  if (mesaNaVenda) {
    Importa(segundo, v2, c.Tipo);
    ASSERT_TRUE(v2.Venda.Aberta) << Mensagem(v2);
  }

  std::string saida;
  if (c.SemCaminho) {
    // Its sale left open with the claim, or going on with the give-back,
    // unanswered: killed, or ended.
    const std::string parada = c.Devolucao ? PASSO_VENDA_DESISTIDA : "aberta";
    ProgramaFilho({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(c.Tipo), parada}, saida);
    ASSERT_TRUE(caminho->Parado()) << saida;
  } else {
    const std::string parada = c.Devolucao ? DEVOLUCAO_PREPARADA : PASSO_DOCUMENTO_PREPARADO;
    ASSERT_EQ(ProgramaFilho({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(c.Tipo), parada},
                            saida),
              -2)
        << saida;
    ASSERT_NE(saida.find("MORTO EM " + parada), std::string::npos) << saida;
  }
  const TCommitNaBase commit = CommitAnotado(caixa);
  ASSERT_FALSE(commit.Xid.empty()) << saida;
  ASSERT_TRUE(commit.Preparada) << saida;
  if (c.SemCaminho) {
    TConnectionParams p = ParametrosDaBase(loja.Retaguarda);
    p.AnswerTimeout = 1;
    TConnection olha;
    olha.Open(p);
    EXPECT_NE(olha.TaggedSession(commit.Xid.substr(0, commit.Xid.rfind('-'))), 0);
    // Asked until the server shows it, six seconds after it started.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ESPERA_MAXIMA_MS);
    while (!olha.PreparedPastLimit(commit.Xid)) {
      ASSERT_LT(std::chrono::steady_clock::now(), limite)
          << "o servidor não mostrou a transação " << commit.Xid << " passada do seu limite em "
          << ESPERA_MAXIMA_MS / 1000 << " s";
      usleep(50000);
    }
  }

  if (!mesaNaVenda) Importa(segundo, v2, c.Tipo);
  if (v2.Venda.Aberta) ConfirmaImportada(v2);
  if (v2.Venda.Aberta) DesisteDaVenda(v2);
  EXPECT_FALSE(v2.Venda.Aberta) << Mensagem(v2);
  EXPECT_EQ(AvisoDeEspera(segundo), "");
  // Given back, the second till sells it; cancelled with the sale given
  // up, or taken, it is not sold again.
  const bool devolvido = c.Devolucao && c.Tipo != tiPreVenda && c.Tipo != tiOrdemServico;
  EXPECT_EQ(segundo.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), devolvido ? 1 : 0)
      << Mensagem(v2);
  const TEstados esperados = Esperados(c.Tipo);
  EXPECT_EQ(EstadoDocumento(segundo, loja, c.Tipo),
            c.Devolucao && !devolvido ? esperados.Desistida : esperados.Gravada);
  TConnection direta;
  direta.Open(ParametrosDaBase(c.Tipo == tiAbastecimento ? loja.Posto : loja.Retaguarda));
  EXPECT_FALSE(direta.IsPrepared(commit.Xid));
  EXPECT_TRUE(direta.WasCommitted(commit.Xid));
  // Left prepared, it would hold its database from being dropped.
  if (direta.IsPrepared(commit.Xid)) direta.CommitPrepared(commit.Xid);
  segundo.Encerra();
}

INSTANTIATE_TEST_SUITE_P(
    Tipos, PreparadaSemCaixa,
    ::testing::ValuesIn(CasosPreparada({tiPreVenda, tiOrcamento, tiOrdemServico, tiMesa, tiAbastecimento}, false)),
    NomePreparada);
INSTANTIATE_TEST_SUITE_P(Firebird, PreparadaSemCaixa,
                         ::testing::ValuesIn(CasosPreparada({tiPreVenda, tiOrcamento, tiOrdemServico, tiMesa}, true)),
                         NomePreparada);
INSTANTIATE_TEST_SUITE_P(FirebirdSemCaminho, PreparadaSemCaixa,
                         ::testing::ValuesIn(CasosPreparada({tiPreVenda}, true, true)), NomePreparada);

// A first till stopped (SIGSTOP: as after a power cut or a dead route, its
// sessions alive at the server and silent, no word of goodbye) once its
// claim of a pre-sale changed the back office and was noted committing,
// before its PREPARE. Both tills give the back office three seconds
// (TempoLimite) and wait one for a held row. Once the server shows the
// first till silent past twice TempoLimite (MariaDB ended its session; on
// Firebird its transaction is that old, its session still there), a
// second till sells the pre-sale at once: on Firebird it ends the silent
// till's session (as it opens the pre-sale queue, or as it meets the held
// row). Let go on (SIGCONT), the first till learns that its claim was not
// made, and sells nothing. Nothing is left prepared.
class CaixaCalado : public ::testing::TestWithParam<bool> {
protected:
};

TEST_P(CaixaCalado, OutroCaixaVendeODocumentoPassadoOLimite) {
  const bool firebird = GetParam();
  TLojaImportacao loja{firebird};
  if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  constexpr int kTempoLimite = 3;
  auto prepara = [&](TCaixa& c) {
    PreparaCaixaImportacao(c, loja.Retaguarda, loja.Posto, tiPreVenda);
    TIniFile cfg(c.Pasta + "cfg/cfg.ini");
    cfg.WriteString("Retaguarda", "TempoLimite", IntToStr(kTempoLimite));
    cfg.WriteString("Retaguarda", "EsperaBloqueio", "1");
  };
  TCaixa caixa;
  prepara(caixa);
  IniciaCaixaImportacao(caixa, loja.Posto);
  CriaDocumento(caixa, tiPreVenda);
  caixa.Encerra();
  TCaixa segundo;
  prepara(segundo);
  segundo.Parametro("COD_CAIXA", 2);
  TfrmVenda& v2 = IniciaCaixaImportacao(segundo, loja.Posto);

  TProgramaFilho primeiro({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(tiPreVenda),
                           PARADO_EM + PASSO_DOCUMENTO_CONFIRMANDO},
                          true);
  std::string saida;
  ASSERT_TRUE(primeiro.LeAte(std::string("PARADO EM ") + PASSO_DOCUMENTO_CONFIRMANDO + "\n", saida)) << saida;
  ASSERT_TRUE(primeiro.Parou()) << saida;
  const TCommitNaBase commit = CommitAnotado(caixa);
  ASSERT_FALSE(commit.Xid.empty());
  ASSERT_FALSE(commit.Preparada);
  ASSERT_NE(commit.Sessao, 0);

  // What the server shows of the silent till, looked at as long as a loaded
  // machine needs (a minute at most).
  TConnection olha;
  olha.Open(ParametrosDaBase(loja.Retaguarda));
  TQuery calado(&olha, firebird ? "select count(*) from mon$transactions where mon$attachment_id = :sessao"
                                  " and datediff(millisecond from mon$timestamp to current_timestamp) > :limite"
                                : "select count(*) = 0 from information_schema.processlist where id = :sessao");
  calado.ParamByName("sessao").SetInteger(commit.Sessao);
  if (firebird) calado.ParamByName("limite").SetInteger(2 * kTempoLimite * 1000);
  bool passou = false;
  for (int i = 0; i < 1200 && !passou; ++i) {
    calado.Open();
    passou = calado.Fields(0).AsInteger() != 0;
    if (!passou) usleep(50000);
  }
  ASSERT_TRUE(passou) << "o servidor não mostrou o caixa calado além do limite";

  Importa(segundo, v2, tiPreVenda);
  ASSERT_TRUE(v2.Venda.Aberta) << Mensagem(v2) << fake::ReadBinaryFile(segundo.Pasta + "logPDV.txt");
  ConfirmaImportada(v2);
  EXPECT_FALSE(v2.Venda.Aberta) << Mensagem(v2);
  EXPECT_EQ(AvisoDeEspera(segundo), "");
  EXPECT_EQ(segundo.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 1);
  EXPECT_EQ(EstadoDocumento(segundo, loja, tiPreVenda), Esperados(tiPreVenda).Gravada);

  primeiro.Continua();
  std::string resto;
  primeiro.Espera(resto);
  saida += resto;
  // On Firebird its PREPARE met its session ended: what it did is asked of
  // the server by name (on MariaDB its XA END may find the server gone,
  // which tells as much).
  const std::string log = fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt");
  if (firebird)
    EXPECT_NE(log.find("o servidor confirmou que não foi feita (transação " + commit.Xid + ")"), std::string::npos)
        << log << saida;
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 0) << saida;
  EXPECT_EQ(saida.find("está com esta venda?"), std::string::npos) << saida;
  EXPECT_EQ(EstadoDocumento(segundo, loja, tiPreVenda), Esperados(tiPreVenda).Gravada) << saida;
  EXPECT_FALSE(olha.IsPrepared(commit.Xid));
  EXPECT_FALSE(olha.WasCommitted(commit.Xid));
  segundo.Encerra();
}

INSTANTIATE_TEST_SUITE_P(Servidores, CaixaCalado, ::testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "Firebird" : "MariaDB"); });

// A first till killed once its claim is prepared, before the commit; an
// administrator then rolls that transaction back by hand at the server,
// and a second till sells the document. The first till, started again with
// its cashier going on, learns from the server that its claim was not made:
// the document is sold once (a dispensing stays charged by the second
// till's sale, never given back), and no one is asked.
class PreparadaDesfeita : public ::testing::TestWithParam<std::tuple<TTipoImportacao, bool>> {
protected:
};

TEST_P(PreparadaDesfeita, NenhumCaixaVendeDuasVezesNemDevolveOQueOOutroVendeu) {
  const auto [tipo, firebird] = GetParam();
  TLojaImportacao loja{firebird};
  if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  TCaixa caixa;
  PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, tipo);
  IniciaCaixaImportacao(caixa, loja.Posto);
  CriaDocumento(caixa, tipo);
  caixa.Encerra();
  std::string saida;
  ASSERT_EQ(ProgramaFilho({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(tipo),
                           PASSO_DOCUMENTO_PREPARADO},
                          saida),
            -2)
      << saida;
  const TCommitNaBase commit = CommitAnotado(caixa);
  ASSERT_TRUE(commit.Preparada) << saida;
  {
    // By hand, once the killed till's session is gone.
    TConnection administrador;
    administrador.Open(ParametrosDaBase(tipo == tiAbastecimento ? loja.Posto : loja.Retaguarda));
    administrador.EndSession(commit.Sessao);
    administrador.RollbackPrepared(commit.Xid);
  }

  int64_t vendasSegundo = 0;
  {
    TCaixa segundo;
    PreparaCaixaImportacao(segundo, loja.Retaguarda, loja.Posto, tipo);
    segundo.Parametro("COD_CAIXA", 2);
    TfrmVenda& v2 = IniciaCaixaImportacao(segundo, loja.Posto);
    Importa(segundo, v2, tipo);
    if (v2.Venda.Aberta) ConfirmaImportada(v2);
    EXPECT_FALSE(v2.Venda.Aberta) << Mensagem(v2);
    vendasSegundo = segundo.Valor("select count(*) from cupom where cancelado = 0").AsInteger();
    segundo.Encerra();
  }
  EXPECT_EQ(vendasSegundo, 1);

  std::string reinicio;
  ASSERT_EQ(ProgramaFilho({"--importacao-reiniciada", caixa.Pasta, loja.Posto, "sim"}, reinicio), 0) << reinicio;
  EXPECT_NE(reinicio.find("VENDA FECHADA"), std::string::npos) << reinicio;
  EXPECT_EQ(reinicio.find("está com esta venda?"), std::string::npos) << reinicio;
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 0) << reinicio;
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0) << reinicio;
  EXPECT_EQ(EstadoDocumento(caixa, loja, tipo), Esperados(tipo).Gravada) << reinicio;
}

std::string NomeDesfeita(const ::testing::TestParamInfo<std::tuple<TTipoImportacao, bool>>& i) {
  return NomeImportacao(std::get<0>(i.param));
}
INSTANTIATE_TEST_SUITE_P(Tipos, PreparadaDesfeita,
                         ::testing::Combine(::testing::Values(tiPreVenda, tiOrcamento, tiOrdemServico, tiMesa,
                                                              tiAbastecimento),
                                            ::testing::Values(false)),
                         NomeDesfeita);
INSTANTIATE_TEST_SUITE_P(Firebird, PreparadaDesfeita,
                         ::testing::Combine(::testing::Values(tiPreVenda, tiOrcamento, tiOrdemServico, tiMesa),
                                            ::testing::Values(true)),
                         NomeDesfeita);

// A pre-sale or a service order cancelled at the back office while the till
// that holds it was down: the restart does not sell it, says why, and
// records the sale given up; the document stays cancelled.
class CanceladoNaRetaguarda : public ::testing::TestWithParam<TTipoImportacao> {
protected:
};

TEST_P(CanceladoNaRetaguarda, ReinicioNaoVendeEDizPorque) {
  TLojaImportacao loja;
  if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  TCaixa caixa;
  PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, GetParam());
  IniciaCaixaImportacao(caixa, loja.Posto);
  CriaDocumento(caixa, GetParam());
  caixa.Encerra();
  std::string saida;
  ASSERT_EQ(ProgramaFilho({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(GetParam()), "aberta"},
                          saida),
            -2)
      << saida;
  CancelaNoEscritorio(loja, GetParam());
  const std::string cancelado = EstadoDocumento(caixa, loja, GetParam());
  std::string reinicio;
  ASSERT_EQ(ProgramaFilho({"--importacao-reiniciada", caixa.Pasta, loja.Posto, "sim"}, reinicio), 0) << reinicio;
  EXPECT_NE(reinicio.find("VENDA FECHADA"), std::string::npos) << reinicio;
  EXPECT_NE(reinicio.find("foi cancelado na retaguarda"), std::string::npos) << reinicio;
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 0) << reinicio;
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 1").AsInteger(), 1) << reinicio;
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0);
  EXPECT_EQ(EstadoDocumento(caixa, loja, GetParam()), cancelado);
}

// A till killed as a document's items go into its sale, after the first of
// two (a table's ARROZ in, its ÁGUA not yet): started again with the cashier
// going on, the sale is given up and the cashier told to import the
// document again; the document is as it was (a table with both lines and
// its row, none recorded as freed), and no sale charges part of it.
class ImportacaoCortada : public ::testing::TestWithParam<TTipoImportacao> {
protected:
};

TEST_P(ImportacaoCortada, EntreOsItensNuncaVendeParteDoDocumento) {
  TLojaImportacao loja;
  if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  TCaixa caixa;
  PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, GetParam());
  IniciaCaixaImportacao(caixa, loja.Posto);
  CriaDocumento(caixa, GetParam());
  const std::string antes = EstadoDocumento(caixa, loja, GetParam());
  caixa.Encerra();
  std::string saida;
  ASSERT_EQ(ProgramaFilho({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(GetParam()),
                           PASSO_ITEM_IMPORTADO},
                          saida),
            -2)
      << saida;
  ASSERT_NE(saida.find(std::string("MORTO EM ") + PASSO_ITEM_IMPORTADO), std::string::npos) << saida;
  ASSERT_EQ(caixa.Valor("select count(*) from cupom_item_temp").AsInteger(), 1) << saida;

  std::string reinicio;
  ASSERT_EQ(ProgramaFilho({"--importacao-reiniciada", caixa.Pasta, loja.Posto, "sim"}, reinicio), 0) << reinicio;
  EXPECT_NE(reinicio.find("VENDA FECHADA"), std::string::npos) << reinicio;
  EXPECT_NE(reinicio.find("foi interrompida enquanto importava o documento " +
                          std::string(GetParam() == tiMesa      ? "mesa"
                                      : GetParam() == tiComanda ? "comanda"
                                                                : "")),
            std::string::npos)
      << reinicio;
  EXPECT_NE(reinicio.find("importe-o de novo"), std::string::npos) << reinicio;
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 0) << reinicio;
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0) << reinicio;
  EXPECT_EQ(EstadoDocumento(caixa, loja, GetParam()), antes) << reinicio;
  EXPECT_EQ(ValorNaBase(loja.Retaguarda, "select count(*) from r000003").AsInteger(), 0) << reinicio;
}

INSTANTIATE_TEST_SUITE_P(Tipos, ImportacaoCortada,
                         ::testing::Values(tiMesa, tiComanda, tiPreVenda, tiOrcamento, tiOrdemServico),
                         [](const ::testing::TestParamInfo<TTipoImportacao>& i) { return NomeImportacao(i.param); });

// A till killed as it opens the sale for a pre-sale, its recovery row
// written and its header printed, before the pre-sale is taken: started
// again, it has that sale open, and the cashier gives it up. Then it
// imports the pre-sale again and dies right after taking it: started again,
// it knows the pre-sale is its sale's and gives it back as the import cut
// off it was, never leaving it taken by a sale no till has.
TEST(VendaAbertaCortada, OReinicioTemAVendaENaoDeixaODocumentoTomado) {
  TLojaImportacao loja;
  if (!loja.Disponivel()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  TCaixa caixa;
  PreparaCaixaImportacao(caixa, loja.Retaguarda, loja.Posto, tiPreVenda);
  IniciaCaixaImportacao(caixa, loja.Posto);
  CriaDocumento(caixa, tiPreVenda);
  caixa.Encerra();
  // The till dies at `parada` of the pre-sale's import and is started again,
  // its cashier giving the open sale up.
  const auto morreEVolta = [&](const char* parada) {
    std::string saida, reinicio;
    EXPECT_EQ(ProgramaFilho({"--venda-importada", caixa.Pasta, loja.Retaguarda, loja.Posto, IntToStr(tiPreVenda),
                             parada},
                            saida),
              -2)
        << saida;
    EXPECT_NE(saida.find(std::string("MORTO EM ") + parada), std::string::npos) << saida;
    EXPECT_EQ(ProgramaFilho({"--importacao-reiniciada", caixa.Pasta, loja.Posto, "nao"}, reinicio), 0) << reinicio;
    return saida + reinicio;
  };

  const std::string aberta = morreEVolta(PASSO_VENDA_ABERTA);
  EXPECT_NE(aberta.find("Deseja prosseguir com o seu fechamento?"), std::string::npos) << aberta;
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0) << aberta;
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 1").AsInteger(), 1) << aberta;
  EXPECT_EQ(EstadoDocumento(caixa, loja, tiPreVenda), Esperados(tiPreVenda).Antes) << aberta;

  const std::string tomada = morreEVolta(PASSO_DOCUMENTO_TOMADO);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_temp").AsInteger(), 0) << tomada;
  EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 0").AsInteger(), 0) << tomada;
  EXPECT_EQ(EstadoDocumento(caixa, loja, tiPreVenda), Esperados(tiPreVenda).Antes) << aberta << tomada;
}

// ------------------------------------------------------------ several tills, killed at random

// The test run's server named for every helper of the tests while it
// lives, the one named before afterwards.
class TServidorDoTeste {
public:
  explicit TServidorDoTeste(const std::string& socket) : FAnterior(SocketMySQL()) {
    setenv("QUORSYS_TEST_MYSQL_SOCKET", socket.c_str(), 1);
  }
  ~TServidorDoTeste() { setenv("QUORSYS_TEST_MYSQL_SOCKET", FAnterior.c_str(), 1); }

private:
  const std::string FAnterior;
};

// What the tills of CaixasConcorrentes left prepared on the test's server,
// once they are gone: each fails the test and is rolled back, its rows let
// go for the shop's databases to be emptied. Checked at the test's end and
// again as this goes, whatever ended the test before.
class TPreparadasNoServidor {
public:
  explicit TPreparadasNoServidor(std::string socket) : FSocket(std::move(socket)) {}
  ~TPreparadasNoServidor() {
    try {
      Confere("");
    } catch (const std::exception& e) {
      // The server not there: its databases go with it.
      std::cerr << "transações preparadas não conferidas: " << e.what() << std::endl;
    }
  }
  void Confere(const std::string& relato) {
    TConnectionParams p;
    p.Dialect = TSqlDialect::sdMySQL;
    p.Socket = FSocket;
    p.UserName = "root";
    TConnection servidor;
    servidor.Open(p);
    for (const std::string& xid : servidor.PreparedTransactions()) {
      ADD_FAILURE() << "transação preparada deixada no servidor: " << xid << "\n" << relato;
      servidor.RollbackPrepared(xid);
    }
  }

private:
  const std::string FSocket;
};

// A till of CaixasConcorrentes in the background, what it writes kept in
// its folder: it makes progress while that grows.
class TCaixaAoFundo {
public:
  using Relogio = std::chrono::steady_clock;
  // The till reaches its databases through the server's socket `socket`.
  TCaixaAoFundo(std::string pasta, std::string posto, std::string socket)
      : Pasta(std::move(pasta)), FPosto(std::move(posto)), FSocket(std::move(socket)), FSaida(Pasta + "ao_acaso.txt") {}
  ~TCaixaAoFundo() { Mata(); }

  void Inicia(unsigned semente, const char* modo) {
    const TServidorDoTeste pelo(FSocket);
    FProcesso = ProgramaFilhoAoFundo({"--caixa-ao-acaso", Pasta, FPosto, std::to_string(semente), modo}, FSaida);
    FEstado = -1;
    FEscrito = FInicio = Saida().size();
    FProgresso = FComeco = Relogio::now();
    FPartida.reset();
  }
  // Running; once it ended, its wait status is kept.
  bool Vivo() {
    if (FProcesso > 0 && waitpid(FProcesso, &FEstado, WNOHANG) == FProcesso) FProcesso = -1;
    return FProcesso > 0;
  }
  // Running, started, and gone after a document since: it sells.
  bool Vendendo() { return Vivo() && (Vezes("IMPORTADA ", FInicio) > 0 || Vezes("NADA IMPORTADO", FInicio) > 0); }
  // How long its last start took until it said so (zero while it has not).
  Relogio::duration Partida() {
    if (FComeco != Relogio::time_point() && !FPartida && Saida().find("INICIADO", FInicio) != std::string::npos)
      FPartida = Relogio::now() - FComeco;
    return FPartida.value_or(Relogio::duration::zero());
  }
  void Mata() {
    if (FProcesso <= 0) return;
    kill(FProcesso, SIGKILL);
    waitpid(FProcesso, &FEstado, 0);
    FProcesso = -1;
  }
  // Running and silent for `limite`: killed, and told.
  bool Parado(Relogio::duration limite) {
    if (!Vivo()) return false;
    if (const size_t escrito = Saida().size(); escrito != FEscrito) {
      FEscrito = escrito;
      FProgresso = Relogio::now();
      return false;
    }
    if (Relogio::now() - FProgresso < limite) return false;
    Mata();
    return true;
  }
  // Ended by itself other than at a step it was to die at (SIGKILL) or at
  // the end of its turns: it failed.
  bool Caiu() const {
    if (FProcesso > 0 || FEstado < 0) return false;
    return WIFSIGNALED(FEstado) ? WTERMSIG(FEstado) != SIGKILL : WEXITSTATUS(FEstado) != 0;
  }
  bool Terminou() const { return FProcesso <= 0 && FEstado >= 0 && WIFEXITED(FEstado) && WEXITSTATUS(FEstado) == 0; }
  // How it ended, once it did.
  std::string Fim() const {
    if (FEstado < 0) return "rodando";
    return WIFSIGNALED(FEstado) ? "sinal " + std::to_string(WTERMSIG(FEstado))
                                : "saída " + std::to_string(WEXITSTATUS(FEstado));
  }
  // The documents it brought into a sale from the back office, in all its runs.
  size_t Importacoes() const { return Vezes("IMPORTADA "); }
  // Its turns after the first `desde` bytes it wrote: each ends saying that
  // nothing was imported or how the sale is.
  size_t Voltas(size_t desde) const { return Vezes("NADA IMPORTADO", desde) + Vezes("VENDA ", desde); }
  std::string Saida() const { return LeArquivoTexto(FSaida); }
  size_t Escrito() const { return Saida().size(); }
  // The end of what it wrote and of its log (none yet: empty).
  std::string Relato() const {
    const auto fim = [](const std::string& texto, size_t n) { return texto.substr(texto.size() > n ? texto.size() - n : 0); };
    return Pasta + ":\n" + fim(Saida(), 3000) + "\nlogPDV.txt:\n" + fim(LeArquivoTexto(Pasta + "logPDV.txt"), 4000) +
           "\n";
  }

  const std::string Pasta;

private:
  size_t Vezes(const std::string& texto, size_t desde = 0) const {
    const std::string saida = Saida();
    size_t n = 0;
    for (size_t p = saida.find(texto, desde); p != std::string::npos; p = saida.find(texto, p + 1)) ++n;
    return n;
  }

  const std::string FPosto, FSocket, FSaida;
  pid_t FProcesso = -1;
  int FEstado = -1;
  size_t FInicio = 0, FEscrito = 0;
  Relogio::time_point FProgresso;
  // When its last start began; once it said INICIADO, how long that took.
  Relogio::time_point FComeco;
  std::optional<Relogio::duration> FPartida;
};


// Three tills on one back office import its open pre-sales and quotes, and
// each its own tables, through their screens and sell or give up each at
// random, while one of those selling is killed (SIGKILL) at a random moment
// every second or so, each dies at random steps of its restarts, its sales
// opening, its documents, their items going in and its confirmations, and
// each is started again. A fourth till dies as its first claim is prepared
// on the server, before the commit, and is never started again. The tills
// reach the back office's server (one of the test's own) through a proxy
// whose faults fall, every second or so, on the two phases of a claim's or
// a give-back's commit: the connection cut at XA END, XA PREPARE or XA
// COMMIT, before the server gets it, once it answered, or on the till's
// side alone; or the server held there, then let go on, or killed and
// started again. The faults go on for a while and until several have
// fallen; a till is killed only once it went after a document since it
// started, and the back office writes a new pre-sale whenever few are left
// open, so that the tills always have claims to commit, however slow the
// machine. Once the faults stop the tills die no more, the back office
// opens a new table for each, and each imports a document again; then each
// is started once more and gives up what it left open. A till that writes
// nothing for ten times as long as the slowest start of any till took (a
// minute at least) has stopped, one that ends by itself has failed, and one
// that makes a hundred turns after the faults' end with no import has not
// gone on: each fails the test. At
// the end every document is sold by one live sale that holds exactly its
// lines (the back office says it is sold: a table without its row and
// lines) or by none (it is open as it was, or a pre-sale cancelled with its
// sale), but the one the fourth till's open sale holds, taken for it on the
// server; every live sale of the tills sold a document, no one was asked
// whether a document was with a sale, and no transaction is left prepared
// on the server.
TEST(CaixasConcorrentes, MortesAoAcasoNaoVendemDuasVezesNemDeixamVendaFantasma) {
  if (!SocketMySQL()) GTEST_SKIP() << "QUORSYS_TEST_MYSQL_SOCKET não definido: sem servidor MariaDB de teste";
  fake::TempDir pasta;
  fake::ServidorMariaDB servidor(pasta.File("servidor"));
  const TServidorDoTeste doTeste(servidor.Socket());
  fake::ProxyMySQL caminho(servidor.Socket(), pasta.File("caminho.sock"));
  TLojaImportacao loja;
  TPreparadasNoServidor preparadas(servidor.Socket());
  const int PRE_VENDAS = 32, ORCAMENTOS = 16, CAIXAS = 3, MESAS = 4, FALHAS = 8, PARTIDAS = 10, VOLTAS = 100;
  const std::chrono::seconds SEM_PROGRESSO(60), CAOS(15);
  std::vector<std::unique_ptr<TCaixa>> caixas;
  std::vector<std::unique_ptr<TCaixaAoFundo>> fundo;
  // The tills that sell, then the one that dies after its PREPARE.
  for (int n = 1; n <= CAIXAS + 1; ++n) {
    caixas.push_back(std::make_unique<TCaixa>());
    TCaixa& c = *caixas.back();
    PreparaCaixaImportacao(c, loja.Retaguarda, loja.Posto, tiPreVenda);
    c.Parametro("COD_CAIXA", n);
    // A statement the stopped server holds is given up soon.
    TIniFile cfg(c.Pasta + "cfg/cfg.ini");
    cfg.WriteString("Retaguarda", "TempoLimite", "2");
    cfg.WriteString("Retaguarda", "EsperaBloqueio", "1");
    c.Encerra();
    if (n <= CAIXAS) std::ofstream(c.Pasta + "caos").close();
    fundo.push_back(std::make_unique<TCaixaAoFundo>(c.Pasta, loja.Posto, caminho.Socket()));
  }
  const std::unique_ptr<TCaixaAoFundo> fundoDaMorta = std::move(fundo.back());
  fundo.pop_back();
  TCaixaAoFundo& morta = *fundoDaMorta;
  std::vector<TDocumentoNumerado> documentos =
      CriaDocumentosNumerados(loja.Retaguarda, PRE_VENDAS, ORCAMENTOS, CAIXAS, MESAS);
  morta.Inicia(1, "morre");
  // How long a till may write nothing: as the machine's load slows the
  // tills' starts, it grows.
  using Relogio = std::chrono::steady_clock;
  Relogio::duration maiorPartida{};
  const auto semProgresso = [&] {
    for (auto& f : fundo) maiorPartida = std::max(maiorPartida, f->Partida());
    maiorPartida = std::max(maiorPartida, morta.Partida());
    return std::max<Relogio::duration>(SEM_PROGRESSO, PARTIDAS * maiorPartida);
  };
  // A till stopped or failed is told.
  const auto confere = [&](TCaixaAoFundo& f) {
    const Relogio::duration limite = semProgresso();
    if (f.Parado(limite))
      ADD_FAILURE() << "caixa parado por " << std::chrono::duration_cast<std::chrono::seconds>(limite).count()
                    << " s\n" << f.Relato();
    if (!f.Vivo() && f.Caiu()) ADD_FAILURE() << "caixa terminou sozinho (" << f.Fim() << ")\n" << f.Relato();
  };
  // While fewer than that are open, the back office writes one more.
  const auto repoePreVendas = [&] {
    try {
      const int64_t abertas =
          ValorNaBase(loja.Retaguarda, "select count(*) from c000074 where situacao = 1 and tipo = 0").AsInteger();
      if (abertas < CAIXAS)
        documentos.push_back(CriaPreVendaNumerada(loja.Retaguarda, static_cast<int>(documentos.size()) + 1));
    } catch (const EDatabaseError&) {
      // The server killed and not back yet: next time.
    }
  };
  std::mt19937 acaso(20240605);
  const auto ms = [&acaso](int de, int ate) {
    return std::chrono::milliseconds(std::uniform_int_distribution<int>(de, ate)(acaso));
  };
  const auto fimDoCaos = Relogio::now() + CAOS;
  auto proximaMorte = Relogio::now(), proximaFalha = Relogio::now() + ms(500, 1500);
  // The fault set on the proxy, until it falls (or is dropped); a server
  // held at a statement, until `ateAVolta`, then let go on or killed
  // (`mataNaVolta`) and started again.
  enum class TFalha { Nenhuma, Corte, Parada, Parado } falha = TFalha::Nenhuma;
  bool mataNaVolta = false;
  Relogio::time_point desistir, ateAVolta;
  int falhas = 0;
  // Each till's imports when the faults ended, and what it had written.
  std::vector<size_t> naVolta(CAIXAS, 0), escritoNaVolta(CAIXAS, 0);
  bool emPaz = false;
  for (;;) {
    // The tills that died (by themselves, at a step) are started again.
    for (auto& f : fundo) {
      confere(*f);
      if (!f->Vivo()) f->Inicia(acaso(), "voltas");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto agora = Relogio::now();
    // The fault in course.
    if (falha == TFalha::Corte && (caminho.Cortou() || agora >= desistir)) {
      falhas += caminho.Cortou();
      caminho.Desarma();
      falha = TFalha::Nenhuma;
      proximaFalha = agora + ms(500, 1500);
    } else if (falha == TFalha::Parada && caminho.Parado()) {
      falha = TFalha::Parado;
      ateAVolta = agora + ms(300, 3000);
    } else if (falha == TFalha::Parada && agora >= desistir) {
      caminho.Desarma();
      falha = TFalha::Nenhuma;
      proximaFalha = agora;
    } else if (falha == TFalha::Parado && agora >= ateAVolta) {
      if (mataNaVolta) {
        servidor.Mata();
        servidor.Inicia();
      }
      caminho.Continua();
      ++falhas;
      falha = TFalha::Nenhuma;
      proximaFalha = Relogio::now() + ms(500, 1500);
    }
    agora = Relogio::now();
    // For CAOS, and until FALHAS faults fell.
    if (agora < fimDoCaos || falhas < FALHAS) {
      if (falha == TFalha::Nenhuma) repoePreVendas();
      if (falha == TFalha::Nenhuma && agora >= proximaFalha) {
        // The next fault, on the commits of claims and give-backs.
        const char* comando = std::array{"XA END", "XA PREPARE", "XA COMMIT"}[acaso() % 3];
        const int tipo = std::uniform_int_distribution<int>(0, 4)(acaso);
        desistir = agora + std::chrono::seconds(5);
        if (tipo < 3) {
          caminho.CortaEm(comando,
                          std::array{fake::ProxyMySQL::Corte::AntesDoServidor, fake::ProxyMySQL::Corte::DepoisDoServidor,
                                     fake::ProxyMySQL::Corte::SoDoCaixa}[tipo]);
          falha = TFalha::Corte;
        } else {
          caminho.ParaEm(comando);
          mataNaVolta = tipo == 4;
          falha = TFalha::Parada;
        }
      }
      if (agora < proximaMorte) continue;
      std::vector<TCaixaAoFundo*> vendendo;
      for (auto& f : fundo)
        if (f->Vendendo()) vendendo.push_back(f.get());
      if (vendendo.empty()) continue;
      vendendo[std::uniform_int_distribution<size_t>(0, vendendo.size() - 1)(acaso)]->Mata();
      proximaMorte = agora + ms(400, 1500);
      continue;
    }
    // The faults over: the tills die no more, each has a new table of its
    // own, and each imports again.
    if (falha != TFalha::Nenhuma) continue;
    if (!emPaz) {
      emPaz = true;
      for (auto& c : caixas) DeleteFile(c->Pasta + "caos");
      for (TDocumentoNumerado& mesa :
           CriaMesasNumeradas(loja.Retaguarda, CAIXAS, MESAS + 1, 1, static_cast<int>(documentos.size())))
        documentos.push_back(std::move(mesa));
      for (int n = 0; n < CAIXAS; ++n) {
        naVolta[n] = fundo[n]->Importacoes();
        escritoNaVolta[n] = fundo[n]->Escrito();
      }
    }
    bool todos = true, parou = false;
    for (int n = 0; n < CAIXAS; ++n) {
      const bool voltou = fundo[n]->Importacoes() > naVolta[n];
      todos = todos && voltou;
      parou = parou || (!voltou && fundo[n]->Voltas(escritoNaVolta[n]) >= VOLTAS);
    }
    if (todos) break;
    if (!parou) continue;
    for (int n = 0; n < CAIXAS; ++n)
      EXPECT_GT(fundo[n]->Importacoes(), naVolta[n]) << "caixa que não voltou a importar\n" << fundo[n]->Relato();
    break;
  }
  // The fourth till died after its PREPARE, and is never started again.
  const bool morreu = !morta.Vivo() && morta.Saida().find(std::string("MORTO EM ") + PASSO_DOCUMENTO_PREPARADO) !=
                                           std::string::npos;
  EXPECT_TRUE(morreu) << morta.Relato();
  morta.Mata();
  // What each left open given up, the tills at once.
  for (auto& f : fundo) {
    f->Mata();
    f->Inicia(1, "acerta");
  }
  std::string relatos;
  for (auto& f : fundo) {
    while (f->Vivo()) {
      confere(*f);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    relatos += f->Relato();
    EXPECT_TRUE(f->Terminou()) << f->Relato();
    EXPECT_EQ(f->Saida().find("PERGUNTOU"), std::string::npos) << f->Relato();
  }

  // What the fourth till's open sale holds: taken for it on the server,
  // its transaction committed by the others.
  // What it wrote is read before its folder goes.
  const TOrigemVenda retida = morreu ? LeOrigem(caixas.back()->Banco()) : TOrigemVenda();
  const std::string relatoDaMorta = morta.Relato();
  TConnection retaguarda;
  retaguarda.Open(ParametrosDaBase(loja.Retaguarda));
  if (morreu) {
    EXPECT_EQ(retida.Estado, eoTomandoCommit) << relatoDaMorta;
    EXPECT_FALSE(retaguarda.IsPrepared(retida.Commit.Xid)) << relatoDaMorta;
    EXPECT_TRUE(retaguarda.WasCommitted(retida.Commit.Xid)) << relatoDaMorta;
  }
  caixas.pop_back();

  // The live sales of every till, by their totals, with their live items.
  using TLinhas = std::vector<std::pair<int64_t, long>>;
  std::map<long, std::vector<TLinhas>> vendas;
  int64_t vivas = 0, importadas = 0;
  for (auto& c : caixas) {
    EXPECT_EQ(c->Valor("select count(*) from cupom_temp").AsInteger(), 0) << relatos;
    TQuery q(&c->Banco(), "select codigo, valor_total from cupom where cancelado = 0");
    for (q.Open(); !q.Eof(); q.Next()) {
      TQuery itens(&c->Banco(),
                   "select cod_produto, qtde from cupom_item where cancelado = 0 and cod_cupom = :cupom order by item");
      itens.ParamByName("cupom").SetString(q.FieldByName("codigo").AsString());
      TLinhas linhas;
      for (itens.Open(); !itens.Eof(); itens.Next())
        linhas.emplace_back(itens.FieldByName("cod_produto").AsInteger(),
                            std::lround(itens.FieldByName("qtde").AsFloat() * 1000));
      vendas[std::lround(q.FieldByName("valor_total").AsFloat() * 100)].push_back(linhas);
      ++vivas;
    }
    importadas += c->Valor("select count(*) from cupom").AsInteger();
  }
  EXPECT_GE(importadas, 3) << relatos;
  const auto NaRetaguarda = [&loja](const std::string& sql) { return ValorNaBase(loja.Retaguarda, sql); };
  int64_t vendidos = 0;
  for (const TDocumentoNumerado& d : documentos) {
    const std::vector<TLinhas>& suas = vendas[d.Centavos];
    EXPECT_LE(suas.size(), 1u) << d.Codigo << "\n" << relatos;
    for (const TLinhas& linhas : suas) EXPECT_EQ(linhas, d.Linhas) << d.Codigo << "\n" << relatos;
    bool vendido = false;
    if (d.Tipo == tiMesa) {
      const std::string mesa = "mesa " + d.Codigo;
      const int64_t registro = NaRetaguarda("select count(*) from r000001 where codigo = " + d.Codigo).AsInteger();
      const int64_t linhas = NaRetaguarda("select count(*) from r000002 where cod_mesa = " + d.Codigo).AsInteger();
      const int64_t livre = NaRetaguarda("select count(*) from r000003 where mesa = " + d.Codigo).AsInteger();
      // Sold, it is noted free (r000003) once its sale is recorded, unless
      // the till died between the two or the server did not answer then:
      // that note is only logged.
      vendido = registro == 0 && linhas == 0;
      EXPECT_TRUE(vendido ? livre <= 1 : registro == 1 && linhas == 2 && livre == 0)
          << mesa << ": r000001 " << registro << ", r000002 " << linhas << ", r000003 " << livre << "\n" << relatos;
    } else {
      const std::string onde = "codigo = '" + d.Codigo + "'";
      const int tipo = static_cast<int>(NaRetaguarda("select tipo from c000074 where " + onde).AsInteger());
      const int situacao = static_cast<int>(NaRetaguarda("select situacao from c000074 where " + onde).AsInteger());
      vendido = tipo == 9 || tipo == 10 ? tipo == 10 : situacao == 2;
      if (tipo != 9 && tipo != 10) {
        EXPECT_TRUE(situacao >= 1 && situacao <= 3) << d.Codigo;
      }
    }
    if (morreu && retida.Codigo == d.Codigo) {
      // Held by the fourth till's sale, which is never recorded.
      EXPECT_TRUE(vendido) << d.Codigo << "\n" << relatoDaMorta;
      EXPECT_TRUE(suas.empty()) << d.Codigo << "\n" << relatos;
      continue;
    }
    EXPECT_EQ(suas.size() == 1, vendido) << d.Codigo << "\n" << relatos;
    vendidos += vendido;
  }
  // No live sale charges anything but a whole document.
  EXPECT_EQ(vivas, vendidos) << relatos;
  // Every transaction a till prepared was committed.
  preparadas.Confere(relatos + relatoDaMorta);
  EXPECT_GE(falhas, FALHAS);
}

INSTANTIATE_TEST_SUITE_P(Tipos, CanceladoNaRetaguarda, ::testing::Values(tiPreVenda, tiOrdemServico),
                         [](const ::testing::TestParamInfo<TTipoImportacao>& i) { return NomeImportacao(i.param); });

}  // namespace
