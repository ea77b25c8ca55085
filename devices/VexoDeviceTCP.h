// The TCP transport ("TCP:host[:port]", printers on port 9100 by default,
// network scales) and its socket.
#pragma once

#include <string>

#include "devices/VexoCanal.h"
#include "devices/VexoDevice.h"

// Sending and receiving come from TVexoCanal; this class adds the way the descriptor is obtained.
class TVexoTCPSocket : public TVexoCanal {
public:
  // How long a connection may take (ms).
  int ConnectionTimeout = 30000;
  void Connect(const std::string& AHost, const std::string& APorta);

protected:
  std::string Descricao() const override { return Nome().empty() ? "TCP" : "TCP " + Nome(); }
};

class TVexoDeviceTCP : public TVexoDeviceCanal {
public:
  // The base receives FSocket before that member is constructed, so its constructor may keep the
  // reference but not use the socket.
  explicit TVexoDeviceTCP(TVexoComponent* AOwner) : TVexoDeviceCanal(AOwner, FSocket) {}

  // The value reported is the limit for connecting; Conectar gives the same number to
  // DeadlockTimeout.
  int GetTimeOutMilissegundos() override { return FSocket.ConnectionTimeout; }
  void SetTimeOutMilissegundos(int AValue) override { FSocket.ConnectionTimeout = AValue; }
  void Conectar(const std::string& APorta, int ATimeOutMilissegundos) override;
  void Desconectar(bool IgnorarErros = true) override;
  void EnviaString(const AnsiString& AString) override;

  TVexoTCPSocket& Socket() { return FSocket; }
  const std::string& IP() const { return FIP; }
  const std::string& PortaTCP() const { return FPortaTCP; }

protected:
  std::string NomeClasse() const override { return "TVexoDeviceTCP"; }

private:
  TVexoTCPSocket FSocket;
  // Filled by Conectar from the port text, and empty before its first call.
  std::string FIP;
  std::string FPortaTCP;
};
