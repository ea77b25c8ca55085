// VexoCanal: the blocking byte channel under the serial port and the TCP
// socket of the device transports: a non-blocking descriptor read and
// written with poll(), so that every wait has its time-out, with the read
// buffer that keeps the bytes that came after a terminator or a count.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "devices/VexoDevice.h"
#include "fiscal/base/VexoBase.h"

// An error of the channel: the operating system's error number (or one of
// ours below) and a Portuguese message.
class EVexoCanal : public EVexoException {
public:
  EVexoCanal(const std::string& Mensagem, int Codigo) : EVexoException(Mensagem), ErrorCode(Codigo) {}
  int ErrorCode;
};

// Error numbers of the channel that are not the operating system's.
inline constexpr int ErroCanalTimeOut = 10060;   // nothing came (or could be sent) in time
inline constexpr int ErroCanalFechado = 10054;   // the peer closed, or the device is gone
inline constexpr int ErroCanalNaoAberto = 10057; // used before opening

class TVexoCanal {
public:
  TVexoCanal() = default;
  virtual ~TVexoCanal();
  TVexoCanal(const TVexoCanal&) = delete;
  TVexoCanal& operator=(const TVexoCanal&) = delete;

  // Errors raise EVexoCanal while set; otherwise they are only kept in
  // LastError and LastErrorDesc, and reads give empty data.
  bool RaiseExcept = true;
  // How long a send may wait for the peer to take the bytes (ms).
  int DeadlockTimeout = 30000;
  // Bytes per second; 0 or less: no limit.
  int MaxSendBandwidth = 0;

  bool Aberto() const { return FFd >= 0; }
  // The name the channel was opened with (device path, host:port).
  const std::string& Nome() const { return FNome; }
  int LastError() const { return FLastError; }
  const std::string& LastErrorDesc() const { return FLastErrorDesc; }

  // Sends what the peer takes within DeadlockTimeout; the count sent (0 when
  // nothing could be sent in time).
  int SendBuffer(std::string_view Dados);
  // Sends every byte, or fails with a time-out.
  void SendString(std::string_view Dados);
  void SendByte(uint8_t Byte) { SendString(std::string_view(reinterpret_cast<const char*>(&Byte), 1)); }

  // Exactly Quantidade bytes within TimeOut ms.
  AnsiString RecvBufferStr(int Quantidade, int TimeOut);
  // The bytes before Terminador (which is consumed) within TimeOut ms; the
  // bytes after it stay for the next read.
  AnsiString RecvTerminated(int TimeOut, std::string_view Terminador);
  // What is waiting, or the first bytes to arrive within TimeOut ms.
  AnsiString RecvPacket(int TimeOut);
  uint8_t RecvByte(int TimeOut);
  // Bytes that can be read at once (buffered and waiting in the system).
  int WaitingData();
  // Drops the bytes waiting to be read.
  virtual void Purge();
  void CloseSocket();

protected:
  // Takes over an open descriptor (made non-blocking here).
  void Assumir(int Fd, const std::string& Nome);
  // Records the error and raises it when RaiseExcept is set.
  void Falhar(int Codigo, const std::string& Mensagem);
  void FalharSistema(int Codigo, const std::string& Acao);
  void LimparErro();
  void VerificarAberto();
  int Fd() const { return FFd; }
  // The channel as messages name it ("Porta /dev/ttyS0").
  virtual std::string Descricao() const { return FNome; }
  AnsiString FBuffer;

private:
  // Reads what is waiting into the buffer, waiting up to ms for it; false
  // when nothing came in time. A closed peer or a vanished device fails.
  bool Receber(int Milissegundos);
  void LimitarBanda(size_t Enviados);
  int FFd = -1;
  std::string FNome;
  int FLastError = 0;
  std::string FLastErrorDesc;
};

// The transports over a channel (serial port, TCP socket): reads, single
// bytes, waiting bytes and purges go straight to the channel; its errors are
// logged by the device and raised.
class TVexoDeviceCanal : public TVexoDeviceClass {
public:
  TVexoDeviceCanal(TVexoComponent* AOwner, TVexoCanal& ACanal) : TVexoDeviceClass(AOwner), FCanal(ACanal) {}

  int GetMaxSendBandwidth() override { return FCanal.MaxSendBandwidth; }
  void SetMaxSendBandwidth(int AValue) override { FCanal.MaxSendBandwidth = AValue; }
  int BytesParaLer() override { return FCanal.WaitingData(); }
  void EnviaByte(uint8_t AByte) override;
  AnsiString LeString(int ATimeOutMilissegundos, int NumBytes, const AnsiString& Terminador) override;
  uint8_t LeByte(int ATimeOutMilissegundos) override;
  void Limpar() override { FCanal.Purge(); }

private:
  TVexoCanal& FCanal;
};

// Milliseconds left until a deadline of GetTickCount64 (0 when past).
int RestanteAte(uint64_t Prazo);
