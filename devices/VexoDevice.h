// VexoDevice: the communication component through which the scale and the
// receipt printer reach their hardware. It keeps the port text and the
// communication settings, picks one of its transports from the port text
// (serial, TCP, file or parallel port, hooks, CUPS queue, USB), opens and
// closes it, forwards every send and read to it and writes each call to an
// optional text log.
//
// Port texts on Linux: "COM1", "COM2"... are /dev/ttyS0, /dev/ttyS1... and
// "LPT1", "LPT2"... /dev/lp0, /dev/lp1...; a device path is used as it is
// ("/dev/ttyUSB0", "/dev/serial/by-id/..." serial; "/dev/lp0",
// "/dev/usb/lp0" parallel); "TCP:host[:port]" (port 9100 by default);
// "RAW:queue" or a CUPS queue name ("*" the default queue); a file path
// (ending in ".txt", beginning "FILE:", or holding a "/" or "\"); "USB" or
// "USB:name" the first or the named USB device; "DLL" the hooks; "NULL"
// nothing.
#pragma once

#include <cstdint>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "fiscal/base/VexoBase.h"
#include "platform/Classes.h"

enum TVexoDeviceType { dtNenhum, dtFile, dtSerial, dtParallel, dtTCP, dtRawPrinter, dtHook, dtUSB, dtBlueTooth };
enum TVexoSerialParity { pNone, pOdd, pEven, pMark, pSpace };
enum TVexoSerialStop { s1, s1eMeio, s2 };
enum TVexoHandShake { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };
enum TVexoUSBHardwareType { htUnknown, htPOSPrinter, htLabelPrinter, htFiscal };

// The enumeration names, as the logs write them ("dtSerial", "pEven").
std::string DeviceTypeToStr(TVexoDeviceType AValue);
std::string SerialParityToStr(TVexoSerialParity AValue);
std::string SerialStopToStr(TVexoSerialStop AValue);
std::string HandShakeToStr(TVexoHandShake AValue);

// The Linux device of a serial or parallel port text: "COMn" (also
// "\\.\COMn") is /dev/ttyS(n-1), "LPTn" /dev/lp(n-1); anything else is
// already a path.
std::string DispositivoSerial(const std::string& APorta);
std::string DispositivoParalelo(const std::string& APorta);

// The class name of an exception, as the device logs write it
// ("EVexoException").
std::string NomeClasseExcecao(const std::exception& E);

// The user hooks of the "DLL" port.
using THookAtivar = std::function<void(const std::string& APorta, const std::string& Params)>;
using THookDesativar = std::function<void(const std::string& APorta)>;
using THookEnviaString = std::function<void(const AnsiString& Dados)>;
using THookLeString = std::function<void(int NumBytes, int TimeOut, AnsiString& Retorno)>;

// Events of the serial port object.
enum THookSerialReason { HR_SerialClose, HR_Connect, HR_WriteCount };
using THookSerialStatus = std::function<void(THookSerialReason Reason, const std::string& Value)>;

struct TVexoPoint {
  int X = 0;  // line
  int Y = 0;  // column
};

class TVexoDevice;
class TVexoSerialPort;
class TVexoTCPSocket;
class TVexoUSBWinDeviceAPI;

// A transport: carries bytes between the device and one kind of port. The
// base class is the "none" transport: connecting records the port, sending
// does nothing, reading gives nothing.
class TVexoDeviceClass {
public:
  // The owner must be a TVexoDevice.
  explicit TVexoDeviceClass(TVexoComponent* AOwner);
  virtual ~TVexoDeviceClass() = default;
  TVexoDeviceClass(const TVexoDeviceClass&) = delete;
  TVexoDeviceClass& operator=(const TVexoDeviceClass&) = delete;

  virtual int GetMaxSendBandwidth() { return 0; }
  virtual int GetTimeOutMilissegundos() { return 100; }
  virtual void SetMaxSendBandwidth(int AValue) {}
  virtual void SetTimeOutMilissegundos(int AValue) {}
  virtual void Conectar(const std::string& APorta, int ATimeOutMilissegundos);
  virtual void Desconectar(bool IgnorarErros = true);
  virtual bool EmLinha(int ATimeOutMilissegundos) { return true; }
  virtual int BytesParaLer() { return 0; }
  virtual void EnviaString(const AnsiString& AString) {}
  virtual void EnviaByte(uint8_t AByte);
  virtual AnsiString LeString(int ATimeOutMilissegundos, int NumBytes, const AnsiString& Terminador);
  virtual uint8_t LeByte(int ATimeOutMilissegundos);
  virtual void Limpar();

  const std::string& Porta() const { return FPorta; }
  TVexoDevice& Owner() const { return *FOwner; }
  void GravaLog(const std::string& AString, bool Traduz = false);
  [[noreturn]] void DoException(std::exception_ptr E);
  template <class E>
  [[noreturn]] void DoException(const E& AException) { DoException(std::make_exception_ptr(AException)); }

protected:
  // The class name written in the logs ("TVexoDeviceSerial").
  virtual std::string NomeClasse() const { return "TVexoDeviceClass"; }
  // Sends the bytes in chunks of the owner's SendBytesCount (all at once
  // when 0), pausing SendBytesInterval ms after each; Enviar takes a chunk
  // and returns how many of its bytes went. After 10 sends in a row that
  // took nothing it raises "Erro ao enviar dados para a porta: %s".
  void EnviarEmBlocos(const AnsiString& Dados, const std::function<int(std::string_view)>& Enviar);

private:
  TVexoDevice* FOwner;
  std::string FPorta;
};

class TVexoDevice : public TVexoComponent {
public:
  explicit TVexoDevice(TVexoComponent* AOwner = nullptr);
  ~TVexoDevice() override;

  // ---- port and type
  const std::string& Porta() const { return FPorta; }
  void SetPorta(const std::string& AValue);
  TVexoDeviceType DeviceType() const { return FDeviceType; }
  void SetDeviceType(TVexoDeviceType AValue);
  TVexoDeviceType DeduzirTipoPorta(const std::string& APorta);
  bool IsSerialPort() const { return FDeviceType == dtSerial; }
  bool IsParallelPort() const { return FDeviceType == dtParallel; }
  bool IsTCPPort() const { return FDeviceType == dtTCP; }
  bool IsRawPort() const { return FDeviceType == dtRawPrinter; }
  bool IsTXTFilePort() const { return FDeviceType == dtFile; }
  bool IsDLLPort() const { return FDeviceType == dtHook; }
  bool IsUSBPort() const { return FDeviceType == dtUSB; }

  // ---- life cycle
  bool Ativo() const { return FAtivo; }
  void SetAtivo(bool AValue);
  void Ativar();
  void Desativar();

  // ---- time-outs
  int GetTimeOut() const;  // whole seconds, at least 1
  void SetTimeOut(int Segundos);
  int GetTimeOutMilissegundos() const { return FTimeOutMilissegundos; }
  void SetTimeOutMilissegundos(int AValue);

  // ---- serial settings (the serial transport's, whatever the port)
  int Baud() const;
  void SetBaud(int AValue);
  int Data() const;
  void SetData(int AValue);
  TVexoSerialParity Parity() const;
  void SetParity(TVexoSerialParity AValue);
  TVexoSerialStop Stop() const;
  void SetStop(TVexoSerialStop AValue);
  TVexoHandShake HandShake() const;
  void SetHandShake(TVexoHandShake AValue);
  bool SoftFlow() const;
  void SetSoftFlow(bool AValue);
  bool HardFlow() const;
  void SetHardFlow(bool AValue);
  std::string ParamsString();
  void SetParamsString(const std::string& AValue);
  THookSerialStatus OnStatus() const;
  void SetOnStatus(const THookSerialStatus& AValue);
  int MaxBandwidth();
  void SetMaxBandwidth(int AValue);
  TVexoSerialPort& Serial();
  TVexoTCPSocket& Socket();
  TVexoUSBWinDeviceAPI& WinUSB();

  // ---- hooks (the "DLL" port)
  THookAtivar HookAtivar() const;
  void SetHookAtivar(const THookAtivar& AValue);
  THookDesativar HookDesativar() const;
  void SetHookDesativar(const THookDesativar& AValue);
  THookEnviaString HookEnviaString() const;
  void SetHookEnviaString(const THookEnviaString& AValue);
  THookLeString HookLeString() const;
  void SetHookLeString(const THookLeString& AValue);

  // ---- sending and reading
  bool EmLinha(int ATimeOut = 1);
  void EnviaString(const AnsiString& AString);
  // On a print queue (a spooler port): how many of its jobs titled so, made
  // at `desde` or after, the print system has taken whole, for a printout
  // whose answer was lost. A job left without its end is cancelled and not
  // counted. Raises when the queue cannot be asked (or the port is none).
  int TrabalhosRecebidos(const std::string& Titulo, time_t Desde);
  void EnviaByte(uint8_t AByte);
  // ATimeOut below 1: TimeOutMilissegundos. NumBytes of 1 or more reads that
  // many; else a Terminador reads up to it; else what arrives.
  AnsiString LeString(int ATimeOut = 0, int NumBytes = 0, const AnsiString& Terminador = "");
  uint8_t LeByte(int ATimeOut = 0);
  void Limpar();
  int BytesParaLer();
  void ImprimePos(int Linha, int Coluna, const AnsiString& AString);
  void Eject();

  // ---- port searches
  void AcharPortasSeriais(TStringList& AStringList, int UltimaPorta = 64);
  void AcharPortasRAW(TStringList& AStringList);
  void AcharPortasUSB(TStringList& AStringList);
  void DetectarTipoEProtocoloDispositivoUSB(TVexoUSBHardwareType& TipoHardware, int& ProtocoloVexo);

  std::string DeviceToString(bool OnlyException);
  void Assign(const TVexoDevice& Source);
  void SetDefaultValues();

  // ---- log and errors
  const std::string& ArqLOG() const { return FArqLOG; }
  void SetArqLOG(const std::string& AValue);
  bool TemArqLog() const { return !FArqLOG.empty(); }
  void GravaLog(const std::string& AString, bool Traduz = false);
  [[noreturn]] void DoException(std::exception_ptr E);
  template <class E>
  [[noreturn]] void DoException(const E& AException) { DoException(std::make_exception_ptr(AException)); }

  std::string NomeDocumento();
  void SetNomeDocumento(const std::string& AValue);
  // The kind of the bytes a print queue is sent (a MIME type such as
  // "application/pdf", which the queue converts for its printer); empty:
  // the printer's own bytes, sent as they are.
  const std::string& FormatoDocumento() const { return FFormatoDocumento; }
  void SetFormatoDocumento(const std::string& AValue) { FFormatoDocumento = AValue; }

  TVexoPoint PosImp;
  int SendBytesCount = 0;     // chunk size for sending; 0 sends all at once
  int SendBytesInterval = 0;  // pause (ms) after each chunk
  bool ProcessMessages = true;

private:
  TVexoDeviceClass& Transporte(TVexoDeviceType AType);
  class TVexoDeviceSerial& SerialT() const;

  TVexoDeviceClass* FDevice;  // the active transport, never null
  std::unique_ptr<TVexoDeviceClass> FVexoDeviceNenhum;
  std::unique_ptr<class TVexoDeviceSerial> FVexoDeviceSerial;
  std::unique_ptr<class TVexoDeviceTCP> FVexoDeviceTCP;
  std::unique_ptr<class TVexoDeviceLPT> FVexoDeviceLPT;
  std::unique_ptr<class TVexoDeviceHook> FVexoDeviceHook;
  std::unique_ptr<class TVexoDeviceRaw> FVexoDeviceRaw;
  std::unique_ptr<class TVexoDeviceWinUSB> FVexoDeviceWinUSB;
  std::string FPorta;
  std::string FNomeDocumento;
  std::string FFormatoDocumento;
  TVexoDeviceType FDeviceType = dtNenhum;
  int FTimeOutMilissegundos = 3000;
  bool FAtivo = false;
  std::string FArqLOG;
};
