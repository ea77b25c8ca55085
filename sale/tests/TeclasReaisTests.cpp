// Codes scanned while CONFIRMAR works, as the window system delivers them:
// the till runs on an X server of the test's own, under a window manager,
// and the keys are typed there by xdotool at a scanner's pace. Keys posted
// into the program's queue skip what only the window system does (which
// window has the keyboard while a status window or a notice shows, a
// window blocked by a modal one); these go through all of it. The receipt
// printer fails meanwhile in some cases (a queue that refuses, a device
// unplugged), and the till may have kept a printout for a port it no longer
// has: neither refuses anything the cashier typed.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <iostream>
#include <memory>

#include "Caixa.h"
#include "Documentos.h"
#include "Importacoes.h"
#include "app/IntegracaoTEF.h"
#include "app/tests/EsperaNaTela.h"
#include "sale/BloqueioEntrada.h"
#include "sale/DocumentoDaVenda.h"
#include "sale/venda.h"
#include "sale/UFuncoes.h"
#include "sale/UImpressao.h"
#include "testing/CupsServer.h"
#include "testing/DevicePeers.h"
#include "testing/nfe/NFeComponenteTeste.h"
#include "testing/SefazNFe.h"
#include "testing/TelaVirtual.h"

namespace {

const char* const FILA = "fila";

// Everything the X server sent before now is in the program's hands.
void RecebeDaTela() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return;
  xcb_connection_t* c = x11->connection();
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The input free for a run of event rounds: the keys held have been acted
// on (one of them may set another work going, which holds input again).
void AteFicarLivre() {
  for (int livres = 0; livres < 20;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    livres = EntradaBloqueada() ? 0 : livres + 1;
  }
}

bool LeuFim() {
  char c = 0;
  while (read(STDIN_FILENO, &c, 1) == 1)
    if (c == '\n') return true;
  return false;
}

// The screen's window given the keyboard and `foco` focused, as the case
// starts: "PRONTO" for the test; or why not (`onde` names the focus the
// case asks for), and false.
bool ProntoParaTeclas(TfrmVenda& v, QWidget* foco, const std::string& onde) {
  if (const std::string falha = AtivaJanela(v); !falha.empty() || !foco->hasFocus()) {
    std::cout << "O caixa não recebeu o teclado: " << (falha.empty() ? "o foco não está " + onde : falha)
              << std::endl;
    return false;
  }
  std::cout << "PRONTO" << std::endl;
  return true;
}

// The test's typing taken in, until it says on the input that it ended,
// and the keys held acted on.
void RecebeATeclagem() {
  fcntl(STDIN_FILENO, F_SETFL, O_NONBLOCK);
  while (!LeuFim()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  RecebeDaTela();
  AteFicarLivre();
}

}  // namespace

// How many of the notices say that, and not the other.
long Avisados(const TCaixa& caixa, const std::string& texto, const std::string& salvo = "\x01") {
  return std::count_if(caixa.Avisos.begin(), caixa.Avisos.end(), [&](const std::string& a) {
    return a.find(texto) != std::string::npos && a.find(salvo) == std::string::npos;
  });
}

// The till of the test below, in a process of its own on the display that
// DISPLAY names: an NFC-e sale on the payment panel, CONFIRMAR with the
// keyboard. Its scenario: "arquivo" (the receipt's copy a PDF), "fila" (the
// copy on a print queue) or, with the non-fiscal receipt printed too,
// "recibo-fila" or "recibo-serial" (a printer device); "+falha" makes the
// printer fail before CONFIRMAR (the queue refuses jobs, the device is
// unplugged), "+velha" leaves in the print spool a printout for the port
// the shop first set. It says PRONTO, takes what the window system brings
// until it reads FIM, then says what the next sale holds and what the
// cashier was told.
int TeclasReais(const char* cenario) {
  const std::string c = cenario;
  auto tem = [&c](const char* parte) { return c.find(parte) != std::string::npos; };
  TCaixa caixa;
  PreparaLoja(caixa);
  caixa.Produto("15", "PRODUTO QUINZE", "7890000000150", "UN", 1.5);
  caixa.Produto("16", "PRODUTO DEZESSEIS", "7890000000167", "UN", 1.6);
  caixa.Produto("17", "PRODUTO DEZESSETE", "7890000000174", "UN", 1.7);
  fake::SefazNFe sefaz(nfeteste::CPastaSchemas);
  PreparaNFCe(caixa, sefaz);
  caixa.Parametro("DANFE_COPIAS", 1);
  caixa.Parametro("NFCE_GERAR_PDF", 1);
  std::unique_ptr<fake::CupsServer> cups;
  std::unique_ptr<fake::PtyPeer> impressora;
  if (tem(FILA)) {
    cups = std::make_unique<fake::CupsServer>();
    cups->AddQueue("Recibos");
    caixa.Parametro("IMPRESSORA_TIPO", tem("recibo") ? 1 : 0);
    caixa.Parametro("IMPRESSORA_PORTA", "Recibos");
  } else if (tem("serial")) {
    impressora = std::make_unique<fake::PtyPeer>();
    caixa.Parametro("IMPRESSORA_TIPO", 1);
    caixa.Parametro("IMPRESSORA_PORTA", impressora->Port());
  }
  if (tem("velha")) {
    ForceDirectories(caixa.Pasta + "Impressao");
    fake::WriteBinaryFile(caixa.Pasta + "Impressao/20260101080000000-1-0001.prn",
                          "RAW:impressora.txt\timpressora.txt\nIMPRESSAO VELHA\r\n");
  }
  (void)IntegracaoTEF();
  xBlockInput = BlockInput;
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"6"});
  AbrePagamento(v, 0, 20);
  if (tem("falha") && cups) cups->RejectJobs("Recibos");
  if (tem("falha") && impressora) impressora->Vanish();
  if (!ProntoParaTeclas(v, v.bt_confirmar_fechamento, "em CONFIRMAR")) return 1;
  RecebeATeclagem();
  v.PDFsDaVenda.AguardaGravacao();
  AteFicarLivre();
  // What the printer still has to take, taken or failed, and told.
  ImpressaoDoCaixa(frmmodulo->CaixaDaVenda()).Esvazia();
  AteFicarLivre();

  std::cout << "CUPONS " << caixa.Valor("select count(*) from cupom").AsInteger() << "\n";
  std::cout << "ITENS";
  for (const std::string& item : ItensVivos(v)) std::cout << " | " << item;
  std::cout << "\nCAMPO [" << v.ed_barra->text().toStdString() << "]\n";
  std::cout << "TECLADO " << (v.focusWidget() == v.ed_barra ? "ed_barra" : "outro") << "\n";
  const std::string display = fake::ReadBinaryFile(caixa.Pasta + "logDisplay.txt");
  std::cout << "NAO_ENCONTRADO " << (display.find("NÃO ENCONTRADO") != std::string::npos) << "\n";
  std::cout << "DESCARTADAS " << (fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt").find("foram descartadas") != std::string::npos)
            << "\n";
  std::cout << "FALHAS_AVISADAS " << Avisados(caixa, "Erro de E/S", "foi separada") << "\n";
  std::cout << "SEPARADAS_AVISADAS " << Avisados(caixa, "foi separada") << "\n";
  std::cout << "SEPARADAS "
            << (DirectoryExists(caixa.Pasta + "Impressao/Separadas")
                    ? std::distance(std::filesystem::directory_iterator(caixa.Pasta + "Impressao/Separadas"),
                                    std::filesystem::directory_iterator())
                    : 0)
            << std::endl;
  return 0;
}

// A sale found open at the start with its only item cancelled: rung up and
// cancelled in the till of that folder, which then stops; false (and why)
// when the sale did not stay open and empty.
bool VendaVaziaAberta(const std::string& pasta) {
  TCaixa caixa(pasta);
  PreparaLoja(caixa);
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"1"});
  Tecla(v.ed_barra, Qt::Key_F5);
  Digita(v.ed_cancelar_item, "1");
  Enter(v.ed_cancelar_item);
  v.bt_cancelar_item_sim->click();
  Processa();
  if (v.Venda.Aberta && v.Venda.iTotal_Itens == 0) return true;
  std::cout << "A venda não ficou aberta e vazia: " << Mensagem(v) << std::endl;
  return false;
}

// The till of the refusals below, in the folder given, on the display that
// DISPLAY names, the keyboard where its scenario leaves it: "vazia", the
// folder's sale found open at the start with its only item cancelled
// (VendaVaziaAberta), gone on with, in its code field; "recusado", free, the
// last code typed ("999") refused on the message line, in its code field;
// "troco", a sale of 15,00 paid 20,00 by debit card on the payment panel, at
// CONFIRMAR, or "troco-valor" in the amount the 20,00 was typed into;
// "sefaz", an NFC-e sale of 15,00 paid 20,00 in cash at CONFIRMAR, whose
// batch the tax authority refuses. It says PRONTO, stops when the scenario
// ends in "+parado" (a machine too busy to run it: the test's keys all wait
// for it, which the test then continues), takes what the window system
// brings until it reads FIM, then says what the sale holds and what the
// cashier was told.
int TeclasRecusadas(const char* cenarioEParada, const char* pasta) {
  const std::string parada = "+parado";
  std::string cenario = cenarioEParada;
  const bool parado = cenario.ends_with(parada);
  if (parado) cenario.resize(cenario.size() - parada.size());
  const bool vazia = cenario == "vazia";
  const bool sefazRecusa = cenario == "sefaz";
  TCaixa caixa(pasta, !vazia);
  fake::SefazNFe sefaz(nfeteste::CPastaSchemas);
  if (!vazia) PreparaLoja(caixa);
  if (sefazRecusa) {
    PreparaNFCe(caixa, sefaz);
    sefaz.QueueBatch(225);
  }
  xBlockInput = BlockInput;
  // The sale found open is gone on with.
  if (vazia) caixa.Respostas = {TRespostaMensagem::rmSim};
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  QWidget* foco = v.ed_barra;
  if (cenario == "recusado") {
    Digita(v.ed_barra, "999");
    Enter(v.ed_barra);
  } else if (cenario.starts_with("troco") || sefazRecusa) {
    Registra(v, {"6"});
    AbrePagamento(v, sefazRecusa ? 0 : 2, 20);
    foco = v.bt_confirmar_fechamento;
    if (cenario == "troco-valor") {
      v.ed_forma1->setFocus();
      Processa();
      foco = v.ed_forma1;
    }
  }
  if (!ProntoParaTeclas(v, foco, "onde o caso pede")) return 1;
  if (parado) raise(SIGSTOP);
  RecebeATeclagem();
  // The notice of what was dropped waits for the typing's end.
  EsperaNaTela([&] { return Avisados(caixa, "foram descartadas") > 0; }, "o aviso das teclas descartadas");

  std::cout << "ABERTA " << v.Venda.Aberta << "\n";
  std::cout << "ITENS";
  for (const std::string& item : ItensVivos(v)) std::cout << " | " << item;
  std::cout << "\nPAGAMENTO " << v.pn_fechamento->isVisible() << "\n";
  std::cout << "CUPONS " << caixa.Valor("select count(*) from cupom").AsInteger() << "\n";
  std::cout << "CAMPO [" << v.ed_barra->text().toStdString() << "]\n";
  std::cout << "MENSAGEM " << Mensagem(v) << "\n";
  std::cout << "AUTORIZACOES " << AutorizacoesPedidas(sefaz) << "\n";
  for (const std::string& a : caixa.Avisos) std::cout << "AVISO " << a << "\n";
  std::cout << std::flush;
  return 0;
}

// The till of the sales typed ahead below, on the display that DISPLAY
// names, free, the keyboard in its code field. It says PRONTO, takes what
// the window system brings until it reads FIM, waits for that many sales
// recorded or a notice of keys dropped, then says what it recorded, what
// the sale open holds and what the cashier was told.
int TeclasVendas(const char* vendas) {
  const int esperadas = std::atoi(vendas);
  TCaixa caixa;
  PreparaLoja(caixa);
  xBlockInput = BlockInput;
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  if (!ProntoParaTeclas(v, v.ed_barra, "no código")) return 1;
  RecebeATeclagem();
  auto gravadas = [&] { return caixa.Valor("select count(*) from cupom").AsInteger(); };
  EsperaNaTela([&] { return gravadas() >= esperadas || Avisados(caixa, "foram descartadas") > 0; },
               "as vendas gravadas ou o aviso das teclas descartadas");
  AteFicarLivre();

  std::cout << "CUPONS " << gravadas() << "\n";
  std::cout << "ITENS";
  for (const std::string& item : ItensVivos(v)) std::cout << " | " << item;
  std::cout << "\nMENSAGEM " << Mensagem(v) << "\n";
  for (const std::string& a : caixa.Avisos) std::cout << "AVISO " << a << "\n";
  std::cout << std::flush;
  return 0;
}

namespace {

// A refusal of what the cashier asked, with the rest typed ahead at a
// cashier's pace: the scenario of the till above, the keys typed (xdotool's
// names) and what the till then says.
struct TRecusaReal {
  const char* Nome;
  const char* Cenario;
  std::string Teclas;
  std::string Relato;
};

void PrintTo(const TRecusaReal& c, std::ostream* os) { *os << c.Nome; }

class TeclasReaisRecusa : public ::testing::TestWithParam<TRecusaReal> {};

// The refusal drops what was typed with the key it refused, whole, and
// lists it, none of it acted on, and acts on what was typed before it:
// - F3 on an empty sale found open as the till starts (its first key),
//   with the next item, Enter, F3 and Enter after it: nothing registered,
//   no payment;
// - a code and Enter, a code that does not exist, Enter, the next item, F3
//   and Enter, typed at a scanner's pace or while the machine is too busy
//   to run the till, over the reason the last code left on the message
//   line: the first code is registered, the second refused, the rest
//   dropped;
// - 5X5 typed on CONFIRMAR, where a button takes it with no effect, then
//   Enter, which CONFIRMAR refuses (a debit card paying more than the
//   total); the same from the amount, with Enter before it, all of it
//   waiting while the Enter works: CONFIRMAR refuses the Enter that waited,
//   and the 5X5 the button took is listed with it;
// - 5X5, Enter, F3 and Enter typed from 50 ms after the Enter that
//   confirms, while the tax authority refuses the NFC-e (sent once, its
//   message box taking in what was typed before it shows).
// The reason stays on the message line.
TEST_P(TeclasReaisRecusa, DescartaEListaOQueFoiDigitado) {
  const TRecusaReal& caso = GetParam();
  if (const std::string falta = fake::TelaVirtual::Falta(true); !falta.empty()) GTEST_SKIP() << falta;
  if (fake::RunTool("command -v xdotool").ExitCode != 0) GTEST_SKIP() << "xdotool não está instalado";
  fake::TempDir raiz;
  const std::string pasta = raiz.Path() + "/";
  const std::string cenario = caso.Cenario;
  // The sale found open comes from a till that stopped: the till of the
  // test starts with it, nothing typed before.
  if (cenario.starts_with("vazia")) ASSERT_TRUE(VendaVaziaAberta(pasta));
  fake::TelaVirtual tela(true);

  TProgramaFilho filho({"--teclas-recusadas", cenario, pasta});
  std::string antes;
  ASSERT_TRUE(filho.LeAte("PRONTO\n", antes)) << antes;
  const bool parado = cenario.ends_with("+parado");
  if (parado) ASSERT_TRUE(filho.Parou());
  EsperaNaFrente(tela, "Frente de Caixa");

  const fake::ToolResult teclas =
      fake::RunTool("xdotool key --delay 30 " + caso.Teclas + " getactivewindow");
  ASSERT_EQ(teclas.ExitCode, 0) << teclas.Errors;
  if (parado) filho.Continua();
  ASSERT_TRUE(filho.Escreve("FIM\n"));
  std::string relato;
  ASSERT_EQ(filho.Espera(relato), 0) << relato;
  EXPECT_EQ(relato, caso.Relato);
}

const std::string AVISO_DESCARTADAS = "AVISO As teclas digitadas enquanto o caixa trabalhava foram descartadas: ";

// What the till says of its sale: open or not, its items, the payment panel
// shown, sales recorded, the code field, the message line and the NFC-e
// sent.
std::string Relato(bool aberta, const std::string& itens, bool pagamento, const std::string& campo,
                   const std::string& mensagem, int autorizacoes = 0) {
  return "ABERTA " + std::to_string(aberta) + "\nITENS" + itens + "\nPAGAMENTO " + std::to_string(pagamento) +
         "\nCUPONS 0\nCAMPO [" + campo + "]\nMENSAGEM " + mensagem + "\nAUTORIZACOES " +
         std::to_string(autorizacoes) + "\n";
}

const std::string CODIGO_E_RECUSA = "1 Return 9 9 9 Return 5 X 5 Return F3 Return";
const std::string CODIGO_REGISTRADO =
    Relato(true, " | 1 x 1", false, "999", "PRODUTO NÃO ENCONTRADO!") + AVISO_DESCARTADAS + "5X5 [ENTER] [F3] [ENTER]\n";

INSTANTIATE_TEST_SUITE_P(
    Casos, TeclasReaisRecusa,
    ::testing::Values(
        TRecusaReal{"F3NaVendaVazia", "vazia", "F3 5 X 5 Return F3 Return",
                    Relato(true, "", false, "", "CUPOM ESTÁ ZERADO! REGISTRE UM ITEM OU CANCELE A VENDA (F4).") +
                        AVISO_DESCARTADAS + "5X5 [ENTER] [F3] [ENTER]\n"},
        TRecusaReal{"CodigoAntesDaRecusa", "recusado", CODIGO_E_RECUSA, CODIGO_REGISTRADO},
        TRecusaReal{"CodigoAntesDaRecusaComOCaixaParado", "recusado+parado", CODIGO_E_RECUSA,
                    CODIGO_REGISTRADO},
        TRecusaReal{"TrocoNoCartao", "troco", "5 X 5 Return",
                    Relato(true, " | 6 x 1", true, "", "Troco somente com formas em dinheiro") + AVISO_DESCARTADAS +
                        "5X5\n"},
        TRecusaReal{"TeclasRetidasNoBotao", "troco-valor+parado", "Return 5 X 5 Return",
                    Relato(true, " | 6 x 1", true, "",
                           "TECLA DIGITADA ENQUANTO O CAIXA TRABALHAVA! CONFIRME NOVAMENTE.") +
                        AVISO_DESCARTADAS + "5X5 [ENTER]\n"},
        TRecusaReal{"SefazRecusa", "sefaz", "Return sleep 0.05 key --delay 30 5 X 5 Return F3 Return",
                    Relato(true, " | 6 x 1", true, "", "Troco: R$ 5,00  - [ENTER] Confirmar", 1) +
                        AVISO_DESCARTADAS + "5X5 [ENTER] [F3] [ENTER]\n"}),
    [](const ::testing::TestParamInfo<TRecusaReal>& i) { return std::string(i.param.Nome); });

// Sales typed one after another at a scanner's pace, each its items, F3
// and F1 (the whole of it in cash, confirmed). An F1 that came while F3
// was still opening the payment panel commits nothing: it is refused, its
// reason on the message line, and it and what was typed after it are
// listed, the sale left open on the panel. Every sale before it is
// recorded; whether one is refused depends on how busy the machine is.
TEST(TeclasReaisVendas, CadaVendaEGravadaOuRecusadaAVista) {
  if (const std::string falta = fake::TelaVirtual::Falta(true); !falta.empty()) GTEST_SKIP() << falta;
  if (fake::RunTool("command -v xdotool").ExitCode != 0) GTEST_SKIP() << "xdotool não está instalado";
  fake::TelaVirtual tela(true);
  const int vendas = 4;

  TProgramaFilho filho({"--teclas-vendas", std::to_string(vendas)});
  std::string antes;
  ASSERT_TRUE(filho.LeAte("PRONTO\n", antes)) << antes;
  EsperaNaFrente(tela, "Frente de Caixa");

  const std::string venda = "1 Return 4 Return F3 F1 ";
  std::string teclas;
  for (int i = 0; i < vendas; ++i) teclas += venda;
  const fake::ToolResult digitadas = fake::RunTool("xdotool key --delay 30 " + teclas + "getactivewindow");
  ASSERT_EQ(digitadas.ExitCode, 0) << digitadas.Errors;
  ASSERT_TRUE(filho.Escreve("FIM\n"));
  std::string relato;
  ASSERT_EQ(filho.Espera(relato), 0) << relato;
  const int gravadas = std::atoi(relato.c_str() + std::strlen("CUPONS "));
  std::string esperado = "CUPONS " + std::to_string(gravadas) + "\n";
  if (gravadas == vendas) {
    esperado += "ITENS\nMENSAGEM              C A I X A    L I V R E\n";
  } else {
    esperado += "ITENS | 1 x 1 | 4 x 1\n"
                "MENSAGEM TECLA DIGITADA ENQUANTO O CAIXA TRABALHAVA! CONFIRME NOVAMENTE.\n"
                "AVISO As teclas digitadas enquanto o caixa trabalhava foram descartadas: [F1]";
    for (int i = gravadas + 1; i < vendas; ++i) esperado += " 1 [ENTER] 4 [ENTER] [F3] [F1]";
    esperado += "\n";
  }
  EXPECT_EQ(relato, esperado);
}

// A case: the till's scenario (above), the keys typed after the Enter that
// confirms (xdotool's names) and the next sale's items they make; how many
// printer failures and printouts set aside the cashier is told of.
struct TCasoTeclasReais {
  const char* Nome;
  const char* Cenario;
  std::string Teclas;
  std::string Itens;
  int Falhas, Separadas;
};

void PrintTo(const TCasoTeclasReais& c, std::ostream* os) { *os << c.Nome; }

// "16⏎ 3X15⏎ 17⏎".
const std::string TRES_CODIGOS = "1 6 Return 3 X 1 5 Return 1 7 Return";
const std::string TRES_ITENS = " | 16 x 1 | 15 x 3 | 17 x 1";

// Fifty codes, 15 to 17 in turn, every fifth with a quantity: the keys and
// the items.
std::pair<std::string, std::string> CinquentaCodigos() {
  std::string teclas, itens;
  for (int i = 0; i < 50; ++i) {
    const std::string codigo = std::to_string(15 + i % 3);
    const int quantidade = i % 5 == 4 ? 2 : 1;
    if (quantidade > 1) teclas += std::to_string(quantidade) + " X ";
    teclas += std::string(1, codigo[0]) + " " + codigo[1] + " Return ";
    itens += " | " + codigo + " x " + std::to_string(quantidade);
  }
  return {teclas, itens};
}

class TeclasReais_ : public ::testing::TestWithParam<TCasoTeclasReais> {};

// The codes from 50 ms after the Enter that confirms, 30 ms apart: the sale
// is recorded and the next one holds the items, whole and in order, its
// code field empty and with the keyboard; nothing dropped, no code cut,
// whatever the printer does; a printer that fails is told once, and so is
// a printout set aside.
TEST_P(TeclasReais_, CodigosLidosDuranteAConfirmacaoChegamAProximaVenda) {
  const TCasoTeclasReais& caso = GetParam();
  if (const std::string falta = fake::TelaVirtual::Falta(true); !falta.empty()) GTEST_SKIP() << falta;
  if (fake::RunTool("command -v xdotool").ExitCode != 0) GTEST_SKIP() << "xdotool não está instalado";
  if (std::string(caso.Cenario).find(FILA) != std::string::npos && !fake::CupsServer::Available())
    GTEST_SKIP() << "cupsd não está instalado";
  fake::TelaVirtual tela(true);

  TProgramaFilho filho({"--teclas-reais", caso.Cenario});
  std::string antes;
  ASSERT_TRUE(filho.LeAte("PRONTO\n", antes)) << antes;
  EsperaNaFrente(tela, "Frente de Caixa");

  const fake::ToolResult teclas =
      fake::RunTool("xdotool key Return sleep 0.05 key --delay 30 " + caso.Teclas + " getactivewindow");
  ASSERT_EQ(teclas.ExitCode, 0) << teclas.Errors;
  ASSERT_TRUE(filho.Escreve("FIM\n"));
  std::string relato;
  ASSERT_EQ(filho.Espera(relato), 0) << relato;
  EXPECT_EQ(relato, "CUPONS 1\n"
                    "ITENS" + caso.Itens + "\n"
                    "CAMPO []\n"
                    "TECLADO ed_barra\n"
                    "NAO_ENCONTRADO 0\n"
                    "DESCARTADAS 0\n"
                    "FALHAS_AVISADAS " + std::to_string(caso.Falhas) + "\n"
                    "SEPARADAS_AVISADAS " + std::to_string(caso.Separadas) + "\n"
                    "SEPARADAS " + std::to_string(caso.Separadas) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    PortaOuFila, TeclasReais_,
    ::testing::Values(TCasoTeclasReais{"PortaDeArquivo", "arquivo", TRES_CODIGOS, TRES_ITENS, 0, 0},
                      TCasoTeclasReais{"FilaDeImpressao", FILA, TRES_CODIGOS, TRES_ITENS, 0, 0},
                      TCasoTeclasReais{"FilaComImpressaoVelha", "recibo-fila+velha", TRES_CODIGOS, TRES_ITENS, 0, 1},
                      TCasoTeclasReais{"FilaQueRecusa", "recibo-fila+falha", TRES_CODIGOS, TRES_ITENS, 1, 0},
                      TCasoTeclasReais{"FilaQueRecusaComImpressaoVelha50Itens", "recibo-fila+falha+velha",
                                       CinquentaCodigos().first, CinquentaCodigos().second, 1, 1},
                      TCasoTeclasReais{"DispositivoComImpressaoVelha", "recibo-serial+velha", TRES_CODIGOS,
                                       TRES_ITENS, 0, 1},
                      TCasoTeclasReais{"DispositivoDesligado", "recibo-serial+falha", TRES_CODIGOS, TRES_ITENS, 1, 0},
                      TCasoTeclasReais{"DispositivoDesligadoComImpressaoVelha50Itens", "recibo-serial+falha+velha",
                                       CinquentaCodigos().first, CinquentaCodigos().second, 1, 1}),
    [](const ::testing::TestParamInfo<TCasoTeclasReais>& i) { return std::string(i.param.Nome); });

}  // namespace
