/*
 * Runs one TCP connection: Connect tries the resolved addresses in turn, SendString writes a whole
 * string, and RecvTerminated cuts the incoming byte stream into frames. FSocket is -1 while there
 * is no connection, and bytes read past one terminator wait in FRecebido for the next call.
 * Results pass through Falha, so LastError describes the latest operation, with 0 for success. A
 * failed send or receive leaves the descriptor open until CloseSocket, the next Connect or the
 * destructor.
 */
#include "tef/VexoTEFSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/DateUtils.h"

namespace {

// Folds errno values into the numbers the header declares: EPIPE, for one, becomes 10054 just as
// ECONNRESET does. A code outside the list passes unchanged, and GetErrorDesc then hands it to
// strerror.
int ErroDoSistema(int Codigo) {
  switch (Codigo) {
    case ECONNRESET:
    case EPIPE: return TVexoTEFSocket::WSAECONNRESET;
    case ENOTCONN:
    case EBADF: return TVexoTEFSocket::WSAENOTCONN;
    case ETIMEDOUT:
    case EAGAIN: return TVexoTEFSocket::WSAETIMEDOUT;
    case ECONNREFUSED: return TVexoTEFSocket::WSAECONNREFUSED;
    case ECONNABORTED: return TVexoTEFSocket::WSAECONNABORTED;
    case EHOSTUNREACH:
    case ENETUNREACH: return TVexoTEFSocket::WSAEHOSTUNREACH;
    default: return Codigo;
  }
}

}  // namespace

// Also records success: a 0 clears the error of the operation before.
int TVexoTEFSocket::Falha(int Erro) {
  FLastError = Erro;
  return Erro;
}

std::string TVexoTEFSocket::GetErrorDesc(int Erro) {
  switch (Erro) {
    case 0: return "";
    case WSAECONNABORTED: return "Conexão abortada";
    case WSAECONNRESET: return "Conexão encerrada pelo servidor";
    case WSAENOTCONN: return "Socket não conectado";
    case WSAETIMEDOUT: return "Tempo de espera esgotado";
    case WSAECONNREFUSED: return "Conexão recusada";
    case WSAEHOSTUNREACH: return "Servidor inalcançável";
    case WSAHOST_NOT_FOUND: return "Endereço não encontrado";
    default: return strerror(Erro);
  }
}

void TVexoTEFSocket::CloseSocket() {
  if (FSocket >= 0) ::close(FSocket);
  FSocket = -1;
  // Without this, half a frame from the old connection would be read as the start of the next
  // one's first frame.
  FRecebido.clear();
}

int TVexoTEFSocket::Connect(const std::string& Host, const std::string& Porta) {
  CloseSocket();
  FLastError = 0;
  addrinfo dicas{};
  dicas.ai_family = AF_UNSPEC;
  dicas.ai_socktype = SOCK_STREAM;
  addrinfo* enderecos = nullptr;
  if (getaddrinfo(Host.c_str(), Porta.c_str(), &dicas, &enderecos) != 0 || !enderecos)
    return Falha(WSAHOST_NOT_FOUND);
  int erro = WSAECONNREFUSED;
  // The first address that connects ends the loop; otherwise the error of the last one tried is
  // returned. The wait starts anew for each address.
  for (addrinfo* a = enderecos; a; a = a->ai_next) {
    // Non-blocking, so that connect returns at once with EINPROGRESS and poll can bound the wait.
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      erro = ErroDoSistema(errno);
      continue;
    }
    int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      rc = ::poll(&p, 1, TimeOutConexao);
      if (rc == 0) {
        // A poll that times out sets no errno, so it is set here for the shared translation below.
        errno = ETIMEDOUT;
        rc = -1;
      } else if (rc > 0) {
        int pendente = 0;
        socklen_t tamanho = sizeof pendente;
        // Writable only means that the attempt has ended; SO_ERROR tells how. A refusal gives
        // ECONNREFUSED here, and so 10061.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &pendente, &tamanho);
        errno = pendente;
        rc = pendente == 0 ? 0 : -1;
      }
    }
    if (rc == 0) {
      // Blocking from here on: the waits are made with poll.
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      FSocket = fd;
      erro = 0;
      break;
    }
    // Translated before close, which may change errno.
    erro = ErroDoSistema(errno);
    ::close(fd);
  }
  freeaddrinfo(enderecos);
  return Falha(erro);
}

int TVexoTEFSocket::SendString(const std::string& Dados) {
  if (FSocket < 0) return Falha(WSAENOTCONN);
  // A connection the service has closed is reported at once, as a reset
  // (a send alone would only fail later).
  pollfd p{FSocket, POLLIN | POLLRDHUP, 0};
  if (::poll(&p, 1, 0) > 0) {
    char byte;
    // A readable socket whose peek gives 0 bytes is at end of stream. MSG_PEEK leaves a waiting
    // reply in place for RecvTerminated.
    if ((p.revents & (POLLRDHUP | POLLHUP | POLLERR)) ||
        ((p.revents & POLLIN) && ::recv(FSocket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0))
      return Falha(WSAECONNRESET);
  }
  size_t enviados = 0;
  while (enviados < Dados.size()) {
    // send may take only part of the data, hence the offset. MSG_NOSIGNAL turns a broken
    // connection into EPIPE instead of a signal that would end the process.
    const ssize_t n = ::send(FSocket, Dados.data() + enviados, Dados.size() - enviados, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Falha(ErroDoSistema(errno));
    }
    enviados += static_cast<size_t>(n);
  }
  return Falha(0);
}

std::string TVexoTEFSocket::RecvTerminated(int TimeOut, const std::string& Terminador) {
  if (FSocket < 0) {
    Falha(WSAENOTCONN);
    return "";
  }
  // One deadline for the whole frame: data arriving in small pieces does not extend the wait.
  const TDateTime limite = IncMilliSecond(Now(), TimeOut);
  for (;;) {
    // The buffer is searched before the socket is read. With "A;B;" held and ";" as terminator,
    // this call returns "A" and the next returns "B" without waiting. An empty frame also returns
    // "", so only LastError tells it from a failure.
    const size_t fim = FRecebido.find(Terminador);
    if (fim != std::string::npos) {
      std::string quadro = FRecebido.substr(0, fim);
      FRecebido.erase(0, fim + Terminador.size());
      Falha(0);
      return quadro;
    }
    // Past the deadline this is 0, and poll still picks up bytes that have already arrived.
    const int64_t restante = Now() < limite ? MilliSecondsBetween(limite, Now()) : 0;
    pollfd p{FSocket, POLLIN, 0};
    const int rc = ::poll(&p, 1, static_cast<int>(restante));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) {
      Falha(rc == 0 ? WSAETIMEDOUT : ErroDoSistema(errno));
      return "";
    }
    char bloco[4096];
    const ssize_t n = ::recv(FSocket, bloco, sizeof bloco, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The service closed the connection.
      Falha(n == 0 ? WSAECONNRESET : ErroDoSistema(errno));
      return "";
    }
    FRecebido.append(bloco, static_cast<size_t>(n));
  }
}
