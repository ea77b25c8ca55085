// The non-fiscal receipt as bytes on the printer's port, and the drawer pulse.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <thread>
#include <utility>
#include <vector>

#include "Caixa.h"
#include "Documentos.h"
#include "app/Estado.h"
#include "app/funcoes.h"
#include "app/modulo.h"
#include "app/tests/EsperaNaTela.h"
#include "devices/VexoDevice.h"
#include "platform/IniFiles.h"
#include "sale/UFuncoes.h"
#include "sale/venda.h"
#include "testing/CupsServer.h"
#include "testing/DevicePeers.h"

namespace {

class ImpressaoTest : public ::testing::Test {
protected:
  void SetUp() override {
    caixa.Inicia();
    porta = caixa.PortaImpressora();
    // The sale screen's printer too.
    frmmodulo->Ajustes.Impressora.Tipo = NaoFiscal;
  }
  std::string Bytes() const { return FileExists(porta) ? fake::ReadBinaryFile(porta) : std::string(); }
  TCaixa caixa;
  std::string porta;
};

const std::string FIM = "\x1B\x48\x14\x1B\x35\r\n";

// The date the receipts of these tests print, the reference file's.
const TDateTime DATA_DA_REFERENCIA = EncodeDate(2026, 3, 14);

// The till's receipt printer, a non-fiscal one, at the port: its serial
// settings, pause and closing feed as the till's settings have them.
TImpressoraCaixa Na(const std::string& porta) {
  TImpressoraCaixa impressora = frmmodulo->CaixaDaVenda().Ajustes().Impressora;
  impressora.Tipo = NaoFiscal;
  impressora.Porta = porta;
  return impressora;
}

// The program's till, whose printer the routines print on, and that
// printer; the printer of a till that starts, in its place.
TCaixaDaVenda DoPrograma() { return frmmodulo->CaixaDaVenda(); }
TImpressao& Impressora() { return ImpressaoDoCaixa(DoPrograma()); }
void ImpressoraNova() { DoPrograma().Impressao->Impressao.reset(); }

// The till's settings with its cash drawer at the port.
TAjustesVenda GavetaNa(const std::string& porta) {
  TAjustesVenda ajustes = frmmodulo->CaixaDaVenda().Ajustes();
  ajustes.PortaGaveta = porta;
  return ajustes;
}

// The reference file's printer: the feed of two lines that ends it.
TImpressoraCaixa DaReferencia(const std::string& porta) {
  TImpressoraCaixa impressora = Na(porta);
  impressora.LinhasFinal = 2;
  return impressora;
}

// The receipt of the reference file from its header to its first item,
// and from its second item to its end.
void AbreReciboDeReferencia(const TImpressoraCaixa& impressora) {
  ASSERT_EQ(Imp_Abre_Cupom(DoPrograma(), impressora, DATA_DA_REFERENCIA, "000123", "", "Consumidor Final", "", false),
            "OK");
  ASSERT_EQ(Imp_Vende_item(DoPrograma(), impressora, "000001", "ARROZ TIPO 1 5KG", "UN", "1800", 1, Currency(21.99), 0,
                           0, "$", Currency(21.99)),
            "OK");
}

void TerminaReciboDeReferencia(const TImpressoraCaixa& impressora) {
  ASSERT_EQ(Imp_Vende_item(DoPrograma(), impressora, "000002", "FEIJÃO PRETO 1KG", "UN", "1800", 2, Currency(8.49), 0,
                           0, "$", Currency(16.98)),
            "OK");
  ASSERT_EQ(Imp_Vende_item(DoPrograma(), impressora, "000003", "BANANA PRATA", "KG", "1800", 1.25, Currency(5.98), 0, 0,
                           "$", Currency(7.48)),
            "OK");
  ASSERT_EQ(Imp_Cancela_Item(DoPrograma(), impressora, "003"), "OK");
  ASSERT_EQ(Imp_Inicia_Fechamento(DoPrograma(), impressora, Currency(38.97), 0, 0, Currency(38.97)), "OK");
  ASSERT_EQ(Imp_Forma_Pgto(DoPrograma(), impressora, "DINHEIRO", 50), "OK");
  ASSERT_EQ(Imp_Termina_Fechamento(DoPrograma(), impressora, "OBRIGADO PELA PREFERÊNCIA!", 50, Currency(11.03)), "OK");
  ASSERT_EQ(Imp_Fecha_Cupom(DoPrograma(), impressora), "OK");
}

// The receipt of the reference file, from its header to its end.
void ImprimeReciboDeReferencia(const std::string& porta) {
  const TImpressoraCaixa impressora = DaReferencia(porta);
  AbreReciboDeReferencia(impressora);
  TerminaReciboDeReferencia(impressora);
}

// The receipt's bytes with the header's time of the reference file (10:30,
// the printing's own time elsewhere).
std::string ComAHoraDaReferencia(const std::string& bytes) {
  return std::regex_replace(bytes, std::regex("Emis: ([0-9/]{10}) [0-9]{2}:[0-9]{2}"), "Emis: $1 10:30");
}

void ComparaComAReferencia(const std::string& bytes) {
  EXPECT_EQ(ComAHoraDaReferencia(bytes), fake::ReadBinaryFile(QUORSYS_TEST_DATA_DIR "/recibo_nao_fiscal.bin"));
}

TEST_F(ImpressaoTest, ReciboNaoFiscalIgualAoArquivoDeReferencia) {
  ImprimeReciboDeReferencia(porta);
  ComparaComAReferencia(Bytes());
}

TEST_F(ImpressaoTest, LinhasDaImpressora) {
  Impressora().SetPorta(porta);
  Impressora().SetConcomitante(true);
  Impressora().Imprime("AÇÚCAR", {Esquerda});
  Impressora().Imprime("ABCDE", {Centraliza});
  Impressora().Imprime(std::string(49, '-'), {Centraliza});
  Impressora().Imprime("", {});
  Impressora().Imprime("x", {fNegrito, Justif});
  EXPECT_EQ(Bytes(), std::string("\x41\x80\x55\x43\x41\x52") + std::string(42, ' ') + FIM +  //
                         std::string(22, ' ') + "ABCDE" + std::string(21, ' ') + FIM +      //
                         std::string(48, '-') + FIM + FIM +                                //
                         "\x1B\x47\x1B\x61\x33\x1B\x61\x33x" + FIM);
}

TEST_F(ImpressaoTest, ItemEmDuasLinhas) {
  Imp_Vende_item(DoPrograma(), Na(porta), "123", "ARROZ", "UN", "", 2, 5, 0, 0, "$", 10);
  const std::string segunda = "2,000 UN  X     5,00    =    10,00";
  EXPECT_EQ(Bytes(), "000123 ARROZ" + std::string(36, ' ') + FIM + std::string(48 - segunda.size(), ' ') + segunda + FIM);
}

TEST_F(ImpressaoTest, OutraImpressoraNaoImprimeNada) {
  TImpressoraCaixa outra = Na(porta);
  outra.Tipo = SemImpressora;
  EXPECT_EQ(Imp_Abre_Cupom(DoPrograma(), outra, DATA_DA_REFERENCIA, "000123", "", "", "", false), "OK");
  EXPECT_EQ(Imp_Cancela_Cupom(DoPrograma(), outra), "OK");
  EXPECT_FALSE(FileExists(porta));
}

TEST_F(ImpressaoTest, PortaInacessivelLevantaErro) {
  EXPECT_THROW(Imp_Cancela_Item(DoPrograma(), Na("/sem/pasta/impressora.txt"), "001"), EInOutError);
}

TEST_F(ImpressaoTest, GavetaPorModelo) {
  for (const auto& [modelo, pulso] : std::vector<std::pair<std::string, std::string>>{
           {"BEMATECH", std::string("\x1B\x76", 2)},
           {"DARUMA", std::string("\x1B\x70", 2)},
           {"EPSON", std::string("\x1B\x70\x00\x0A\x64", 5)},
           {"Epson", ""}}) {
    SCOPED_TRACE(modelo);
    DeleteFile(porta);
    caixa.Parametro("IMPRESSORA_MODELO", modelo);
    AcionaGavetaNaoFiscal(DoPrograma(), GavetaNa(porta));
    // Sent by the printer's worker.
    Impressora().Esvazia();
    EXPECT_EQ(Bytes(), pulso);
  }
  AcionaGavetaNaoFiscal(DoPrograma(), GavetaNa("/sem/pasta/gaveta.txt"));  // silent
}

// Only a printer device is paced after each line; a file or a print queue
// has no printer's buffer to wait for.
TEST_F(ImpressaoTest, PausaSoNumDispositivo) {
  fake::PtyPeer serial;
  TImpressao impressora;
  impressora.SetPausaPorLinha(50);
  for (const auto& [p, pausa] : std::vector<std::pair<std::string, int>>{
           {porta, 0}, {"FILE:" + porta, 0}, {"Recibos", 0}, {"RAW:Recibos", 0}, {serial.Port(), 50}, {"/dev/null", 50}}) {
    impressora.SetPorta(p);
    EXPECT_EQ(impressora.PausaPorLinha(), pausa) << p;
  }
}

// The receipt printer's pause on a device is the till's setting
// ([Impressora] Pausa of cfg/cfg.ini, in milliseconds): 50 when it is
// absent or not a number.
TEST(ImpressaoPausa, ComoOCaixaDiz) {
  const std::vector<std::pair<std::optional<std::string>, int>> casos{
      {std::nullopt, 50}, {"0", 0}, {"120", 120}, {"rapida", 50}};
  for (const auto& [valor, pausa] : casos) {
    SCOPED_TRACE(valor.value_or("(sem)"));
    TCaixa caixa;
    TIniFile ini(caixa.Pasta + "cfg/cfg.ini");
    if (valor)
      ini.WriteString("Impressora", "Pausa", *valor);
    else
      ini.DeleteKey("Impressora", "Pausa");
    caixa.Inicia();
    ASSERT_EQ(Imp_Usa_Gerencial(DoPrograma(), Na("/dev/null"), "LINHA"), "OK");
    EXPECT_EQ(Impressora().PausaPorLinha(), pausa);
    Impressora().Esvazia();
  }
}

// A receipt printer on a serial port, slower than the till (the real pause
// after each line): the routines hand the lines to the printer's worker and
// return; the printer gets them whole and in order, whether the till prints
// on or stops for a moment meanwhile.
class ImpressaoNaSerial : public ImpressaoTest {
protected:
  // The till's printer paced as the program's default is, not at once as
  // the tests' till.
  ImpressaoNaSerial() { TIniFile(caixa.Pasta + "cfg/cfg.ini").DeleteKey("Impressora", "Pausa"); }
  void SetUp() override {
    ImpressaoTest::SetUp();
    // Bytes as they are sent (no newline translation by the terminal).
    const int fd = ::open(serial.Port().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    ::close(fd);
    // The printer of a till that starts.
    ImpressoraNova();
  }
  // What the printer got once the till's printer has nothing left and the
  // peer has read all the port holds.
  std::string Recebido() {
    Impressora().Esvazia();
    fake::EsperaAte([&] { return serial.WaitDrained(10); }, "a impressora lendo tudo o que a porta " + serial.Port() + " tem",
                    [&] { return "recebido: " + serial.Received(); });
    return serial.Received();
  }
  fake::PtyPeer serial;
};

TEST_F(ImpressaoNaSerial, LinhasInteirasEEmOrdemComAImpressoraMaisLenta) {
  ImprimeReciboDeReferencia(serial.Port());
  ComparaComAReferencia(Recebido());
}

// A printer that holds what it is sent (its buffer full), let go on when
// the test says so or after kEsperaMaxima at most: a till that waited for
// it is then not stuck, only late (Tarde).
class TImpressoraRetida {
public:
  explicit TImpressoraRetida(fake::PtyPeer& impressora) : FImpressora(impressora) {
    FImpressora.Hold();
    FThread = std::thread([this] {
      std::unique_lock<std::mutex> trava(FTrava);
      FTarde = !FSinal.wait_for(trava, fake::kEsperaMaxima, [this] { return FSolta; });
      FImpressora.Release();
    });
  }
  ~TImpressoraRetida() {
    Solta();
    FThread.join();
  }
  void Solta() {
    {
      const std::lock_guard<std::mutex> trava(FTrava);
      FSolta = true;
    }
    FSinal.notify_one();
  }
  bool Tarde() {
    const std::lock_guard<std::mutex> trava(FTrava);
    return FTarde;
  }

private:
  fake::PtyPeer& FImpressora;
  std::mutex FTrava;
  std::condition_variable FSinal;
  bool FSolta = false, FTarde = false;
  std::thread FThread;
};

// A receipt, its item cancelled, and a second sale of ten items cancelled
// whole.
void ImprimeCancelamentos(const std::string& porta) {
  ImprimeReciboDeReferencia(porta);
  ASSERT_EQ(Imp_Abre_Cupom(DoPrograma(), Na(porta), DATA_DA_REFERENCIA, "000123", "", "Consumidor Final", "", false),
            "OK");
  for (int i = 1; i <= 10; ++i)
    ASSERT_EQ(
        Imp_Vende_item(DoPrograma(), Na(porta), IntToStr(i), "ITEM " + IntToStr(i), "UN", "1800", 1, i, 0, 0, "$", i),
        "OK");
  ASSERT_EQ(Imp_Cancela_Item(DoPrograma(), Na(porta), "005"), "OK");
  ASSERT_EQ(Imp_Cancela_Cupom(DoPrograma(), Na(porta)), "OK");
}

// The cancellations do not wait for the lines the printer has not printed
// yet; once it goes on it gets everything whole and in order, as a file
// gets it.
TEST_F(ImpressaoNaSerial, CancelamentosNaoEsperamAsLinhasAntesDelesESaemEmOrdem) {
  ImprimeCancelamentos(porta);
  const std::string esperado = Bytes();
  {
    TImpressoraRetida retida(serial);
    ImprimeCancelamentos(serial.Port());
    EXPECT_FALSE(retida.Tarde()) << "os cancelamentos esperaram a impressora";
    EXPECT_EQ(serial.Received().find("VENDA CANCELADA"), std::string::npos);
  }
  EXPECT_EQ(ComAHoraDaReferencia(Recebido()), ComAHoraDaReferencia(esperado));
}

// At the sale screen: an item and then the sale cancelled right after the
// codes, while the printer still holds their lines. Both are recorded at
// once, and the receipt comes out whole and in order.
TEST_F(ImpressaoNaSerial, VendaComItemCanceladoECanceladaAtrasDosItens) {
  frmmodulo->Ajustes.Impressora.Porta = serial.Port();
  TfrmVenda& v = caixa.Venda();
  {
    TImpressoraRetida retida(serial);
    Registra(v, {"1", "2", "4", "5"});
    Tecla(v.ed_barra, Qt::Key_F5);
    Digita(v.ed_cancelar_item, "2");
    Enter(v.ed_cancelar_item);
    v.bt_cancelar_item_sim->click();
    Processa();
    EXPECT_EQ(v.Venda.iTotal_Itens, 3);
    Tecla(v.ed_barra, Qt::Key_F4);
    EXPECT_FALSE(v.Venda.Aberta);
    EXPECT_EQ(caixa.Valor("select count(*) from cupom where cancelado = 1").AsInteger(), 1);
    EXPECT_FALSE(retida.Tarde()) << "os cancelamentos esperaram a impressora";
    EXPECT_EQ(serial.Received().find("VENDA CANCELADA"), std::string::npos);
  }
  const std::string recebido = Recebido();
  size_t depois = 0;
  for (const char* linha : {"P R O D U T O", "ARROZ TIPO 1 5KG", "FEIJAO PRETO 1KG", "CRISTAL 1KG",
                            "AGUA MINERAL 500ML", "Item 002 cancelado.", "***** VENDA CANCELADA *****"}) {
    const size_t onde = recebido.find(linha, depois);
    ASSERT_NE(onde, std::string::npos) << linha << " depois de " << depois << " em:\n" << recebido;
    depois = onde;
  }
}

// A printer whose last line failed is waited for where the answer counts:
// the screen says it waits and its events run meanwhile (the keys typed
// then held); once the printer takes the line the item is cancelled.
TEST_F(ImpressaoNaSerial, ImpressoraQueFalhouEEsperadaComAvisoNaTela) {
  frmmodulo->Ajustes.Impressora.Porta = serial.Port();
  TfrmVenda& v = caixa.Venda();
  Registra(v, {"1", "2"});
  // A line its printer did not take (a management report's, on a port
  // that fails), told on the screen in a notice.
  ASSERT_EQ(Imp_Usa_Gerencial(DoPrograma(), Na("/dev/full"), "X"), "OK");
  EsperaNaTela([&] { return caixa.Mostrou("Erro de E/S na porta /dev/full"); }, "o aviso da falha da impressora",
               [&] { return "mensagem: " + Mensagem(v); });
  Tecla(v.ed_barra, Qt::Key_F5);
  Digita(v.ed_cancelar_item, "1");
  Enter(v.ed_cancelar_item);
  std::string mensagem;
  {
    TImpressoraRetida retida(serial);
    QTimer tela;
    QObject::connect(&tela, &QTimer::timeout, [&] {
      if (mensagem.empty() && Mensagem(v).rfind("AGUARDE...", 0) == 0) {
        mensagem = Mensagem(v);
        retida.Solta();
      }
    });
    tela.start(10);
    v.bt_cancelar_item_sim->click();
    Processa();
    EXPECT_FALSE(retida.Tarde()) << "a tela não ficou viva na espera";
  }
  EXPECT_EQ(mensagem, "AGUARDE... IMPRIMINDO");
  EXPECT_EQ(v.Venda.iTotal_Itens, 1);
  EXPECT_NE(Recebido().find("Item 001 cancelado."), std::string::npos);
}

// The end of a management report, whose answer its caller records, waits
// for the printer to take its lines, the screen's events running and the
// screen told it waits.
TEST_F(ImpressaoNaSerial, FimDoRelatorioEsperaAImpressoraComATelaViva) {
  std::vector<bool> esperas;
  TTelaQueImprime quemImprime([](const std::string&) {}, [&](bool esperando) { esperas.push_back(esperando); });
  const std::string porta = serial.Port();
  std::string resposta;
  {
    TImpressoraRetida retida(serial);
    QTimer tela;
    QObject::connect(&tela, &QTimer::timeout, [&] {
      if (esperas == std::vector<bool>{true}) retida.Solta();
    });
    tela.start(10);
    ASSERT_EQ(Imp_Abre_Gerencial(DoPrograma(), Na(porta), "LEITURA X"), "OK");
    resposta = Imp_Fecha_Gerencial(DoPrograma(), Na(porta));
    EXPECT_FALSE(retida.Tarde()) << "a tela não ficou viva na espera";
  }
  EXPECT_EQ(resposta, "OK");
  EXPECT_EQ(esperas, (std::vector<bool>{true, false}));
  EXPECT_NE(Recebido().find("LEITURA X"), std::string::npos);
}

TEST_F(ImpressaoNaSerial, LinhasInteirasEEmOrdemQuandoACaixaParaUmMomento) {
  const TImpressoraCaixa impressora = DaReferencia(serial.Port());
  AbreReciboDeReferencia(impressora);
  // The printer has printed everything and waits.
  const std::string antes = Recebido();
  ASSERT_NE(antes.find("ARROZ TIPO 1 5KG"), std::string::npos);
  TerminaReciboDeReferencia(impressora);
  ComparaComAReferencia(Recebido());
}

// A serial receipt printer gets the port set as the till's settings say
// ([Impressora] Serial of cfg/cfg.ini), raw; with no setting, 9600 baud,
// one stop bit, no flow control. (A pseudo-terminal keeps the speed, the
// stop bits and the flow control; it reports 8 data bits and no parity
// whatever it is given: devices/tests shows those asked.)
TEST_F(ImpressaoNaSerial, PortaConfiguradaComoOCaixaDiz) {
  struct TCaso {
    const char* Parametros;
    speed_t Velocidade;
    tcflag_t Parada, Fluxo;
  };
  for (const TCaso& caso : {TCaso{"BAUD=19200 DATA=7 PARITY=E STOP=2 HANDSHAKE=RTS/CTS", B19200, CSTOPB, CRTSCTS},
                            TCaso{"baud=4800 parity=o", B4800, 0, 0}, TCaso{"", B9600, 0, 0}}) {
    SCOPED_TRACE(caso.Parametros);
    TImpressoraCaixa impressora = Na(serial.Port());
    impressora.Serial = caso.Parametros;
    ASSERT_EQ(Imp_Usa_Gerencial(DoPrograma(), impressora, "LINHA"), "OK");
    ASSERT_NE(Recebido().find("LINHA"), std::string::npos);
    const termios t = serial.Settings();
    EXPECT_EQ(cfgetospeed(&t), caso.Velocidade);
    EXPECT_EQ(t.c_cflag & CSTOPB, caso.Parada);
    EXPECT_EQ(t.c_cflag & CRTSCTS, caso.Fluxo);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_lflag & ICANON, 0u);
    EXPECT_EQ(t.c_iflag & ICRNL, 0u);
  }
}

// A printer that does not take what it is sent (a device whose every
// write fails): a line handed over is told to the screen that printed it,
// in the line's own words, on the screen's thread; a cancellation waits for
// the printer's answer and raises it (the sale records no cancellation the
// printer did not print).
TEST_F(ImpressaoNaSerial, LinhaQueFalhaEAvisadaEOCancelamentoRecusado) {
  std::vector<std::string> avisos;
  const Qt::HANDLE tela = QThread::currentThreadId();
  TTelaQueImprime quemImprime([&](const std::string& m) {
    EXPECT_EQ(QThread::currentThreadId(), tela);
    avisos.push_back(m);
  });
  const std::string porta = "/dev/full";
  ASSERT_EQ(Imp_Vende_item(DoPrograma(), Na(porta), "000001", "ARROZ TIPO 1 5KG", "UN", "1800", 1, Currency(21.99), 0,
                           0, "$", Currency(21.99)),
            "OK");
  EsperaNaTela([&] { return !avisos.empty(); }, "o aviso da falha à tela que imprimiu");
  EXPECT_EQ(avisos[0].rfind("Erro de E/S", 0), 0u) << avisos[0];
  EXPECT_NE(avisos[0].find(porta), std::string::npos) << avisos[0];
  try {
    Imp_Cancela_Item(DoPrograma(), Na(porta), "001");
    ADD_FAILURE() << "o cancelamento passou sem a impressora";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Erro de E/S", 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find(porta), std::string::npos) << e.what();
  }
}

TEST_F(ImpressaoTest, ContadorDeDocumentos) {
  EXPECT_DOUBLE_EQ(Max(caixa.Banco()), 123);
  EXPECT_DOUBLE_EQ(Max(caixa.Banco()), 124);
  EXPECT_EQ(caixa.Valor("select numero from sequencia").AsString(), "124");
  caixa.Executa("delete from sequencia");
  EXPECT_DOUBLE_EQ(Max(caixa.Banco()), 0);
}

// The receipt on a CUPS queue: one job per printout (the lines wait until
// it ends), the queue looked up once
// for the till's run and again only after a job it did not take.
class ImpressaoNaFila : public ImpressaoTest {
protected:
  void SetUp() override {
    if (!fake::CupsServer::Available()) GTEST_SKIP() << "cupsd não está instalado";
    ImpressaoTest::SetUp();
    cups = std::make_unique<fake::CupsServer>();
    cups->AddQueue("Recibos");
    // The printer of a till that starts.
    ImpressoraNova();
  }
  int Buscas() const { return cups->Requests("CUPS-Get-Printers"); }
  std::unique_ptr<fake::CupsServer> cups;
};

TEST_F(ImpressaoNaFila, UmTrabalhoPorImpressaoEAFilaProcuradaUmaVez) {
  const int antes = Buscas();
  ImprimeReciboDeReferencia("Recibos");
  ComparaComAReferencia(cups->WaitForJob("Recibos").Bytes);
  EXPECT_EQ(cups->JobsTaken("Recibos"), 1);
  const int buscas = Buscas();
  EXPECT_EQ(buscas, antes + 1);
  ASSERT_EQ(Imp_Abre_Gerencial(DoPrograma(), Na("Recibos"), "LEITURA X"), "OK");
  for (const char* linha : {"DINHEIRO      50,00", "TROCO        -11,03"})
    ASSERT_EQ(Imp_Usa_Gerencial(DoPrograma(), Na("Recibos"), linha), "OK");
  ASSERT_EQ(Imp_Fecha_Gerencial(DoPrograma(), Na("Recibos")), "OK");
  EXPECT_EQ(cups->JobsTaken("Recibos"), 2);
  const std::string relatorio = cups->WaitForJob("Recibos").Bytes;
  EXPECT_NE(relatorio.find("LEITURA X"), std::string::npos);
  EXPECT_NE(relatorio.find("TROCO        -11,03"), std::string::npos);
  EXPECT_EQ(Buscas(), buscas);
}

// Two tills print on one queue at a cashier's pace, their lines
// interleaved, each till done with a line and idle before the next: each
// receipt is one job, whole and in order, and nothing of the other till's
// falls within it.
TEST_F(ImpressaoNaFila, UmTrabalhoPorReciboComOutroCaixaNaMesmaFila) {
  TImpressao caixa1, caixa2;
  for (TImpressao* i : {&caixa1, &caixa2}) {
    i->SetPorta("Recibos");
    i->SetConcomitante(true);
  }
  std::string esperado1, esperado2;
  for (int linha = 1; linha <= 3; ++linha) {
    for (auto [impressora, esperado, nome] : {std::tuple{&caixa1, &esperado1, "CAIXA 1"}, std::tuple{&caixa2, &esperado2, "CAIXA 2"}}) {
      const std::string texto = std::string(nome) + " LINHA " + std::to_string(linha);
      impressora->Imprime(texto, {});
      *esperado += texto + FIM;
      // The till done with the line and its events run, as between a
      // cashier's items: still nothing goes to the queue.
      impressora->Aguarda();
      QCoreApplication::processEvents();
    }
  }
  EXPECT_EQ(cups->JobsTaken("Recibos"), 0);
  for (auto [impressora, esperado] : {std::pair{&caixa1, &esperado1}, std::pair{&caixa2, &esperado2}}) {
    impressora->Conclui();
    impressora->Aguarda();
    const fake::CupsServer::Job trabalho = cups->WaitForJob("Recibos");
    EXPECT_EQ(trabalho.Bytes, *esperado);
    EXPECT_EQ(trabalho.Title.rfind("Impressão ", 0), 0u) << trabalho.Title;
  }
  EXPECT_EQ(cups->JobsTaken("Recibos"), 2);
}

// On a queue an item's cancellation is a line of the receipt's job, sent
// with the rest when the receipt ends; the sale's cancellation ends it.
// The two printouts come out as a file gets them.
TEST_F(ImpressaoNaFila, CancelamentoDoItemNoTrabalhoDoReciboEODaVendaEncerraO) {
  ImprimeCancelamentos(porta);
  const std::string arquivo = Bytes();
  ImprimeReciboDeReferencia("Recibos");
  ComparaComAReferencia(cups->WaitForJob("Recibos").Bytes);
  ASSERT_EQ(
      Imp_Abre_Cupom(DoPrograma(), Na("Recibos"), DATA_DA_REFERENCIA, "000123", "", "Consumidor Final", "", false),
      "OK");
  for (int i = 1; i <= 10; ++i)
    ASSERT_EQ(Imp_Vende_item(DoPrograma(), Na("Recibos"), IntToStr(i), "ITEM " + IntToStr(i), "UN", "1800", 1, i, 0, 0,
                             "$", i),
              "OK");
  ASSERT_EQ(Imp_Cancela_Item(DoPrograma(), Na("Recibos"), "005"), "OK");
  // Whatever waits goes: nothing of the receipt, still open.
  Impressora().Esvazia();
  EXPECT_EQ(cups->JobsTaken("Recibos"), 1);
  ASSERT_EQ(Imp_Cancela_Cupom(DoPrograma(), Na("Recibos")), "OK");
  const std::vector<fake::CupsServer::Job> trabalhos = cups->WaitForJobs("Recibos", 2);
  ASSERT_EQ(trabalhos.size(), 2u);
  EXPECT_NE(trabalhos[1].Bytes.find("Item 005 cancelado."), std::string::npos) << trabalhos[1].Bytes;
  EXPECT_EQ(ComAHoraDaReferencia(trabalhos[0].Bytes + trabalhos[1].Bytes), ComAHoraDaReferencia(arquivo));
  EXPECT_EQ(cups->JobsTaken("Recibos"), 2);
}

// While a confirmation runs (the printer held) the queue gets no job, so
// that the print system's work never falls within the cashier's wait: a
// printout that ended meanwhile goes once the screen's thread is back in
// its event loop; one whose routine waits for the printer's answer still
// gets it.
TEST_F(ImpressaoNaFila, ImpressaoRetidaSaiQuandoATelaFicaLivre) {
  fake::PtyPeer outra;
  Impressora().Retem();
  ASSERT_EQ(Imp_Termina_Fechamento(DoPrograma(), Na("Recibos"), "RETIDO", 10, 0), "OK");
  ASSERT_EQ(Imp_Fecha_Cupom(DoPrograma(), Na("Recibos")), "OK");
  // A line for another printer, handed over after the printout's end: once
  // it is out, the end was dealt with.
  ASSERT_EQ(Imp_Usa_Gerencial(DoPrograma(), Na(outra.Port()), "OUTRA"), "OK");
  fake::EsperaAte([&] { return outra.Received().size() >= 5; }, "a linha \"OUTRA\" na outra impressora",
                  [&] { return "recebido: " + outra.Received(); });
  EXPECT_EQ(cups->JobsTaken("Recibos"), 0);
  Impressora().Libera();
  EsperaNaTela([&] { return cups->JobsTaken("Recibos") == 1; }, "o trabalho retido na fila Recibos",
               [&] { return "trabalhos: " + std::to_string(cups->JobsTaken("Recibos")); });
  EXPECT_NE(cups->WaitForJob("Recibos").Bytes.find("RETIDO"), std::string::npos);

  Impressora().Retem();
  ASSERT_EQ(Imp_Abre_Gerencial(DoPrograma(), Na("Recibos"), "LEITURA X"), "OK");
  ASSERT_EQ(Imp_Fecha_Gerencial(DoPrograma(), Na("Recibos")), "OK");
  EXPECT_EQ(cups->JobsTaken("Recibos"), 2);
  EXPECT_NE(cups->WaitForJob("Recibos").Bytes.find("LEITURA X"), std::string::npos);
  Impressora().Libera();
}

// The drawer's pulse comes after the receipt that ended before it, also
// while a confirmation holds the queue's jobs: it waits with them.
TEST_F(ImpressaoNaFila, GavetaDepoisDoReciboRetido) {
  fake::PtyPeer outra;
  caixa.Parametro("IMPRESSORA_MODELO", "EPSON");
  Impressora().Retem();
  ASSERT_EQ(Imp_Termina_Fechamento(DoPrograma(), Na("Recibos"), "RETIDO", 10, 0), "OK");
  ASSERT_EQ(Imp_Fecha_Cupom(DoPrograma(), Na("Recibos")), "OK");
  AcionaGavetaNaoFiscal(DoPrograma(), GavetaNa(porta));
  // A line for another printer, handed over after the pulse: once it is
  // out, the pulse was dealt with.
  ASSERT_EQ(Imp_Usa_Gerencial(DoPrograma(), Na(outra.Port()), "OUTRA"), "OK");
  fake::EsperaAte([&] { return outra.Received().size() >= 5; }, "a linha \"OUTRA\" na outra impressora",
                  [&] { return "recebido: " + outra.Received(); });
  EXPECT_EQ(Bytes(), "");
  EXPECT_EQ(cups->JobsTaken("Recibos"), 0);
  Impressora().Libera();
  EsperaNaTela([&] { return !Bytes().empty(); }, "o pulso da gaveta na porta " + porta);
  EXPECT_EQ(Bytes(), std::string("\x1B\x70\x00\x0A\x64", 5));
  EXPECT_EQ(cups->JobsTaken("Recibos"), 1);
  EXPECT_NE(cups->WaitForJob("Recibos").Bytes.find("RETIDO"), std::string::npos);
}

// A queue that does not take the job: the cashier is told, the lines are
// kept, and the queue is looked up again; once it is back, the kept lines
// come out first.
TEST_F(ImpressaoNaFila, FilaQueRecusouEProcuradaDeNovo) {
  ASSERT_EQ(Imp_Abre_Gerencial(DoPrograma(), Na("Recibos"), "PRIMEIRO"), "OK");
  ASSERT_EQ(Imp_Fecha_Gerencial(DoPrograma(), Na("Recibos")), "OK");
  cups->WaitForJob("Recibos");
  cups->RemoveQueue("Recibos");
  const int antes = Buscas();
  ASSERT_EQ(Imp_Abre_Gerencial(DoPrograma(), Na("Recibos"), "SEGUNDO"), "OK");
  EXPECT_EQ(Buscas(), antes);
  try {
    Imp_Fecha_Gerencial(DoPrograma(), Na("Recibos"));
    ADD_FAILURE() << "a fila removida aceitou o trabalho";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("Recibos"), std::string::npos) << e.what();
  }
  cups->AddQueue("Recibos");
  const int depois = Buscas();
  ASSERT_EQ(Imp_Abre_Gerencial(DoPrograma(), Na("Recibos"), "TERCEIRO"), "OK");
  const std::string segundo = cups->WaitForJob("Recibos").Bytes;
  EXPECT_NE(segundo.find("SEGUNDO"), std::string::npos) << segundo;
  EXPECT_EQ(segundo.find("TERCEIRO"), std::string::npos) << segundo;
  ASSERT_EQ(Imp_Fecha_Gerencial(DoPrograma(), Na("Recibos")), "OK");
  EXPECT_NE(cups->WaitForJob("Recibos").Bytes.find("TERCEIRO"), std::string::npos);
  EXPECT_EQ(Buscas(), depois + 1);
}

// A job the queue refuses at the printout's end: the screen that printed is
// told, and the printout is kept; it goes first once the queue is back,
// when the next printout begins.
TEST_F(ImpressaoNaFila, TrabalhoRecusadoEAvisadoEGuardado) {
  std::vector<std::string> avisos;
  TTelaQueImprime quemImprime([&](const std::string& m) { avisos.push_back(m); });
  cups->RemoveQueue("Recibos");
  ASSERT_EQ(Imp_Vende_item(DoPrograma(), Na("Recibos"), "000001", "ARROZ TIPO 1 5KG", "UN", "1800", 1, Currency(21.99),
                           0, 0, "$", Currency(21.99)),
            "OK");
  ASSERT_EQ(Imp_Termina_Fechamento(DoPrograma(), Na("Recibos"), "FIM", Currency(21.99), 0), "OK");
  ASSERT_EQ(Imp_Fecha_Cupom(DoPrograma(), Na("Recibos")), "OK");
  EsperaNaTela([&] { return !avisos.empty(); }, "o aviso da falha à tela que imprimiu");
  EXPECT_EQ(avisos[0].rfind("Erro de E/S na porta Recibos", 0), 0u) << avisos[0];
  cups->AddQueue("Recibos");
  ASSERT_EQ(Imp_Abre_Gerencial(DoPrograma(), Na("Recibos"), "LEITURA X"), "OK");
  EXPECT_NE(cups->WaitForJob("Recibos").Bytes.find("ARROZ TIPO 1 5KG"), std::string::npos);
  ASSERT_EQ(Imp_Fecha_Gerencial(DoPrograma(), Na("Recibos")), "OK");
  EXPECT_NE(cups->WaitForJob("Recibos").Bytes.find("LEITURA X"), std::string::npos);
  EXPECT_EQ(cups->JobsTaken("Recibos"), 2);
}

// A queue whose last job failed is waited for where the answer counts: the
// sale's cancellation, which ends the receipt, gets the queue's answer to
// its job and raises it; the failures are its own, not told to the screen.
TEST_F(ImpressaoNaFila, FilaQueFalhouEEsperadaNoCancelamentoDaVenda) {
  std::vector<std::string> avisos;
  TTelaQueImprime quemImprime([&](const std::string& m) { avisos.push_back(m); });
  cups->RemoveQueue("Recibos");
  ASSERT_EQ(Imp_Termina_Fechamento(DoPrograma(), Na("Recibos"), "FIM", Currency(21.99), 0), "OK");
  ASSERT_EQ(Imp_Fecha_Cupom(DoPrograma(), Na("Recibos")), "OK");
  EsperaNaTela([&] { return !avisos.empty(); }, "o aviso da falha à tela que imprimiu");
  ASSERT_EQ(
      Imp_Abre_Cupom(DoPrograma(), Na("Recibos"), DATA_DA_REFERENCIA, "000123", "", "Consumidor Final", "", false),
      "OK");
  try {
    Imp_Cancela_Cupom(DoPrograma(), Na("Recibos"));
    ADD_FAILURE() << "o cancelamento passou sem a fila";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Erro de E/S na porta Recibos", 0), 0u) << e.what();
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(avisos.size(), 1u);
}

// What a till that stopped left in the print spool goes at the next start,
// each printout once: one it had ended and one it had not (the start of a
// receipt) are sent, and one whose job the queue took before the stop is
// not sent again.
TEST_F(ImpressaoNaFila, ImpressoesDeixadasVaoUmaVezAoIniciar) {
  const std::string pasta = caixa.Pasta + "Impressao/";
  ForceDirectories(pasta);
  auto deixa = [&](const std::string& nome, const std::string& linhas) {
    fake::WriteBinaryFile(pasta + nome, "RAW:Recibos\tRecibos\n" + linhas);
  };
  deixa("20260314103000000-1-0001.prn", "TERMINADA" + FIM);
  deixa("20260314103001000-1-0002.prn", "JA IMPRESSA" + FIM);
  deixa("20260314103002000-1-0003.aberta", "SEM FIM" + FIM);
  // The second one's job reached the queue before the stop.
  {
    TVexoDevice fila;
    fila.SetPorta("RAW:Recibos");
    fila.SetNomeDocumento("Impressão 20260314103001000-1-0002");
    fila.Ativar();
    fila.EnviaString("JA IMPRESSA" + FIM);
  }
  ASSERT_EQ(cups->WaitForJob("Recibos").Bytes, "JA IMPRESSA" + FIM);
  Impressora().SetPorta("Recibos");
  Impressora().Retoma();
  Impressora().Esvazia();
  std::vector<std::string> trabalhos;
  for (const fake::CupsServer::Job& j : cups->WaitForJobs("Recibos", 3)) trabalhos.push_back(j.Title + ": " + j.Bytes);
  EXPECT_EQ(trabalhos, (std::vector<std::string>{"Impressão 20260314103001000-1-0002: JA IMPRESSA" + FIM,
                                                 "Impressão 20260314103000000-1-0001: TERMINADA" + FIM,
                                                 "Impressão 20260314103002000-1-0003: SEM FIM" + FIM}));
  EXPECT_EQ(cups->JobsTaken("Recibos"), 3);
  EXPECT_TRUE(std::filesystem::is_empty(pasta));
}

// A printer that fails is told once, however many of its lines and
// printouts fail after it; once it prints again, its next failure is told
// again. A port of /dev/ that is not there (a printer unplugged) fails as a
// device does, on the printer's worker: its lines are not refused, and no
// file is made in its place.
TEST_F(ImpressaoTest, ImpressoraQueFalhaAvisadaUmaVez) {
  // The printer of a till that starts: printing, as far as it knows.
  ImpressoraNova();
  std::vector<std::string> avisos;
  TTelaQueImprime quemImprime([&](const std::string& m) { avisos.push_back(m); });
  const std::string desligada = "/dev/quorsys-impressora-desligada";
  for (int recibo = 1; recibo <= 2; ++recibo) {
    ASSERT_EQ(Imp_Vende_item(DoPrograma(), Na(desligada), "000001", "ARROZ TIPO 1 5KG", "UN", "1800", 1,
                             Currency(21.99), 0, 0, "$", Currency(21.99)),
              "OK");
    ASSERT_EQ(Imp_Termina_Fechamento(DoPrograma(), Na(desligada), "FIM", Currency(21.99), 0), "OK");
    ASSERT_EQ(Imp_Fecha_Cupom(DoPrograma(), Na(desligada)), "OK");
  }
  Impressora().Esvazia();
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0], "Erro de E/S: não foi possível abrir a porta " + desligada);
  EXPECT_FALSE(FileExists(desligada));
  // And logged once, as told, not once per line that failed.
  const std::string log = fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt");
  size_t logadas = 0;
  for (size_t p = log.find(avisos[0]); p != std::string::npos; p = log.find(avisos[0], p + 1)) ++logadas;
  EXPECT_EQ(logadas, 1u) << log;
  ASSERT_EQ(Imp_Usa_Gerencial(DoPrograma(), Na("/dev/null"), "LINHA"), "OK");
  Impressora().Esvazia();
  EXPECT_EQ(avisos.size(), 1u);
  ASSERT_EQ(Imp_Usa_Gerencial(DoPrograma(), Na("/dev/full"), "LINHA"), "OK");
  Impressora().Esvazia();
  ASSERT_EQ(avisos.size(), 2u);
  EXPECT_EQ(avisos[1].rfind("Erro de E/S na porta /dev/full", 0), 0u) << avisos[1];
}

// What a FIFO's reader holds now, read without waiting.
std::string LeFIFO(int leitor) {
  std::string lido;
  char bloco[4096];
  for (ssize_t n; (n = ::read(leitor, bloco, sizeof bloco)) > 0;) lido.append(bloco, static_cast<size_t>(n));
  return lido;
}

// A device that did not take a line of a printout while the till ran on
// (a spooler not reading its FIFO for a moment), and took the next ones:
// the printout stays in the spool, and the next start prints it again
// whole, once, saying that the printer, not a till that stopped, is why.
TEST_F(ImpressaoTest, ImpressaoComLinhaQueAImpressoraNaoRecebeuSaiInteiraNoInicio) {
  fake::TempDir pasta;
  const std::string fifo = pasta.File("impressora");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ImpressoraNova();
  std::vector<std::string> avisos;
  TTelaQueImprime quemImprime([&](const std::string& m) { avisos.push_back(m); });
  ASSERT_EQ(Imp_Abre_Gerencial(DoPrograma(), Na(fifo), "RELATORIO"), "OK");
  Impressora().Esvazia();
  ASSERT_EQ(avisos, std::vector<std::string>{"Erro de E/S: não foi possível abrir a porta " + fifo});
  const int leitor = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(leitor, 0);
  ASSERT_EQ(Imp_Usa_Gerencial(DoPrograma(), Na(fifo), "LINHA"), "OK");
  ASSERT_EQ(Imp_Fecha_Comprovante(DoPrograma(), Na(fifo)), "OK");
  Impressora().Esvazia();
  const std::string depois = LeFIFO(leitor);
  EXPECT_EQ(depois.find("RELATORIO"), std::string::npos) << depois;
  EXPECT_NE(depois.find("LINHA"), std::string::npos) << depois;

  // The next start.
  ImpressoraNova();
  Impressora().SetPorta(fifo);
  const TImpressao::TRetomada retomada = Impressora().Retoma();
  EXPECT_EQ(retomada.ReimpressasDaImpressora, 1);
  EXPECT_EQ(retomada.Reimpressas, 0);
  Impressora().Esvazia();
  const std::string inteira = LeFIFO(leitor);
  ::close(leitor);
  // From its first line to its last, once.
  ASSERT_NE(inteira.find("RELATORIO"), std::string::npos) << inteira;
  EXPECT_EQ(inteira.find("RELATORIO"), inteira.rfind("RELATORIO")) << inteira;
  EXPECT_EQ(inteira.substr(inteira.find("LINHA")), depois.substr(depois.find("LINHA"))) << inteira;
  EXPECT_LT(inteira.find("RELATORIO"), inteira.find("LINHA")) << inteira;
  const std::string log = fake::ReadBinaryFile(caixa.Pasta + "logPDV.txt");
  EXPECT_NE(log.find("Impressão em que a impressora não recebeu uma linha, impressa de novo na porta " + fifo),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("caixa parado"), std::string::npos) << log;
  // Printed whole: nothing left for the start after it.
  for (const auto& e : std::filesystem::directory_iterator(caixa.Pasta + "Impressao/"))
    EXPECT_TRUE(e.is_directory()) << e.path();
}

// A queue that refuses the receipts: the first one's failure is told, and
// the job is kept; the next printouts, which send it again first, fail
// without a word more; once the queue takes jobs again, every receipt goes,
// in order.
TEST_F(ImpressaoNaFila, FilaQueRecusaAvisadaUmaVez) {
  std::vector<std::string> avisos;
  TTelaQueImprime quemImprime([&](const std::string& m) { avisos.push_back(m); });
  cups->RejectJobs("Recibos");
  for (const char* recibo : {"PRIMEIRO", "SEGUNDO", "TERCEIRO"}) {
    ASSERT_EQ(Imp_Vende_item(DoPrograma(), Na("Recibos"), "000001", recibo, "UN", "1800", 1, 1, 0, 0, "$", 1), "OK");
    ASSERT_EQ(Imp_Termina_Fechamento(DoPrograma(), Na("Recibos"), "FIM", 1, 0), "OK");
    ASSERT_EQ(Imp_Fecha_Cupom(DoPrograma(), Na("Recibos")), "OK");
    Impressora().Esvazia();
  }
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0].rfind("Erro de E/S na porta Recibos", 0), 0u) << avisos[0];
  EXPECT_EQ(cups->JobsTaken("Recibos"), 0);
  cups->AcceptJobs("Recibos");
  ASSERT_EQ(Imp_Abre_Gerencial(DoPrograma(), Na("Recibos"), "LEITURA X"), "OK");
  ASSERT_EQ(Imp_Fecha_Gerencial(DoPrograma(), Na("Recibos")), "OK");
  std::vector<std::string> trabalhos;
  for (const fake::CupsServer::Job& j : cups->WaitForJobs("Recibos", 4))
    for (const char* marca : {"PRIMEIRO", "SEGUNDO", "TERCEIRO", "LEITURA X"})
      if (j.Bytes.find(marca) != std::string::npos) trabalhos.push_back(marca);
  EXPECT_EQ(trabalhos, (std::vector<std::string>{"PRIMEIRO", "SEGUNDO", "TERCEIRO", "LEITURA X"}));
  EXPECT_EQ(avisos.size(), 1u);
}

// A job kept after its queue refused it, whose file the shop took out of
// the print spool meanwhile (to print it by hand, or to drop it), is not
// sent again: the next printout goes alone.
TEST_F(ImpressaoNaFila, TrabalhoTiradoDaPastaNaoVaiMais) {
  cups->RejectJobs("Recibos");
  ASSERT_EQ(Imp_Vende_item(DoPrograma(), Na("Recibos"), "000001", "TIRADO", "UN", "1800", 1, 1, 0, 0, "$", 1), "OK");
  ASSERT_EQ(Imp_Termina_Fechamento(DoPrograma(), Na("Recibos"), "FIM", 1, 0), "OK");
  ASSERT_EQ(Imp_Fecha_Cupom(DoPrograma(), Na("Recibos")), "OK");
  Impressora().Esvazia();
  std::vector<std::filesystem::path> guardados;
  for (const auto& e : std::filesystem::directory_iterator(caixa.Pasta + "Impressao"))
    if (e.path().extension() == ".prn") guardados.push_back(e.path());
  ASSERT_EQ(guardados.size(), 1u);
  std::filesystem::rename(guardados[0], caixa.Pasta + "tirado.prn");
  cups->AcceptJobs("Recibos");
  ASSERT_EQ(Imp_Abre_Gerencial(DoPrograma(), Na("Recibos"), "LEITURA X"), "OK");
  ASSERT_EQ(Imp_Fecha_Gerencial(DoPrograma(), Na("Recibos")), "OK");
  EXPECT_NE(cups->WaitForJob("Recibos").Bytes.find("LEITURA X"), std::string::npos);
  EXPECT_EQ(cups->JobsTaken("Recibos"), 1);
}

// A printout a stopped till left that cannot go where it was meant to.
struct TImpressaoPerdida {
  const char* Nome;
  std::string Cabecalho;  // its first line in the spool
  std::string Porta;      // the till's port as it starts
  bool FilaRemovida;      // the print system has no "Recibos" as it starts
  std::string Motivo;     // what the cashier is told, after where it was meant to go
};

void PrintTo(const TImpressaoPerdida& c, std::ostream* os) { *os << c.Nome; }

class ImpressaoPerdidaAoIniciar : public ImpressaoNaFila, public ::testing::WithParamInterface<TImpressaoPerdida> {};

// It is set aside at the start, whole and under its name, in
// Impressao/Separadas/, and told once, saying where it was meant to go and
// where it is now; it is never sent again, however many printouts follow
// on the till's queue. One for the till's queue goes as before.
TEST_P(ImpressaoPerdidaAoIniciar, SeparadaEAvisadaUmaVez) {
  const TImpressaoPerdida& caso = GetParam();
  std::vector<std::string> avisos;
  TTelaQueImprime quemImprime([&](const std::string& m) { avisos.push_back(m); });
  const std::string pasta = caixa.Pasta + "Impressao/";
  ForceDirectories(pasta);
  const std::string perdida = caso.Cabecalho + "PERDIDA" + FIM;
  fake::WriteBinaryFile(pasta + "20260314103000000-1-0001.prn", perdida);
  // One for the till's queue, when there is one.
  const bool deHoje = caso.Porta == "Recibos" && !caso.FilaRemovida;
  if (deHoje) fake::WriteBinaryFile(pasta + "20260314103001000-1-0002.prn", "RAW:Recibos\tRecibos\nDE HOJE" + FIM);
  if (caso.FilaRemovida) cups->RemoveQueue("Recibos");
  Impressora().SetPorta(caso.Porta);
  EXPECT_EQ(Impressora().Retoma().Reimpressas, 0);
  Impressora().Esvazia();
  QCoreApplication::processEvents();
  const std::string separada = caixa.Pasta + "Impressao/Separadas/20260314103000000-1-0001.prn";
  EXPECT_EQ(fake::ReadBinaryFile(separada), perdida);
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_EQ(avisos[0], "Uma impressão para a porta " + caso.Motivo + ". Ela foi separada em " + separada +
                           ", para ser impressa ou apagada.");
  if (caso.FilaRemovida) cups->AddQueue("Recibos");
  int enviados = deHoje ? 1 : 0;
  if (deHoje) EXPECT_EQ(cups->WaitForJob("Recibos").Bytes, "DE HOJE" + FIM);
  for (int relatorio = 0; relatorio < 2; ++relatorio, ++enviados) {
    ASSERT_EQ(Imp_Abre_Gerencial(DoPrograma(), Na("Recibos"), "LEITURA X"), "OK");
    ASSERT_EQ(Imp_Fecha_Gerencial(DoPrograma(), Na("Recibos")), "OK");
    EXPECT_NE(cups->WaitForJob("Recibos").Bytes.find("LEITURA X"), std::string::npos);
  }
  EXPECT_EQ(cups->JobsTaken("Recibos"), enviados);
  EXPECT_EQ(avisos.size(), 1u);
  // Nothing left for the next start.
  for (const auto& e : std::filesystem::directory_iterator(pasta)) EXPECT_TRUE(e.is_directory()) << e.path();
}

const TImpressaoPerdida PERDIDAS[] = {
    {"FilaDaPrimeiraConfiguracao", "RAW:impressora.txt\timpressora.txt\n", "Recibos", false,
     "impressora.txt não foi impressa: ela não é mais a porta deste caixa"},
    {"DispositivoAntigo", "/dev/quorsys-antiga\t/dev/quorsys-antiga\t\t50\t000000000000\n", "Recibos", false,
     "/dev/quorsys-antiga não foi impressa: ela não é mais a porta deste caixa"},
    {"FilaQueNaoExisteMais", "RAW:Recibos\tRecibos\n", "Recibos", true,
     "Recibos não foi impressa: Erro de E/S na porta Recibos: Impressora não encontrada [Recibos]"},
    {"DispositivoDesligado", "/dev/quorsys-desligada\t/dev/quorsys-desligada\t\t50\t000000000000\n",
     "/dev/quorsys-desligada", false,
     "/dev/quorsys-desligada não foi impressa: Erro de E/S: não foi possível abrir a porta /dev/quorsys-desligada"},
};

INSTANTIATE_TEST_SUITE_P(Casos, ImpressaoPerdidaAoIniciar, ::testing::ValuesIn(PERDIDAS),
                         [](const ::testing::TestParamInfo<TImpressaoPerdida>& i) { return i.param.Nome; });


}  // namespace
