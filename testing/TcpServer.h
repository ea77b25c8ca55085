// A small TCP server on 127.0.0.1 for the fakes of the outside world: the
// system chooses the port; each connection is served on its own thread.
// Connections read and write through virtual calls so that a TLS connection
// can take the place of the plain one.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fake {

class Connection {
public:
  explicit Connection(int fd, int timeoutMs = 10000);
  virtual ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // One line without its CR LF (or LF); false when the peer closed first.
  bool ReadLine(std::string& line);
  // Exactly `count` bytes; false when the peer closed first.
  bool ReadBytes(size_t count, std::string& bytes);
  // What arrives next (at least one byte); false when the peer closed first.
  bool ReadSome(std::string& bytes);
  void Write(std::string_view bytes);
  int Fd() const { return fd_; }

protected:
  // Raw transport; a TLS connection overrides these two.
  virtual long RawRead(char* buffer, size_t size);
  virtual long RawWrite(const char* buffer, size_t size);

private:
  bool Fill();
  int fd_;
  int timeoutMs_;
  std::string buffer_;
};

class TcpServer {
public:
  TcpServer() = default;
  virtual ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Binds 127.0.0.1 on a free port (or on `port`, say one a client was
  // given before the server came up) and starts accepting.
  void Start(int port = 0);
  // Stops accepting, closes open connections and joins every thread.
  // Derived classes call it in their destructor.
  void Stop();
  int Port() const { return port_; }

protected:
  virtual void Serve(Connection& connection) = 0;
  virtual std::unique_ptr<Connection> MakeConnection(int fd);

private:
  void AcceptLoop();
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread acceptThread_;
  std::mutex lock_;
  std::vector<int> openFds_;
  std::vector<std::thread> workers_;
};

}  // namespace fake
