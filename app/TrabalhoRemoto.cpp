#include "app/TrabalhoRemoto.h"

#include <QCoreApplication>
#include <QThread>

#include <optional>

TTrabalhoRemoto::~TTrabalhoRemoto() {
  if (FThread.joinable()) FThread.join();
}

bool TTrabalhoRemoto::Inicia(const TConnectionParams& params, std::function<TResposta(TConnection&)> trabalho,
                             std::function<void(const std::string& causa)> falhou) {
  if (FOcupado || !FDono) return false;
  // The last run has handed its answer over: its thread is ending.
  if (FThread.joinable()) FThread.join();
  FOcupado = true;
  FThread = std::thread([this, dono = FDono, conexao = FConexao, params, trabalho = std::move(trabalho),
                         falhou = std::move(falhou)] {
    TResposta resposta;
    std::optional<std::string> causa;
    try {
      if (!conexao->Connected()) conexao->Open(params);
      resposta = trabalho(*conexao);
    } catch (const std::exception& e) {
      causa = e.what();
      conexao->Close();
    }
    // Queued to the owner: dropped with it when it is gone first (its
    // destructor waits for this thread, so `this` is alive here).
    if (dono)
      QMetaObject::invokeMethod(
          dono.data(),
          [this, resposta = std::move(resposta), causa, falhou] {
            FOcupado = false;
            if (causa)
              falhou(*causa);
            else if (resposta)
              resposta();
          },
          Qt::QueuedConnection);
  });
  return true;
}

void TTrabalhoRemoto::Espera() {
  while (FOcupado && FDono) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}
