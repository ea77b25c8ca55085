/*
 * Runs work on the main thread for other threads, and runs queued work in order on a background
 * thread. For the main thread, a caller either goes through the installed dispatcher or queues a
 * job and sleeps until CheckSynchronize, called on the main thread, has run it. The background
 * queue starts its thread at the first Poe, and Aguarda waits for it to drain and collects the
 * failure texts. In both, a mutex guards the shared state and is released while work runs.
 */
#include "platform/Threads.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// The thread that ran the program's static initialisation (before the other
// units' globals, which may already ask).
__attribute__((init_priority(101))) const std::thread::id gMainThread = std::this_thread::get_id();

struct Job {
  // Points at the caller's function, which stays alive because Synchronize blocks until done is
  // set.
  const std::function<void()>* work;
  bool done = false;
  std::exception_ptr error;
};

std::mutex gMutex;
std::condition_variable gQueued;  // work arrived for the main thread
std::condition_variable gDone;    // some work finished
std::deque<Job*> gQueue;
std::function<void(const std::function<void()>&)> gDispatcher;

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == gMainThread; }

void SetSynchronizeDispatcher(std::function<void(const std::function<void()>&)> dispatcher) {
  std::lock_guard<std::mutex> lock(gMutex);
  gDispatcher = std::move(dispatcher);
}

void Synchronize(const std::function<void()>& work) {
  if (IsMainThread()) {
    work();
    return;
  }
  std::unique_lock<std::mutex> lock(gMutex);
  if (gDispatcher) {
    // The copy lets the dispatcher run unlocked, so the work may itself call Synchronize or
    // replace the dispatcher. The dispatcher must finish the work before it returns, since the
    // lambda refers to locals of this call.
    const auto dispatcher = gDispatcher;
    lock.unlock();
    // The work's exception is carried here whatever the dispatcher does with
    // one (an exception leaving a Qt event ends the program).
    std::exception_ptr error;
    dispatcher([&] {
      try {
        work();
      } catch (...) {
        error = std::current_exception();
      }
    });
    if (error) std::rethrow_exception(error);
    return;
  }
  Job job{&work, false, nullptr};
  gQueue.push_back(&job);
  gQueued.notify_all();
  gDone.wait(lock, [&] { return job.done; });
  // An exception of the work reaches the thread that asked for it.
  if (job.error) std::rethrow_exception(job.error);
}

// A timeout of zero or less polls without waiting. True means a batch ran, even if its work threw.
bool CheckSynchronize(int timeoutMs) {
  if (!IsMainThread()) return false;
  std::unique_lock<std::mutex> lock(gMutex);
  if (gQueue.empty() && timeoutMs > 0)
    gQueued.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return !gQueue.empty(); });
  if (gQueue.empty()) return false;
  std::deque<Job*> jobs;
  // Work queued while this batch runs lands in the emptied queue and waits for the next call.
  jobs.swap(gQueue);
  lock.unlock();
  for (Job* job : jobs) {
    std::exception_ptr error;
    try {
      (*job->work)();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    job->error = error;
    // Set last and under the lock: once it is released, the waiter may return and end the life of
    // the job on its stack.
    job->done = true;
    lock.unlock();
  }
  gDone.notify_all();
  return true;
}

// ------------------------------------------------------------ work in order

TTrabalhoEmOrdem::~TTrabalhoEmOrdem() {
  {
    const std::lock_guard<std::mutex> trava(FTrava);
    FFim = true;
  }
  FTem.notify_one();
  if (FThread.joinable()) FThread.join();
}

void TTrabalhoEmOrdem::Poe(std::function<void()> trabalho) {
  {
    const std::lock_guard<std::mutex> trava(FTrava);
    FFila.push_back(std::move(trabalho));
    if (!FThread.joinable()) FThread = std::thread([this] { Laco(); });
  }
  FTem.notify_one();
}

bool TTrabalhoEmOrdem::Pendente() {
  const std::lock_guard<std::mutex> trava(FTrava);
  // A running item has already left FFila, so the queue alone would look idle.
  return FTrabalhando || !FFila.empty();
}

std::vector<std::string> TTrabalhoEmOrdem::Aguarda() {
  std::unique_lock<std::mutex> trava(FTrava);
  FFeito.wait(trava, [this] { return !FTrabalhando && FFila.empty(); });
  // Hands over the failures and clears them, so the next call reports only newer ones.
  return std::exchange(FFalhas, {});
}

void TTrabalhoEmOrdem::Laco() {
  std::unique_lock<std::mutex> trava(FTrava);
  for (;;) {
    FTem.wait(trava, [this] { return FFim || !FFila.empty(); });
    // Empty here implies FFim, so work queued before destruction still runs before the thread
    // ends.
    if (FFila.empty()) return;
    std::function<void()> trabalho = std::move(FFila.front());
    FFila.pop_front();
    FTrabalhando = true;
    trava.unlock();
    std::string falha;
    try {
      trabalho();
    } catch (const std::exception& e) {
      falha = e.what();
    } catch (...) {
      falha = "falha desconhecida";
    }
    trava.lock();
    if (!falha.empty()) FFalhas.push_back(std::move(falha));
    FTrabalhando = false;
    FFeito.notify_all();
  }
}
