// Work on a server done off the screen's thread: a poll that must not hold
// the screen while its server is slow or silent. The work runs on a thread
// of its own, on a connection of its own (opened when closed, closed after a
// failure so that the next run connects again), one run at a time; what it
// found is handed back on the screen's thread.
#pragma once

#include <QPointer>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/db/Database.h"

class TTrabalhoRemoto {
public:
  // What the work hands back: run on the screen's thread.
  using TResposta = std::function<void()>;

  // `dono`: the screen's object the answers go through (none once it is gone).
  explicit TTrabalhoRemoto(QObject* dono) : FDono(dono) {}
  // Waits for the run under way (its connection's time-outs bound it).
  ~TTrabalhoRemoto();
  TTrabalhoRemoto(const TTrabalhoRemoto&) = delete;
  TTrabalhoRemoto& operator=(const TTrabalhoRemoto&) = delete;

  // Runs `trabalho` on the connection opened with `params`, then its answer;
  // a failure of either (the connection's or the work's) goes to `falhou`
  // with its cause instead. False, nothing started, while a run is under way.
  bool Inicia(const TConnectionParams& params, std::function<TResposta(TConnection&)> trabalho,
              std::function<void(const std::string& causa)> falhou);
  // A run started whose answer has not come yet.
  bool Ocupado() const { return FOcupado; }
  // Processes the screen's events until the run under way has answered.
  void Espera();

private:
  QPointer<QObject> FDono;
  std::shared_ptr<TConnection> FConexao = std::make_shared<TConnection>();
  std::thread FThread;
  bool FOcupado = false;  // touched on the screen's thread only
};
