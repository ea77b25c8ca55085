/*
 * Opens TCP connections within a time limit and sends device data over them.
 * TVexoDeviceTCP::Conectar splits the port text into host and port, drops the old connection and
 * has TVexoTCPSocket::Connect resolve the name and try its addresses. The connected descriptor
 * goes to the channel base through Assumir, and EnviaString then writes to it in blocks.
 */
#include "devices/VexoDeviceTCP.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// ============================================================ socket

void TVexoTCPSocket::Connect(const std::string& AHost, const std::string& APorta) {
  CloseSocket();
  LimparErro();
  const std::string nome = AHost + ":" + APorta;
  addrinfo dica{};
  dica.ai_family = AF_UNSPEC;
  dica.ai_socktype = SOCK_STREAM;
  addrinfo* enderecos = nullptr;
  const int r = getaddrinfo(AHost.c_str(), APorta.c_str(), &dica, &enderecos);
  if (r != 0) {
    Falhar(ErroCanalNaoAberto, "TCP " + nome + ": endereço não encontrado (" + gai_strerror(r) + ")");
    return;
  }
  // One deadline covers all the addresses together, so a host with several cannot multiply the
  // wait. Name resolution, done above, is not counted in it.
  const uint64_t prazo = GetTickCount64() + static_cast<uint64_t>(std::max(ConnectionTimeout, 1));
  int erro = ETIMEDOUT;
  for (addrinfo* a = enderecos; a; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      erro = errno;
      continue;
    }
    // On a non-blocking socket EINPROGRESS means the attempt has started; poll reports when it
    // ends.
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      socklen_t tamanho = sizeof erro;
      // Writable does not yet mean connected: SO_ERROR holds the outcome, with 0 for success.
      if (poll(&p, 1, RestanteAte(prazo)) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &tamanho) == 0 &&
          erro == 0) {
        const int um = 1;
        // Small commands go out at once instead of waiting to be joined with later ones.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        freeaddrinfo(enderecos);
        Assumir(fd, nome);
        return;
      }
      if (erro == 0) erro = ETIMEDOUT;
    } else {
      erro = errno;
    }
    // A failed attempt gives its descriptor back before the next address is tried.
    close(fd);
  }
  freeaddrinfo(enderecos);
  if (erro == ETIMEDOUT)
    Falhar(ErroCanalTimeOut, "TCP " + nome + ": tempo esgotado na conexão");
  else
    FalharSistema(erro, "TCP " + nome + ": erro na conexão");
}

// ============================================================ transport

void TVexoDeviceTCP::Conectar(const std::string& APorta, int ATimeOutMilissegundos) {
  TVexoDeviceClass::Conectar(APorta, ATimeOutMilissegundos);
  // Drops the four characters of "TCP:". "TCP:printer:9101" gives host "printer" and port "9101";
  // "TCP:printer" gets the default port.
  const std::string resto = APorta.size() > 4 ? APorta.substr(4) : std::string();
  const size_t doisPontos = resto.find(':');
  FIP = resto.substr(0, doisPontos);
  FPortaTCP = doisPontos == std::string::npos ? std::string() : resto.substr(doisPontos + 1, 5);
  if (FPortaTCP.empty()) FPortaTCP = "9100";
  Desconectar(true);
  GravaLog("  IP:" + FIP + ", Porta:" + FPortaTCP + ")");
  try {
    FSocket.ConnectionTimeout = ATimeOutMilissegundos;
    FSocket.DeadlockTimeout = ATimeOutMilissegundos;
    FSocket.Connect(FIP, FPortaTCP);
    Limpar();
  } catch (...) {
    DoException(std::current_exception());
  }
}

void TVexoDeviceTCP::Desconectar(bool IgnorarErros) {
  TVexoDeviceClass::Desconectar(IgnorarErros);
  FSocket.CloseSocket();
}

void TVexoDeviceTCP::EnviaString(const AnsiString& AString) {
  GravaLog("  TVexoDeviceTCP.EnviaString");
  try {
    EnviarEmBlocos(AString, [this](std::string_view bloco) {
      FSocket.SendString(bloco);
      // SendString's result is not used: unless it raises, the block counts as sent whole.
      return static_cast<int>(bloco.size());
    });
  } catch (...) {
    DoException(std::current_exception());
  }
}
