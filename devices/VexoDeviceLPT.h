// The file and parallel-port transport: a text file the port names ("FILE:"
// prefix, ".txt" files, paths), emptied at activation and appended to by
// every send, or a printer device (/dev/lp0, /dev/usb/lp0), written afresh
// by every send. Writes to a device wait at most the device's time-out.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "devices/VexoDevice.h"

class TVexoDeviceLPT;

// Sends a text in blocks of 256 bytes on a thread of its own.
class TVexoThreadEnviaLPT {
public:
  TVexoThreadEnviaLPT(TVexoDeviceClass* AOwner, const AnsiString& AString);
  ~TVexoThreadEnviaLPT();
  TVexoThreadEnviaLPT(const TVexoThreadEnviaLPT&) = delete;
  TVexoThreadEnviaLPT& operator=(const TVexoThreadEnviaLPT&) = delete;

  int BytesSent() const { return FBytesSent; }
  bool Terminado() const { return FTerminado; }
  void Terminate() { FTerminar = true; }
  // The error that ended the sending, if any.
  std::exception_ptr Erro() const { return FErro; }

private:
  void Execute();
  TVexoDeviceLPT* FOwner;
  AnsiString FString;
  std::atomic<int> FBytesSent{0};
  std::atomic<bool> FTerminar{false};
  std::atomic<bool> FTerminado{false};
  std::exception_ptr FErro;
  std::thread FThread;
};

class TVexoDeviceLPT : public TVexoDeviceClass {
public:
  explicit TVexoDeviceLPT(TVexoComponent* AOwner) : TVexoDeviceClass(AOwner) {}
  ~TVexoDeviceLPT() override;

  void Conectar(const std::string& APorta, int ATimeOutMilissegundos) override;
  void Desconectar(bool IgnorarErros = true) override;
  void EnviaString(const AnsiString& AString) override;

  // The file written: the port text without a leading "FILE:"; "LPTn" is
  // its printer device.
  std::string ObterNomeArquivo(const std::string& APorta) const;
  void AbrirArquivo();
  void EnviarDados(std::string_view ABloco);
  void FecharArquivo();
  void EnviarStringNormal(const AnsiString& AString);
  void EnviarStringThread(const AnsiString& AString);

  bool UsarStream = false;
  bool UsarThread = false;

protected:
  std::string NomeClasse() const override { return "TVexoDeviceLPT"; }

private:
  int FArquivo = -1;
  bool FDispositivo = false;  // a device (not a regular file): writes wait with a time-out
};
