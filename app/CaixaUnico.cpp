#include "app/CaixaUnico.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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
// that watches it (with its own) sees it renewed well within its bound.
constexpr milliseconds kRenovacao{500};
// A look at the holder while a till watches it.
constexpr milliseconds kOlhada{100};

// How long the holder of a number may be silent before a till takes it for
// gone: twice the TempoLimite of the back office (5 seconds where the
// connection has none).
milliseconds Limite(const TConnection& c) {
  const int tempoLimite = c.Params().AnswerTimeout > 0 ? c.Params().AnswerTimeout : 5;
  return std::chrono::seconds(2 * tempoLimite);
}

// Another session of the back office that holds the number, or asks for it
// (Firebird), as the server shows it: its id and, when the server shows when
// it last gave a sign of life (ended a statement, on MariaDB; renewed its
// note, on Firebird), that moment and how long ago it was, in milliseconds
// by the server's clock. No sign: the server shows none (a statement of it
// under way, a session that went meanwhile).
struct TOutraSessao {
  int64_t Id = 0;
  std::optional<int64_t> Sinal, Silencio;
};

// A MariaDB lock is of the server: its name carries the database, so that
// two shops' back offices on one server do not meet. Names are at most 64
// characters; the number comes first, so it is never cut.
const std::string kTravaMySQL = "LEFT(CONCAT('quorsys caixa ', :caixa, ' ', IFNULL(DATABASE(), '')), 64)";

// The number held by this session (renewed: the statement is its sign of
// life), or taken when free; otherwise the session that holds it. A
// session's sign is the end of its last statement: an idle session's
// PROCESSLIST time.
std::vector<TOutraSessao> PedeMySQL(TConnection& c, int caixa) {
  TQuery q(&c, "SELECT CASE WHEN IS_USED_LOCK(" + kTravaMySQL + ") = CONNECTION_ID() THEN 1 ELSE GET_LOCK(" +
                   kTravaMySQL + ", 0) END AS TOMADO, IS_USED_LOCK(" + kTravaMySQL + ") AS SESSAO");
  q.ParamByName("caixa").SetString(NumeroCaixa(caixa));
  q.Open();
  if (q.FieldByName("TOMADO").IsNull())
    throw EDatabaseError("a retaguarda não reservou o número do caixa (GET_LOCK sem resposta)");
  if (q.FieldByName("TOMADO").AsInteger() == 1) return {};
  TOutraSessao outra;
  if (q.FieldByName("SESSAO").IsNull()) return {outra};  // let go meanwhile
  outra.Id = q.FieldByName("SESSAO").AsInteger();
  TQuery dono(&c,
              "SELECT COMMAND, TIME_MS, UNIX_TIMESTAMP(SYSDATE(3)) * 1000 - TIME_MS AS SINAL"
              " FROM INFORMATION_SCHEMA.PROCESSLIST WHERE ID = :id");
  dono.ParamByName("id").SetInteger(outra.Id);
  dono.Open();
  if (!dono.IsEmpty() && dono.FieldByName("COMMAND").AsString() == "Sleep") {
    outra.Sinal = static_cast<int64_t>(dono.FieldByName("SINAL").AsFloat());
    outra.Silencio = static_cast<int64_t>(dono.FieldByName("TIME_MS").AsFloat());
  }
  return {outra};
}

// Firebird has no lock of a session: a session asks for the number by
// noting it in its context (QUORSYS_PEDIDO), with the server's time as its
// sign of life (QUORSYS_VIVO), and looks after for the others that noted it
// (MON$CONTEXT_VARIABLES; the tills connect as one user, who sees the
// sessions of that user): with none, it holds the number (QUORSYS_CAIXA).
// Two sessions asking at once both see the other, never neither. A session
// that holds it renews its sign and looks no more: it is never refused by
// one that asks.
std::vector<TOutraSessao> PedeFirebird(TConnection& c, int caixa) {
  TQuery nota(&c,
              "SELECT RDB$GET_CONTEXT('USER_SESSION', 'QUORSYS_CAIXA') AS TOMADO,"
              " RDB$SET_CONTEXT('USER_SESSION', 'QUORSYS_PEDIDO', :caixa) AS PEDIDO,"
              " RDB$SET_CONTEXT('USER_SESSION', 'QUORSYS_VIVO', CAST(CURRENT_TIMESTAMP AS VARCHAR(24))) AS VIVO"
              " FROM RDB$DATABASE");
  nota.ParamByName("caixa").SetString(NumeroCaixa(caixa));
  nota.Open();
  if (nota.FieldByName("TOMADO").AsString() == NumeroCaixa(caixa)) return {};
  TQuery outras(&c,
                "SELECT N.MON$ATTACHMENT_ID AS SESSAO,"
                " DATEDIFF(MILLISECOND FROM TIMESTAMP '2000-01-01 00:00:00' TO CAST(V.MON$VARIABLE_VALUE AS"
                " TIMESTAMP)) AS SINAL,"
                " DATEDIFF(MILLISECOND FROM CAST(V.MON$VARIABLE_VALUE AS TIMESTAMP) TO CURRENT_TIMESTAMP) AS SILENCIO"
                " FROM MON$CONTEXT_VARIABLES N LEFT JOIN MON$CONTEXT_VARIABLES V"
                " ON V.MON$ATTACHMENT_ID = N.MON$ATTACHMENT_ID AND V.MON$VARIABLE_NAME = 'QUORSYS_VIVO'"
                " WHERE N.MON$VARIABLE_NAME IN ('QUORSYS_CAIXA', 'QUORSYS_PEDIDO') AND N.MON$VARIABLE_VALUE = :caixa"
                " AND N.MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
  outras.ParamByName("caixa").SetString(NumeroCaixa(caixa));
  std::map<int64_t, TOutraSessao> porSessao;
  for (outras.Open(); !outras.Eof(); outras.Next()) {
    TOutraSessao& o = porSessao[outras.FieldByName("SESSAO").AsInteger()];
    o.Id = outras.FieldByName("SESSAO").AsInteger();
    if (!outras.FieldByName("SINAL").IsNull()) {
      o.Sinal = outras.FieldByName("SINAL").AsInteger();
      o.Silencio = outras.FieldByName("SILENCIO").AsInteger();
    }
  }
  if (porSessao.empty()) {
    TQuery toma(&c, "SELECT RDB$SET_CONTEXT('USER_SESSION', 'QUORSYS_CAIXA', :caixa) FROM RDB$DATABASE");
    toma.ParamByName("caixa").SetString(NumeroCaixa(caixa));
    toma.Open();
    return {};
  }
  std::vector<TOutraSessao> lista;
  for (auto& [id, o] : porSessao) lista.push_back(o);
  return lista;
}

std::vector<TOutraSessao> PedeNumero(TConnection& c, int caixa) {
  switch (c.Dialect()) {
    case TSqlDialect::sdMySQL: return PedeMySQL(c, caixa);
    case TSqlDialect::sdFirebird: return PedeFirebird(c, caixa);
    case TSqlDialect::sdSQLite: break;  // a file of this till alone
  }
  return {};
}

// Whether the server still shows the session `id` holding (or asking for)
// the number: the only session a till ends for its number.
bool MostraComONumero(TConnection& c, int caixa, int64_t id) {
  TQuery q(&c, c.Dialect() == TSqlDialect::sdMySQL
                   ? "SELECT IS_USED_LOCK(" + kTravaMySQL + ") = :id AS DELE"
                   : std::string("SELECT COUNT(*) AS DELE FROM MON$CONTEXT_VARIABLES WHERE MON$ATTACHMENT_ID = :id"
                                 " AND MON$VARIABLE_NAME IN ('QUORSYS_CAIXA', 'QUORSYS_PEDIDO')"
                                 " AND MON$VARIABLE_VALUE = :caixa"));
  q.ParamByName("caixa").SetString(NumeroCaixa(caixa));
  q.ParamByName("id").SetInteger(id);
  q.Open();
  return !q.FieldByName("DELE").IsNull() && q.FieldByName("DELE").AsInteger() > 0;
}

// The screens close the back-office connection after each use: the number
// is held by a connection of its own to the same database, kept open for
// the life of the program, and renewed there from a thread of its own
// (kRenovacao), so that another till that finds it held sees it live.
struct TGuarda {
  std::mutex Trava;
  TConnection Conexao;
  int Caixa = 0;
  // This program's own session that held it before, as it noted it: one
  // whose connection was lost (a route that died) may live on at the
  // server, which shows it is this program's by the tag given to it.
  TSessaoNoServidor Anterior;
  // The renewal (under Trava).
  std::thread Renovacao;
  std::condition_variable Acorda;
  bool Fim = false;

  ~TGuarda() { Para(); }

  // The renewal running, from the first number taken until Para.
  void Renova() {
    if (Renovacao.joinable()) return;
    Fim = false;
    Renovacao = std::thread([this] {
      std::unique_lock trava(Trava);
      while (!Acorda.wait_for(trava, kRenovacao, [this] { return Fim; })) {
        if (!Conexao.Connected() || Caixa == 0) continue;
        try {
          ReservaNumeroCaixa(Conexao, Caixa);
        } catch (const std::exception& e) {
          // Not renewed, the hold is let go of with its session: the next
          // opening of the back office takes the number again
          // (ReservaNaGuarda), and the log says it once.
          RegistraNoLog("Reserva do número do caixa " + NumeroCaixa(Caixa) + " na retaguarda não renovada: " + e.what());
          Conexao.Close();
        }
      }
    });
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

bool MesmaBase(const TConnectionParams& a, const TConnectionParams& b) {
  return a.Dialect == b.Dialect && a.Database == b.Database && a.Server == b.Server && a.Port == b.Port &&
         a.Socket == b.Socket && a.UserName == b.UserName;
}

// The number taken on a new session. This program's own session that held
// it before is ended first, when the server shows it is still that session
// (it holds the tag given to it), so that the number is not waited for;
// another till's session is ended only as ReservaNumeroCaixa says.
void TomaNumero(TGuarda& guarda, int caixa) {
  if (guarda.Anterior.Id != 0) EncerraSessao(guarda.Conexao, guarda.Anterior);
  ReservaNumeroCaixa(guarda.Conexao, caixa);
  guarda.Anterior = SessaoNoServidor(guarda.Conexao);
}

// Asked again at every opening of the back office: a guard whose session
// was lost (the server restarted, the network failed) lost the number with
// it, and takes it again on a new session.
void ReservaNaGuarda(const TConnectionParams& base, int caixa) {
  TGuarda& guarda = Guarda();
  if (guarda.Conexao.Connected() && (!MesmaBase(guarda.Conexao.Params(), base) || guarda.Caixa != caixa)) {
    guarda.Conexao.Close();
    guarda.Anterior = {};
  }
  if (guarda.Conexao.Connected()) {
    try {
      ReservaNumeroCaixa(guarda.Conexao, caixa);
      return;
    } catch (const ECaixaEmUso&) {
      throw;
    } catch (const std::exception& e) {
      RegistraNoLog("Reserva do número do caixa " + NumeroCaixa(caixa) + " na retaguarda perdida: " + e.what());
      guarda.Conexao.Close();
    }
  }
  guarda.Caixa = 0;
  guarda.Conexao.Open(base);
  try {
    TomaNumero(guarda, caixa);
  } catch (...) {
    // Not held: nothing of this till's asking stays at the server.
    guarda.Conexao.Close();
    throw;
  }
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

void ReservaNumeroCaixa(TConnection& retaguarda, int caixa) {
  if (retaguarda.Dialect() == TSqlDialect::sdSQLite) return;
  const milliseconds limite = Limite(retaguarda);
  // The first sign of life seen of each other session: a later one is its
  // till renewing its hold. A sign read on MariaDB may differ from the one
  // before by a little without a statement between: half a renewal is none.
  std::map<int64_t, int64_t> primeiros;
  const Relogio::time_point inicio = Relogio::now();
  for (;;) {
    // The moment of the look, not of its answer: a slow answer must not
    // make a look taken within the bound count as one past it.
    const Relogio::time_point olhada = Relogio::now();
    const std::vector<TOutraSessao> outras = PedeNumero(retaguarda, caixa);
    if (outras.empty()) return;
    bool encerrou = false;
    for (const TOutraSessao& o : outras) {
      if (o.Id == 0 || !o.Sinal) continue;
      const auto [primeiro, novo] = primeiros.emplace(o.Id, *o.Sinal);
      if (!novo && *o.Sinal > primeiro->second + kRenovacao.count() / 2)
        throw ECaixaEmUso("número reservado pela sessão " + IntToStr(o.Id) +
                          " do servidor da retaguarda, que segue renovando a reserva");
      if (*o.Silencio < limite.count() || !MostraComONumero(retaguarda, caixa, o.Id)) continue;
      // Its till is gone (a power cut, a route that died): the server
      // kept its session, which holds the number for nothing.
      RegistraNoLog("Número do caixa " + NumeroCaixa(caixa) + ": a sessão " + IntToStr(o.Id) +
               " do servidor da retaguarda, que o reservava, estava sem sinal havia " + IntToStr(*o.Silencio / 1000) +
               " segundos; encerrada.");
      retaguarda.EndSession(o.Id);
      encerrou = true;
    }
    if (encerrou) continue;
    // The server showed the other session neither renewing nor silent for
    // that long (a statement of it under way all along, or no sign at all):
    // not shown gone, it is taken as running. A silent one would have shown
    // its silence past the bound in a look taken after the bound.
    if (olhada - inicio > limite) {
      int64_t id = 0;
      for (const TOutraSessao& o : outras) id = std::max(id, o.Id);
      throw ECaixaEmUso("número reservado pela sessão " + IntToStr(id) +
                        " do servidor da retaguarda, que não se mostrou parada");
    }
    std::this_thread::sleep_for(kOlhada);
  }
}

void LiberaNumeroCaixa() {
  TGuarda& guarda = Guarda();
  guarda.Para();
  const std::lock_guard trava(guarda.Trava);
  guarda.Conexao.Close();
  guarda.Caixa = 0;
  guarda.Anterior = {};
}

void ReservaNaRetaguarda(TConnection& retaguarda, int caixa) {
  if (retaguarda.Dialect() == TSqlDialect::sdSQLite) return;
  const std::lock_guard trava(Guarda().Trava);
  ReservaNaGuarda(retaguarda.Params(), caixa);
  // What tills that are gone left prepared holds no document past here.
  ConcluiSemDono(Guarda().Conexao);
}

void RecusaCaixa(int caixa, const ECaixaEmUso& e) {
  LiberaNumeroCaixa();
  RegistraNoLog(MensagemCaixaEmUso(caixa) + " (" + e.what() + ")");
  KDialog(MensagemCaixaEmUso(caixa), "QuorSys", tdtErro, false, 0);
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
