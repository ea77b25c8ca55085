/*
 * Listens on loopback and serves each connection on a thread of its own, where Serve talks through
 * a Connection that buffers what it reads. Start opens the listening socket and a pipe, then runs
 * AcceptLoop; Stop wakes that loop through the pipe, shuts the open connections down and joins
 * every thread. lock_ guards openFds_ and workers_, which the accept thread, the workers and Stop
 * share.
 */
#include "testing/TcpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace fake {

Connection::Connection(int fd, int timeoutMs) : fd_(fd), timeoutMs_(timeoutMs) {}

Connection::~Connection() = default;

// A time-out gives -1 and a closed peer 0; Fill treats both as the end, so a silent client cannot
// hold a worker past timeoutMs_ in one read.
long Connection::RawRead(char* buffer, size_t size) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, timeoutMs_) <= 0) return -1;
  return ::recv(fd_, buffer, size, 0);
}

long Connection::RawWrite(const char* buffer, size_t size) { return ::send(fd_, buffer, size, MSG_NOSIGNAL); }

bool Connection::Fill() {
  char chunk[16384];
  long n = RawRead(chunk, sizeof chunk);
  if (n <= 0) return false;
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

// Bytes past the line stay in buffer_ for the next read: "EHLO x\r\nNOOP\r\n" in one packet gives
// "EHLO x" now and "NOOP" next time. On failure an unfinished line stays there and `line` is left
// as it was.
bool Connection::ReadLine(std::string& line) {
  size_t lf;
  while ((lf = buffer_.find('\n')) == std::string::npos)
    if (!Fill()) return false;
  line = buffer_.substr(0, lf);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  buffer_.erase(0, lf + 1);
  return true;
}

bool Connection::ReadBytes(size_t count, std::string& bytes) {
  while (buffer_.size() < count)
    if (!Fill()) return false;
  bytes = buffer_.substr(0, count);
  buffer_.erase(0, count);
  return true;
}

// Gives what is buffered already, and waits for the socket only when there is nothing.
bool Connection::ReadSome(std::string& bytes) {
  if (buffer_.empty() && !Fill()) return false;
  bytes.swap(buffer_);
  buffer_.clear();
  return true;
}

void Connection::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    long n = RawWrite(bytes.data(), bytes.size());
    if (n <= 0) return;  // the peer went away: nothing left to tell it
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// A class with its own Serve must call Stop in its own destructor, since its members are gone by
// the time this one runs. The second call returns at once.
TcpServer::~TcpServer() { Stop(); }

void TcpServer::Start(int port) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int reuse = 1;
  if (listenFd_ >= 0) ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  socklen_t length = sizeof address;
  // With port 0 the system picks one, and getsockname reads it back into `address`.
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 16) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(wakePipe_, O_CLOEXEC) != 0)
    throw std::runtime_error("fake server: cannot listen on 127.0.0.1");
  port_ = ntohs(address.sin_port);
  acceptThread_ = std::thread(&TcpServer::AcceptLoop, this);
}

void TcpServer::AcceptLoop() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    // After an interrupted poll both revents are still 0, so the loop simply goes round again.
    if (::poll(p, 2, -1) < 0 && errno != EINTR) return;
    if (p[1].revents) return;
    if (!(p[0].revents & POLLIN)) continue;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Small answers go out at once, as a real server's do, instead of
    // waiting for the client's acknowledgement of the last one.
    const int semEspera = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &semEspera, sizeof semEspera);
    std::lock_guard<std::mutex> guard(lock_);
    openFds_.push_back(fd);
    workers_.emplace_back([this, fd] {
      {
        std::unique_ptr<Connection> connection = MakeConnection(fd);
        Serve(*connection);
      }
      std::lock_guard<std::mutex> guard(lock_);
      // Removed and closed under one lock, after the Connection is destroyed: otherwise Stop could
      // shut down a number the system had already given to another socket.
      openFds_.erase(std::find(openFds_.begin(), openFds_.end(), fd));
      ::close(fd);
    });
  }
}

std::unique_ptr<Connection> TcpServer::MakeConnection(int fd) { return std::make_unique<Connection>(fd); }

void TcpServer::Stop() {
  if (listenFd_ < 0) return;
  char wake = 1;
  (void)!::write(wakePipe_[1], &wake, 1);
  // Once the accept thread has ended, no connection can be added behind the shutdown below.
  acceptThread_.join();
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    // The threads are moved out and joined without the lock, because each worker needs it to
    // finish.
    workers.swap(workers_);
  }
  for (std::thread& worker : workers) worker.join();
  ::close(listenFd_);
  ::close(wakePipe_[0]);
  ::close(wakePipe_[1]);
  listenFd_ = -1;
}

}  // namespace fake
