// MariaDB servers that answer badly, on local sockets of their own, and
// servers reached over TCP that never answer.
// ServidorMudo takes every connection and never sends the handshake that
// opens it, as a server whose process hangs after listen() (on TCP
// loopback, any server that never answers). ProxyLento
// stands between the till and the test run's server and holds each of the
// till's packets (after the handshake) for a while before passing it on, as
// a loaded server that answers every statement late.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fake {

class ServidorMudo {
public:
  explicit ServidorMudo(std::string socket);
  // On TCP loopback (127.0.0.1), at a port the system gives: any server
  // reached over TCP that takes the connection and never answers (a
  // Firebird server as well).
  ServidorMudo();
  ~ServidorMudo();
  ServidorMudo(const ServidorMudo&) = delete;
  ServidorMudo& operator=(const ServidorMudo&) = delete;

  const std::string& Socket() const { return socket_; }
  int Porta() const { return porta_; }
  // The connections taken so far.
  int Conexoes() const { return conexoes_; }

private:
  void Atende();

  std::string socket_;
  int porta_ = 0;
  int escuta_ = -1;
  std::atomic<bool> fim_{false};
  std::atomic<int> conexoes_{0};
  std::mutex lock_;
  std::vector<int> abertas_;
  std::thread aceita_;
};

// A port of 127.0.0.1 where no connection is ever taken: its queue full,
// the system drops the first packet of every new one, as of a server whose
// machine is off or out of reach, and a client waits in connect() until its
// system gives up (minutes).
class PortaSurda {
public:
  PortaSurda();
  ~PortaSurda();
  PortaSurda(const PortaSurda&) = delete;
  PortaSurda& operator=(const PortaSurda&) = delete;

  int Porta() const { return porta_; }

private:
  int porta_ = 0;
  int escuta_ = -1;
  int fila_ = -1;  // the one connection the queue has room for
};

class ProxyLento {
public:
  // Between the server's socket `servidor` and the new socket `socket`,
  // each statement held `atraso`.
  ProxyLento(std::string servidor, std::string socket, std::chrono::milliseconds atraso);
  ~ProxyLento();
  ProxyLento(const ProxyLento&) = delete;
  ProxyLento& operator=(const ProxyLento&) = delete;

  const std::string& Socket() const { return socket_; }

private:
  void Serve(int cliente);

  std::string servidor_, socket_;
  std::chrono::milliseconds atraso_;
  int escuta_ = -1;
  std::atomic<bool> fim_{false};
  std::mutex lock_;
  std::vector<int> abertas_;
  std::vector<std::thread> threads_;
  std::thread aceita_;
};

}  // namespace fake
