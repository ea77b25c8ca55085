// Fakes of the devices at the other end of a port: a peer on a
// pseudo-terminal pair (what the program opens as a serial port), a scale
// answering its requests from a table, and a device on a loopback TCP port.
#pragma once

#include <termios.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/TcpServer.h"

namespace fake {

// Every byte a peer received, with a wait for more.
class Recorder {
public:
  std::string Received() const;
  // True when at least `count` bytes came within `timeoutMs`.
  bool WaitReceived(size_t count, int timeoutMs) const;
  void ClearReceived();

protected:
  void Record(std::string_view bytes);

private:
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  std::string received_;
};

// A pseudo-terminal pair. The program under test opens Port() (the slave
// side) as a serial port; the peer reads and writes the master side, on a
// thread of its own: at once, or at the pace of a line of `baud` bits per
// second (ten bits a byte), as a device on such a line takes them.
class PtyPeer : public Recorder {
public:
  explicit PtyPeer(int baud = 0);
  virtual ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& Port() const { return port_; }
  void Write(std::string_view bytes);
  // The terminal settings the program gave the port.
  termios Settings() const;
  // Closes the master side: for the program, the device is gone.
  void Vanish();
  // The port's output stopped, as a printer whose buffer is full stops it
  // (XOFF): the program's writes wait until it is released (XON).
  void Hold();
  void Release();
  // True once every byte written to the port so far was read and recorded
  // (within `timeoutMs`): what a program that ended left on the line.
  bool WaitDrained(int timeoutMs) const;

protected:
  // New bytes from the program (on the peer's thread).
  virtual void OnReceive(std::string_view bytes) {}
  // Derived classes call it first in their destructor.
  void Stop();

private:
  void ReadLoop();
  int master_ = -1;
  int slave_ = -1;
  int baud_ = 0;
  std::string port_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> reading_{false};  // a read taken and not yet recorded
  std::thread reader_;
};

// A FIFO a spooler reads, which the program takes for a printer device
// (Port(), a path in a folder of its own). The peer reads it on a thread of
// its own and keeps a writing end of its own, so that a program that
// closes the FIFO after each line never ends the reading.
class FifoPeer : public Recorder {
public:
  FifoPeer();
  ~FifoPeer();
  FifoPeer(const FifoPeer&) = delete;
  FifoPeer& operator=(const FifoPeer&) = delete;

  const std::string& Port() const { return port_; }
  // The spooler stops taking bytes: what the FIFO held is recorded and the
  // FIFO filled up, so that the program's next write waits (a write the
  // size of a line goes whole or not at all). Released, the filling is
  // dropped unrecorded and the reading goes on.
  void Hold();
  void Release();
  // True once every byte written to the FIFO so far was read and recorded
  // (within `timeoutMs`).
  bool WaitDrained(int timeoutMs) const;

private:
  void ReadLoop();
  // What the FIFO has now, read and recorded (less any filling left).
  void ReadAvailable();
  std::string dir_, port_;
  int read_ = -1, write_ = -1;
  std::mutex reading_;   // held by whoever reads
  std::atomic<bool> stop_{false};
  std::atomic<bool> held_{false};
  std::atomic<bool> busy_{false};  // a read taken and not yet recorded
  size_t filling_ = 0;   // bytes of filling still to drop (under reading_)
  std::thread reader_;
};

// A scale on a pseudo-terminal. Each time the request bytes arrive it
// answers with the next entry of its table (an entry may hold several
// frames); an entry "" answers nothing (the scale stays silent). A scale
// without a request speaks by itself: Speak() sends frames one after the
// other.
class FakeScale : public PtyPeer {
public:
  explicit FakeScale(std::string request = "\x05");
  ~FakeScale() override;

  void Answer(std::vector<std::string> answers);
  // Sends the frames, the first at once, then one every `intervalMs`.
  void Speak(std::vector<std::string> frames, int intervalMs);
  int Requests() const { return requests_; }

protected:
  void OnReceive(std::string_view bytes) override;

private:
  std::string request_;
  std::mutex lock_;
  std::string pending_;
  std::deque<std::string> answers_;
  std::atomic<int> requests_{0};
  std::thread speaker_;
};

// A receipt printer on a pseudo-terminal: records what it is sent and
// answers each query of its table (query bytes, answer bytes) whenever the
// query comes; anything else gets no answer, so a printer without a table
// stays silent.
class FakePrinter : public PtyPeer {
public:
  ~FakePrinter() override;
  void Answer(const std::string& query, const std::string& reply);
  // Forgets the table and any bytes of a query not complete yet.
  void ClearAnswers();

protected:
  void OnReceive(std::string_view bytes) override;

private:
  std::mutex lock_;
  std::string pending_;
  std::vector<std::pair<std::string, std::string>> answers_;
};

// A device on 127.0.0.1 (a network printer, a scale on Ethernet): records
// what it receives and answers each piece with Reply's bytes (by default
// sends it back).
class DevicePeer : public TcpServer, public Recorder {
public:
  DevicePeer();
  ~DevicePeer() override;
  std::function<std::string(std::string_view received)> Reply;

protected:
  void Serve(Connection& connection) override;
};

}  // namespace fake
