/*
 * Puts the wait for a remote step on the sale's message line, and reports a silent back office
 * when the step ends.
 */
#include "sale/TelaDaVenda.h"

#include <QThread>

#include <exception>

#include "app/ArquivoLog.h"

void Pausa(int milissegundos) {
  // At a factor of 0.5, 1500 ms becomes 750; at 0 nothing sleeps.
  const int ms = static_cast<int>(milissegundos * FatorPausa);
  if (ms > 0) QThread::msleep(ms);
}

TPassoDaVenda::TPassoDaVenda(TTelaDaVenda& tela, TBaseRemota base)
    : FTela(tela), FPasso(base, [&tela, base](bool esperando) {
        if (!esperando)
          tela.MensagemAnterior();
        else if (base == TBaseRemota::Posto)
          tela.Mensagem("AGUARDE... CONSULTANDO A BASE DO POSTO", TTomMensagem::Espera);
        else
          tela.Mensagem("AGUARDE... CONSULTANDO A RETAGUARDA", TTomMensagem::Espera);
      }) {}

TPassoDaVenda::~TPassoDaVenda() {
  // An exception leaving a destructor would end the program, so a failing screen is only logged.
  if (const std::optional<std::string> silencio = FPasso.SilencioDaRetaguarda()) try {
      FTela.RetaguardaSilenciosa(*silencio);
    } catch (const std::exception& e) {
      RegistraNoLog("Impressão de mesa: " + std::string(e.what()));
    }
}
