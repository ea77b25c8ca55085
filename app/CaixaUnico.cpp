#include "app/CaixaUnico.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/Dialogos.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "platform/db/Database.h"

namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string NumeroCaixa(int caixa) { return Zerar(IntToStr(caixa), 3); }

// A look at the holder while a till watches it.
constexpr milliseconds kOlhada{100};
// How long a holder whose session went with a server started again
// (however long ago) is given, from the first look at it, to come back on a
// new one and renew, as a living holder does within a renewal or two.
constexpr milliseconds kRetorno{5000};

// How long a holder of a number may be silent before another till takes
// it for gone: twice its own TempoLimite (5 seconds where its connection
// has none), noted with its hold.
milliseconds Limite(const TConnectionParams& p) {
  const int tempoLimite = p.AnswerTimeout > 0 ? p.AnswerTimeout : 5;
  return std::chrono::seconds(2 * tempoLimite);
}
milliseconds Limite(const TConnection& c) { return Limite(c.Params()); }

// The holder renews four times within its bound (2.5 s where it is 10 s):
// a till that watches it sees a renewal well within it, and the server
// takes one commit a round.
milliseconds Renovacao(milliseconds limite) { return limite / 4; }

// The holder acts (opens a sale, numbers, issues, prints, records) on its
// proof while the last renewal the server accepted was sent less than this
// ago by its own clock: half its bound, two renewals, so that one renewal
// the server is slow to take does not stop the cashier.
milliseconds Janela(milliseconds limite) { return limite / 2; }

// Another till takes the number once the server shows its holder silent
// this long by its own clock: a quarter of the bound after the holder's
// proof ended (the server counts from its own later moment of that
// renewal), so that a step the holder began within its proof ends before
// the number can be another's; however the holder's session ended
// meanwhile (its program killed, or its session ended by an administrator:
// the server cannot tell them apart, and a living holder comes back on a
// new session at its next renewal).
milliseconds Tomada(milliseconds limite) { return limite - limite / 4; }

// The number's connection waits for an answer to a renewal no longer than
// the time between two renewals (whole seconds, at least one): a server
// that holds a renewal past that is found away before the holder's proof
// has ended by much, and the cashier waits for it once, at most its
// connection's time-out more.
TConnectionParams ParametrosDaGuarda(TConnectionParams base) {
  const auto segundos = std::chrono::duration_cast<std::chrono::seconds>(Renovacao(Limite(base))).count();
  base.AnswerTimeout = std::max<int>(1, static_cast<int>(segundos));
  base.LockWaitTimeout = std::min(base.LockWaitTimeout, base.AnswerTimeout);
  return base;
}

// The session holding or asking for the number, tagged: a session of a
// server as any of this program's (app/BaseRemota.h); one of a local
// Firebird file, which other tills may open too, with a tag of its own.
TSessaoNoServidor SessaoDoCaixa(TConnection& c) {
  TSessaoNoServidor sessao = SessaoNoServidor(c);
  if (!sessao.Marca.empty()) return sessao;
  if (c.SessionTag().empty()) {
    static std::mutex trava;
    static std::mt19937_64 acaso{std::random_device{}()};
    uint64_t n;
    {
      const std::lock_guard guarda(trava);
      n = acaso();
    }
    char marca[24];
    std::snprintf(marca, sizeof marca, "qn%016llx", static_cast<unsigned long long>(n));
    c.TagSession(marca);
  }
  return {c.SessionId(), c.SessionTag()};
}

// The till's own tables of the back office, made where missing (looked
// for first: the till's user may have data rights only, the tables made by
// an administrator), listed in one EMissingTables when they cannot be: the
// numbers' holds, and the names of the committed transactions, which the
// back office's first claim would make otherwise.
void CriaTabela(TConnection& c) { c.MakeTables({TabelaDeReservas(c.Dialect()), TConnection::Ledger(c.Dialect())}); }

std::string Agora(const TConnection& c) {
  return c.Dialect() == TSqlDialect::sdMySQL ? "now(3)" : "current_timestamp";
}

// A number's hold as the server shows it: its holder, the session holding
// it and that session's tag, the holder's bound, its renewals and how long
// since the last one by the server's clock, in milliseconds.
struct TReserva {
  std::string Dono, Marca;
  int64_t Sessao = 0, Limite = 0, Vez = 0, Silencio = 0;
};

std::optional<TReserva> LeReserva(TConnection& c, int caixa) {
  TQuery q(&c, std::string("select dono, marca, sessao, limite, vez, ") +
                   (c.Dialect() == TSqlDialect::sdMySQL
                        ? "timestampdiff(microsecond, renovado, now(3)) div 1000"
                        : "datediff(millisecond from renovado to current_timestamp)") +
                   " as silencio from quorsys_caixas where caixa = :caixa");
  q.ParamByName("caixa").SetString(NumeroCaixa(caixa));
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return TReserva{q.FieldByName("DONO").AsString(),    q.FieldByName("MARCA").AsString(),
                  q.FieldByName("SESSAO").AsInteger(), q.FieldByName("LIMITE").AsInteger(),
                  q.FieldByName("VEZ").AsInteger(),    q.FieldByName("SILENCIO").AsInteger()};
}

// Whether the server may have started again within the last `ms`
// milliseconds by its clock: it has run no longer than that, or it does not
// tell. A MariaDB server tells its uptime in whole seconds, between its
// start's second and now's, so up to a second more than it ran; a Firebird
// server opens a database with attachments of its own (its cache writer,
// its garbage collector), which live while it keeps the database open.
bool ReiniciadoDesde(TConnection& c, int64_t ms) {
  TQuery q(&c, c.Dialect() == TSqlDialect::sdMySQL
                   ? "select (variable_value - 1) * 1000 from information_schema.global_status"
                     " where variable_name = 'UPTIME'"
                   : "select datediff(millisecond from min(mon$timestamp) to current_timestamp)"
                     " from mon$attachments where mon$system_flag = 1");
  q.Open();
  return q.IsEmpty() || q.Fields(0).IsNull() || q.Fields(0).AsInteger() <= ms;
}

// The hold of `dono` renewed, on this session and with its bound `limite`;
// or, with `deQuem` (the holder and renewals another till's hold was seen
// with), taken over from that holder as long as it has not renewed since.
// Whether the row was changed.
bool GravaReserva(TConnection& c, int caixa, const std::string& dono, milliseconds limite,
                  const TReserva* deQuem = nullptr) {
  const TSessaoNoServidor sessao = SessaoDoCaixa(c);
  TQuery q(&c, "update quorsys_caixas set dono = :dono, marca = :marca, sessao = :sessao, limite = :limite,"
               " renovado = " + Agora(c) + ", vez = vez + 1 where caixa = :caixa and dono = :antes" +
                   (deQuem ? " and vez = :vez" : ""));
  q.ParamByName("dono").SetString(dono);
  q.ParamByName("marca").SetString(sessao.Marca);
  q.ParamByName("sessao").SetInteger(sessao.Id);
  q.ParamByName("limite").SetInteger(limite.count());
  q.ParamByName("caixa").SetString(NumeroCaixa(caixa));
  q.ParamByName("antes").SetString(deQuem ? deQuem->Dono : dono);
  if (deQuem) q.ParamByName("vez").SetInteger(deQuem->Vez);
  return q.ExecSQL() == 1;
}

// The number taken where nobody holds it; false when another till took it
// first.
bool InsereReserva(TConnection& c, int caixa, const std::string& dono, milliseconds limite) {
  const TSessaoNoServidor sessao = SessaoDoCaixa(c);
  TQuery q(&c, "insert into quorsys_caixas (caixa, dono, marca, sessao, limite, renovado, vez)"
               " values (:caixa, :dono, :marca, :sessao, :limite, " + Agora(c) + ", 1)");
  q.ParamByName("caixa").SetString(NumeroCaixa(caixa));
  q.ParamByName("dono").SetString(dono);
  q.ParamByName("marca").SetString(sessao.Marca);
  q.ParamByName("sessao").SetInteger(sessao.Id);
  q.ParamByName("limite").SetInteger(limite.count());
  try {
    q.ExecSQL();
    return true;
  } catch (const EDatabaseError&) {
    if (!c.Connected() || !LeReserva(c, caixa)) throw;
    return false;
  }
}

std::string DonoPadrao(TConnection& c, const std::string& dono) {
  return dono.empty() ? SessaoDoCaixa(c).Marca : dono;
}

// `dono`'s hold written: renewed, or made where nobody holds the number
// (its row given back meanwhile); otherwise the other till's hold.
std::optional<TReserva> GravaOuLeReserva(TConnection& c, int caixa, const std::string& dono, milliseconds limite) {
  for (;;) {
    if (GravaReserva(c, caixa, dono, limite)) return std::nullopt;
    std::optional<TReserva> outra = LeReserva(c, caixa);
    if (!outra) {
      if (InsereReserva(c, caixa, dono, limite)) return std::nullopt;
      continue;
    }
    if (outra->Dono != dono) return outra;
  }
}

// The holder's renewal; raises ECaixaEmUso when another till took the
// number while this one was silent past its bound.
void RenovaNumero(TConnection& c, int caixa, const std::string& dono, milliseconds limite) {
  if (const std::optional<TReserva> outra = GravaOuLeReserva(c, caixa, dono, limite))
    throw ECaixaEmUso("número tomado pela sessão " + IntToStr(outra->Sessao) +
                      " do servidor da retaguarda enquanto este caixa estava sem sinal além do seu limite");
}

bool MesmaBase(const TConnectionParams& a, const TConnectionParams& b) {
  return a.Dialect == b.Dialect && a.Database == b.Database && a.Server == b.Server && a.Port == b.Port &&
         a.Socket == b.Socket && a.UserName == b.UserName;
}

// The number held for `eu` as ReservaNumeroCaixa says, with the bound
// `limite`; when the write that holds it was sent, by this program's clock.
Relogio::time_point Reserva(TConnection& retaguarda, int caixa, const std::string& eu, milliseconds limite,
                            const TAoEsperar& aoEsperar) {
  // The other holder as first seen, and when: a change of it is a sign of
  // life (its renewal, or another till that took it first).
  std::optional<TReserva> visto;
  Relogio::time_point desde;
  bool avisou = false;
  for (;;) {
    Relogio::time_point enviado = Relogio::now();
    const std::optional<TReserva> outra = GravaOuLeReserva(retaguarda, caixa, eu, limite);
    if (!outra) return enviado;
    if (!visto) {
      visto = outra;
      desde = Relogio::now();
    } else if (outra->Dono != visto->Dono || outra->Vez != visto->Vez) {
      throw ECaixaEmUso("número reservado pela sessão " + IntToStr(outra->Sessao) +
                        " do servidor da retaguarda, que segue renovando a reserva");
    }
    // The holder is taken for gone when the server shows it silent past
    // Tomada of its own bound, whatever this till's: then nothing it began
    // under its proof is still under way. Its session there, if the server
    // still lists it (a till stopped, or gone with its route, or killed
    // where the server has not noticed yet), is ended first. A session gone
    // with a server started again since must also not have come back within
    // kRetorno (or its bound, when shorter) of the first look, whatever its
    // silence while the server was away, since a living holder comes back
    // on a new session within a round.
    const bool semSessao = outra->Marca.empty() || retaguarda.TaggedSession(outra->Marca) != outra->Sessao;
    const bool reiniciado = semSessao && ReiniciadoDesde(retaguarda, outra->Silencio);
    const milliseconds retorno = std::min(kRetorno, milliseconds(outra->Limite));
    const milliseconds tomada = Tomada(milliseconds(outra->Limite));
    const bool calado = outra->Silencio > tomada.count();
    if (calado && (!reiniciado || Relogio::now() - desde >= retorno)) {
      // A session the server kept for a till gone holds nothing more; ended
      // before the number is written, since a till whose route died between
      // its renewal's write and its commit left that write holding the row.
      EncerraSessao(retaguarda, {outra->Sessao, outra->Marca});
      enviado = Relogio::now();
      if (!GravaReserva(retaguarda, caixa, eu, limite, &*outra)) continue;
      RegistraNoLog("Número do caixa " + NumeroCaixa(caixa) + ": a sessão " + IntToStr(outra->Sessao) +
                    " do servidor da retaguarda, que o reservava, " +
                    (semSessao && !reiniciado ? std::string("terminou com o servidor no ar e ") : std::string()) +
                    "estava sem sinal havia " + IntToStr(outra->Silencio / 1000) + " segundos (limite do seu caixa: " +
                    IntToStr(outra->Limite / 1000) + " segundos); número tomado.");
      return enviado;
    }
    if (!avisou) {
      avisou = true;
      const int64_t calar = std::max<int64_t>(tomada.count() - outra->Silencio, 0);
      const milliseconds resta(reiniciado ? std::max<int64_t>(retorno.count(), calar) : calar);
      RegistraNoLog("Número do caixa " + NumeroCaixa(caixa) + " reservado pela sessão " + IntToStr(outra->Sessao) +
                    " do servidor da retaguarda, sem sinal havia " + IntToStr(outra->Silencio) +
                    " ms (limite do seu caixa: " + IntToStr(outra->Limite / 1000) +
                    " segundos): aguardando se ele renova a reserva.");
      if (aoEsperar) aoEsperar(resta + Renovacao(milliseconds(outra->Limite)));
    }
    std::this_thread::sleep_for(kOlhada);
  }
}

// The screens close the back-office connection after each use: the number
// is held by a connection of its own to the same database, kept open for
// the life of the program, and renewed there from a thread of its own
// (Renovacao), which connects again by itself when the connection is lost
// (the server started again, a route that came back), so that the holder
// renews before any other till can take the number. The sale's steps never
// wait on that server themselves: they ask for a round of renewal and wait
// for what it found (ConfereNumeroCaixa).
struct TGuarda {
  std::mutex Trava;
  std::unique_ptr<TConnection> Conexao = std::make_unique<TConnection>();
  TConnectionParams Base;
  int Caixa = 0;
  // The holder this program is, kept for its life: the tag of its first
  // session that asked for the number.
  std::string Dono;
  // This program's own session that held it before, as it noted it: one
  // whose connection was lost (a route that died) may live on at the
  // server, which shows it is this program's by the tag given to it.
  TSessaoNoServidor Anterior;
  // Until when, by this program's clock, the hold is proven (Janela from
  // the sending of the last renewal the server accepted): kSempre where no
  // number is held; 0 once the session that made it is let go and once the
  // number is lost. Read by the sale's steps without Trava, which a
  // renewal holds while the server takes its time.
  static constexpr Relogio::rep kSempre = std::numeric_limits<Relogio::rep>::max();
  std::atomic<Relogio::rep> ProvadoAte{kSempre};
  // The back office found away: a round of renewal could not connect to
  // its server for a session of its own (a new one, after the last). The
  // till sells on its own database meanwhile, and its steps wait for no
  // server, until a renewal is accepted again. Read without Trava.
  std::atomic<bool> Fora{false};
  // Another till took the number while this one was silent: nothing more
  // is done with it.
  std::optional<ECaixaEmUso> Perdido;
  // Why the last renewal failed (logged once for each failure in a row).
  std::string Falha;
  // The renewal (under Trava): its thread, woken by Acorda for a round
  // asked for now (Pedido) or for its end (Fim); the rounds it ended, and
  // whether one is under way, for the steps that wait on Decidiu.
  std::thread Renovador;
  std::condition_variable Acorda, Decidiu;
  bool Pedido = false, EmRodada = false, Fim = false;
  uint64_t Rodadas = 0;

  ~TGuarda() { Para(); }

  milliseconds Limite() const { return ::Limite(Base); }

  // Whether the till may act under its number now on its proof.
  bool Provada() const {
    const Relogio::rep ate = ProvadoAte;
    return ate == kSempre || Relogio::now().time_since_epoch().count() < ate;
  }
  // Under Trava: the hold proven by a write the server accepted, sent then.
  void Prova(Relogio::time_point enviado) { ProvadoAte = (enviado + Janela(Limite())).time_since_epoch().count(); }

  // Under Trava: the session let go; a window it proved ends first.
  void Solta() {
    if (Caixa != 0) ProvadoAte = 0;
    Conexao->Close();
  }

  // Under Trava: no number held any more (its session let go first).
  void Larga() {
    Solta();
    Caixa = 0;
    Anterior = {};
    ProvadoAte = kSempre;
    Fora = false;
  }

  // Under Trava: the number held by another till; nothing more is done
  // with it until the program ends (LiberaNumeroCaixa).
  void Recusa(const ECaixaEmUso& e) {
    // Neither the proof nor an outage lets a step past from here.
    ProvadoAte = 0;
    Fora = false;
    if (!Perdido) Perdido = e;
    Solta();
    Decidiu.notify_all();
  }

  // Under Trava: the back office found away (`causa`), logged once (the
  // screen shows it: RetaguardaFora).
  void FicaFora(const std::string& causa) {
    if (Fora.exchange(true)) return;
    RegistraNoLog("Retaguarda fora do alcance deste caixa (" + causa + "): o caixa segue vendendo com a sua própria "
                  "base, sem o que depende da retaguarda, e tenta renovar a reserva do número " + NumeroCaixa(Caixa) +
                  " a cada " + IntToStr(Renovacao(Limite()).count()) + " ms.");
  }

  // Under Trava: the hold renewed on the session open (`novaSessao`: one
  // just opened after the last was lost); the back office, when it was
  // away, back (logged once).
  void Renova(bool novaSessao = false) {
    const Relogio::time_point enviado = Relogio::now();
    RenovaNumero(*Conexao, Caixa, Dono, Limite());
    Prova(enviado);
    if (novaSessao || !Falha.empty())
      RegistraNoLog("Reserva do número do caixa " + NumeroCaixa(Caixa) + " na retaguarda renovada de novo" +
                    (novaSessao ? ", numa sessão nova" : "") +
                    (Falha.empty() ? std::string(".") : " (a anterior falhou: " + Falha + ")."));
    Falha.clear();
    Decidiu.notify_all();
    if (Fora.exchange(false))
      RegistraNoLog("Retaguarda de volta: o caixa " + NumeroCaixa(Caixa) + " tem o seu número e volta a usar a "
                    "retaguarda.");
  }

  // Under Trava: the number taken on a new session. This program's own
  // session that held it before is ended first, when the server shows it
  // is still that session (it holds the tag given to it), so that nothing
  // it held waits for the server to see it gone.
  void Reconecta() {
    if (!Conexao->Connected()) Conexao->Open(ParametrosDaGuarda(Base));
    try {
      if (Anterior.Id != 0) EncerraSessao(*Conexao, Anterior);
      Renova(true);
      Anterior = SessaoDoCaixa(*Conexao);
    } catch (...) {
      Solta();
      throw;
    }
  }

  // Under Trava: the hold renewed; on a new session, at once, when the
  // last was lost (a holder woken after a long silence learns at once
  // whether its number was taken meanwhile).
  void RenovaOuReconecta() {
    if (Conexao->Connected()) try {
        Renova();
        return;
      } catch (const ECaixaEmUso&) {
        throw;
      } catch (const std::exception&) {
        if (Conexao->Connected()) throw;
        ProvadoAte = 0;
      }
    Reconecta();
  }

  // Under Trava: the number found taken by another till. The screen stops
  // the till as it would refuse one at its start (unless the number was
  // given back meanwhile: the program ending).
  void Perde(const ECaixaEmUso& e) {
    Recusa(e);
    const int caixa = Caixa;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, caixa, e] {
          {
            const std::lock_guard trava(Trava);
            if (!Perdido) return;
          }
          RecusaCaixa(caixa, e);
        },
        Qt::QueuedConnection);
  }

  // Under Trava: a renewal that failed noted (in the log once for each
  // failure in a row). The next try is on a new session, never on this
  // one: a failure the database layer does not take for a lost answer
  // leaves the session open here, though the server may have ended it
  // (another till took the number while this one was silent), and only a
  // new session learns what the server holds now.
  void Falhou(const std::string& causa) {
    if (Falha.empty())
      RegistraNoLog("Reserva do número do caixa " + NumeroCaixa(Caixa) + " na retaguarda não renovada: " + causa +
                    "; tentando de novo numa sessão nova.");
    Falha = causa;
    Solta();
  }

  // Under Trava, held again on return: a new connection for the renewal,
  // opened with Trava free, so that a way to the server that does not
  // answer holds no step meanwhile; kept when the guard has none by then (a
  // step may have opened one). Its failure raised.
  void AbreSemTrava(std::unique_lock<std::mutex>& trava) {
    const TConnectionParams base = Base;
    auto nova = std::make_unique<TConnection>();
    trava.unlock();
    std::exception_ptr falha;
    try {
      nova->Open(ParametrosDaGuarda(base));
    } catch (...) {
      falha = std::current_exception();
    }
    trava.lock();
    if (falha) std::rethrow_exception(falha);
    if (!Conexao->Connected() && MesmaBase(Base, base)) Conexao.swap(nova);
  }

  // Under Trava: one round of renewal, on the session open, and on a new
  // one when that fails or there is none (a holder woken after a long
  // silence learns at once whether its number was taken meanwhile). Only a
  // new session that cannot connect finds the back office away: a session
  // that failed may be one another till ended, the server running, and a
  // server that takes a connection is there, however slow.
  void Rodada(std::unique_lock<std::mutex>& trava) {
    if (Conexao->Connected()) try {
        Renova();
        return;
      } catch (const ECaixaEmUso& e) {
        Perde(e);
        return;
      } catch (const std::exception& e) {
        Falhou(e.what());
      }
    try {
      AbreSemTrava(trava);
    } catch (const std::exception& e) {
      Falhou(e.what());
      if (Caixa != 0) FicaFora(e.what());
      return;
    }
    // Connected, the server is there: a renewal that fails now (a server
    // slow to answer) is no outage, and proves nothing either.
    if (Caixa == 0 || Perdido || Fim) return;
    try {
      Reconecta();
    } catch (const ECaixaEmUso& e) {
      Perde(e);
    } catch (const std::exception& e) {
      Falhou(e.what());
    }
  }

  // The renewal running, from the first number taken until Para.
  void IniciaRenovacao() {
    if (Renovador.joinable()) return;
    Fim = false;
    Renovador = std::thread([this] {
      std::unique_lock trava(Trava);
      for (;;) {
        Acorda.wait_for(trava, Renovacao(Limite()), [this] { return Fim || Pedido; });
        if (Fim) return;
        Pedido = false;
        if (Caixa == 0 || Perdido) continue;
        EmRodada = true;
        Rodada(trava);
        EmRodada = false;
        ++Rodadas;
        Decidiu.notify_all();
      }
    });
  }

  // Under Trava: the number given back (the row of this holder deleted),
  // when this till holds it on a connection still open.
  void Devolve() {
    if (!Conexao->Connected() || Caixa == 0 || Perdido) return;
    try {
      TQuery q(Conexao.get(), "delete from quorsys_caixas where caixa = :caixa and dono = :dono");
      q.ParamByName("caixa").SetString(NumeroCaixa(Caixa));
      q.ParamByName("dono").SetString(Dono);
      q.ExecSQL();
    } catch (const std::exception& e) {
      RegistraNoLog("Reserva do número do caixa " + NumeroCaixa(Caixa) + " não devolvida à retaguarda: " + e.what());
    }
  }

  // Called with Trava free.
  void Para() {
    {
      const std::lock_guard trava(Trava);
      Fim = true;
    }
    Acorda.notify_all();
    if (Renovador.joinable()) Renovador.join();
  }
};

TGuarda& Guarda() {
  static TGuarda guarda;
  return guarda;
}

// Asked again at every opening of the back office: the hold renewed, or
// taken on a new session when the guard has none.
void ReservaNaGuarda(const TConnectionParams& base, int caixa, const TAoEsperar& aoEsperar) {
  TGuarda& guarda = Guarda();
  if (guarda.Perdido) throw *guarda.Perdido;
  // Another number: the one held given back, and this one asked for.
  // Another back office or another way to it: asked for there by the same
  // holder, which has its row at once on the same database by another way;
  // the old way, which may be dead, is only let go (a hold left on another
  // back office ends with its silence), so that the step asking waits on
  // no server but its own.
  if (guarda.Caixa != 0 && (!MesmaBase(guarda.Base, base) || guarda.Caixa != caixa)) {
    if (MesmaBase(guarda.Base, base)) guarda.Devolve();
    guarda.Larga();
  }
  if (guarda.Caixa != 0) {
    guarda.Base = base;
    try {
      guarda.RenovaOuReconecta();
      return;
    } catch (const ECaixaEmUso& e) {
      guarda.Recusa(e);
      throw;
    }
  }
  guarda.Base = base;
  guarda.Conexao->Open(ParametrosDaGuarda(base));
  try {
    // The holder this program is, named before its first write: a write
    // whose answer was lost (the server gone meanwhile) leaves a row that
    // the next try takes as its own at once.
    if (guarda.Dono.empty()) guarda.Dono = DonoPadrao(*guarda.Conexao, {});
    CriaTabela(*guarda.Conexao);
    const Relogio::time_point enviado = Reserva(*guarda.Conexao, caixa, guarda.Dono, guarda.Limite(), aoEsperar);
    guarda.Caixa = caixa;
    guarda.Prova(enviado);
  } catch (...) {
    // Not held: nothing of this till's asking stays at the server.
    guarda.Solta();
    throw;
  }
  // Held from here (the session tagged as its holder): renewed, on a new
  // session when this one is lost, whatever fails next.
  guarda.Anterior = {guarda.Conexao->SessionId(), guarda.Conexao->SessionTag()};
  guarda.IniciaRenovacao();
}

}  // namespace

std::string MensagemCaixaEmUso(int caixa) {
  return "O caixa número " + NumeroCaixa(caixa) +
         " já está aberto em outro computador ligado à retaguarda.\r\nCada caixa precisa de um número próprio "
         "(COD_CAIXA): dois caixas com o mesmo número trocam as vendas e as pré-vendas entre si.\r\nFeche o outro "
         "caixa ou mude o número deste nas configurações.\r\n O sistema será finalizado!";
}

TOwnTable TabelaDeReservas(TSqlDialect dialeto) {
  if (dialeto == TSqlDialect::sdMySQL)
    return {"quorsys_caixas",
            {"create table quorsys_caixas (caixa varchar(3) not null primary key, dono varchar(64) not null,"
             " marca varchar(64) not null, sessao bigint not null, limite integer not null,"
             " renovado datetime(3) not null, vez bigint not null) engine=InnoDB"}};
  return {"quorsys_caixas",
          {"create table quorsys_caixas (caixa varchar(3) not null primary key, dono varchar(64) not null,"
           " marca varchar(64) not null, sessao bigint not null, limite integer not null,"
           " renovado timestamp not null, vez bigint not null)"}};
}

void ReservaNumeroCaixa(TConnection& retaguarda, int caixa, const std::string& dono, const TAoEsperar& aoEsperar) {
  if (retaguarda.Dialect() == TSqlDialect::sdSQLite) return;
  CriaTabela(retaguarda);
  Reserva(retaguarda, caixa, DonoPadrao(retaguarda, dono), Limite(retaguarda), aoEsperar);
}

void LiberaNumeroCaixa() {
  TGuarda& guarda = Guarda();
  guarda.Para();
  const std::lock_guard trava(guarda.Trava);
  // Given back, the number is free at once for the next till that asks.
  guarda.Devolve();
  guarda.Larga();
  guarda.Dono.clear();
  guarda.Perdido.reset();
  guarda.Falha.clear();
}

void ReservaNaRetaguarda(TConnection& retaguarda, int caixa, const TAoEsperar& aoEsperar) {
  if (retaguarda.Dialect() == TSqlDialect::sdSQLite) return;
  const std::lock_guard trava(Guarda().Trava);
  ReservaNaGuarda(retaguarda.Params(), caixa, aoEsperar);
  // What tills that are gone left prepared holds no document past here.
  ConcluiSemDono(*Guarda().Conexao);
}

void RecusaCaixa(int caixa, const ECaixaEmUso& e) {
  // Refused once: a work that met the refusal too, meanwhile or while the
  // message is shown, ends with it.
  static bool recusando = false;
  if (Application::Terminated() || recusando) return;
  recusando = true;
  {
    // No step does more with the number from here, whichever is under way
    // as the message shows; what this till still holds of it is given back
    // as the program ends (LiberaNumeroCaixa).
    TGuarda& guarda = Guarda();
    const std::lock_guard trava(guarda.Trava);
    guarda.Recusa(e);
  }
  RegistraNoLog(MensagemCaixaEmUso(caixa) + " (" + e.what() + ")");
  KDialog(MensagemCaixaEmUso(caixa), "QuorSys", tdtErro, false, 0);
  recusando = false;
  Application::SetExitCode(1);
  Application::Terminate();
}

void ConfereNumeroCaixa(const std::function<void()>& aoRenovar, bool exigeRetaguarda) {
  TGuarda& guarda = Guarda();
  if (guarda.Provada() || (!exigeRetaguarda && guarda.Fora)) return;
  if (aoRenovar) aoRenovar();
  // Past its window (the program stopped or suspended, its back office away
  // or slow): a round of renewal asked for now, and waited for. The lock
  // waits at most for the answer to a renewal under way (the number's
  // connection's own time-out); the round, for a new session besides.
  std::unique_lock trava(guarda.Trava);
  const uint64_t rodada = guarda.Rodadas + 1;
  guarda.Pedido = true;
  guarda.Acorda.notify_all();
  guarda.Decidiu.wait_for(trava, guarda.Limite(), [&] {
    return guarda.Perdido || guarda.Provada() || (exigeRetaguarda ? guarda.Rodadas >= rodada : guarda.Fora.load());
  });
  if (guarda.Perdido) throw *guarda.Perdido;
  if (guarda.Provada() || (!exigeRetaguarda && guarda.Fora)) return;
  throw ENumeroNaoConfirmado("a reserva do número do caixa " + NumeroCaixa(guarda.Caixa) +
                             " na retaguarda não foi renovada" +
                             (guarda.Falha.empty() ? std::string(" a tempo") : ": " + guarda.Falha));
}

bool RetaguardaFora() { return Guarda().Fora; }

void ConfereCaixaUnico(TConnection& retaguarda, int caixa) {
  try {
    ReservaNaRetaguarda(retaguarda, caixa);
  } catch (const ECaixaEmUso& e) {
    retaguarda.Close();
    RecusaCaixa(caixa, e);
    throw;
  } catch (...) {
    // Not known to hold its number: the till works without the back office.
    retaguarda.Close();
    throw;
  }
}
