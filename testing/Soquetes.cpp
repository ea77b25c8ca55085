#include "testing/Soquetes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace fake {

namespace {

sockaddr_un EnderecoLocal(const std::string& caminho) {
  sockaddr_un endereco{};
  endereco.sun_family = AF_UNIX;
  std::strncpy(endereco.sun_path, caminho.c_str(), sizeof endereco.sun_path - 1);
  return endereco;
}

sockaddr_in EnderecoTcp(int porta) {
  sockaddr_in endereco{};
  endereco.sin_family = AF_INET;
  endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  endereco.sin_port = htons(static_cast<uint16_t>(porta));
  return endereco;
}

// A TCP socket that sends each write at once, as the database servers and
// their clients do: with Nagle's wait, a request or answer passed on in two
// writes would wait for the peer's delayed acknowledgement (40 ms a round
// trip, which a step of many statements adds up to its time-out).
int SocketTcp() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int sim = 1;
  if (fd >= 0) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
  return fd;
}

// The socket `fd` connected to `endereco`; -1 (and the socket closed) when
// not.
template <class Endereco>
int Liga(int fd, const Endereco& endereco) {
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

}  // namespace

int EscutaLocal(const std::string& caminho) {
  ::unlink(caminho.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un endereco = EnderecoLocal(caminho);
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0 ||
      ::listen(fd, 16) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("socket de teste não criado: " + caminho);
  }
  return fd;
}

int LigaLocal(const std::string& caminho) {
  return Liga(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), EnderecoLocal(caminho));
}

int EscutaTcp(int& porta, int fila) {
  // The connections it takes send at once too: they inherit it.
  const int fd = SocketTcp();
  sockaddr_in endereco = EnderecoTcp(porta);
  socklen_t tamanho = sizeof endereco;
  if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0 ||
      ::listen(fd, fila) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("porta de teste não criada no 127.0.0.1");
  }
  porta = ntohs(endereco.sin_port);
  return fd;
}

int LigaTcp(int porta) { return Liga(SocketTcp(), EnderecoTcp(porta)); }

}  // namespace fake
