// A cashier types ahead and a scanner sends a whole code at once: keys that
// come while the till works (an item registered, a sale confirmed) are kept
// and acted on, in the order typed, once it is free.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <memory>

#include "Caixa.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/IntegracaoTEF.h"
#include "app/modulo.h"
#include "fiscal/base/VexoUtil.h"
#include "sale/BloqueioEntrada.h"
#include "sale/GradeVenda.h"
#include "sale/venda.h"
#include "sat/VexoSAT.h"
#include "testing/CupsServer.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/PGWebFalsa.h"
#include "testing/SefazNFe.h"

namespace {

// Keys as the window system hands them: to the window, which gives each to
// what has the focus when it is handled. Posted now, they are handled the
// first time the till lets pending events run, that is, while it works.
void TeclasQueChegam(TfrmVenda& v, const std::vector<int>& teclas) {
  for (const int tecla : teclas) {
    QString texto;
    if (tecla >= Qt::Key_0 && tecla <= Qt::Key_9) texto = QChar('0' + (tecla - Qt::Key_0));
    if (tecla == Qt::Key_Return) texto = "\r";
    for (const QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease})
      QCoreApplication::postEvent(v.windowHandle(), new QKeyEvent(tipo, tecla, Qt::NoModifier, texto));
  }
}

class TeclasAdiantadas : public ::testing::Test {
protected:
  void SetUp() override { PreparaLoja(caixa); }
  TfrmVenda& Inicia() {
    caixa.Inicia();
    return caixa.Venda();
  }
  TCaixa caixa;
};

// F3 pressed right after the Enter of the sale's first item, then the
// discount skipped and 50 in cash: the item is registered, the payment
// opens over it, and the amount goes into the payment, not the code field.
TEST_F(TeclasAdiantadas, F3LogoAposOEnterDoItemAbreOPagamento) {
  TfrmVenda& v = Inicia();
  Registra(v, {});
  Digita(v.ed_barra, "6");
  TeclasQueChegam(v, {Qt::Key_F3, Qt::Key_Return, Qt::Key_Return, Qt::Key_5, Qt::Key_0, Qt::Key_Return});
  Enter(v.ed_barra);
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 1);
  ASSERT_TRUE(v.pn_fechamento->isVisible()) << Mensagem(v);
  EXPECT_EQ(v.MenuAtivo(), v.pop_fechamento);
  EXPECT_DOUBLE_EQ(v.ed_total_pagar->Value(), 15);
  EXPECT_DOUBLE_EQ(v.ed_forma1->Value(), 50);
  EXPECT_DOUBLE_EQ(v.ed_troco->Value(), 35);
  EXPECT_TRUE(v.bt_confirmar_fechamento->hasFocus());
  EXPECT_EQ(v.ed_barra->text().toStdString(), "");
  EXPECT_FALSE(caixa.Mostrou("PRODUTO NÃO ENCONTRADO"));
}

// A code scanned while CONFIRMAR works becomes the next sale's first item.
TEST_F(TeclasAdiantadas, CodigoLidoDuranteAConfirmacaoAbreAProximaVenda) {
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  AbrePagamento(v, 0, 20);
  ASSERT_TRUE(v.bt_confirmar_fechamento->hasFocus());
  TeclasQueChegam(v, {Qt::Key_6, Qt::Key_Return});
  v.bt_confirmar_fechamento->click();
  Processa();
  v.PDFsDaVenda.AguardaGravacao();
  EXPECT_EQ(caixa.Valor("select count(*) from cupom").AsInteger(), 1);
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_FALSE(v.pn_fechamento->isVisible());
  ASSERT_EQ(v.Venda.Itens.Tamanho(), 1);
  EXPECT_EQ(v.Venda.Itens[0].Codigo, 6);
  EXPECT_EQ(caixa.Valor("select count(*) from cupom_item_temp").AsInteger(), 1);
  EXPECT_NE(caixa.Valor("select numero from cupom_temp").AsString(), caixa.Valor("select numero from cupom").AsString());
}


// ============================================================ keys typed while CONFIRMAR works

// What the cashier is told when held keys are dropped.
const std::string DESCARTADAS = "As teclas digitadas enquanto o caixa trabalhava foram descartadas: ";

// CONFIRMAR with keys typed or scanned while it works. The keys come as the
// window system hands them over, each time the work lets pending events
// run: some from its start, more at each point the test sees on the way (a
// step of the sale, a message, a notice). The till is the program's: its
// input block is the one the fiscal libraries and the dialogs call.
class TeclasNaConfirmacao : public TeclasAdiantadas {
public:
  void SetUp() override {
    TeclasAdiantadas::SetUp();
    caixa.Produto("15", "PRODUTO QUINZE", "7890000000150", "UN", 1.5);
    caixa.Produto("16", "PRODUTO DEZESSEIS", "7890000000167", "UN", 1.6);
    caixa.Produto("17", "PRODUTO DEZESSETE", "7890000000174", "UN", 1.7);
    (void)IntegracaoTEF();
    bloqueioAntes = xBlockInput;
    xBlockInput = BlockInput;
    ObservadorPassos = [this](const std::string&) { Ponto(AoPasso); };
    caixa.AoDialogo = [this](const std::string&) { Ponto(AoMostrar); };
    caixa.AoAviso = [this](const std::string&) { Ponto(AoMostrar); };
    caixa.Responde = [this](const TMensagem&) -> std::optional<TRespostaMensagem> {
      Ponto(AoMostrar);
      return std::nullopt;
    };
  }
  void TearDown() override {
    ObservadorPassos = nullptr;
    if (sat) frmmodulo->VexoSAT->SetInicializado(false);
    if (tef) IntegracaoTEF().VexoTEFD1.DesInicializar(gpPayGoWeb);
    xBlockInput = bloqueioAntes;
  }
  void Ponto(const std::function<void()>& acao) {
    ++pontos;
    if (acao) acao();
  }
  void PreparaNFCe() {
    sefaz = std::make_unique<fake::SefazNFe>(nfeteste::CPastaSchemas);
    ::PreparaNFCe(caixa, *sefaz);
  }
  void PreparaSAT() {
    ::PreparaSAT(caixa);
    sat = true;
  }
  void PreparaTEF(const std::string& cenario) {
    ::PreparaTEF(caixa);
    pgweb = std::make_unique<fake::PGWebFalsa>(caixa.Pasta + "TEF/PGWeb");
    pgweb->Cenario(cenario);
    tef = true;
  }
  int64_t Conta(const std::string& sql) { return caixa.Valor(sql).AsInteger(); }
  // Told in a message, a notice or on the message line.
  bool Avisado(const std::string& texto) {
    return caixa.Mostrou(texto) ||
           fake::ReadBinaryFile(caixa.Pasta + "logDisplay.txt").find(texto) != std::string::npos;
  }

  // What comes at a step of the sale, and as a message, a question or a
  // notice shows.
  std::function<void()> AoPasso, AoMostrar;
  int pontos = 0;
  std::unique_ptr<fake::SefazNFe> sefaz;
  std::unique_ptr<fake::PGWebFalsa> pgweb;
  bool sat = false, tef = false;
  std::function<bool(bool)> bloqueioAntes;
};

// A scanner's keys spread over the work: a few at each point, the rest
// once CONFIRMAR returns; each to the window that has the keyboard then,
// as the window system gives them.
class TLeitor {
public:
  TLeitor(std::vector<TTeclaDigitada> teclas, size_t porVez) : FTeclas(std::move(teclas)), FPorVez(porVez) {}
  void Chega(size_t quantas) {
    const size_t n = std::min(quantas, FTeclas.size() - FEnviadas);
    TeclasChegam(nullptr, {FTeclas.begin() + static_cast<long>(FEnviadas),
                           FTeclas.begin() + static_cast<long>(FEnviadas + n)});
    FEnviadas += n;
  }
  void Chega() { Chega(FPorVez); }
  void Resto() { Chega(FTeclas.size()); }

private:
  std::vector<TTeclaDigitada> FTeclas;
  size_t FPorVez;
  size_t FEnviadas = 0;
};

enum class TSaidaRecibo { Arquivo, Fila };

class CodigosNaConfirmacao : public TeclasNaConfirmacao, public ::testing::WithParamInterface<TSaidaRecibo> {};

// Codes scanned while a CONFIRMAR issues, prints and records the sale all
// reach the next sale whole and in order: with the receipt as a PDF on a
// file port, whose notice holds nothing, and with its copy on a print queue.
TEST_P(CodigosNaConfirmacao, ChegamInteirosAProximaVenda) {
  PreparaNFCe();
  caixa.Parametro("DANFE_COPIAS", 1);
  caixa.Parametro("NFCE_GERAR_PDF", 1);
  std::unique_ptr<fake::CupsServer> cups;
  if (GetParam() == TSaidaRecibo::Fila) {
    if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
    cups = std::make_unique<fake::CupsServer>();
    cups->AddQueue("Recibos");
    caixa.Parametro("IMPRESSORA_TIPO", 0);
    caixa.Parametro("IMPRESSORA_PORTA", "Recibos");
  }
  TfrmVenda& v = Inicia();
  Registra(v, {"6"});
  AbrePagamento(v, 0, 20);
  ASSERT_TRUE(v.bt_confirmar_fechamento->hasFocus());
  ASSERT_EQ(QGuiApplication::focusWindow(), v.windowHandle());
  TLeitor leitor(Teclas("16\r3X15\r17\r"), 2);
  pontos = 0;
  AoPasso = AoMostrar = [&] { leitor.Chega(); };
  leitor.Chega();
  v.bt_confirmar_fechamento->click();
  AoPasso = AoMostrar = nullptr;
  leitor.Resto();
  Processa();
  v.PDFsDaVenda.AguardaGravacao();
  Processa();
  // Keys came at several points of the work.
  EXPECT_GE(pontos, 4);
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_EQ(Conta("select cod_produto from cupom_item"), 6);
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_EQ(ItensVivos(v), (std::vector<std::string>{"16 x 1", "15 x 3", "17 x 1"}));
  EXPECT_EQ(v.ed_barra->text().toStdString(), "");
  EXPECT_EQ(v.focusWidget(), v.ed_barra);
  EXPECT_FALSE(Avisado("NÃO ENCONTRADO"));
  EXPECT_FALSE(Avisado(DESCARTADAS));
  const auto modal = std::find_if(caixa.Dialogos.begin(), caixa.Dialogos.end(),
                                  [](const std::string& d) { return d.find("gravado em PDF") != std::string::npos; });
  EXPECT_EQ(modal, caixa.Dialogos.end()) << *modal;
  if (GetParam() == TSaidaRecibo::Arquivo) {
    EXPECT_TRUE(caixa.Mostrou("Documento \"NFC-e 41\" gravado em PDF:\n" + caixa.Pasta + "PDF/NFCe-41.pdf"));
  } else {
    EXPECT_EQ(cups->WaitForJob("Recibos").Title, "NFC-e 41");
  }
}

INSTANTIATE_TEST_SUITE_P(PortaOuFila, CodigosNaConfirmacao,
                         ::testing::Values(TSaidaRecibo::Arquivo, TSaidaRecibo::Fila),
                         [](const ::testing::TestParamInfo<TSaidaRecibo>& i) {
                           return i.param == TSaidaRecibo::Arquivo ? std::string("PortaDeArquivo")
                                                                   : std::string("FilaDeImpressao");
                         });

// A CONFIRMAR refused at one of its steps, the payment on form 1 of the
// panel (its position in the list, its amount), and how many times the
// peer that step asks was asked.
struct TRecusa {
  std::string Nome;
  std::function<void(TeclasNaConfirmacao&)> Prepara;  // before the till starts
  std::function<void()> AntesDoPagamento;
  int Forma;
  double Valor;
  std::string Mensagem;
  std::function<int(TeclasNaConfirmacao&)> Enviados;
  int Vezes;
};

void PrintTo(const TRecusa& r, std::ostream* os) { *os << r.Nome; }

class RecusaNaConfirmacao : public TeclasNaConfirmacao, public ::testing::WithParamInterface<TRecusa> {};

// Keys typed ahead (the next sale's code, Enter, F3, Enter; and more at a
// step of the sale on the way) when CONFIRMAR is refused: the sale stays
// open on the payment panel as the cashier left it, nothing is sent twice
// or paid, and the keys are dropped, the cashier told which.
TEST_P(RecusaNaConfirmacao, DeixaAVendaAbertaEDescartaAsTeclas) {
  const TRecusa& caso = GetParam();
  caso.Prepara(*this);
  caixa.Inicia();
  if (tef) LigaTEF(caixa);
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"6"});
  if (caso.AntesDoPagamento) caso.AntesDoPagamento();
  AbrePagamento(v, caso.Forma, caso.Valor);
  ASSERT_TRUE(v.bt_confirmar_fechamento->hasFocus());
  const QString forma = v.cb_forma1->currentText();
  std::vector<TTeclaDigitada> teclas = Teclas("5X5\r");
  teclas.push_back(TeclaF(3));
  teclas.push_back(Teclas("\r")[0]);
  TeclasChegam(v, teclas);
  // And more at the first step the work passes, if any.
  bool mais = true;
  AoPasso = [&] {
    if (mais) TeclasChegam(nullptr, {Teclas("\r")[0], TeclaF(1)});
    mais = false;
  };
  v.bt_confirmar_fechamento->click();
  AoPasso = nullptr;
  Processa();
  EXPECT_TRUE(Avisado(caso.Mensagem)) << caso.Mensagem;
  ASSERT_TRUE(v.Venda.Aberta) << Mensagem(v);
  EXPECT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_EQ(Conta("select count(*) from cupom_forma where cod_cupom <> 'temp'"), 0);
  EXPECT_EQ(caso.Enviados(*this), caso.Vezes);
  EXPECT_EQ(v.cb_forma1->currentText(), forma);
  EXPECT_DOUBLE_EQ(v.ed_forma1->Value(), caso.Valor);
  EXPECT_EQ(ItensVivos(v), std::vector<std::string>{"6 x 1"});
  EXPECT_EQ(v.ed_barra->text().toStdString(), "");
  EXPECT_TRUE(caixa.Mostrou(DESCARTADAS + "5X5 [ENTER] [F3] [ENTER]"));
  if (tef) {
    EXPECT_TRUE(pgweb->Pendentes().empty());
  }
}

const TRecusa RECUSAS[] = {
    {"TrocoSemDinheiro", [](TeclasNaConfirmacao&) {}, nullptr, 2, 20, "Troco somente com formas em dinheiro",
     [](TeclasNaConfirmacao&) { return 0; }, 0},
    {"SefazRecusaOLote",
     [](TeclasNaConfirmacao& t) {
       t.PreparaNFCe();
       t.sefaz->QueueBatch(225);
     },
     nullptr, 0, 20, "Essa Ação gerou erros!", [](TeclasNaConfirmacao& t) { return AutorizacoesPedidas(*t.sefaz); },
     1},
    {"SATRecusa", [](TeclasNaConfirmacao& t) { t.PreparaSAT(); }, [] { ConfiguraEmuladorSAT("modo", "rejeitar"); },
     0, 20, "Rejeição: CNPJ da Software House difere do vinculado.",
     [](TeclasNaConfirmacao&) { return Chamadas(DiarioEmuladorSAT(), "EnviarDadosVenda"); }, 1},
    {"CartaoRecusado",
     [](TeclasNaConfirmacao& t) { t.PreparaTEF("transacao\nresultado|negada|msg=CARTAO RECUSADO\n"); }, nullptr, 2,
     15, "Todas as operações foram canceladas",
     [](TeclasNaConfirmacao& t) {
       return static_cast<int>(t.pgweb->Chamadas("Resultado|negada").size() +
                               t.pgweb->Chamadas("Resultado|aprovada").size());
     },
     1},
};

INSTANTIATE_TEST_SUITE_P(PassosDoConfirmar, RecusaNaConfirmacao, ::testing::ValuesIn(RECUSAS),
                         [](const ::testing::TestParamInfo<TRecusa>& i) { return i.param.Nome; });

// The e-mail offered once the sale is recorded is a question: the keys
// typed during CONFIRMAR are dropped before it shows, none answers it, and
// no next sale is opened behind it.
TEST_F(TeclasNaConfirmacao, PerguntaDepoisDaVendaGravadaDescartaAsTeclas) {
  caixa.Parametro("PERGUNTA_EMAIL", 0);
  TfrmVenda& v = Inicia();
  v.Venda.Cliente.Email = "cliente@exemplo.com.br";
  Registra(v, {"6"});
  AbrePagamento(v, 0, 20);
  TeclasChegam(v, Teclas("16\r"));
  v.bt_confirmar_fechamento->click();
  Processa();
  EXPECT_EQ(Conta("select count(*) from cupom"), 1);
  EXPECT_TRUE(caixa.Mostrou("Deseja Enviar por E-Mail?"));
  EXPECT_TRUE(v.Venda.Cliente.Email.empty());  // answered No by the test, not by the keys
  EXPECT_FALSE(v.Venda.Aberta);
  EXPECT_TRUE(caixa.Mostrou(DESCARTADAS + "16 [ENTER]"));
}

// An Enter typed ahead never presses CONFIRMAR, even with the payment
// panel ready: F3 and the payment go in, the confirmation waits for the
// cashier.
TEST_F(TeclasNaConfirmacao, EnterAdiantadoNaoConfirma) {
  TfrmVenda& v = Inicia();
  Registra(v, {});
  Digita(v.ed_barra, "6");
  TeclasChegam(v, {TeclaF(3)});
  TeclasChegam(v, Teclas("\r\r20\r\r"));
  Enter(v.ed_barra);
  Processa();
  ASSERT_TRUE(v.Venda.Aberta);
  ASSERT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_DOUBLE_EQ(v.ed_forma1->Value(), 20);
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_TRUE(caixa.Mostrou(DESCARTADAS + "[ENTER]"));
}

// F1 typed while the till worked (behind F3, as the item is registered)
// neither pays nor confirms: refused in sight, its reason on the message
// line, it and the next sale typed after it listed; the sale stays open on
// the payment panel.
TEST_F(TeclasNaConfirmacao, F1AdiantadoERecusadoAVista) {
  TfrmVenda& v = Inicia();
  Registra(v, {});
  Digita(v.ed_barra, "6");
  TeclasChegam(v, {TeclaF(3), TeclaF(1)});
  TeclasChegam(v, Teclas("16\r"));
  Enter(v.ed_barra);
  Processa();
  ASSERT_TRUE(v.Venda.Aberta);
  EXPECT_TRUE(v.pn_fechamento->isVisible());
  EXPECT_EQ(ItensVivos(v), std::vector<std::string>{"6 x 1"});
  EXPECT_EQ(Conta("select count(*) from cupom"), 0);
  EXPECT_EQ(Mensagem(v), "TECLA DIGITADA ENQUANTO O CAIXA TRABALHAVA! CONFIRME NOVAMENTE.");
  EXPECT_TRUE(caixa.Mostrou(DESCARTADAS + "[F1] 16 [ENTER]"));
}

}  // namespace
