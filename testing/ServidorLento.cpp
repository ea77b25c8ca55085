/*
 * Each fake server runs a thread that loops in Aceita, which looks at fim_ between short polls, so
 * a destructor can set fim_ and join it. ServidorMudo just keeps the descriptors it accepts,
 * PortaSurda needs no thread, and ProxyLento gives each connection a thread of its own in Serve.
 * Those threads share abertas_, guarded by lock_, through which the destructor wakes them.
 */
#include "testing/ServidorLento.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "testing/Soquetes.h"

namespace fake {

namespace {

// The next connection, or -1 once `fim` is set (looked at every 50 ms).
int Aceita(int escuta, const std::atomic<bool>& fim) {
  while (!fim) {
    pollfd p{escuta, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      const int fd = ::accept4(escuta, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) return fd;
    }
  }
  return -1;
}

// send may take only part of the bytes, so the rest goes in further turns. MSG_NOSIGNAL turns a
// peer that has gone into a false result instead of a SIGPIPE, which would by default end the test
// program.
bool Envia(int fd, const char* dados, size_t n) {
  while (n > 0) {
    const ssize_t feitos = ::send(fd, dados, n, MSG_NOSIGNAL);
    if (feitos <= 0) return false;
    dados += feitos;
    n -= static_cast<size_t>(feitos);
  }
  return true;
}

}  // namespace

ServidorMudo::ServidorMudo(std::string socket) : socket_(std::move(socket)), escuta_(EscutaLocal(socket_)) { Atende(); }

ServidorMudo::ServidorMudo() : escuta_(EscutaTcp(porta_)) { Atende(); }

void ServidorMudo::Atende() {
  aceita_ = std::thread([this] {
    for (int fd; (fd = Aceita(escuta_, fim_)) >= 0;) {
      ++conexoes_;
      std::lock_guard<std::mutex> guarda(lock_);
      abertas_.push_back(fd);
    }
  });
}

ServidorMudo::~ServidorMudo() {
  fim_ = true;
  aceita_.join();
  // The thread has been joined, so abertas_ is read without the lock.
  for (int fd : abertas_) ::close(fd);
  ::close(escuta_);
  if (!socket_.empty()) ::unlink(socket_.c_str());
}

// A queue of none: the one connection the system still lets in fills it.
PortaSurda::PortaSurda() : escuta_(EscutaTcp(porta_, 0)), fila_(LigaTcp(porta_)) {}

PortaSurda::~PortaSurda() {
  if (fila_ >= 0) ::close(fila_);
  ::close(escuta_);
}

ProxyLento::ProxyLento(std::string servidor, std::string socket, std::chrono::milliseconds atraso)
    : servidor_(std::move(servidor)), socket_(std::move(socket)), atraso_(atraso), escuta_(EscutaLocal(socket_)) {
  aceita_ = std::thread([this] {
    for (int fd; (fd = Aceita(escuta_, fim_)) >= 0;) {
      std::lock_guard<std::mutex> guarda(lock_);
      threads_.emplace_back([this, fd] { Serve(fd); });
    }
  });
}

ProxyLento::~ProxyLento() {
  fim_ = true;
  aceita_.join();
  {
    // The accept thread has ended, so threads_ grows no more. The shutdown wakes a Serve blocked
    // on a socket; one that registers its sockets later sees fim_ instead. The lock is let go
    // before the joins, because Serve takes it to finish.
    std::lock_guard<std::mutex> guarda(lock_);
    for (int fd : abertas_) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& t : threads_) t.join();
  ::close(escuta_);
  ::unlink(socket_.c_str());
}

void ProxyLento::Serve(int cliente) {
  const int servidor = LigaLocal(servidor_);
  {
    std::lock_guard<std::mutex> guarda(lock_);
    abertas_.push_back(cliente);
    if (servidor >= 0) abertas_.push_back(servidor);
  }
  // The client's first packet answers the handshake: it passes at once.
  bool handshake = true;
  char dados[65536];
  while (servidor >= 0 && !fim_) {
    pollfd p[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
    if (::poll(p, 2, 50) <= 0) continue;
    if (p[1].revents) {
      const ssize_t n = ::recv(servidor, dados, sizeof dados, 0);
      if (n <= 0 || !Envia(cliente, dados, static_cast<size_t>(n))) break;
    }
    if (p[0].revents) {
      const ssize_t n = ::recv(cliente, dados, sizeof dados, 0);
      if (n <= 0) break;
      // The wait is on the thread that carries both directions, so answers are held meanwhile too.
      // With 200 ms, ten statements that each wait for the previous answer take at least 2 s.
      if (!handshake) std::this_thread::sleep_for(atraso_);
      handshake = false;
      if (!Envia(servidor, dados, static_cast<size_t>(n))) break;
    }
  }
  // Closed under the lock: the destructor shuts down what is still open.
  std::lock_guard<std::mutex> guarda(lock_);
  std::erase(abertas_, cliente);
  ::close(cliente);
  if (servidor >= 0) {
    std::erase(abertas_, servidor);
    ::close(servidor);
  }
}

}  // namespace fake
