// What the sale's model (its confirmation, its document, what it holds on
// the back office) asks of the screen that shows it: the message line, a
// warning, a question, a refusal, and the give-up the screen runs. The sale
// screen fills it; a test fills it with no screen.
#pragma once

#include <optional>
#include <string>

#include "app/PassoRemoto.h"
#include "sale/BloqueioEntrada.h"

// The tone of the message line: plain, waiting, refused.
enum class TTomMensagem { Normal, Espera, Erro };

struct TTelaDaVenda {
  virtual ~TTelaDaVenda() = default;
  virtual void Mensagem(const std::string& texto, TTomMensagem tom) = 0;
  // The message line back to what it said before the last text.
  virtual void MensagemAnterior() = 0;
  // Told on the message line a moment; the cashier back at the item's code.
  virtual void Recusa(const std::string& texto) = 0;
  // A warning the cashier acknowledges.
  virtual void Avisa(const std::string& texto) = 0;
  // A yes-or-no question (the supervisor's).
  virtual bool Pergunta(const std::string& texto) = 0;
  // The open sale given up, its document cancelled with it (`cancela`) or
  // given back; false when it stays open (a back office that did not
  // answer, a document that may exist).
  virtual bool Desiste(bool cancela) = 0;
  // The back office left a step without an answer: the kitchen poll waits
  // its turn instead of asking again at once.
  virtual void RetaguardaSilenciosa(const std::string& causa) = 0;
  // The authority's status as the last answer gave it (in operation or not).
  virtual void MostraStatusSefaz(bool emOperacao) = 0;
  // The sale not recorded, its document kept: the cashier told (once,
  // within seconds) to confirm again, CONFIRMAR enabled.
  virtual void AvisaVendaNaoGravada(const std::string& causa) = 0;
};

// A step of the sale on the back office or the fuel database
// (app/PassoRemoto.h) as the cashier sees it: input held (its keys kept for
// after it), and the message line saying what the till waits for while the
// step's server work runs off the screen's thread.
class TPassoDaVenda {
public:
  TPassoDaVenda(TTelaDaVenda& tela, TBaseRemota base);
  ~TPassoDaVenda();
  TPassoDaVenda(const TPassoDaVenda&) = delete;
  TPassoDaVenda& operator=(const TPassoDaVenda&) = delete;

private:
  TTelaDaVenda& FTela;
  TTrabalhoCaixa FTrabalho;
  TPassoRemoto FPasso;
};
