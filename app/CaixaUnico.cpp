#include "app/CaixaUnico.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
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

// The holder renews its hold this often, whatever its TempoLimite: a till
// that watches it sees it renewed well within any bound.
constexpr milliseconds kRenovacao{500};
// A look at the holder while a till watches it.
constexpr milliseconds kOlhada{100};
// How long a holder whose session the server no longer has (its program
// ended, or the server started again, however long ago) is given, from
// the first look at it, to come back on a new one and renew, as a living
// holder does within a renewal or two.
constexpr milliseconds kRetorno{5000};

// How long a holder of a number may be silent before another till takes
// it for gone: twice its own TempoLimite (5 seconds where its connection
// has none), noted with its hold.
milliseconds Limite(const TConnection& c) {
  const int tempoLimite = c.Params().AnswerTimeout > 0 ? c.Params().AnswerTimeout : 5;
  return std::chrono::seconds(2 * tempoLimite);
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

// The hold of `dono` renewed, on this session and with this connection's
// bound; or, with `deQuem` (the holder and renewals another till's hold was
// seen with), taken over from that holder as long as it has not renewed
// since. Whether the row was changed.
bool GravaReserva(TConnection& c, int caixa, const std::string& dono, const TReserva* deQuem = nullptr) {
  const TSessaoNoServidor sessao = SessaoDoCaixa(c);
  TQuery q(&c, "update quorsys_caixas set dono = :dono, marca = :marca, sessao = :sessao, limite = :limite,"
               " renovado = " + Agora(c) + ", vez = vez + 1 where caixa = :caixa and dono = :antes" +
                   (deQuem ? " and vez = :vez" : ""));
  q.ParamByName("dono").SetString(dono);
  q.ParamByName("marca").SetString(sessao.Marca);
  q.ParamByName("sessao").SetInteger(sessao.Id);
  q.ParamByName("limite").SetInteger(Limite(c).count());
  q.ParamByName("caixa").SetString(NumeroCaixa(caixa));
  q.ParamByName("antes").SetString(deQuem ? deQuem->Dono : dono);
  if (deQuem) q.ParamByName("vez").SetInteger(deQuem->Vez);
  return q.ExecSQL() == 1;
}

// The number taken where nobody holds it; false when another till took it
// first.
bool InsereReserva(TConnection& c, int caixa, const std::string& dono) {
  const TSessaoNoServidor sessao = SessaoDoCaixa(c);
  TQuery q(&c, "insert into quorsys_caixas (caixa, dono, marca, sessao, limite, renovado, vez)"
               " values (:caixa, :dono, :marca, :sessao, :limite, " + Agora(c) + ", 1)");
  q.ParamByName("caixa").SetString(NumeroCaixa(caixa));
  q.ParamByName("dono").SetString(dono);
  q.ParamByName("marca").SetString(sessao.Marca);
  q.ParamByName("sessao").SetInteger(sessao.Id);
  q.ParamByName("limite").SetInteger(Limite(c).count());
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
std::optional<TReserva> GravaOuLeReserva(TConnection& c, int caixa, const std::string& dono) {
  for (;;) {
    if (GravaReserva(c, caixa, dono)) return std::nullopt;
    std::optional<TReserva> outra = LeReserva(c, caixa);
    if (!outra) {
      if (InsereReserva(c, caixa, dono)) return std::nullopt;
      continue;
    }
    if (outra->Dono != dono) return outra;
  }
}

// The holder's renewal; raises ECaixaEmUso when another till took the
// number while this one was silent past its bound.
void RenovaNumero(TConnection& c, int caixa, const std::string& dono) {
  if (const std::optional<TReserva> outra = GravaOuLeReserva(c, caixa, dono))
    throw ECaixaEmUso("número tomado pela sessão " + IntToStr(outra->Sessao) +
                      " do servidor da retaguarda enquanto este caixa estava sem sinal além do seu limite");
}

bool MesmaBase(const TConnectionParams& a, const TConnectionParams& b) {
  return a.Dialect == b.Dialect && a.Database == b.Database && a.Server == b.Server && a.Port == b.Port &&
         a.Socket == b.Socket && a.UserName == b.UserName;
}

// The screens close the back-office connection after each use: the number
// is held by a connection of its own to the same database, kept open for
// the life of the program, and renewed there from a thread of its own
// (kRenovacao), which connects again by itself when the connection is lost
// (the server started again, a route that came back), so that the holder
// renews before any other till can take the number.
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
  // Another till took the number while this one was silent: nothing more
  // is done with it.
  std::optional<ECaixaEmUso> Perdido;
  // Why the last renewal failed (logged once for each failure in a row).
  std::string Falha;
  // The renewal (under Trava).
  std::thread Renovacao;
  std::condition_variable Acorda;
  bool Fim = false;

  ~TGuarda() { Para(); }

  // Under Trava: the number taken on a new session. This program's own
  // session that held it before is ended first, when the server shows it
  // is still that session (it holds the tag given to it), so that nothing
  // it held waits for the server to see it gone.
  void Reconecta() {
    if (!Conexao->Connected()) Conexao->Open(Base);
    try {
      if (Anterior.Id != 0) EncerraSessao(*Conexao, Anterior);
      RenovaNumero(*Conexao, Caixa, Dono);
      Anterior = SessaoDoCaixa(*Conexao);
    } catch (...) {
      Conexao->Close();
      throw;
    }
  }

  // Under Trava: the hold renewed; on a new session, at once, when the
  // last was lost (a holder woken after a long silence learns at once
  // whether its number was taken meanwhile). Whether it took a new one.
  // `aberta`: a new connection just opened for it, not yet holding;
  // `reconecta`: a lost one opened again here.
  bool RenovaOuReconecta(bool aberta = false, bool reconecta = true) {
    std::string perdida;
    if (Conexao->Connected() && !aberta) try {
        RenovaNumero(*Conexao, Caixa, Dono);
        return false;
      } catch (const ECaixaEmUso&) {
        throw;
      } catch (const std::exception& e) {
        if (Conexao->Connected() || !reconecta) throw;
        perdida = e.what();
      }
    Reconecta();
    RegistraNoLog("Reserva do número do caixa " + NumeroCaixa(Caixa) +
                  " na retaguarda renovada de novo, numa sessão nova" +
                  (perdida.empty() ? std::string(".") : " (a anterior foi perdida: " + perdida + ")."));
    return true;
  }

  // Under Trava: one renewal.
  void RenovaUmaVez(bool aberta) {
    try {
      if (!RenovaOuReconecta(aberta, false) && !Falha.empty())
        RegistraNoLog("Reserva do número do caixa " + NumeroCaixa(Caixa) + " na retaguarda renovada de novo.");
      Falha.clear();
    } catch (const ECaixaEmUso& e) {
      Perdido = e;
      Conexao->Close();
      // The screen stops the till as it would refuse one at its start
      // (unless the number was given back meanwhile: the program ending).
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
    } catch (const std::exception& e) {
      if (Falha.empty())
        RegistraNoLog("Reserva do número do caixa " + NumeroCaixa(Caixa) + " na retaguarda não renovada: " +
                      e.what() + "; tentando de novo a cada meio segundo.");
      Falha = e.what();
      // The next try is on a new session, never on this one: a failure the
      // database layer does not take for a lost answer leaves the session
      // open here, though the server may have ended it (another till took
      // the number while this one was silent), and only a new session
      // learns what the server holds now.
      Conexao->Close();
    }
  }

  // Under Trava, held again on return: a new connection for the renewal,
  // opened with Trava free, so that a way to the server that does not
  // answer holds no step of the screen meanwhile; kept when the guard has
  // none by then (a step may have opened one), its failure logged once.
  // Whether it is the guard's now.
  bool AbreSemTrava(std::unique_lock<std::mutex>& trava) {
    const TConnectionParams base = Base;
    auto nova = std::make_unique<TConnection>();
    trava.unlock();
    std::string falha;
    try {
      nova->Open(base);
    } catch (const std::exception& e) {
      falha = e.what();
    }
    trava.lock();
    if (!falha.empty()) {
      if (Falha.empty())
        RegistraNoLog("Reserva do número do caixa " + NumeroCaixa(Caixa) + " na retaguarda não renovada: " + falha +
                      "; tentando de novo a cada meio segundo.");
      Falha = falha;
      return false;
    }
    if (Conexao->Connected() || !MesmaBase(Base, base)) return false;
    Conexao.swap(nova);
    return true;
  }

  // The renewal running, from the first number taken until Para.
  void Renova() {
    if (Renovacao.joinable()) return;
    Fim = false;
    Renovacao = std::thread([this] {
      std::unique_lock trava(Trava);
      while (!Acorda.wait_for(trava, kRenovacao, [this] { return Fim; })) {
        if (Caixa == 0 || Perdido) continue;
        if (Conexao->Connected()) RenovaUmaVez(false);
        // A session lost is replaced at once (a holder woken after a long
        // silence learns at once whether its number was taken meanwhile).
        if (!Conexao->Connected() && !Perdido && AbreSemTrava(trava) && Caixa != 0 && !Perdido && !Fim)
          RenovaUmaVez(true);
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
    if (Renovacao.joinable()) Renovacao.join();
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
  // Another back office, or another way to it, or another number: the
  // number held given back there, and asked for here by the same holder
  // (at once, on the same database by another way).
  if (guarda.Caixa != 0 && (!MesmaBase(guarda.Base, base) || guarda.Caixa != caixa)) {
    guarda.Devolve();
    guarda.Conexao->Close();
    guarda.Caixa = 0;
    guarda.Anterior = {};
  }
  guarda.Base = base;
  if (guarda.Caixa != 0) {
    try {
      guarda.RenovaOuReconecta();
      return;
    } catch (const ECaixaEmUso& e) {
      guarda.Perdido = e;
      guarda.Conexao->Close();
      throw;
    }
  }
  guarda.Conexao->Open(base);
  try {
    // The holder this program is, named before its first write: a write
    // whose answer was lost (the server gone meanwhile) leaves a row that
    // the next try takes as its own at once.
    if (guarda.Dono.empty()) guarda.Dono = DonoPadrao(*guarda.Conexao, {});
    ReservaNumeroCaixa(*guarda.Conexao, caixa, guarda.Dono, aoEsperar);
  } catch (...) {
    // Not held: nothing of this till's asking stays at the server.
    guarda.Conexao->Close();
    throw;
  }
  // Held from here (the session tagged as its holder): renewed, on a new
  // session when this one is lost, whatever fails next.
  guarda.Anterior = {guarda.Conexao->SessionId(), guarda.Conexao->SessionTag()};
  guarda.Caixa = caixa;
  guarda.Renova();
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
  const std::string eu = DonoPadrao(retaguarda, dono);
  // The other holder as first seen, and when: a change of it is a sign of
  // life (its renewal, or another till that took it first).
  std::optional<TReserva> visto;
  Relogio::time_point desde;
  bool avisou = false;
  for (;;) {
    const std::optional<TReserva> outra = GravaOuLeReserva(retaguarda, caixa, eu);
    if (!outra) return;
    if (!visto) {
      visto = outra;
      desde = Relogio::now();
    } else if (outra->Dono != visto->Dono || outra->Vez != visto->Vez) {
      throw ECaixaEmUso("número reservado pela sessão " + IntToStr(outra->Sessao) +
                        " do servidor da retaguarda, que segue renovando a reserva");
    }
    // Its session gone (its program ended, or the server started again), a
    // holder that lives comes back within kRetorno (or its bound, when
    // shorter), whatever its silence while the server was away; its
    // session there, silent past its own bound (stopped, or gone with its
    // route: the server kept its session), it is taken for gone.
    const bool semSessao = outra->Marca.empty() || retaguarda.TaggedSession(outra->Marca) != outra->Sessao;
    const milliseconds retorno = std::min(kRetorno, milliseconds(outra->Limite));
    if (semSessao ? Relogio::now() - desde >= retorno : outra->Silencio > outra->Limite) {
      // A session the server kept for a till gone holds nothing more; ended
      // before the number is written, since a till whose route died between
      // its renewal's write and its commit left that write holding the row.
      EncerraSessao(retaguarda, {outra->Sessao, outra->Marca});
      if (!GravaReserva(retaguarda, caixa, eu, &*outra)) continue;
      RegistraNoLog("Número do caixa " + NumeroCaixa(caixa) + ": a sessão " + IntToStr(outra->Sessao) +
                    " do servidor da retaguarda, que o reservava, estava sem sinal havia " +
                    IntToStr(outra->Silencio / 1000) + " segundos (limite do seu caixa: " +
                    IntToStr(outra->Limite / 1000) + " segundos); número tomado.");
      return;
    }
    if (!avisou) {
      avisou = true;
      const milliseconds resta =
          semSessao ? retorno : milliseconds(std::max<int64_t>(outra->Limite - outra->Silencio, 0));
      RegistraNoLog("Número do caixa " + NumeroCaixa(caixa) + " reservado pela sessão " + IntToStr(outra->Sessao) +
                    " do servidor da retaguarda, sem sinal havia " + IntToStr(outra->Silencio) +
                    " ms (limite do seu caixa: " + IntToStr(outra->Limite / 1000) +
                    " segundos): aguardando se ele renova a reserva.");
      if (aoEsperar) aoEsperar(resta + kRenovacao);
    }
    std::this_thread::sleep_for(kOlhada);
  }
}

void LiberaNumeroCaixa() {
  TGuarda& guarda = Guarda();
  guarda.Para();
  const std::lock_guard trava(guarda.Trava);
  // Given back, the number is free at once for the next till that asks.
  guarda.Devolve();
  guarda.Conexao->Close();
  guarda.Caixa = 0;
  guarda.Dono.clear();
  guarda.Anterior = {};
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
  LiberaNumeroCaixa();
  RegistraNoLog(MensagemCaixaEmUso(caixa) + " (" + e.what() + ")");
  KDialog(MensagemCaixaEmUso(caixa), "QuorSys", tdtErro, false, 0);
  recusando = false;
  Application::SetExitCode(1);
  Application::Terminate();
}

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
