// The serial transport and its port object, over the terminal interface of
// the kernel: any tty opens (built-in and USB adapters, their
// /dev/serial/by-id links, pseudo-terminals).
#pragma once

#include <string>

#include "devices/VexoCanal.h"
#include "devices/VexoDevice.h"

// The settings of a serial port, as the transport keeps them.
struct TParametrosSerial {
  int Baud = 9600;
  int Data = 8;
  char Parity = 'N';  // 'N', 'O', 'E', 'M' or 'S'
  int Stop = 0;       // 0 one bit, 1 one and a half, 2 two
  bool SoftFlow = false;
  bool HardFlow = false;
  bool operator==(const TParametrosSerial&) const = default;
};

// The transport's parameter text (its ParamsString: "BAUD=19200 PARITY=E
// STOP=2 HANDSHAKE=RTS/CTS"), read as the transport reads it; empty, its
// defaults (9600 baud, 8 bits, no parity, one stop bit, no flow control).
// A value out of range raises the transport's own error.
TParametrosSerial LeParametrosSerial(const std::string& texto);
// A tty opened elsewhere (the receipt printer's worker writes its own) set
// as the transport sets the ports it opens: raw, with these settings. False,
// errno set, when it is no serial port or does not take them.
bool ConfiguraPortaSerial(int fd, const TParametrosSerial& p);

class TVexoSerialPort : public TVexoCanal {
public:
  // Opens the device (exclusively) in raw mode. Errors raise, or are kept
  // in LastError (2 when the device does not exist).
  void Connect(const std::string& ADevice);
  // Parity 'N', 'O', 'E', 'M' or 'S'; Stop 0 one bit, 1 one and a half
  // (two bits on this kind of port), 2 two.
  void Config(int Baud, int Bits, char Parity, int Stop, bool SoftFlow, bool HardFlow);
  // The modem lines. A tty without them (a pseudo-terminal) ignores the
  // settings and reads them as off.
  void SetRTS(bool AValue);
  void SetDTR(bool AValue);
  bool CTS();
  bool DSR();
  // Also drops what was written and not yet sent.
  void Purge() override;
  THookSerialStatus OnStatus;

protected:
  std::string Descricao() const override { return Nome().empty() ? "Porta" : "Porta " + Nome(); }

private:
  void SetLinha(int Linha, bool AValue);
  bool Linha(int Linha);
};

class TVexoDeviceSerial : public TVexoDeviceCanal {
public:
  explicit TVexoDeviceSerial(TVexoComponent* AOwner);

  int GetTimeOutMilissegundos() override { return FSerial.DeadlockTimeout; }
  void SetTimeOutMilissegundos(int AValue) override { FSerial.DeadlockTimeout = AValue; }
  void Conectar(const std::string& APorta, int ATimeOutMilissegundos) override;
  void Desconectar(bool IgnorarErros = true) override;
  bool EmLinha(int ATimeOutMilissegundos) override;
  void EnviaString(const AnsiString& AString) override;

  int Baud() const { return FBaud; }
  void SetBaud(int AValue);
  int Data() const { return FData; }
  void SetData(int AValue);
  TVexoSerialParity GetParity() const;
  void SetParity(TVexoSerialParity AValue);
  TVexoSerialStop Stop() const { return FStop; }
  void SetStop(TVexoSerialStop AValue);
  TVexoHandShake HandShake() const { return FHandShake; }
  void SetHandShake(TVexoHandShake AValue);
  bool HardFlow() const { return FHardFlow; }
  void SetHardFlow(bool AValue);
  bool SoftFlow() const { return FSoftFlow; }
  void SetSoftFlow(bool AValue);
  std::string GetParamsString() { return ParametrosSerial(true); }
  void SetParamsString(const std::string& AValue);
  std::string ParametrosSerial(bool ApenasExcecoes);
  void ConfigurarSerial();
  void ValoresPadroes();
  void AcharPortasSeriais(TStringList& AStringList, int UltimaPorta);
  TVexoSerialPort& Serial() { return FSerial; }

protected:
  std::string NomeClasse() const override { return "TVexoDeviceSerial"; }

private:
  TVexoSerialPort FSerial;
  bool FHardFlow = false;
  bool FSoftFlow = false;
  TVexoHandShake FHandShake = hsNenhum;
  char FParity = 'N';
  int FData = 8;
  int FBaud = 9600;
  TVexoSerialStop FStop = s1;
};
