#include "app/PassoRemoto.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/Posto.h"
#include "app/modulo.h"
#include "platform/db/Database.h"

using Relogio = std::chrono::steady_clock;

namespace {

// A database the step's work may use: the data module's connection it
// stands for, the settings it had when the step began (none: no such
// database on this till), the work's own connection to it and that
// connection's session on the server (under the step's Trava).
struct TConexaoDoPasso {
  TConexaoDoPasso(const TConnection& principal, TBaseRemota base, std::optional<TConnectionParams> params)
      : Principal(&principal), Base(base), Params(std::move(params)) {}
  const TConnection* Principal;
  TBaseRemota Base;
  std::optional<TConnectionParams> Params;
  std::shared_ptr<TConnection> Propria = std::make_shared<TConnection>();
  TSessaoNoServidor Sessao;
};

// How a work ended, told by its thread.
struct TFimTrabalho {
  std::atomic<bool> Feito = false;
  std::exception_ptr Erro;  // written before Feito
};

// A waited moment before the cashier is told: a server that answers at
// once shows nothing.
constexpr auto kAntesDoAviso = std::chrono::milliseconds(250);

}  // namespace

struct TPassoRemoto::TEstado {
  TBaseRemota Base;
  int Segundos;
  Relogio::duration Restante;
  std::function<void(bool)> Aviso;
  // Touched by the work under way, and by the screen's thread between works.
  std::vector<TConexaoDoPasso> Conexoes;
  std::mutex Trava;
  std::condition_variable Sinal;
  bool Desistido = false;  // under Trava
  Relogio::time_point Prazo;  // under Trava while a work runs
  // The screen's thread only.
  bool EmCurso = false;
  std::optional<std::string> Silencio;
};

namespace {

using TEstado = TPassoRemoto::TEstado;

// The step under way on the screen's thread.
std::shared_ptr<TEstado> passoDaTela;

bool NaThreadDaTela() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

// The works the screen gave up, each ending within its connections' own
// time-outs: joined once ended, and all of them when the program ends.
class TAbandonados {
public:
  ~TAbandonados() {
    for (auto& [thread, fim] : FThreads) thread.join();
  }
  void Guarda(std::thread thread, std::shared_ptr<TFimTrabalho> fim) {
    std::erase_if(FThreads, [](auto& t) {
      if (!t.second->Feito) return false;
      t.first.join();
      return true;
    });
    FThreads.emplace_back(std::move(thread), std::move(fim));
  }

private:
  std::vector<std::pair<std::thread, std::shared_ptr<TFimTrabalho>>> FThreads;
};

TAbandonados& Abandonados() {
  static TAbandonados abandonados;
  return abandonados;
}

std::string NomeDaBase(TBaseRemota base) { return base == TBaseRemota::Posto ? "Base do posto" : "Retaguarda"; }

std::string CausaSemTempo(const TEstado& e) {
  return "sem resposta em " + std::to_string(e.Segundos) + " segundos; o passo foi interrompido";
}

// The step's time is over: raised as its server not answering, whether
// the work did anything not known.
[[noreturn]] void SemTempo(const TEstado& e) {
  if (e.Base == TBaseRemota::Posto) throw PostoSemResposta(CausaSemTempo(e));
  throw EDatabaseError("A retaguarda não respondeu: " + CausaSemTempo(e), TDbFailure::dfUnconfirmed);
}

// The sessions of the works the screen gave up, by database: a work given
// up may still hold rows there (a document's, until its transaction ends),
// and where its connection was lost on the way the server may keep its
// session for long. So may a work that lost its connection by its own
// time-out, the screen late to give it up: the server, never told on a dead
// way, keeps the session that made its change. The next step that reaches
// the same server ends them first, so the document is free as soon as the
// server answers again (each only when the server shows it still holds its
// tag); a transaction they had prepared is committed, by ResolveNaBase or by
// any till that finds its session gone (ConcluiSemDono).
std::mutex travaAbandonadas;
std::vector<TSessaoNoServidor> abandonadas[2];

std::vector<TSessaoNoServidor>& Abandonadas(TBaseRemota base) { return abandonadas[base == TBaseRemota::Posto ? 1 : 0]; }

// Under the step's Trava, as the screen gives its work up: every session of
// the step; or, the work ended by the silence of `perdidas`, the sessions
// of the connections to it that the work lost.
void AbandonaSessoes(TEstado& e, std::optional<TBaseRemota> perdidas = std::nullopt) {
  const std::lock_guard trava(travaAbandonadas);
  for (TConexaoDoPasso& c : e.Conexoes) {
    if (c.Sessao.Id == 0 || (perdidas && (c.Base != *perdidas || c.Propria->Connected()))) continue;
    Abandonadas(c.Base).push_back(std::exchange(c.Sessao, {}));
  }
}

// From a step's work, its connection to `base` just opened. A server that
// does not answer fails the work, the sessions kept for the next one; one
// that refuses to end them has them logged and forgotten.
void EncerraAbandonadas(TBaseRemota base, TConnection& conexao) {
  std::vector<TSessaoNoServidor> sessoes;
  {
    const std::lock_guard trava(travaAbandonadas);
    sessoes.swap(Abandonadas(base));
  }
  for (size_t i = 0; i < sessoes.size(); ++i) try {
      EncerraSessao(conexao, sessoes[i]);
    } catch (const std::exception& e) {
      const TDbFailure f = DatabaseFailure(e);
      if (f != TDbFailure::dfNoAnswer && f != TDbFailure::dfUnconfirmed) {
        RegistraNoLog(NomeDaBase(base) + ": a sessão " + std::to_string(sessoes[i].Id) +
                      " de um passo interrompido não foi encerrada: " + e.what());
        continue;
      }
      const std::lock_guard trava(travaAbandonadas);
      Abandonadas(base).insert(Abandonadas(base).end(), sessoes.begin() + static_cast<std::ptrdiff_t>(i), sessoes.end());
      throw;
    }
}

// The database a work's failure says did not answer (the fuel database's
// failures are all told as its silence, but for a row held); none for a
// refusal.
std::optional<TBaseRemota> SemResposta(const std::exception_ptr& erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const EPostoOcupado&) {
    return std::nullopt;
  } catch (const EPostoSemResposta&) {
    return TBaseRemota::Posto;
  } catch (const std::exception& e) {
    const TDbFailure f = DatabaseFailure(e);
    if (f == TDbFailure::dfNoAnswer || f == TDbFailure::dfUnconfirmed) return TBaseRemota::Retaguarda;
  } catch (...) {
  }
  return std::nullopt;
}

// The data module's connection to a database whose server a step's work
// found silent or gone: the same server, its session is as likely lost, so
// it is dropped as its own failure would drop it, and its next use (a
// list, the fuel panel) connects again instead of meeting a session the
// server no longer has.
void DerrubaPrincipal(TBaseRemota base, const std::string& motivo) {
  TConnection& principal = base == TBaseRemota::Posto ? frmmodulo->conexao_posto : frmmodulo->Conexao_server;
  if (principal.Connected()) principal.Failed(EDatabaseError(motivo, TDbFailure::dfNoAnswer));
}

std::string Motivo(const std::exception_ptr& erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const EPostoSemResposta& e) {
    return e.Causa;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "falha desconhecida";
  }
}

}  // namespace

TPassoRemoto::TPassoRemoto(TBaseRemota base, std::function<void(bool esperando)> aviso) {
  if (passoDaTela || !NaThreadDaTela()) return;
  FEstado = std::make_shared<TEstado>();
  FEstado->Base = base;
  FEstado->Aviso = std::move(aviso);
  TConnection& retaguarda = frmmodulo->Conexao_server;
  TConnection& posto = frmmodulo->conexao_posto;
  FEstado->Conexoes.emplace_back(retaguarda, TBaseRemota::Retaguarda,
                                  retaguarda.Connected() ? std::optional(retaguarda.Params())
                                                         : frmmodulo->ParametrosRetaguarda());
  FEstado->Conexoes.emplace_back(posto, TBaseRemota::Posto,
                                  posto.Connected() ? posto.Params() : frmmodulo->ParametrosPosto);
  const std::optional<TConnectionParams>& daBase = FEstado->Conexoes[base == TBaseRemota::Posto ? 1 : 0].Params;
  FEstado->Segundos = daBase && daBase->AnswerTimeout > 0 ? daBase->AnswerTimeout : 5;
  FEstado->Restante = std::chrono::seconds(FEstado->Segundos);
  passoDaTela = FEstado;
}

TPassoRemoto::~TPassoRemoto() {
  if (FEstado) passoDaTela.reset();
}

std::optional<std::string> TPassoRemoto::SilencioDaRetaguarda() const {
  return FEstado ? FEstado->Silencio : std::nullopt;
}

void ExecutaForaDaTela(std::function<void(const TTrabalhoDoPasso&)> trabalho) {
  const std::shared_ptr<TEstado> e = passoDaTela;
  if (!e || !NaThreadDaTela()) {
    trabalho(TTrabalhoDoPasso());
    return;
  }
  // A timer of the screen that starts a step's work while one waits would
  // share its connections.
  if (e->EmCurso) throw Exception("Um passo na retaguarda já está em curso");
  if (e->Desistido || e->Restante <= Relogio::duration::zero()) SemTempo(*e);
  auto fim = std::make_shared<TFimTrabalho>();
  std::thread thread([e, fim, trabalho = std::move(trabalho)] {
    std::exception_ptr erro;
    try {
      trabalho(TTrabalhoDoPasso(e));
    } catch (...) {
      erro = std::current_exception();
    }
    bool desistido;
    {
      std::lock_guard trava(e->Trava);
      fim->Erro = erro;
      fim->Feito = true;
      desistido = e->Desistido;
    }
    e->Sinal.notify_all();
    // What the server said, for the log, once the screen gave the work up.
    if (desistido)
      RegistraNoLog(NomeDaBase(e->Base) + ": o passo interrompido terminou: " +
                    (erro ? Motivo(erro) : std::string("respondido depois do tempo")));
  });
  e->EmCurso = true;
  const Relogio::time_point inicio = Relogio::now();
  {
    const std::lock_guard trava(e->Trava);
    e->Prazo = inicio + e->Restante;
  }
  bool avisado = false, desistido = false;
  for (;;) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::unique_lock trava(e->Trava);
    if (fim->Feito) break;
    if (Relogio::now() >= e->Prazo) {
      desistido = e->Desistido = true;
      AbandonaSessoes(*e);
      trava.unlock();
      e->Sinal.notify_all();
      break;
    }
    // Back at once when the work ends; the screen's events every moment.
    e->Sinal.wait_for(trava, std::chrono::milliseconds(10));
    if (!avisado && !fim->Feito && Relogio::now() - inicio >= kAntesDoAviso && e->Aviso) {
      trava.unlock();
      avisado = true;
      e->Aviso(true);
    }
  }
  e->EmCurso = false;
  {
    const std::lock_guard trava(e->Trava);
    e->Restante = e->Prazo - Relogio::now();
  }
  if (avisado) e->Aviso(false);
  const bool retaguarda = e->Base == TBaseRemota::Retaguarda;
  if (desistido) {
    RegistraNoLog(NomeDaBase(e->Base) + ": " + CausaSemTempo(*e));
    Abandonados().Guarda(std::move(thread), fim);
    const std::string silencio = "sem resposta em " + std::to_string(e->Segundos) + " segundos";
    DerrubaPrincipal(e->Base, silencio);
    if (retaguarda) e->Silencio = silencio;
    SemTempo(*e);
  }
  thread.join();
  const std::optional<TBaseRemota> semResposta = fim->Erro ? SemResposta(fim->Erro) : std::nullopt;
  if (semResposta) {
    {
      const std::lock_guard trava(e->Trava);
      AbandonaSessoes(*e, semResposta);
    }
    DerrubaPrincipal(*semResposta, Motivo(fim->Erro));
  }
  if (retaguarda) e->Silencio = semResposta ? std::optional(Motivo(fim->Erro)) : std::nullopt;
  if (fim->Erro) std::rethrow_exception(fim->Erro);
}

void TTrabalhoDoPasso::NaTela(const std::function<void()>& f) const {
  const std::shared_ptr<TEstado>& e = FEstado;
  // Already on the screen's thread (a work run here and now): nothing to wait for.
  if (!e || NaThreadDaTela()) {
    f();
    return;
  }
  struct TPedido {
    bool Feito = false;
    std::exception_ptr Erro;
  };
  auto pedido = std::make_shared<TPedido>();
  // Run by the screen only while it waits for this work: once it gave the
  // work up, `f` (of the work's frame) is never touched.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [e, pedido, &f] {
        {
          std::lock_guard trava(e->Trava);
          if (e->Desistido) return;
        }
        std::exception_ptr erro;
        try {
          f();
        } catch (...) {
          erro = std::current_exception();
        }
        {
          std::lock_guard trava(e->Trava);
          pedido->Feito = true;
          pedido->Erro = erro;
        }
        e->Sinal.notify_all();
      },
      Qt::QueuedConnection);
  std::unique_lock trava(e->Trava);
  e->Sinal.wait(trava, [&] { return pedido->Feito || e->Desistido; });
  if (!pedido->Feito)
    throw EDatabaseError(NomeDaBase(e->Base) + ": o caixa desistiu de esperar; nada mais foi anotado",
                         TDbFailure::dfNoAnswer);
  if (pedido->Erro) std::rethrow_exception(pedido->Erro);
}

void TTrabalhoDoPasso::Prolonga(std::chrono::milliseconds tempo) const {
  if (!FEstado) return;
  const std::lock_guard trava(FEstado->Trava);
  if (FEstado->Desistido)
    throw EDatabaseError(NomeDaBase(FEstado->Base) + ": o caixa desistiu de esperar; nada mais foi anotado",
                         TDbFailure::dfNoAnswer);
  FEstado->Prazo = std::max(FEstado->Prazo, Relogio::now() + tempo + std::chrono::seconds(FEstado->Segundos));
}

TConnection& TTrabalhoDoPasso::Conexao(TConnection& principal) const {
  const std::shared_ptr<TEstado>& e = FEstado;
  if (!e) return principal;
  for (TConexaoDoPasso& c : e->Conexoes) {
    if (c.Principal != &principal) continue;
    if (!c.Params) throw EDatabaseError("Sem conexão: base de dados não configurada neste caixa");
    if (!c.Propria->Connected()) {
      c.Propria->Open(*c.Params);
      const TSessaoNoServidor sessao = SessaoNoServidor(*c.Propria);
      {
        const std::lock_guard trava(e->Trava);
        c.Sessao = sessao;
      }
      EncerraAbandonadas(c.Base, *c.Propria);
    }
    return *c.Propria;
  }
  throw Exception("Conexão sem lugar no passo na retaguarda");
}

