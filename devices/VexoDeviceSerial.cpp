/*
 * Drives a serial port through the kernel's tty interface, from the parameter text down to the raw
 * bytes. TVexoDeviceSerial keeps the settings and puts them on its TVexoSerialPort through
 * ConfigurarSerial, which Conectar calls after opening and the setters call on a change, so
 * settings may be chosen before or after the port is open. SetParamsString and ParametrosSerial
 * turn them from and into text. ModoBruto and ConfiguraTermios act on the bare descriptor, so they
 * also serve a tty opened elsewhere.
 */
#include "devices/VexoDeviceSerial.h"

// The kernel's own termios (with the arbitrary speeds of termios2); the C
// library's <termios.h> is not included beside it.
#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "fiscal/base/VexoUtil.h"

namespace {

struct TVelocidade {
  int Baud;
  unsigned Codigo;
};

constexpr TVelocidade cVelocidades[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000}};

// A rate outside the table gets BOTHER, which makes the kernel take the number in c_ospeed: 9600
// gives B9600, 250000 gives BOTHER.
unsigned CodigoVelocidade(int Baud) {
  for (const TVelocidade& v : cVelocidades)
    if (v.Baud == Baud) return v.Codigo;
  return BOTHER;
}

// Indexed by TVexoSerialParity, so the order must follow that enum; GetParity, SetParity and
// LeParametrosSerial depend on it.
constexpr char cParidades[] = {'N', 'O', 'E', 'M', 'S'};

// The settings on the tty; false with errno set when it does not take them.
bool ConfiguraTermios(int fd, const TParametrosSerial& p) {
  // The present settings are read first, so that flags not named here keep their state.
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) < 0) return false;
  // These fields are cleared before the new bits are set with OR; otherwise the old speed, size or
  // parity would mix with the new.
  t.c_cflag &= ~(CBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  t.c_cflag |= CodigoVelocidade(p.Baud);
  t.c_ispeed = t.c_ospeed = static_cast<speed_t>(p.Baud);
  switch (p.Data) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  switch (p.Parity) {
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'E': t.c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is constant: PARODD makes it mark (1), its absence space (0).
    case 'M': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (p.Stop != 0) t.c_cflag |= CSTOPB;
  if (p.HardFlow) t.c_cflag |= CRTSCTS;
  if (p.SoftFlow) t.c_iflag |= IXON | IXOFF;
  return ioctl(fd, TCSETS2, &t) == 0;
}

// Raw bytes both ways, no modem control; false with errno set when the
// descriptor is no tty.
bool ModoBruto(int fd) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) < 0) return false;
  // The kernel must neither translate nor swallow input: CR stays CR, the eighth bit stays, and
  // the XON and XOFF codes pass as data.
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  t.c_oflag &= ~OPOST;
  t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CLOCAL ignores the carrier line, so equipment that does not drive it still works; CREAD turns
  // the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace

// A temporary TVexoDevice parses the text, so there is one parser for both uses. "BAUD=19200
// PARITY=E" gives 19200, 8, 'E', 0, false, false.
TParametrosSerial LeParametrosSerial(const std::string& texto) {
  TVexoDevice leitor;
  leitor.SetParamsString(texto);
  return {leitor.Baud(), leitor.Data(), cParidades[leitor.Parity()], static_cast<int>(leitor.Stop()),
          leitor.SoftFlow(), leitor.HardFlow()};
}

// Raw mode must come first: ModoBruto clears IXON and IXOFF, which ConfiguraTermios sets again
// when SoftFlow is asked for.
bool ConfiguraPortaSerial(int fd, const TParametrosSerial& p) { return ModoBruto(fd) && ConfiguraTermios(fd, p); }

// ============================================================ port object

void TVexoSerialPort::Connect(const std::string& ADevice) {
  CloseSocket();
  LimparErro();
  // O_NONBLOCK keeps the open from waiting for a carrier, O_NOCTTY keeps the tty from becoming the
  // program's controlling terminal, and O_CLOEXEC keeps it out of programs started later.
  const int fd = open(ADevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    FalharSistema(errno, "Porta " + ADevice + ": erro ao abrir");
    return;
  }
  if (!ModoBruto(fd)) {
    // Saved before close, which may change errno.
    const int erro = errno;
    close(fd);
    Falhar(erro, ADevice + " não é uma porta serial");
    return;
  }
  // No other program writes into the scale's or printer's conversation.
  ioctl(fd, TIOCEXCL);
  Assumir(fd, ADevice);
  if (OnStatus) OnStatus(HR_Connect, ADevice);
}

void TVexoSerialPort::Config(int Baud, int Bits, char Parity, int Stop, bool SoftFlow, bool HardFlow) {
  LimparErro();
  if (!Aberto()) {
    VerificarAberto();
    return;
  }
  if (!ConfiguraTermios(Fd(), {Baud, Bits, Parity, Stop, SoftFlow, HardFlow}))
    FalharSistema(errno, Descricao() + ": erro na configuração");
}

// TIOCMBIS and TIOCMBIC change just the lines in the mask, so setting RTS leaves DTR as it was.
void TVexoSerialPort::SetLinha(int Linha, bool AValue) {
  // Pseudo-terminals have no modem lines: nothing to set there.
  if (Aberto()) ioctl(Fd(), AValue ? TIOCMBIS : TIOCMBIC, &Linha);
}

// A closed port, or a tty that refuses the request, reads as a line that is off.
bool TVexoSerialPort::Linha(int Linha) {
  int linhas = 0;
  return Aberto() && ioctl(Fd(), TIOCMGET, &linhas) == 0 && (linhas & Linha) != 0;
}

void TVexoSerialPort::SetRTS(bool AValue) { SetLinha(TIOCM_RTS, AValue); }
void TVexoSerialPort::SetDTR(bool AValue) { SetLinha(TIOCM_DTR, AValue); }
bool TVexoSerialPort::CTS() { return Linha(TIOCM_CTS); }
bool TVexoSerialPort::DSR() { return Linha(TIOCM_DSR); }

void TVexoSerialPort::Purge() {
  if (Aberto()) ioctl(Fd(), TCFLSH, TCIOFLUSH);
  TVexoCanal::Purge();
}

// ============================================================ transport

TVexoDeviceSerial::TVexoDeviceSerial(TVexoComponent* AOwner) : TVexoDeviceCanal(AOwner, FSerial) { ValoresPadroes(); }

// The old connection is closed, then the port is opened, configured and emptied, in that order, so
// that nothing received under other settings is read as an answer. A failure at any step ends in a
// single message raised after the port is closed.
void TVexoDeviceSerial::Conectar(const std::string& APorta, int ATimeOutMilissegundos) {
  TVexoDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  Desconectar(true);
  std::string mensagem;
  try {
    // Connect must raise here, because the catch blocks below build the message.
    FSerial.RaiseExcept = true;
    FSerial.DeadlockTimeout = ATimeOutMilissegundos;
    FSerial.Connect(DispositivoSerial(APorta));
    ConfigurarSerial();
    Limpar();
    return;
  } catch (const EVexoCanal& e) {
    // The message for a missing device names the port as the caller wrote it, not the device path
    // it was resolved to.
    mensagem = e.ErrorCode == ENOENT ? Format("Porta %s não encontrada", APorta) : e.Message();
  } catch (const std::exception& e) {
    mensagem = NomeClasseExcecao(e) + ": " + e.what();
  }
  FSerial.CloseSocket();
  DoException(EVexoException(mensagem));
}

void TVexoDeviceSerial::Desconectar(bool IgnorarErros) {
  TVexoDeviceClass::Desconectar(IgnorarErros);
  if (!FSerial.Aberto()) return;
  // The hook is told while the port is still open.
  if (FSerial.OnStatus) FSerial.OnStatus(HR_SerialClose, FSerial.Nome());
  FSerial.CloseSocket();
}

// Looks at CTS or DSR about every 10 ms until it is on or the time is up. Without one of those two
// handshakes the answer is true at once. A limit of zero or less gives a single look; 25 ms gives
// looks at about 0, 10, 20 and 30 ms.
bool TVexoDeviceSerial::EmLinha(int ATimeOutMilissegundos) {
  if (!FSerial.Aberto()) return false;
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(std::max(ATimeOutMilissegundos, 0));
  for (;;) {
    bool pronto = true;
    if (FHandShake == hsRTS_CTS)
      pronto = FSerial.CTS();
    else if (FHandShake == hsDTR_DSR)
      pronto = FSerial.DSR();
    if (pronto || RestanteAte(prazo) == 0) return pronto;
    Sleep(10);
  }
}

void TVexoDeviceSerial::EnviaString(const AnsiString& AString) {
  GravaLog("  TVexoDeviceSerial.EnviaString");
  try {
    // The count SendBuffer returns goes back to EnviarEmBlocos; the status hook hears of it just
    // when bytes were written.
    EnviarEmBlocos(AString, [this](std::string_view bloco) {
      const int enviados = FSerial.SendBuffer(bloco);
      if (FSerial.OnStatus && enviados > 0) FSerial.OnStatus(HR_WriteCount, IntToStr(enviados));
      return enviados;
    });
  } catch (...) {
    DoException(std::current_exception());
  }
}

// Does nothing on a closed port, which lets the setters run before Conectar; the kept values are
// then applied on opening.
void TVexoDeviceSerial::ConfigurarSerial() {
  if (!FSerial.Aberto()) return;
  GravaLog("  ConfigurarSerial");
  FSerial.Config(FBaud, FData, FParity, static_cast<int>(FStop), FSoftFlow, FHardFlow);
  if (FHandShake == hsRTS_CTS) {
    GravaLog("  Serial.RTS");
    FSerial.SetRTS(true);
  } else if (FHandShake == hsDTR_DSR) {
    GravaLog("  Serial.DTR");
    FSerial.SetDTR(true);
  }
}

void TVexoDeviceSerial::SetBaud(int AValue) {
  // An unchanged value returns before the range check and without touching the port.
  if (AValue == FBaud) return;
  GravaLog("SetBaud(" + IntToStr(AValue) + ")");
  if (AValue < 50 || AValue > 4000000)
    DoException(EVexoException(
        "Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600"));
  FBaud = AValue;
  ConfigurarSerial();
}

void TVexoDeviceSerial::SetData(int AValue) {
  if (AValue == FData) return;
  GravaLog("SetData(" + IntToStr(AValue) + ")");
  if (AValue < 5 || AValue > 8)
    DoException(EVexoException("Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8"));
  FData = AValue;
  ConfigurarSerial();
}

// Turns the letter back into its position in cParidades: 'E' is at 2. A letter not found there
// counts as pNone.
TVexoSerialParity TVexoDeviceSerial::GetParity() const {
  for (int i = 0; i < 5; ++i)
    if (cParidades[i] == FParity) return static_cast<TVexoSerialParity>(i);
  return pNone;
}

void TVexoDeviceSerial::SetParity(TVexoSerialParity AValue) {
  if (AValue == GetParity()) return;
  GravaLog("SetParity(" + SerialParityToStr(AValue) + ")");
  FParity = cParidades[AValue];
  ConfigurarSerial();
}

void TVexoDeviceSerial::SetStop(TVexoSerialStop AValue) {
  if (AValue == FStop) return;
  GravaLog("SetStop(" + SerialStopToStr(AValue) + ")");
  FStop = AValue;
  ConfigurarSerial();
}

// Both flow flags follow from this one value, so they are never on together. DTR/DSR leaves both
// off: the kernel does no flow control for it, and EmLinha checks the line instead.
void TVexoDeviceSerial::SetHandShake(TVexoHandShake AValue) {
  GravaLog("SetHandShake(" + HandShakeToStr(AValue) + ")");
  FHardFlow = AValue == hsRTS_CTS;
  FSoftFlow = AValue == hsXON_XOFF;
  FHandShake = AValue;
  ConfigurarSerial();
}

// Switching off undoes RTS/CTS alone; another handshake in use stays.
void TVexoDeviceSerial::SetHardFlow(bool AValue) {
  GravaLog(std::string("SetHardFlow(") + (AValue ? "True" : "False") + ")");
  if (AValue)
    SetHandShake(hsRTS_CTS);
  else if (FHandShake == hsRTS_CTS)
    SetHandShake(hsNenhum);
}

void TVexoDeviceSerial::SetSoftFlow(bool AValue) {
  GravaLog(std::string("SetSoftFlow(") + (AValue ? "True" : "False") + ")");
  if (AValue)
    SetHandShake(hsXON_XOFF);
  else if (FHandShake == hsXON_XOFF)
    SetHandShake(hsNenhum);
}

// Writes the fields without touching an open port, which keeps its settings until ConfigurarSerial
// runs. The values must match the ones ParametrosSerial leaves out as defaults, or a text written
// by it would read back differently.
void TVexoDeviceSerial::ValoresPadroes() {
  FHardFlow = false;
  FSoftFlow = false;
  FHandShake = hsNenhum;
  FParity = 'N';
  FData = 8;
  FBaud = 9600;
  FStop = s1;
}

// With ApenasExcecoes, values equal to the defaults are left out: 19200 baud with even parity
// gives "BAUD=19200 PARITY=E", and a port at its defaults gives no serial settings.
std::string TVexoDeviceSerial::ParametrosSerial(bool ApenasExcecoes) {
  std::string s;
  if (!ApenasExcecoes || FBaud != 9600) s += " BAUD=" + IntToStr(FBaud);
  if (!ApenasExcecoes || FData != 8) s += " DATA=" + IntToStr(FData);
  if (!ApenasExcecoes || FParity != 'N') s += std::string(" PARITY=") + FParity;
  if (!ApenasExcecoes || FStop != s1) s += std::string(" STOP=") + (FStop == s1 ? "1" : FStop == s1eMeio ? "1,5" : "2");
  if (!ApenasExcecoes || FHandShake != hsNenhum) {
    // Indexed by TVexoHandShake, so the order must follow that enum.
    static const char* const nomes[] = {"", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
    s += std::string(" HANDSHAKE=") + nomes[FHandShake];
  }
  if (FHardFlow) s += " HARDFLOW";
  if (FSoftFlow) s += " SOFTFLOW";
  // The owner's sending limits travel in the same text, and zero ones are left out even when the
  // full text is asked for.
  TVexoDevice& dono = Owner();
  if (dono.MaxBandwidth() > 0) s += " MAXBANDWIDTH=" + IntToStr(dono.MaxBandwidth());
  if (dono.SendBytesCount > 0) s += " SENDBYTESCOUNT=" + IntToStr(dono.SendBytesCount);
  if (dono.SendBytesInterval > 0) s += " SENDBYTESINTERVAL=" + IntToStr(dono.SendBytesInterval);
  s = Trim(s);
  GravaLog("  DeviceToString: " + s);
  return s;
}

namespace {

// The value after a key: the up to 200 characters after its first
// occurrence, trimmed, without a leading "=", up to the first blank.
std::string ValorDaChave(const std::string& Texto, const std::string& Chave) {
  // From "BAUD=19200 DATA=7" the key BAUD gives "19200". A missing key gives an empty text, which
  // the callers' StrToIntDef turns into the default.
  const size_t pos = Texto.find(Chave);
  if (pos == std::string::npos) return {};
  std::string valor = Trim(Texto.substr(pos + Chave.size(), 200));
  if (!valor.empty() && valor[0] == '=') valor = Trim(valor.substr(1));
  return valor.substr(0, valor.find(' '));
}

}  // namespace

// Starts from the defaults, so a serial key absent from the text does not keep its former value.
// The owner's limits are not reset and stay when absent.
void TVexoDeviceSerial::SetParamsString(const std::string& AValue) {
  GravaLog("SetParamsString(" + AValue + ")");
  ValoresPadroes();
  const std::string s = UpperCase(Trim(AValue));
  SetBaud(StrToIntDef(ValorDaChave(s, "BAUD"), FBaud));
  const std::string paridade = ValorDaChave(s, "PARITY");
  // The first letter decides, so "PARITY=EVEN" gives 'E'; an unknown one leaves 'N'.
  if (!paridade.empty() && std::string("EMNOS").find(paridade[0]) != std::string::npos) {
    FParity = paridade[0];
    ConfigurarSerial();
  }
  SetData(StrToIntDef(ValorDaChave(s, "DATA"), FData));
  const std::string parada = ValorDaChave(s, "STOP");
  SetStop(parada == "1,5" ? s1eMeio : parada == "2" ? s2 : s1);
  if (s.find("HARDFLOW") != std::string::npos) SetHardFlow(true);
  if (s.find("SOFTFLOW") != std::string::npos) SetSoftFlow(true);
  // Read after HARDFLOW and SOFTFLOW, so a handshake named outright wins: "HARDFLOW
  // HANDSHAKE=DTR/DSR" ends as DTR/DSR.
  const std::string handshake = ValorDaChave(s, "HANDSHAKE");
  if (handshake == "XON/XOFF")
    SetHandShake(hsXON_XOFF);
  else if (handshake == "DTR/DSR")
    SetHandShake(hsDTR_DSR);
  else if (handshake == "RTS/CTS")
    SetHandShake(hsRTS_CTS);
  TVexoDevice& dono = Owner();
  dono.SetMaxBandwidth(StrToIntDef(ValorDaChave(s, "MAXBANDWIDTH"), dono.MaxBandwidth()));
  dono.SendBytesCount = StrToIntDef(ValorDaChave(s, "SENDBYTESCOUNT"), dono.SendBytesCount);
  dono.SendBytesInterval = StrToIntDef(ValorDaChave(s, "SENDBYTESINTERVAL"), dono.SendBytesInterval);
}

void TVexoDeviceSerial::AcharPortasSeriais(TStringList& AStringList, int UltimaPorta) {
  GravaLog("AcharPortasSeriais(" + IntToStr(UltimaPorta) + ")");
  TVexoSerialPort porta;
  // Failures are expected while probing, so they are read from LastError instead of raised.
  porta.RaiseExcept = false;
  for (int i = 1; i <= UltimaPorta; ++i) {
    const std::string nome = "COM" + IntToStr(i);
    porta.Connect(DispositivoSerial(nome));
    const int erro = porta.LastError();
    // These errors mean no usable port: no device, a node without hardware behind it, or no
    // permission. A port busy in another program (EBUSY) is still listed.
    if (erro != ENOENT && erro != EIO && erro != EACCES) AStringList.Add(nome);
    porta.CloseSocket();
  }
}
