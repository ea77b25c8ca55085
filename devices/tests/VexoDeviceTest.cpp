/*
 * Follows a TVexoDevice from port text to bytes: the text given to SetPorta decides the device
 * type, Ativar opens the matching transport, and sends and reads go through it until Desativar.
 * The transports work on temporary files, a pipe, a loopback peer and hook functions, so no real
 * equipment is needed. Expected failures are mostly compared by message text, which
 * teste::Mensagem takes from the call it runs. The device's log is tested for itself and also used
 * to see inner steps, such as how a send was cut into blocks.
 */
#include "devices/VexoDevice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "devices/VexoDeviceLPT.h"
#include "fiscal/base/VexoUtil.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/DevicePeers.h"
#include "testing/TestTools.h"

namespace {

using ::testing::HasSubstr;

TEST(PortaDoDispositivo, TipoDeduzidoDoTexto) {
  TVexoDevice d;
  const struct {
    const char* Porta;
    TVexoDeviceType Tipo;
  } casos[] = {
      {"*", dtRawPrinter},
      {"RAW:Balcao", dtRawPrinter},
      {"null", dtNenhum},
      {"TCP:192.168.0.10:4001", dtTCP},
      {"tcp:qualquer coisa", dtTCP},
      {"BTH:00:11:22", dtBlueTooth},
      {"/tmp/cupom.TXT", dtFile},
      {"saida.txt", dtFile},
      {"FILE:/var/spool/cupom", dtFile},
      {"C:\\temp\\cupom.prn", dtFile},
      {"/home/caixa/cupom.prn", dtFile},
      {"LPT1", dtParallel},
      {"lpt2", dtParallel},
      {"/dev/lp0", dtParallel},
      {"/dev/usb/lp1", dtParallel},
      {"COM3", dtSerial},
      {"\\\\.\\COM12", dtSerial},
      {"/dev/ttyUSB0", dtSerial},
      {"/dev/ttyS1", dtSerial},
      {"/dev/pts/7", dtSerial},
      {"/dev/serial/by-id/usb-Prolific-if00-port0", dtSerial},
      {"DLL", dtHook},
      {"usb", dtUSB},
      {"USB:TM-T20", dtUSB},
      {"\\\\?\\USB#VID_04B8&PID_0E03#1-2", dtUSB},
      {"", dtNenhum},
      {"fila-que-nao-existe", dtNenhum},
  };
  // The type alone does not tell a usable port from a bad one: "null", an empty text and an
  // unknown name all give dtNenhum, yet only "null" can be activated. A bare name counts as a raw
  // printer only when a queue of that name is installed.
  for (const auto& c : casos) EXPECT_EQ(d.DeduzirTipoPorta(c.Porta), c.Tipo) << c.Porta;
}

TEST(PortaDoDispositivo, SetPortaGuardaCOMeLPTEmMaiusculasEEscolheOTipo) {
  TVexoDevice d;
  // Blanks around the text are dropped for every kind of port, but only COM and LPT names are put
  // in capitals: a Linux path is case-sensitive, so the C of Cupom.txt must survive.
  d.SetPorta("  com3 ");
  EXPECT_EQ(d.Porta(), "COM3");
  EXPECT_TRUE(d.IsSerialPort());
  d.SetPorta("lpt1");
  EXPECT_EQ(d.Porta(), "LPT1");
  EXPECT_TRUE(d.IsParallelPort());
  d.SetPorta(" /tmp/Cupom.txt ");
  EXPECT_EQ(d.Porta(), "/tmp/Cupom.txt");
  EXPECT_TRUE(d.IsTXTFilePort());
}

TEST(PortaDoDispositivo, PortasDoWindowsViramDispositivosDoLinux) {
  // Windows counts ports from 1 and Linux from 0, so COM12 becomes ttyS11. COM0 would give -1 and
  // is returned unchanged, as are names that are already Linux devices.
  EXPECT_EQ(DispositivoSerial("COM1"), "/dev/ttyS0");
  EXPECT_EQ(DispositivoSerial("com12"), "/dev/ttyS11");
  EXPECT_EQ(DispositivoSerial("\\\\.\\COM3"), "/dev/ttyS2");
  EXPECT_EQ(DispositivoSerial("/dev/ttyUSB0"), "/dev/ttyUSB0");
  EXPECT_EQ(DispositivoSerial("COM0"), "COM0");
  EXPECT_EQ(DispositivoParalelo("LPT1"), "/dev/lp0");
  EXPECT_EQ(DispositivoParalelo("LPT2:"), "/dev/lp1");
  EXPECT_EQ(DispositivoParalelo("/dev/usb/lp0"), "/dev/usb/lp0");
}

TEST(PortaDoDispositivo, TipoInformadoPrecisaCondizerComAPorta) {
  TVexoDevice d;
  d.SetPorta("TCP:127.0.0.1");
  // The refused type throws and the one deduced from the port stays.
  EXPECT_EQ(teste::Mensagem([&] { d.SetDeviceType(dtUSB); }), "Tipo de dispositivo informado não condiz com o valor da Porta");
  EXPECT_EQ(d.DeviceType(), dtTCP);
  d.SetPorta("/tmp/x.txt");
  d.SetDeviceType(dtSerial);  // files and serial ports stand for each other
  EXPECT_EQ(d.DeviceType(), dtSerial);
  d.SetDeviceType(dtParallel);
  EXPECT_EQ(d.DeviceType(), dtParallel);
}

TEST(Ativacao, PortaVaziaOuDesconhecidaNaoAtiva) {
  TVexoDevice d;
  EXPECT_EQ(teste::Mensagem([&] { d.Ativar(); }), "Porta não definida");
  // An unknown name is accepted by SetPorta and fails only here, with the same message as an empty
  // port, because both end up as dtNenhum.
  d.SetPorta("impressora-inexistente");
  EXPECT_EQ(teste::Mensagem([&] { d.Ativar(); }), "Porta não definida");
  EXPECT_FALSE(d.Ativo());
}

TEST(Ativacao, NullAtivaSemEnviarNemLerNada) {
  TVexoDevice d;
  d.SetPorta("null");
  d.Ativar();
  EXPECT_TRUE(d.Ativo());
  d.EnviaString("qualquer coisa");
  // With this port a read that gets nothing returns an empty string, and LeByte returns 0, where a
  // serial or TCP port would raise a time-out.
  EXPECT_EQ(d.LeString(10), "");
  EXPECT_EQ(d.LeByte(10), 0);
  // The port is fixed while the device is active; Desativar has to come first.
  EXPECT_EQ(teste::Mensagem([&] { d.SetPorta("COM1"); }), "Não é possível mudar a Porta com o Dispositivo Ativo");
  d.Desativar();
  EXPECT_FALSE(d.Ativo());
}

TEST(Ativacao, BluetoothUsaOTransporteNenhum) {
  TVexoDevice d;
  d.SetPorta("BTH:00:11:22:33:44:55");
  EXPECT_EQ(d.DeviceType(), dtBlueTooth);
  // The type stays dtBlueTooth, but activation needs no device at that address: the send raises
  // nothing and the read comes back empty even though one byte was asked for.
  d.Ativar();
  d.EnviaString("x");
  EXPECT_EQ(d.LeString(10, 1), "");
}

TEST(TempoDeEspera, SegundosEMilissegundos) {
  TVexoDevice d;
  // The default is 3 seconds. Whole seconds are cut down, not rounded, and never go below 1: 2500
  // ms reads as 2, while 0 s and 300 ms both read as 1.
  EXPECT_EQ(d.GetTimeOutMilissegundos(), 3000);
  d.SetTimeOut(0);
  EXPECT_EQ(d.GetTimeOutMilissegundos(), 1000);
  d.SetTimeOutMilissegundos(2500);
  EXPECT_EQ(d.GetTimeOut(), 2);
  d.SetTimeOutMilissegundos(300);
  EXPECT_EQ(d.GetTimeOut(), 1);
}

class Log : public ::testing::Test {
protected:
  fake::TempDir pasta;
  // Built from pasta, so it must stay declared after it: members are initialized in order of
  // declaration.
  std::string arquivo = pasta.File("device.log");
  std::vector<std::string> Linhas() {
    TStringList l;
    // The log may not exist before the first entry; that counts as no lines. The file is read anew
    // at each call, so the tests can compare it before and after a step.
    if (FileExists(arquivo)) l.LoadFromFile(arquivo);
    return {l.begin(), l.end()};
  }
};

TEST_F(Log, CadaChamadaUmaLinhaComHoraEBytesTraduzidos) {
  TVexoDevice d;
  // Set before SetPorta so that the port change itself is logged. It leaves the first three lines:
  // the call, the deduction it triggers and, indented, the type found. Ativar adds the fourth.
  d.SetArqLOG(arquivo);
  d.SetPorta("NULL");
  d.Ativar();
  d.EnviaString("\x1b@ok\r\n");
  const auto linhas = Linhas();
  ASSERT_GE(linhas.size(), 4u);
  EXPECT_THAT(linhas[0], ::testing::MatchesRegex("-- [0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}:[0-9]{3} SetPorta\\(NULL\\)"));
  EXPECT_THAT(linhas[1], HasSubstr(" DeduzirTipoPorta(NULL)"));
  EXPECT_THAT(linhas[2], HasSubstr("   dtNenhum"));
  EXPECT_THAT(linhas[3], HasSubstr(" Ativar - Porta Nenhum: NULL"));
  // Control bytes are written by name, which keeps one call on one line even when the data holds
  // CR and LF.
  EXPECT_THAT(linhas.back(), HasSubstr(" EnviaString([ESC]@ok[CR][LF])"));
}

TEST_F(Log, MesmaPortaDuasVezesNaoRegistraNemDeduzDeNovo) {
  TVexoDevice d;
  d.SetArqLOG(arquivo);
  d.SetPorta("COM2");
  // The count is taken after the first call, so any further line can come only from the repeated
  // SetPorta, which must leave before logging or deducing.
  const size_t depoisDaPrimeira = Linhas().size();
  d.SetPorta("COM2");
  EXPECT_EQ(Linhas().size(), depoisDaPrimeira);
}

TEST_F(Log, ErrosSaoRegistradosAntesDeLevantados) {
  TVexoDevice d;
  d.SetArqLOG(arquivo);
  EXPECT_THROW(d.Ativar(), EVexoException);
  // The error is the last line although the exception has already left Ativar, so it was written
  // before the throw.
  EXPECT_THAT(Linhas().back(), HasSubstr(" EVexoException: Porta não definida"));
}

TEST(Ganchos, PortaDLLChamaAsFuncoesDoPrograma) {
  TVexoDevice d;
  std::string ativada, parametros, enviado, desativada;
  std::vector<int> pedidos;
  d.SetHookAtivar([&](const std::string& porta, const std::string& params) {
    ativada = porta;
    parametros = params;
  });
  d.SetHookEnviaString([&](const AnsiString& dados) { enviado += dados; });
  std::deque<std::string> respostas = {"12\r", "ab", "c"};
  d.SetHookLeString([&](int quantos, int, AnsiString& lido) {
    pedidos.push_back(quantos);
    // Each call uses up one answer. There must be as many answers as reads make calls, since
    // front() on an empty deque is undefined.
    lido = respostas.front();
    respostas.pop_front();
  });
  d.SetHookDesativar([&](const std::string& porta) { desativada = porta; });
  d.SetPorta("DLL");
  d.Ativar();
  EXPECT_EQ(ativada, "DLL");
  // The hook gets the parameters with their defaults spelled out; no handshake shows as an empty
  // value.
  EXPECT_EQ(parametros, "BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE=");
  d.EnviaString("abc");
  EXPECT_EQ(enviado, "abc");
  EXPECT_EQ(d.LeString(500, 0, "\r"), "12");
  EXPECT_EQ(d.LeString(500, 3), "abc");
  // The read up to "\r" asks for 1 and takes "12\r" whole. The read of 3 gets "ab", asks again for
  // 3, not for the 1 still lacking, and gets "c".
  EXPECT_EQ(pedidos, (std::vector<int>{1, 3, 3}));
  d.Desativar();
  EXPECT_EQ(desativada, "DLL");
}

TEST(Ganchos, SemGanchosEnviosSaoDescartadosELeiturasVoltamVazias) {
  TVexoDevice d;
  d.SetPorta("DLL");
  d.Ativar();
  d.EnviaString("x");
  const uint64_t inicio = GetTickCount64();
  EXPECT_EQ(d.LeString(2000, 5), "");
  // Well under the 2000 ms allowed: without a read hook the device does not wait for the time-out.
  EXPECT_LT(GetTickCount64() - inicio, 1000u);
}

TEST(Arquivo, EsvaziadoNaAtivacaoECresceACadaEnvio) {
  fake::TempDir pasta;
  const std::string arquivo = pasta.File("cupom.txt");
  fake::WriteBinaryFile(arquivo, "sobra de ontem");
  TVexoDevice d;
  d.SetPorta(arquivo);
  d.Ativar();
  // Activation alone empties the file, before anything is sent. Later sends append, and an empty
  // one adds nothing.
  EXPECT_EQ(fake::ReadBinaryFile(arquivo), "");
  d.EnviaString("linha 1\n");
  d.EnviaString("");
  d.EnviaString("linha 2\n");
  EXPECT_EQ(fake::ReadBinaryFile(arquivo), "linha 1\nlinha 2\n");
}

TEST(Arquivo, PrefixoFILEEEnvioEmBlocosComPausa) {
  fake::TempDir pasta;
  const std::string arquivo = pasta.File("saida.prn");
  TVexoDevice d;
  d.SetArqLOG(pasta.File("device.log"));
  d.SetPorta("FILE:" + arquivo);
  d.SendBytesCount = 10;
  d.SendBytesInterval = 1;
  d.Ativar();
  d.EnviaString(std::string(25, 'x'));
  EXPECT_EQ(fake::ReadBinaryFile(arquivo), std::string(25, 'x'));
  const std::string log = fake::ReadBinaryFile(pasta.File("device.log"));
  // 25 bytes in blocks of 10 go out as 10, 10 and 5. The pause follows the last block too, hence
  // three sleeps and not two.
  EXPECT_EQ(CountStr(log, "BytesToSend:10"), 2);
  EXPECT_EQ(CountStr(log, "BytesToSend:5"), 1);
  EXPECT_EQ(CountStr(log, "Sleep(1)"), 3);
}

TEST(Arquivo, PastaInexistenteFalhaNaAtivacao) {
  TVexoDevice d;
  d.SetPorta("/pasta/que/nao/existe/cupom.txt");
  // The bad folder is reported when the port is activated, not at the first send.
  EXPECT_THAT(teste::Mensagem([&] { d.Ativar(); }), HasSubstr("Não foi possível abrir o arquivo /pasta/que/nao/existe/cupom.txt"));
  EXPECT_FALSE(d.Ativo());
}

TEST(Paralela, DispositivoAusenteNaoEhCriado) {
  fake::TempDir pasta;
  TVexoDevice d;
  d.SetPorta("LPT9");
  EXPECT_EQ(teste::Mensagem([&] { d.Ativar(); }), "Porta LPT9 não acessível");
  // LPT9 stands for /dev/lp8. Activation must not create it, or later prints would land in an
  // ordinary file instead of on a printer.
  EXPECT_FALSE(FileExists("/dev/lp8"));
}

TEST(Paralela, ArquivoQueNaoEhRegularNaoEhApagado) {
  // A FILE: port naming something that is not a regular file (here a pipe)
  // writes to it; activation never removes it.
  fake::TempDir pasta;
  const std::string fifo = pasta.File("fila");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The reader is opened first, and without blocking: a read open would otherwise wait for a
  // writer, and a write open needs a reader to succeed at once.
  const int leitor = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(leitor, 0);
  TVexoDevice d;
  d.SetPorta("FILE:" + fifo);
  d.Ativar();
  d.EnviaString("dados");
  char lido[16] = {};
  // The buffer is zeroed and larger than the 5 bytes expected, so it can be compared as a
  // terminated string afterwards.
  EXPECT_EQ(read(leitor, lido, sizeof lido), 5);
  EXPECT_STREQ(lido, "dados");
  close(leitor);
  struct stat st {};
  EXPECT_EQ(stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(Paralela, EnvioPorThreadChegaInteiro) {
  fake::TempDir pasta;
  const std::string arquivo = pasta.File("thread.txt");
  TVexoDevice d;
  d.SetPorta(arquivo);
  d.Ativar();
  // The LPT transport of this device, to switch its send thread on.
  TVexoDeviceLPT lpt(&d);
  lpt.UsarThread = true;
  lpt.Conectar(arquivo, 1000);
  const std::string texto(600, 'z');
  lpt.EnviaString(texto);
  // The file is read straight after the call, so EnviaString may return only once its thread has
  // written all 600 bytes.
  EXPECT_EQ(fake::ReadBinaryFile(arquivo), texto);
}

TEST(Transportes, DonoPrecisaSerUmDispositivo) {
  TVexoComponent outro;
  // The constructor accepts any TVexoComponent pointer, so a wrong owner is caught only when the
  // program runs.
  EXPECT_EQ(teste::Mensagem([&] { TVexoDeviceLPT t(&outro); }), "Dono de TVexoDeviceClass deve ser TVexoDevice");
}

TEST(TCP, EnviaELeAtravesDeUmParNoLoopback) {
  fake::DevicePeer par;
  // The peer echoes what it gets plus "\r". "ping" thus comes back as five bytes: the first read
  // takes "pi", and the second takes "ng\r", where the "\r" is kept because the read goes by count
  // and names no terminator.
  par.Reply = [](std::string_view recebido) { return std::string(recebido) + "\r"; };
  TVexoDevice d;
  d.SetPorta("TCP:127.0.0.1:" + std::to_string(par.Port()));
  d.Ativar();
  d.EnviaString("\x10\x04\x01");
  EXPECT_EQ(d.LeString(2000, 0, "\r"), "\x10\x04\x01");
  d.EnviaString("ping");
  EXPECT_EQ(d.LeString(2000, 2), "pi");
  EXPECT_EQ(d.LeString(2000, 3), "ng\r");
  d.EnviaByte('A');
  EXPECT_EQ(d.LeByte(2000), 'A');
  EXPECT_EQ(par.Received(), std::string("\x10\x04\x01pingA"));
}

TEST(TCP, SemPortaUsa9100) {
  TVexoDevice d;
  d.SetPorta("TCP:127.0.0.1");
  d.SetTimeOutMilissegundos(1000);
  // Nothing listens on 9100 here: the connection is refused, and the error names the port.
  EXPECT_THAT(teste::Mensagem([&] { d.Ativar(); }), HasSubstr("127.0.0.1:9100"));
}

TEST(TCP, LeituraSemRespostaEsgotaOTempo) {
  fake::DevicePeer par;
  // The peer takes the connection but does not answer, so activation succeeds and only the read
  // fails.
  par.Reply = nullptr;
  TVexoDevice d;
  d.SetPorta("TCP:127.0.0.1:" + std::to_string(par.Port()));
  d.Ativar();
  const uint64_t inicio = GetTickCount64();
  EXPECT_THAT(teste::Mensagem([&] { d.LeString(300); }), HasSubstr("tempo esgotado"));
  EXPECT_LT(GetTickCount64() - inicio, 2000u);
}

TEST(ImprimePos, MoveACabecaComAvancosRetornoEBrancos) {
  fake::TempDir pasta;
  const std::string arquivo = pasta.File("formulario.txt");
  TVexoDevice d;
  d.SetPorta(arquivo);
  d.Ativar();
  d.ImprimePos(2, 5, "AB");
  d.ImprimePos(2, 10, "CD");
  d.ImprimePos(2, 3, "E");
  d.ImprimePos(1, 0, "F");
  d.ImprimePos(-1, 0, "ignorado");
  EXPECT_EQ(fake::ReadBinaryFile(arquivo), "\n\n     AB   CD\r   E\x0C\n\rF");
}

}  // namespace
