// Codes scanned while CONFIRMAR works, as the window system delivers them:
// the till runs on an X server of the test's own, under a window manager,
// and the keys are typed there by xdotool at a scanner's pace. Keys posted
// into the program's queue skip what only the window system does (which
// window has the keyboard while a status window or a notice shows, a
// window blocked by a modal one); these go through all of it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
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
#include "testing/CupsServer.h"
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

}  // namespace

// The till of the test below, in a process of its own on the display that
// DISPLAY names: an NFC-e sale on the payment panel, CONFIRMAR with the
// keyboard. It says PRONTO, takes what the window system brings until it
// reads FIM, then says what the next sale holds.
int TeclasReais(const char* saida) {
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
  if (std::strcmp(saida, FILA) == 0) {
    cups = std::make_unique<fake::CupsServer>();
    cups->AddQueue("Recibos");
    caixa.Parametro("IMPRESSORA_TIPO", 0);
    caixa.Parametro("IMPRESSORA_PORTA", "Recibos");
  }
  bforca_contingencia = false;
  (void)IntegracaoTEF();
  xBlockInput = BlockInput;
  caixa.Inicia();
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"6"});
  AbrePagamento(v, 0, 20);
  if (const std::string falha = AtivaJanela(v); !falha.empty() || !v.bt_confirmar_fechamento->hasFocus()) {
    std::cout << "O caixa não recebeu o teclado: " << (falha.empty() ? "o foco não está em CONFIRMAR" : falha)
              << std::endl;
    return 1;
  }
  std::cout << "PRONTO" << std::endl;

  fcntl(STDIN_FILENO, F_SETFL, O_NONBLOCK);
  while (!LeuFim()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  RecebeDaTela();
  AteFicarLivre();
  v.PDFsDaVenda.AguardaGravacao();
  AteFicarLivre();

  std::cout << "CUPONS " << caixa.Valor("select count(*) from cupom").AsInteger() << "\n";
  std::cout << "ITENS";
  for (const std::string& item : ItensVivos(v)) std::cout << " | " << item;
  std::cout << "\nCAMPO [" << v.ed_barra->text().toStdString() << "]\n";
  std::cout << "TECLADO " << (v.focusWidget() == v.ed_barra ? "ed_barra" : "outro") << "\n";
  const std::string display = fake::ReadBinaryFile(caixa.Pasta + "logDisplay.txt");
  std::cout << "NAO_ENCONTRADO " << (display.find("NÃO ENCONTRADO") != std::string::npos) << "\n";
  std::cout << "DESCARTADAS " << (fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt").find("foram descartadas") != std::string::npos)
            << std::endl;
  return 0;
}

namespace {

class TeclasReais_ : public ::testing::TestWithParam<const char*> {};

// "16⏎ 3X15⏎ 17⏎" from 50 ms after the Enter that confirms, 30 ms apart:
// the sale is recorded and the next one holds the three items, whole and
// in order, its code field empty and with the keyboard; nothing dropped,
// no code cut.
TEST_P(TeclasReais_, CodigosLidosDuranteAConfirmacaoChegamAProximaVenda) {
  if (const std::string falta = fake::TelaVirtual::Falta(true); !falta.empty()) GTEST_SKIP() << falta;
  if (fake::RunTool("command -v xdotool").ExitCode != 0) GTEST_SKIP() << "xdotool não está instalado";
  if (std::strcmp(GetParam(), FILA) == 0 && !fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
  fake::TelaVirtual tela(true);

  TProgramaFilho filho({"--teclas-reais", GetParam()});
  std::string antes;
  ASSERT_TRUE(filho.LeAte("PRONTO\n", antes)) << antes;
  EsperaNaFrente(tela, "Frente de Caixa");

  const fake::ToolResult teclas = fake::RunTool(
      "xdotool key Return sleep 0.05 key --delay 30 1 6 Return 3 X 1 5 Return 1 7 Return getactivewindow");
  ASSERT_EQ(teclas.ExitCode, 0) << teclas.Errors;
  ASSERT_TRUE(filho.Escreve("FIM\n"));
  std::string relato;
  ASSERT_EQ(filho.Espera(relato), 0) << relato;
  EXPECT_EQ(relato,
            "CUPONS 1\n"
            "ITENS | 16 x 1 | 15 x 3 | 17 x 1\n"
            "CAMPO []\n"
            "TECLADO ed_barra\n"
            "NAO_ENCONTRADO 0\n"
            "DESCARTADAS 0\n");
}

INSTANTIATE_TEST_SUITE_P(PortaOuFila, TeclasReais_, ::testing::Values("arquivo", FILA),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::strcmp(i.param, FILA) == 0 ? std::string("FilaDeImpressao")
                                                                  : std::string("PortaDeArquivo");
                         });

}  // namespace
