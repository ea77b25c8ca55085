/*
 * Presents serial ports, sockets, files, print queues, hooks and USB devices as one device. The
 * constructor makes every transport up front, and FDevice points to the current one. SetPorta
 * deduces a type from the port text, SetDeviceType checks that type against the port and moves
 * FDevice, and Ativar then connects. Sending and reading go straight to FDevice, while serial and
 * hook settings go to their own transport whether or not it is current. Transports reach back to
 * their owner for logging and for DoException, which logs an error and raises it again.
 */
#include "devices/VexoDevice.h"

#include <cxxabi.h>

#include <typeinfo>

#include "devices/VexoDeviceHook.h"
#include "devices/VexoDeviceLPT.h"
#include "devices/VexoDeviceRaw.h"
#include "devices/VexoDeviceSerial.h"
#include "devices/VexoDeviceTCP.h"
#include "devices/VexoDeviceWinUSB.h"
#include "fiscal/base/VexoUtil.h"

// ============================================================ names

std::string DeviceTypeToStr(TVexoDeviceType AValue) {
  // The position in the table is the enum's value, so both must keep the same order; Ativar also
  // counts on the two-letter prefix.
  static const char* const nomes[] = {"dtNenhum",     "dtFile", "dtSerial", "dtParallel", "dtTCP",
                                      "dtRawPrinter", "dtHook", "dtUSB",    "dtBlueTooth"};
  return nomes[AValue];
}

std::string SerialParityToStr(TVexoSerialParity AValue) {
  static const char* const nomes[] = {"pNone", "pOdd", "pEven", "pMark", "pSpace"};
  return nomes[AValue];
}

std::string SerialStopToStr(TVexoSerialStop AValue) {
  static const char* const nomes[] = {"s1", "s1eMeio", "s2"};
  return nomes[AValue];
}

std::string HandShakeToStr(TVexoHandShake AValue) {
  static const char* const nomes[] = {"hsNenhum", "hsXON_XOFF", "hsRTS_CTS", "hsDTR_DSR"};
  return nomes[AValue];
}

namespace {

// The device of "PREFIXOn" (n from 1): Base + (n - 1); other texts as they are.
std::string DispositivoNumerado(const std::string& APorta, const std::string& Prefixo, const std::string& Base) {
  // "COM3:" and "\\.\COM3" both become "/dev/ttyS2". Whatever does not fit, such as "COM0" or
  // "COMX", comes back exactly as given, because device paths are case-sensitive and must not be
  // upper-cased.
  std::string u = UpperCase(Trim(APorta));
  if (StartsStr("\\\\.\\", u)) u = u.substr(4);
  if (!StartsStr(Prefixo, u)) return APorta;
  std::string numero = u.substr(Prefixo.size());
  if (!numero.empty() && numero.back() == ':') numero.pop_back();
  const int n = StrIsNumber(numero) ? StrToIntDef(numero, 0) : 0;
  return n >= 1 ? Base + IntToStr(n - 1) : APorta;
}

}  // namespace

std::string DispositivoSerial(const std::string& APorta) { return DispositivoNumerado(APorta, "COM", "/dev/ttyS"); }

std::string DispositivoParalelo(const std::string& APorta) { return DispositivoNumerado(APorta, "LPT", "/dev/lp"); }

std::string NomeClasseExcecao(const std::exception& E) {
  int estado = 0;
  // Applied to the reference, typeid gives the thrown object's real class, not std::exception.
  // __cxa_demangle allocates its result with malloc, so it is freed below; freeing null is
  // allowed.
  char* nome = abi::__cxa_demangle(typeid(E).name(), nullptr, nullptr, &estado);
  std::string resultado = estado == 0 && nome ? nome : typeid(E).name();
  std::free(nome);
  return resultado;
}

// ============================================================ transport base

TVexoDeviceClass::TVexoDeviceClass(TVexoComponent* AOwner) : FOwner(dynamic_cast<TVexoDevice*>(AOwner)) {
  // Logging and errors go through FOwner without a null check, so a wrong owner is refused at
  // construction.
  if (!FOwner) throw EVexoException("Dono de TVexoDeviceClass deve ser TVexoDevice");
}

void TVexoDeviceClass::GravaLog(const std::string& AString, bool Traduz) { FOwner->GravaLog(AString, Traduz); }

void TVexoDeviceClass::DoException(std::exception_ptr E) { FOwner->DoException(E); }

void TVexoDeviceClass::Conectar(const std::string& APorta, int ATimeOutMilissegundos) {
  GravaLog("   " + NomeClasse() + ".Conectar(" + APorta + ", " + IntToStr(ATimeOutMilissegundos) + ")");
  FPorta = APorta;
}

void TVexoDeviceClass::Desconectar(bool IgnorarErros) {
  GravaLog("   " + NomeClasse() + ".Desconectar(" + BoolToStr(IgnorarErros, true) + ")");
}

void TVexoDeviceClass::EnviaByte(uint8_t AByte) { EnviaString(AnsiString(1, static_cast<char>(AByte))); }

AnsiString TVexoDeviceClass::LeString(int ATimeOutMilissegundos, int NumBytes, const AnsiString& Terminador) {
  // The base transport reads nothing, which makes its LeByte give 0 and its Limpar stop after one
  // call.
  return {};
}

uint8_t TVexoDeviceClass::LeByte(int ATimeOutMilissegundos) {
  const AnsiString lido = LeString(ATimeOutMilissegundos, 1, "");
  return lido.empty() ? 0 : static_cast<uint8_t>(lido[0]);
}

// Drains by reading: it ends when a read of 100 ms brings nothing.
void TVexoDeviceClass::Limpar() {
  while (!LeString(100, 0, "").empty()) {
  }
}

// Sends Dados through Enviar, which returns how many bytes it took. With SendBytesCount 64, 150
// bytes go as 64, 64 and 22; if the first call takes only 40, the next block starts at byte 40. A
// SendBytesCount of 0 or less offers everything left at once.
void TVexoDeviceClass::EnviarEmBlocos(const AnsiString& Dados, const std::function<int(std::string_view)>& Enviar) {
  const size_t tamanho = Owner().SendBytesCount > 0 ? static_cast<size_t>(Owner().SendBytesCount) : Dados.size();
  size_t posicao = 0;
  int falhas = 0;
  while (posicao < Dados.size()) {
    const std::string_view bloco = std::string_view(Dados).substr(posicao, tamanho);
    GravaLog("  BytesToSend:" + IntToStr(static_cast<int64_t>(bloco.size())));
    const int enviados = Enviar(bloco);
    if (enviados <= 0) {
      GravaLog("  FailCount:" + IntToStr(++falhas));
      // Failures are counted in a row, and the same block is offered again after each; the tenth
      // raises.
      if (falhas >= 10) DoException(EVexoException(Format("Erro ao enviar dados para a porta: %s", FPorta)));
    } else {
      falhas = 0;
      posicao += static_cast<size_t>(enviados);
    }
    if (Owner().SendBytesInterval > 0) {
      GravaLog("  Sleep(" + IntToStr(Owner().SendBytesInterval) + ")");
      Sleep(static_cast<unsigned>(Owner().SendBytesInterval));
    }
  }
}

// ============================================================ device

TVexoDevice::TVexoDevice(TVexoComponent* AOwner)
    : TVexoComponent(AOwner),
      FVexoDeviceNenhum(std::make_unique<TVexoDeviceClass>(this)),
      FVexoDeviceSerial(std::make_unique<TVexoDeviceSerial>(this)),
      FVexoDeviceTCP(std::make_unique<TVexoDeviceTCP>(this)),
      FVexoDeviceLPT(std::make_unique<TVexoDeviceLPT>(this)),
      FVexoDeviceHook(std::make_unique<TVexoDeviceHook>(this)),
      FVexoDeviceRaw(std::make_unique<TVexoDeviceRaw>(this)),
      FVexoDeviceWinUSB(std::make_unique<TVexoDeviceWinUSB>(this)) {
  // Not owned: the pointer borrows one of the transports above, which live as long as the device.
  // SetDefaultValues needs the serial transport, so it has to come after they are made.
  FDevice = FVexoDeviceNenhum.get();
  SetDefaultValues();
}

TVexoDevice::~TVexoDevice() {
  GravaLog("Destroy");
  // The transport members are still alive in the destructor's body, so an open connection can be
  // closed and logged here.
  if (FAtivo) FDevice->Desconectar(true);
}

TVexoDeviceSerial& TVexoDevice::SerialT() const { return *FVexoDeviceSerial; }

TVexoDeviceClass& TVexoDevice::Transporte(TVexoDeviceType AType) {
  switch (AType) {
    case dtFile:
    case dtParallel: return *FVexoDeviceLPT;
    case dtSerial: return *FVexoDeviceSerial;
    case dtTCP: return *FVexoDeviceTCP;
    case dtRawPrinter: return *FVexoDeviceRaw;
    case dtHook: return *FVexoDeviceHook;
    case dtUSB: return *FVexoDeviceWinUSB;
    default: return *FVexoDeviceNenhum;
  }
}

// The first match wins, so order matters: ".TXT" comes before "COM", which makes "COM1.TXT" a
// file, and the "/dev/" prefixes come before the general rule that a slash means a file. Device
// paths are compared in their own case, names such as COM and LPT in any case.
TVexoDeviceType TVexoDevice::DeduzirTipoPorta(const std::string& APorta) {
  const std::string u = UpperCase(APorta);
  TVexoDeviceType tipo = dtNenhum;
  if (APorta == "*")
    tipo = dtRawPrinter;
  else if (StartsStr("NULL", u))
    tipo = dtNenhum;
  else if (StartsStr("TCP:", u))
    tipo = dtTCP;
  else if (StartsStr("RAW:", u))
    tipo = dtRawPrinter;
  else if (StartsStr("BTH:", u))
    tipo = dtBlueTooth;
  else if (EndsStr(".TXT", u) || StartsStr("FILE:", u))
    tipo = dtFile;
  else if (StartsStr("LPT", u) || StartsStr("/dev/lp", APorta) || StartsStr("/dev/usb/lp", APorta))
    tipo = dtParallel;
  else if (StartsStr("COM", u) || StartsStr("\\\\.\\", APorta))
    tipo = dtSerial;
  else if (StartsStr("/dev/tty", APorta) || StartsStr("/dev/pts/", APorta) || StartsStr("/dev/serial/", APorta) ||
           StartsStr("/dev/rfcomm", APorta))
    tipo = dtSerial;
  else if (StartsStr("DLL", u))
    tipo = dtHook;
  else if (StartsStr("USB", u) || StartsStr("\\\\?\\usb", LowerCase(APorta)))
    tipo = dtUSB;
  else if (!APorta.empty() && APorta.find_first_of("/\\") == std::string::npos) {
    // A plain name counts as a printer only if a queue has exactly that name; otherwise the type
    // stays dtNenhum, which Ativar refuses. The other branches do without fetching the list.
    TStringList filas;
    std::string padrao;
    FilasDeImpressao(filas, padrao);
    filas.CaseSensitive = true;
    if (filas.IndexOf(APorta) >= 0) tipo = dtRawPrinter;
  } else if (APorta.find_first_of("/\\") != std::string::npos)
    tipo = dtFile;
  GravaLog("DeduzirTipoPorta(" + APorta + ")");
  if (TemArqLog()) GravaLog("  " + DeviceTypeToStr(tipo));
  return tipo;
}

void TVexoDevice::SetPorta(const std::string& AValue) {
  if (AValue == FPorta) return;
  GravaLog("SetPorta(" + AValue + ")");
  // The open connection belongs to the old port, so it must be closed before another is set.
  if (FAtivo) DoException(EVexoException("Não é possível mudar a Porta com o Dispositivo Ativo"));
  std::string porta = Trim(AValue);
  const std::string u = UpperCase(porta);
  if (StartsStr("LPT", u) || StartsStr("COM", u)) porta = u;
  // Must precede SetDeviceType, which deduces the type again from FPorta.
  FPorta = porta;
  SetDeviceType(DeduzirTipoPorta(FPorta));
}

void TVexoDevice::SetDeviceType(TVexoDeviceType AValue) {
  if (AValue == FDeviceType) return;
  if (TemArqLog()) GravaLog("SetDeviceType(" + DeviceTypeToStr(AValue) + ")");
  bool confere = true;
  switch (AValue) {
    case dtTCP:
    case dtRawPrinter:
    case dtHook:
    case dtUSB:
    case dtBlueTooth: confere = DeduzirTipoPorta(FPorta) == AValue; break;
    case dtFile:
    case dtSerial: {
      // File and serial may stand in for each other: "/dev/modem" is deduced as a file but can be
      // set as a serial port. dtParallel and dtNenhum are accepted unchecked.
      const TVexoDeviceType deduzido = DeduzirTipoPorta(FPorta);
      confere = deduzido == dtFile || deduzido == dtSerial;
      break;
    }
    default: break;
  }
  if (!confere) DoException(EVexoException("Tipo de dispositivo informado não condiz com o valor da Porta"));
  FDeviceType = AValue;
  // Type and transport change together; TrabalhosRecebidos relies on it when it casts FDevice.
  FDevice = &Transporte(AValue);
}

void TVexoDevice::SetAtivo(bool AValue) {
  if (AValue)
    Ativar();
  else
    Desativar();
}

void TVexoDevice::Ativar() {
  if (FAtivo) return;
  GravaLog("Ativar - Porta " + DeviceTypeToStr(FDeviceType).substr(2) + ": " + FPorta);
  // An unrecognised port is refused, while one that starts with "NULL" may be activated on the
  // base transport.
  if (FPorta.empty() || (FDeviceType == dtNenhum && !StartsStr("NULL", UpperCase(FPorta))))
    DoException(EVexoException("Porta não definida"));
  FDevice->Conectar(FPorta, FTimeOutMilissegundos);
  // Set after Conectar, so a connection that raises leaves the device inactive and can be tried
  // again.
  FAtivo = true;
}

void TVexoDevice::Desativar() {
  if (!FAtivo) return;
  GravaLog("Desativar");
  FDevice->Desconectar(true);
  FAtivo = false;
}

// Whole seconds, rounded down but at least 1: 2500 ms gives 2, 400 ms gives 1.
int TVexoDevice::GetTimeOut() const { return std::max(1, FTimeOutMilissegundos / 1000); }

void TVexoDevice::SetTimeOut(int Segundos) {
  const int ms = std::max(Segundos, 1) * 1000;
  if (ms == FTimeOutMilissegundos) return;
  GravaLog("SetTimeOut(" + IntToStr(Segundos) + ")");
  FTimeOutMilissegundos = ms;
  // The current transport is told at once; one chosen later gets the value through Conectar.
  FDevice->SetTimeOutMilissegundos(ms);
}

void TVexoDevice::SetTimeOutMilissegundos(int AValue) {
  if (AValue == FTimeOutMilissegundos) return;
  GravaLog("SetTimeOutMilissegundos(" + IntToStr(AValue) + ")");
  FTimeOutMilissegundos = AValue;
  FDevice->SetTimeOutMilissegundos(AValue);
}

// These settings live in the serial transport, so they can be read and set before a serial port is
// chosen and survive a change of type.
int TVexoDevice::Baud() const { return SerialT().Baud(); }
void TVexoDevice::SetBaud(int AValue) { SerialT().SetBaud(AValue); }
int TVexoDevice::Data() const { return SerialT().Data(); }
void TVexoDevice::SetData(int AValue) { SerialT().SetData(AValue); }
TVexoSerialParity TVexoDevice::Parity() const { return SerialT().GetParity(); }
void TVexoDevice::SetParity(TVexoSerialParity AValue) { SerialT().SetParity(AValue); }
TVexoSerialStop TVexoDevice::Stop() const { return SerialT().Stop(); }
void TVexoDevice::SetStop(TVexoSerialStop AValue) { SerialT().SetStop(AValue); }
TVexoHandShake TVexoDevice::HandShake() const { return SerialT().HandShake(); }
void TVexoDevice::SetHandShake(TVexoHandShake AValue) { SerialT().SetHandShake(AValue); }
bool TVexoDevice::SoftFlow() const { return SerialT().SoftFlow(); }
void TVexoDevice::SetSoftFlow(bool AValue) { SerialT().SetSoftFlow(AValue); }
bool TVexoDevice::HardFlow() const { return SerialT().HardFlow(); }
void TVexoDevice::SetHardFlow(bool AValue) { SerialT().SetHardFlow(AValue); }
std::string TVexoDevice::ParamsString() { return SerialT().GetParamsString(); }
void TVexoDevice::SetParamsString(const std::string& AValue) { SerialT().SetParamsString(AValue); }
THookSerialStatus TVexoDevice::OnStatus() const { return SerialT().Serial().OnStatus; }
void TVexoDevice::SetOnStatus(const THookSerialStatus& AValue) { SerialT().Serial().OnStatus = AValue; }
TVexoSerialPort& TVexoDevice::Serial() { return SerialT().Serial(); }
TVexoTCPSocket& TVexoDevice::Socket() { return FVexoDeviceTCP->Socket(); }
TVexoUSBWinDeviceAPI& TVexoDevice::WinUSB() { return FVexoDeviceWinUSB->WinUSB(); }

// Unlike the serial settings, the limit is read from and set on the current transport, so choose
// the port before setting it.
int TVexoDevice::MaxBandwidth() { return FDevice->GetMaxSendBandwidth(); }

void TVexoDevice::SetMaxBandwidth(int AValue) {
  GravaLog("SetMaxBandwidth(" + IntToStr(AValue) + ")");
  FDevice->SetMaxSendBandwidth(AValue);
}

THookAtivar TVexoDevice::HookAtivar() const { return FVexoDeviceHook->HookAtivar; }
void TVexoDevice::SetHookAtivar(const THookAtivar& AValue) { FVexoDeviceHook->HookAtivar = AValue; }
THookDesativar TVexoDevice::HookDesativar() const { return FVexoDeviceHook->HookDesativar; }
void TVexoDevice::SetHookDesativar(const THookDesativar& AValue) { FVexoDeviceHook->HookDesativar = AValue; }
THookEnviaString TVexoDevice::HookEnviaString() const { return FVexoDeviceHook->HookEnviaString; }
void TVexoDevice::SetHookEnviaString(const THookEnviaString& AValue) { FVexoDeviceHook->HookEnviaString = AValue; }
THookLeString TVexoDevice::HookLeString() const { return FVexoDeviceHook->HookLeString; }
void TVexoDevice::SetHookLeString(const THookLeString& AValue) { FVexoDeviceHook->HookLeString = AValue; }

bool TVexoDevice::EmLinha(int ATimeOut) {
  GravaLog("EmLinha(" + IntToStr(ATimeOut) + ")");
  // The argument is in seconds, at least 1, while the transport takes milliseconds.
  const bool pronto = FDevice->EmLinha(std::max(ATimeOut, 1) * 1000);
  GravaLog("  " + BoolToStr(pronto, true));
  return pronto;
}

void TVexoDevice::EnviaString(const AnsiString& AString) {
  GravaLog("EnviaString(" + AString + ")", true);
  FDevice->EnviaString(AString);
}

int TVexoDevice::TrabalhosRecebidos(const std::string& Titulo, time_t Desde) {
  GravaLog("TrabalhosRecebidos(" + Titulo + ")");
  if (FDeviceType != dtRawPrinter) DoException(EVexoException("A porta " + FPorta + " não é uma fila de impressão"));
  return static_cast<TVexoDeviceRaw&>(*FDevice).TrabalhosRecebidos(Titulo, Desde);
}

void TVexoDevice::EnviaByte(uint8_t AByte) {
  GravaLog("EnviaByte(" + IntToStr(AByte) + ")");
  FDevice->EnviaByte(AByte);
}

AnsiString TVexoDevice::LeString(int ATimeOut, int NumBytes, const AnsiString& Terminador) {
  // Here the time-out is in milliseconds; 0 or less means the configured one.
  if (ATimeOut < 1) ATimeOut = FTimeOutMilissegundos;
  GravaLog("LeString(" + IntToStr(ATimeOut) + ", " + IntToStr(NumBytes) + ", " + Terminador + ")", true);
  const AnsiString lido = FDevice->LeString(ATimeOut, NumBytes, Terminador);
  GravaLog("  " + lido, true);
  return lido;
}

uint8_t TVexoDevice::LeByte(int ATimeOut) {
  if (ATimeOut < 1) ATimeOut = FTimeOutMilissegundos;
  GravaLog("LeByte(" + IntToStr(ATimeOut) + ")");
  const uint8_t b = FDevice->LeByte(ATimeOut);
  GravaLog("  " + IntToStr(b));
  return b;
}

void TVexoDevice::Limpar() {
  GravaLog("Limpar");
  FDevice->Limpar();
}

int TVexoDevice::BytesParaLer() {
  const int n = FDevice->BytesParaLer();
  GravaLog("BytesParaLer: " + IntToStr(n));
  return n;
}

void TVexoDevice::ImprimePos(int Linha, int Coluna, const AnsiString& AString) {
  if (AString.empty() || Linha < 0 || Coluna < 0) return;
  AnsiString prefixo;
  // Paper does not go back, so a line above the current one starts a new page.
  if (Linha < PosImp.X) Eject();
  if (PosImp.X < Linha) {
    prefixo.append(static_cast<size_t>(Linha - PosImp.X), '\n');
    PosImp.X = Linha;
  }
  if (Coluna < PosImp.Y) {
    prefixo += '\r';
    PosImp.Y = 0;
  }
  if (PosImp.Y < Coluna) {
    prefixo.append(static_cast<size_t>(Coluna - PosImp.Y), ' ');
    PosImp.Y = Coluna;
  }
  EnviaString(prefixo + AString);
  PosImp.Y += static_cast<int>(AString.size());
}

void TVexoDevice::Eject() {
  EnviaString("\x0C");
  // The column is kept; ImprimePos adds a carriage return if the next text starts further left.
  PosImp.X = 0;
}

void TVexoDevice::AcharPortasSeriais(TStringList& AStringList, int UltimaPorta) {
  SerialT().AcharPortasSeriais(AStringList, UltimaPorta);
}

void TVexoDevice::AcharPortasRAW(TStringList& AStringList) { FVexoDeviceRaw->AcharPortasRAW(AStringList); }

void TVexoDevice::AcharPortasUSB(TStringList& AStringList) { FVexoDeviceWinUSB->AcharPortasUSB(AStringList); }

void TVexoDevice::DetectarTipoEProtocoloDispositivoUSB(TVexoUSBHardwareType& TipoHardware, int& ProtocoloVexo) {
  // Types other than serial and USB leave 0 here and TipoHardware as the caller passed it.
  ProtocoloVexo = 0;
  if (FDeviceType == dtSerial || FDeviceType == dtUSB)
    FVexoDeviceWinUSB->DetectarTipoEProtocoloDispositivoUSB(FPorta, TipoHardware, ProtocoloVexo);
}

std::string TVexoDevice::DeviceToString(bool OnlyException) {
  const std::string texto = SerialT().ParametrosSerial(OnlyException);
  GravaLog("  DeviceToString: " + texto);
  return texto;
}

// Copies settings, not identity: port, type, time-out, log file, document name and active state
// stay as they are. The bandwidth goes from the source's current transport to this one's.
void TVexoDevice::Assign(const TVexoDevice& Source) {
  SetBaud(Source.Baud());
  SetData(Source.Data());
  SetParity(Source.Parity());
  SetStop(Source.Stop());
  SetMaxBandwidth(Source.FDevice->GetMaxSendBandwidth());
  SendBytesCount = Source.SendBytesCount;
  SendBytesInterval = Source.SendBytesInterval;
  SetHandShake(Source.HandShake());
  SetSoftFlow(Source.SoftFlow());
  SetHardFlow(Source.HardFlow());
  ProcessMessages = Source.ProcessMessages;
  SetOnStatus(Source.OnStatus());
  SetHookAtivar(Source.HookAtivar());
  SetHookDesativar(Source.HookDesativar());
  SetHookEnviaString(Source.HookEnviaString());
  SetHookLeString(Source.HookLeString());
}

// Resets the serial parameters and the print position; port, type and time-out are not touched.
void TVexoDevice::SetDefaultValues() {
  GravaLog("SetDefaultValues");
  SerialT().ValoresPadroes();
  PosImp = TVexoPoint{};
}

void TVexoDevice::SetArqLOG(const std::string& AValue) {
  FArqLOG = AValue;
  WinUSB().LogFile = AValue;
}

void TVexoDevice::GravaLog(const std::string& AString, bool Traduz) {
  if (FArqLOG.empty()) return;
  const std::string texto = Traduz ? TranslateUnprintable(AString) : AString;
  WriteLog(FArqLOG, "-- " + FormatDateTime("dd/mm hh:nn:ss:zzz", Now()) + " " + texto);
}

// Never returns normally. The first rethrow recovers the exception's type for the log and the
// second hands the same exception to the caller; what does not derive from std::exception passes
// on unlogged. E must not be null.
void TVexoDevice::DoException(std::exception_ptr E) {
  try {
    std::rethrow_exception(E);
  } catch (const std::exception& e) {
    GravaLog(NomeClasseExcecao(e) + ": " + e.what());
  } catch (...) {
  }
  std::rethrow_exception(E);
}

std::string TVexoDevice::NomeDocumento() {
  // A blank name set earlier is replaced by the default at the next read.
  if (FNomeDocumento.empty()) FNomeDocumento = "TVexoDevice";
  return FNomeDocumento;
}

void TVexoDevice::SetNomeDocumento(const std::string& AValue) {
  GravaLog("SetNomeDocumento(" + AValue + ")");
  FNomeDocumento = Trim(AValue);
}
