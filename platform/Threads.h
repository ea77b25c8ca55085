// Handing work to the user-interface thread, as the platform's thread
// Synchronize does. The application installs a dispatcher (the Qt event
// loop); without one, queued work runs when the main thread calls
// CheckSynchronize. And work handed to a thread of its own, done in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Runs `work` on the main thread and waits until it has run; an exception
// it raises is raised again in the calling thread. On the main thread itself
// it runs at once.
void Synchronize(const std::function<void()>& work);
// Runs the work queued by other threads; returns whether any ran. Waits up
// to `timeoutMs` for work to arrive when none is queued. Called on another
// thread than the main one it does nothing and returns false.
bool CheckSynchronize(int timeoutMs = 0);
// The dispatcher that carries work to the main thread and blocks until it
// has run; an empty function goes back to the CheckSynchronize queue.
void SetSynchronizeDispatcher(std::function<void(const std::function<void()>&)> dispatcher);
bool IsMainThread();

// Work its caller need not wait for, done in the order given on a thread of
// its own (started with the first work). The destructor waits for the work
// given. A work that raises is kept, by its message, for Aguarda.
class TTrabalhoEmOrdem {
public:
  TTrabalhoEmOrdem() = default;
  ~TTrabalhoEmOrdem();
  TTrabalhoEmOrdem(const TTrabalhoEmOrdem&) = delete;
  TTrabalhoEmOrdem& operator=(const TTrabalhoEmOrdem&) = delete;

  void Poe(std::function<void()> trabalho);
  // Some work given is not done yet.
  bool Pendente();
  // Waits until the work given so far is done; the messages of the
  // failures since the last call.
  std::vector<std::string> Aguarda();

private:
  void Laco();

  std::mutex FTrava;
  std::condition_variable FTem, FFeito;
  std::deque<std::function<void()>> FFila;
  bool FTrabalhando = false, FFim = false;
  std::vector<std::string> FFalhas;
  std::thread FThread;
};
