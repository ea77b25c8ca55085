/*
 * Runs a TVexoDevice over a pseudo-terminal whose far end is held by fake::PtyPeer: tests write
 * bytes there for the device to read, and look there at what it sent and at the terminal settings
 * in force. Data bits and parity, which a pseudo-terminal does not keep, are taken from
 * CflagPedido() instead. Tests that need an open port share the SerialAtiva fixture; the others
 * build their own device, because they check what is set before, or without, opening one.
 */
#include "devices/VexoDeviceSerial.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "EspiaoIoctl.h"
#include "fiscal/dfe/tests/MensagemTeste.h"
#include "testing/DevicePeers.h"

namespace {

using ::testing::HasSubstr;

TEST(Serial, ConfiguracaoChegaAoTerminal) {
  fake::PtyPeer par;
  TVexoDevice d;
  d.SetPorta(par.Port());
  d.SetBaud(19200);
  d.SetData(7);
  d.SetParity(pEven);
  d.SetStop(s2);
  d.SetHandShake(hsRTS_CTS);
  d.Ativar();
  termios t = par.Settings();
  EXPECT_EQ(cfgetospeed(&t), B19200);
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_iflag & IXON);
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));  // raw: bytes pass as they are
  // Data bits and parity, as asked of the kernel (a pseudo-terminal itself
  // always reads 8 bits, no parity).
  EXPECT_EQ(CflagPedido() & CSIZE, static_cast<unsigned>(CS7));
  // The three bits are compared as a whole, so a bit left over from the previous parity fails the
  // test too: going from pMark to pSpace below must clear PARODD and keep PARENB and CMSPAR.
  EXPECT_EQ(CflagPedido() & (PARENB | PARODD | CMSPAR), static_cast<unsigned>(PARENB));

  // An open port takes every change at once.
  d.SetHandShake(hsXON_XOFF);
  d.SetParity(pMark);
  d.SetBaud(4800);
  d.SetData(8);
  d.SetStop(s1);
  // The termios is a copy, so it has to be fetched again to see what the setters changed.
  t = par.Settings();
  EXPECT_EQ(cfgetospeed(&t), B4800);
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & CRTSCTS);
  EXPECT_TRUE((t.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF));
  EXPECT_EQ(CflagPedido() & CSIZE, static_cast<unsigned>(CS8));
  EXPECT_EQ(CflagPedido() & (PARENB | PARODD | CMSPAR), static_cast<unsigned>(PARENB | PARODD | CMSPAR));
  d.SetParity(pSpace);
  EXPECT_EQ(CflagPedido() & (PARENB | PARODD | CMSPAR), static_cast<unsigned>(PARENB | CMSPAR));
  d.SetParity(pOdd);
  EXPECT_EQ(CflagPedido() & (PARENB | PARODD | CMSPAR), static_cast<unsigned>(PARENB | PARODD));
  d.SetParity(pNone);
  EXPECT_EQ(CflagPedido() & (PARENB | PARODD | CMSPAR), 0u);
}

// A tty another part of the program opened (the receipt printer's worker)
// is set as the transport sets its own, from the transport's parameter
// text: raw, with the speed, bits, parity, stop bits and flow control.
TEST(Serial, PortaAbertaForaConfiguradaPeloTexto) {
  fake::PtyPeer par;
  const int fd = ::open(par.Port().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const TParametrosSerial p = LeParametrosSerial("baud=19200 data=7 parity=e stop=2 handshake=rts/cts");
  EXPECT_EQ(p, (TParametrosSerial{19200, 7, 'E', 2, false, true}));
  ASSERT_TRUE(ConfiguraPortaSerial(fd, p));
  const termios t = par.Settings();
  EXPECT_EQ(cfgetospeed(&t), B19200);
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_TRUE(t.c_cflag & CRTSCTS);
  EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
  EXPECT_FALSE(t.c_oflag & OPOST);
  EXPECT_EQ(CflagPedido() & CSIZE, static_cast<unsigned>(CS7));
  EXPECT_EQ(CflagPedido() & (PARENB | PARODD | CMSPAR), static_cast<unsigned>(PARENB));
  // The defaults: 9600 8N1, no flow control.
  const TParametrosSerial padrao = LeParametrosSerial("");
  EXPECT_EQ(padrao, TParametrosSerial{});
  // The descriptor still holds 7 bits, even parity, two stop bits and RTS/CTS from above, so the
  // defaults must clear flags and not merely add their own.
  ASSERT_TRUE(ConfiguraPortaSerial(fd, padrao));
  EXPECT_EQ(CflagPedido() & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<unsigned>(CS8));
  // A file is no serial port.
  const int arquivo = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  EXPECT_FALSE(ConfiguraPortaSerial(arquivo, padrao));
  ::close(arquivo);
  ::close(fd);
}

TEST(Serial, TextoDeParametros) {
  TVexoDevice d;
  EXPECT_EQ(d.ParamsString(), "");
  d.SetBaud(4800);
  // Only what differs from the defaults is written, which is why a new device gives an empty text.
  EXPECT_EQ(d.ParamsString(), "BAUD=4800");
  d.SetParamsString("baud=19200 parity=e stop=2 handshake=rts/cts");
  EXPECT_EQ(d.Baud(), 19200);
  EXPECT_EQ(d.Parity(), pEven);
  EXPECT_EQ(d.Stop(), s2);
  EXPECT_EQ(d.HandShake(), hsRTS_CTS);
  EXPECT_TRUE(d.HardFlow());
  EXPECT_EQ(d.ParamsString(), "BAUD=19200 PARITY=E STOP=2 HANDSHAKE=RTS/CTS HARDFLOW");
  // A value that is no number, as in SENDBYTESINTERVAL=x, reads as 0, and SOFTFLOW alone is enough
  // to select XON/XOFF.
  d.SetParamsString("DATA=7 STOP=1,5 SOFTFLOW SENDBYTESCOUNT=64 SENDBYTESINTERVAL=x");
  EXPECT_EQ(d.Baud(), 9600);  // the defaults come back first
  EXPECT_EQ(d.Data(), 7);
  EXPECT_EQ(d.Stop(), s1eMeio);
  EXPECT_EQ(d.HandShake(), hsXON_XOFF);
  EXPECT_EQ(d.SendBytesCount, 64);
  EXPECT_EQ(d.SendBytesInterval, 0);
  // Unlike ParamsString, this text spells out defaults such as PARITY=N; the interval of 0 is
  // still left out.
  EXPECT_EQ(d.DeviceToString(false), "BAUD=9600 DATA=7 PARITY=N STOP=1,5 HANDSHAKE=XON/XOFF SOFTFLOW SENDBYTESCOUNT=64");
}

TEST(Serial, ValoresForaDaFaixa) {
  TVexoDevice d;
  // 49 and 9 lie one step outside their ranges. A refused value throws and leaves the earlier one
  // in place, as the last two checks show.
  EXPECT_EQ(teste::Mensagem([&] { d.SetBaud(49); }),
            "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600");
  EXPECT_EQ(teste::Mensagem([&] { d.SetData(9); }),
            "Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8");
  EXPECT_EQ(d.Baud(), 9600);
  EXPECT_EQ(d.Data(), 8);
}

TEST(Serial, PortaInexistente) {
  TVexoDevice d;
  d.SetPorta("/dev/ttyQuorsys99");
  EXPECT_EQ(teste::Mensagem([&] { d.Ativar(); }), "Porta /dev/ttyQuorsys99 não encontrada");
  d.SetPorta("COM99");
  // The message repeats the name as configured, COM99, and not the /dev/ttyS98 it stands for.
  EXPECT_EQ(teste::Mensagem([&] { d.Ativar(); }), "Porta COM99 não encontrada");
  EXPECT_FALSE(d.Ativo());
}

class SerialAtiva : public ::testing::Test {
protected:
  void SetUp() override {
    d.SetPorta(par.Port());
    d.Ativar();
  }
  // Declared before the device so that it is destroyed after it: the far end still exists while
  // the device goes away.
  fake::PtyPeer par;
  TVexoDevice d;
};

TEST_F(SerialAtiva, LeituraComTerminadorGuardaORestoParaAProxima) {
  par.Write("ab\rcd\r");
  // The terminator is consumed but not returned, and "cd\r" waits for the next call. In the second
  // half "12345" is split as "123" by count, '4' by LeByte and "5" by a read that names neither
  // count nor terminator.
  EXPECT_EQ(d.LeString(1000, 0, "\r"), "ab");
  EXPECT_EQ(d.LeString(1000, 0, "\r"), "cd");
  par.Write("12345");
  EXPECT_EQ(d.LeString(1000, 3), "123");
  EXPECT_EQ(d.LeByte(1000), '4');
  EXPECT_EQ(d.LeString(1000), "5");
}

TEST_F(SerialAtiva, EnvioEmBlocosChegaInteiro) {
  d.SendBytesCount = 4;
  d.EnviaString("0123456789");
  d.EnviaByte(0x1B);
  // Ten digits in blocks of 4, 4 and 2, plus the single byte, make 11.
  ASSERT_TRUE(par.WaitReceived(11, 2000));
  EXPECT_EQ(par.Received(), "0123456789\x1b");
}

TEST_F(SerialAtiva, LimparDescartaOQueEsperava) {
  par.Write("lixo");
  // Waits up to a second for the four bytes to arrive; otherwise Limpar could run on an empty
  // queue and prove nothing.
  ASSERT_TRUE([&] {
    for (int i = 0; i < 100 && d.BytesParaLer() < 4; ++i) Sleep(10);
    return d.BytesParaLer() == 4;
  }());
  d.Limpar();
  EXPECT_EQ(d.BytesParaLer(), 0);
}

TEST_F(SerialAtiva, SemRespostaEsgotaOTempo) {
  const uint64_t inicio = GetTickCount64();
  EXPECT_THAT(teste::Mensagem([&] { d.LeString(200); }), HasSubstr(": tempo esgotado aguardando dados"));
  // The lower bound allows 10 ms of clock slack under the 200 asked for.
  const uint64_t decorrido = GetTickCount64() - inicio;
  EXPECT_GE(decorrido, 190u);
  EXPECT_LT(decorrido, 1500u);
}

TEST_F(SerialAtiva, DispositivoQueSomeNoMeioDaLeituraDaErro) {
  std::thread some([&] {
    Sleep(100);
    par.Vanish();
  });
  const uint64_t inicio = GetTickCount64();
  EXPECT_THAT(teste::Mensagem([&] { d.LeString(5000, 10); }), HasSubstr(": comunicação interrompida"));
  // Far less than the 5000 ms allowed, so the read ended because the device vanished and not by
  // time-out.
  EXPECT_LT(GetTickCount64() - inicio, 2000u);
  // The thread must be joined before it goes out of scope, or its destructor ends the program.
  some.join();
}

TEST_F(SerialAtiva, EmLinhaSemControleDeFluxo) {
  EXPECT_TRUE(d.EmLinha(1));
  d.Desativar();
  d.SetHandShake(hsRTS_CTS);
  d.Ativar();
  // A pseudo-terminal has no CTS line: never ready.
  EXPECT_FALSE(d.EmLinha(1));
}

}  // namespace
