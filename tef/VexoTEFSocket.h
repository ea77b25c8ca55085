// VexoTEFSocket: the blocking TCP client socket of the TEF clients that
// reach their service over the network. Errors are kept as the socket error
// numbers the clients' logic tests (connection reset 10054, not connected
// 10057, time-out 10060, refused 10061, host not found 11001), with a
// Portuguese description.
#pragma once

#include <string>

class TVexoTEFSocket {
public:
  enum : int {
    WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054,
    WSAENOTCONN = 10057,
    WSAETIMEDOUT = 10060,
    WSAECONNREFUSED = 10061,
    WSAEHOSTUNREACH = 10065,
    WSAHOST_NOT_FOUND = 11001
  };

  TVexoTEFSocket() = default;
  ~TVexoTEFSocket() { CloseSocket(); }
  TVexoTEFSocket(const TVexoTEFSocket&) = delete;
  TVexoTEFSocket& operator=(const TVexoTEFSocket&) = delete;

  // Connects (within TimeOutConexao ms); the error, 0 when connected.
  int Connect(const std::string& Host, const std::string& Porta);
  void CloseSocket();
  bool Conectado() const { return FSocket >= 0; }
  // Sends every byte; the error, 0 when sent.
  int SendString(const std::string& Dados);
  // The bytes up to `Terminador` (not included), waiting up to TimeOut ms
  // for them; on a failure the text is empty and LastError says why.
  std::string RecvTerminated(int TimeOut, const std::string& Terminador);

  int LastError() const { return FLastError; }
  std::string LastErrorDesc() const { return GetErrorDesc(FLastError); }
  static std::string GetErrorDesc(int Erro);

  int TimeOutConexao = 10000;

private:
  int Falha(int Erro);
  int FSocket = -1;
  int FLastError = 0;
  std::string FRecebido;  // bytes received beyond the last frame
};
