/*
 * Fake devices that stand at the other end of a serial port, a FIFO or a socket, record what the
 * program sends and answer it. The pseudo-terminal and FIFO peers each have a reading thread that
 * puts bytes into the Recorder, whose lock and condition let a test wait for them. On the
 * pseudo-terminal the thread then calls OnReceive, where the scale and the printer look for a
 * query and write the reply. A flag raised before each read and lowered after recording lets
 * WaitDrained tell an empty line from bytes still in hand. Threads are joined before the
 * descriptors and members they use go away.
 */
#include "testing/DevicePeers.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace fake {

// ------------------------------------------------------------ recorder

std::string Recorder::Received() const {
  std::lock_guard<std::mutex> guard(lock_);
  return received_;
}

// The condition is tested before sleeping and again at the timeout, so bytes that came earlier
// count and a `count` of 0 is met at once.
bool Recorder::WaitReceived(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> guard(lock_);
  return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
}

void Recorder::ClearReceived() {
  std::lock_guard<std::mutex> guard(lock_);
  received_.clear();
}

void Recorder::Record(std::string_view bytes) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    received_.append(bytes);
  }
  // Notified with the lock already released, so a woken waiter does not run straight into it.
  changed_.notify_all();
}

// ------------------------------------------------------------ pseudo-terminal

PtyPeer::PtyPeer(int baud) : baud_(baud) {
  char name[128];
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("fake pty: openpty failed");
  // Neither side passes to programs the test starts: a master inherited by one would keep the
  // terminal alive after Vanish().
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  port_ = name;
  reader_ = std::thread(&PtyPeer::ReadLoop, this);
}

// Stop() may run twice, first from a derived destructor: the second time the thread is no longer
// joinable and master_ is -1. The slave stays open until here, so the master does not report a
// hangup each time the program closes its port.
PtyPeer::~PtyPeer() {
  Stop();
  if (slave_ >= 0) close(slave_);
}

void PtyPeer::Stop() {
  stop_ = true;
  // Joined before the close, so that the loop never polls or reads a closed descriptor.
  if (reader_.joinable()) reader_.join();
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtyPeer::Vanish() { Stop(); }

void PtyPeer::Hold() { tcflow(slave_, TCOOFF); }

void PtyPeer::Release() { tcflow(slave_, TCOON); }

// The loop raises reading_ before it reads, so the count must be looked at first: with zero
// waiting, a read just taken still shows in the flag. Testing the flag first could miss a read
// that begins between the two. It does not wait for OnReceive, which runs after the flag is
// lowered. Once the master is closed the ioctl fails and the answer is false at the timeout.
bool PtyPeer::WaitDrained(int timeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int waiting = 0;
    // Nothing left to read, then nothing read and not yet recorded.
    if (ioctl(master_, FIONREAD, &waiting) == 0 && waiting == 0 && !reading_) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PtyPeer::ReadLoop() {
  // On a slow line a few bytes at a time, each taking its ten bits' time.
  const size_t porVez = baud_ > 0 ? std::max<size_t>(1, static_cast<size_t>(baud_) / 10 / 100) : 4096;
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    // The short timeout bounds how long Stop() waits for a silent line.
    if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
    char chunk[4096];
    reading_ = true;
    const ssize_t n = read(master_, chunk, porVez);
    if (n <= 0) {
      reading_ = false;
      continue;
    }
    // Recorded before OnReceive, so whoever sees the reply already finds the query in Received().
    Record(std::string_view(chunk, static_cast<size_t>(n)));
    reading_ = false;
    OnReceive(std::string_view(chunk, static_cast<size_t>(n)));
    // At 9600 baud porVez is 9 bytes, and 9 * 10 * 1000000 / 9600 gives 9375 microseconds. At 300
    // baud the division gives 0, raised to one byte.
    if (baud_ > 0) std::this_thread::sleep_for(std::chrono::microseconds(n * 10 * 1000000LL / baud_));
  }
}

// Goes on after a partial write. After Stop() nothing is written, and a failure other than EINTR
// drops the rest silently.
void PtyPeer::Write(std::string_view bytes) {
  while (!bytes.empty() && master_ >= 0) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n <= 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

termios PtyPeer::Settings() const {
  termios t{};
  // The peer's own slave descriptor names the same terminal as the program's, so it shows the
  // settings made there.
  tcgetattr(slave_, &t);
  return t;
}

// ------------------------------------------------------------ FIFO

FifoPeer::FifoPeer() {
  char dir[] = "/tmp/fifo-peer-XXXXXX";
  if (!mkdtemp(dir)) throw std::runtime_error("fake FIFO: mkdtemp failed");
  dir_ = dir;
  port_ = dir_ + "/impressora";
  if (mkfifo(port_.c_str(), 0600) != 0) throw std::runtime_error("fake FIFO: mkfifo failed");
  // The reading end goes first: a non-blocking open for writing fails while a FIFO has no reader.
  // Non-blocking ends also let ReadAvailable stop at empty and Hold stop at full.
  read_ = open(port_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  write_ = open(port_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (read_ < 0 || write_ < 0) throw std::runtime_error("fake FIFO: open failed");
  reader_ = std::thread(&FifoPeer::ReadLoop, this);
}

FifoPeer::~FifoPeer() {
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  close(read_);
  close(write_);
  unlink(port_.c_str());
  rmdir(dir_.c_str());
}

// The caller holds reading_. Filling lies ahead of whatever the program wrote after it, so it is
// dropped from the front: with filling_ at 100, a read of 150 bytes records the last 50.
void FifoPeer::ReadAvailable() {
  char chunk[4096];
  for (;;) {
    busy_ = true;
    const ssize_t n = read(read_, chunk, sizeof chunk);
    if (n <= 0) {
      busy_ = false;
      return;
    }
    std::string_view bytes(chunk, static_cast<size_t>(n));
    const size_t dropped = std::min(filling_, bytes.size());
    filling_ -= dropped;
    bytes.remove_prefix(dropped);
    if (!bytes.empty()) Record(bytes);
    busy_ = false;
  }
}

void FifoPeer::ReadLoop() {
  while (!stop_) {
    // Held, the FIFO stays full: nothing to wait on but the release.
    if (held_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    pollfd p{read_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
    std::lock_guard<std::mutex> guard(reading_);
    // Asked again under the lock: Hold() may have filled the FIFO since the check above, and
    // reading now would empty it.
    if (!held_) ReadAvailable();
  }
}

void FifoPeer::Hold() {
  std::lock_guard<std::mutex> guard(reading_);
  held_ = true;
  // Emptied first, so that the filling is counted from an empty FIFO. Whole blocks go in until one
  // no longer fits, then single bytes take what room is left.
  ReadAvailable();
  // Full to the last byte.
  const std::string block(4096, '#');
  while (write(write_, block.data(), block.size()) > 0) filling_ += block.size();
  while (write(write_, block.data(), 1) > 0) ++filling_;
}

void FifoPeer::Release() { held_ = false; }

bool FifoPeer::WaitDrained(int timeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int waiting = 0;
    // While held the answer stays false, since the filling is still in the FIFO.
    if (!held_ && ioctl(read_, FIONREAD, &waiting) == 0 && waiting == 0 && !busy_) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// ------------------------------------------------------------ scale

FakeScale::FakeScale(std::string request) : request_(std::move(request)) {}

// The speaker writes to the master, so it ends before Stop() closes it; destruction therefore
// lasts until the frames are all sent. Stop() comes before the members OnReceive uses are
// destroyed.
FakeScale::~FakeScale() {
  if (speaker_.joinable()) speaker_.join();
  Stop();
}

void FakeScale::Answer(std::vector<std::string> answers) {
  std::lock_guard<std::mutex> guard(lock_);
  answers_.assign(answers.begin(), answers.end());
}

void FakeScale::Speak(std::vector<std::string> frames, int intervalMs) {
  // A second call waits for the earlier frames to finish, so two sequences never mix.
  if (speaker_.joinable()) speaker_.join();
  speaker_ = std::thread([this, frames = std::move(frames), intervalMs] {
    for (size_t i = 0; i < frames.size(); ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(intervalMs));
      Write(frames[i]);
    }
  });
}

// A request may arrive split over several reads, so bytes gather in pending_ until it is whole;
// anything before it is discarded with it. The request is counted even when the table has run out.
void FakeScale::OnReceive(std::string_view bytes) {
  std::string answer;
  {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.append(bytes);
    const size_t p = request_.empty() ? std::string::npos : pending_.find(request_);
    if (p == std::string::npos) return;
    pending_.erase(0, p + request_.size());
    ++requests_;
    if (answers_.empty()) return;
    answer = answers_.front();
    answers_.pop_front();
  }
  // Written outside the lock, so that a slow line does not block Answer().
  Write(answer);
}

// ------------------------------------------------------------ printer

FakePrinter::~FakePrinter() { Stop(); }

void FakePrinter::Answer(const std::string& query, const std::string& reply) {
  std::lock_guard<std::mutex> guard(lock_);
  answers_.emplace_back(query, reply);
}

void FakePrinter::ClearAnswers() {
  std::lock_guard<std::mutex> guard(lock_);
  answers_.clear();
  pending_.clear();
}

void FakePrinter::OnReceive(std::string_view bytes) {
  std::string replies;
  {
    std::lock_guard<std::mutex> guard(lock_);
    pending_.append(bytes);
    // Sets how much tail to keep: with a longest query of 3 bytes, the last 2 may still begin one.
    // With an empty table it stays 1 and nothing is kept.
    size_t longest = 1;
    for (const auto& [query, reply] : answers_) longest = std::max(longest, query.size());
    for (;;) {
      size_t first = std::string::npos;
      const std::pair<std::string, std::string>* found = nullptr;
      for (const auto& a : answers_) {
        const size_t p = pending_.find(a.first);
        // The query that comes first in the stream is answered first; at the same position the
        // entry added earlier wins. npos is not below npos, so without a match `found` stays null.
        if (p < first) {
          first = p;
          found = &a;
        }
      }
      if (!found) break;
      replies += found->second;
      pending_.erase(0, first + found->first.size());
    }
    // Only the end can still be the start of a query.
    if (pending_.size() >= longest) pending_.erase(0, pending_.size() - (longest - 1));
  }
  if (!replies.empty()) Write(replies);
}

// ------------------------------------------------------------ TCP device

DevicePeer::DevicePeer() : Reply([](std::string_view received) { return std::string(received); }) { Start(); }

// Serve uses Reply and the recorder, so the server stops before they are destroyed.
DevicePeer::~DevicePeer() { Stop(); }

void DevicePeer::Serve(Connection& connection) {
  std::string bytes;
  while (connection.ReadSome(bytes)) {
    Record(bytes);
    // An empty Reply makes a device that records and stays silent.
    if (Reply) connection.Write(Reply(bytes));
  }
}

}  // namespace fake
