#include "app/BaseRemota.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>
#include <random>
#include <set>

#include "app/ArquivoLog.h"
#include "app/Estado.h"
#include "app/modulo.h"
#include "platform/db/Database.h"

namespace {

// A server answers over a network, where an answer can be lost; a local
// file (SQLite, embedded Firebird) cannot lose one.
bool EmServidor(const TConnection& conexao) {
  return conexao.Dialect() == TSqlDialect::sdMySQL ||
         (conexao.Dialect() == TSqlDialect::sdFirebird && !conexao.Params().Server.empty());
}

// Lower-case hexadecimal digits of `n`, the last `digitos` of them.
std::string Hex(uint64_t n, size_t digitos) {
  std::string hex(digitos, '0');
  for (size_t i = digitos; i-- > 0; n >>= 4) hex[i] = "0123456789abcdef"[n & 0xF];
  return hex;
}

bool EhHex(const std::string& texto, size_t digitos) {
  return texto.size() == digitos && std::all_of(texto.begin(), texto.end(), [](char c) {
           return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
         });
}

// The database a session works on, as its tag carries it: eight digits of
// its name's hash (FNV-1a), so that a till commits only its own database's
// transactions on a server that holds other shops' too.
std::string MarcaDaBase(const TConnection& conexao) {
  uint32_t hash = 2166136261u;
  for (const unsigned char c : conexao.Params().Database) hash = (hash ^ c) * 16777619u;
  return Hex(hash, 8);
}

// The tag of a session of this program: "qs", the till's number, its
// database's mark and sixteen random digits, no other session's of any till.
std::string NovaMarca(const TConnection& conexao) {
  static std::mutex trava;
  static std::mt19937_64 acaso{std::random_device{}()};
  uint64_t n;
  {
    const std::lock_guard guarda(trava);
    n = acaso();
  }
  // Before the data module read the till's number (a command-line mode), 0.
  std::string caixa = std::to_string(frmmodulo ? frmmodulo->Ajustes.Caixa : 0);
  if (caixa.size() < 3) caixa.insert(0, 3 - caixa.size(), '0');
  return "qs" + caixa + "-" + MarcaDaBase(conexao) + "-" + Hex(n, 16);
}

// The database's mark of a tag of this program; none for any other text.
std::optional<std::string> BaseDaMarca(const std::string& marca) {
  const size_t primeiro = marca.find('-');
  const size_t segundo = primeiro == std::string::npos ? primeiro : marca.find('-', primeiro + 1);
  if (marca.rfind("qs", 0) != 0 || segundo == std::string::npos || primeiro < 3 ||
      !std::all_of(marca.begin() + 2, marca.begin() + static_cast<std::ptrdiff_t>(primeiro),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  std::string base = marca.substr(primeiro + 1, segundo - primeiro - 1);
  if (!EhHex(base, 8) || !EhHex(marca.substr(segundo + 1), 16)) return std::nullopt;
  return base;
}

// A transaction's name is the tag of the session that runs it and a count:
// the tag, for a name of this program (none for another program's, or for
// a name given before the tags, which no table of committed names holds).
std::optional<std::string> MarcaDaTransacao(const std::string& xid) {
  const size_t traco = xid.rfind('-');
  if (traco == std::string::npos || traco + 1 == xid.size() ||
      !std::all_of(xid.begin() + static_cast<std::ptrdiff_t>(traco) + 1, xid.end(),
                   [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  std::string marca = xid.substr(0, traco);
  if (!BaseDaMarca(marca)) return std::nullopt;
  return marca;
}

void MarcaSessao(TConnection& conexao) {
  if (conexao.SessionTag().empty()) conexao.TagSession(NovaMarca(conexao));
}

// A name no other transaction of any till has: its session's tag and a
// count.
std::string NovoXid(TConnection& conexao) {
  static std::atomic<int> contador = 0;
  MarcaSessao(conexao);
  return conexao.SessionTag() + "-" + std::to_string(++contador);
}

// The outcome of a commit whose answer was lost, resolved at once: made,
// nothing to raise; not made or not known, raised as ConfirmaNaBase says.
void ResolvePerdida(TConnection& conexao, const TCommitNaBase& commit, const std::string& oque,
                    const EDatabaseError& perdida, const std::function<void()>& aoConfirmar = {}) {
  bool feita = false;
  try {
    feita = ResolveNaBase(conexao, commit, oque, aoConfirmar);
  } catch (const std::exception& e) {
    RegistraNoLog(oque + ": o servidor não confirmou (" + perdida.what() + ") e não pôde ser consultado: " + e.what());
    throw EDatabaseError(std::string("O servidor não respondeu ao commit: ") + perdida.what(), TDbFailure::dfUnconfirmed);
  }
  if (!feita)
    throw EDatabaseError(std::string("O servidor não recebeu o commit: ") + perdida.what(), TDbFailure::dfNoAnswer);
}

// The connection closed: the server undoes what it had not prepared.
void Fecha(TConnection& conexao) {
  try {
    conexao.Close();
  } catch (const std::exception& e) {
    RegistraNoLog("Conexão não fechada: " + std::string(e.what()));
  }
}

// The names of committed transactions are kept this many days: a till
// that has not asked for its outcome by then (its sale left open that long)
// finds it not made.
constexpr int kDiasDosNomes = 90;

// Once a run, for each database: the names older than that forgotten.
void EsqueceNomesAntigos(TConnection& conexao) {
  static std::mutex trava;
  static std::set<std::string> feitos;
  const TConnectionParams& p = conexao.Params();
  const std::string base = p.Server + "|" + p.Socket + "|" + std::to_string(p.Port) + "|" + p.Database;
  {
    const std::lock_guard guarda(trava);
    if (!feitos.insert(base).second) return;
  }
  try {
    conexao.ForgetCommitted(kDiasDosNomes);
  } catch (const std::exception& e) {
    RegistraNoLog("Nomes de transações antigas não apagados de " + p.Database + ": " + e.what());
  }
}

}  // namespace

void IniciaNaBase(TConnection& conexao) {
  if (EmServidor(conexao))
    conexao.StartTransaction(NovoXid(conexao));
  else
    conexao.StartTransaction();
}

void ConfirmaNaBase(TConnection& conexao, const std::string& oque, const TAntesDoCommit& antes) {
  TCommitEmCurso commit{{conexao.TransactionName(), conexao.SessionId(), false}, {}};
  if (antes) antes(commit);
  if (commit.Commit.Xid.empty()) {
    conexao.Commit();
    return;
  }
  try {
    conexao.Prepare();
  } catch (const EDatabaseError& e) {
    if (e.Failure != TDbFailure::dfUnconfirmed) {
      Fecha(conexao);
      throw;
    }
    ResolvePerdida(conexao, commit.Commit, oque, e, commit.AoPreparar);
    return;
  }
  commit.Commit.Preparada = true;
  if (commit.AoPreparar) {
    try {
      commit.AoPreparar();
    } catch (const std::exception& e) {
      // Prepared, it is committed all the same: the note still names it,
      // and the server tells whoever asks that it was made.
      RegistraNoLog(oque + ": preparada, mas não anotada como preparada (" + e.what() + "); confirmada assim mesmo.");
    }
  }
  try {
    conexao.Commit();
  } catch (const EDatabaseError& e) {
    // Prepared, it is committed whatever the answer: the server says
    // whether it was already.
    ResolvePerdida(conexao, commit.Commit, oque, e);
  }
}

bool ResolveNaBase(TConnection& conexao, const TCommitNaBase& commit, const std::string& oque,
                   const std::function<void()>& aoConfirmar) {
  if (!conexao.Connected() || conexao.InTransaction()) conexao.Open(conexao.Params());
  const std::optional<std::string> marca = MarcaDaTransacao(commit.Xid);
  if (marca) EncerraSessao(conexao, {commit.Sessao, *marca});
  bool feita = false;
  bool listada = conexao.IsPrepared(commit.Xid);
  if (listada) {
    // Noted prepared before it is committed, as a commit of its own is.
    if (!commit.Preparada && aoConfirmar) aoConfirmar();
    try {
      conexao.CommitPrepared(commit.Xid);
      feita = true;
    } catch (const EDatabaseError&) {
      // Another till, finding it with no session, may have committed it
      // meanwhile: with the session that made it ended, nothing else takes
      // a prepared transaction away.
      if (conexao.IsPrepared(commit.Xid)) throw;
      listada = false;
    }
  }
  // A name from before the tags is in no table of committed names: its
  // note says.
  if (!listada) feita = marca ? conexao.WasCommitted(commit.Xid) : commit.Preparada;
  RegistraNoLog(oque + ": o servidor confirmou que " + (feita ? "foi feita" : "não foi feita") + " (transação " +
                commit.Xid + ")");
  return feita;
}

int ConcluiSemDono(TConnection& conexao) {
  if (!EmServidor(conexao)) return 0;
  int concluidas = 0;
  try {
    if (!conexao.Connected() || conexao.InTransaction()) conexao.Open(conexao.Params());
    // Not prepared, past its limit: its till is gone or gave up (a step
    // of a till is bounded well within it), and the server keeps its
    // session; ended, the server rolls it back. A till merely slow finds
    // out by its name, as after any answer lost. One prepared meanwhile is
    // in limbo with no session, for the loop below.
    const std::string base = MarcaDaBase(conexao);
    for (const auto& [sessao, xid] : conexao.UnpreparedPastLimit()) {
      const std::optional<std::string> marca = MarcaDaTransacao(xid);
      if (!marca || BaseDaMarca(*marca) != base || conexao.TaggedSession(*marca) != sessao) continue;
      conexao.EndSession(sessao);
      ++concluidas;
      RegistraNoLog("Transação " + xid + " de um caixa calado além do limite: sua sessão " + std::to_string(sessao) +
                    " encerrada, e o que ela não preparou desfeito pelo servidor");
    }
    for (const std::string& xid : PreparadasDestaBase(conexao)) {
      // A till still there commits its own at once; one whose way to the
      // server died leaves its session there, on Firebird for hours, where
      // its transaction, past its limit, may be committed from here.
      const bool semSessao = SessaoDaTransacao(conexao, xid) == 0;
      if (!semSessao && !conexao.PreparedPastLimit(xid)) continue;
      try {
        conexao.CommitPrepared(xid);
      } catch (const EDatabaseError& e) {
        if (e.Failure == TDbFailure::dfNoAnswer || e.Failure == TDbFailure::dfUnconfirmed) throw;
        // Its till, or another, committed it first.
        RegistraNoLog("Transação " + xid + " de um caixa que não está mais no servidor já não estava preparada: " +
                      e.what());
        continue;
      }
      ++concluidas;
      RegistraNoLog("Transação " + xid + " preparada por um caixa que " +
                    (semSessao ? "não está mais no servidor" : "não a confirmou a tempo") + ": confirmada");
    }
    EsqueceNomesAntigos(conexao);
  } catch (const std::exception& e) {
    RegistraNoLog("Transações preparadas de caixas que não estão mais no servidor não conferidas: " +
                  std::string(e.what()));
  }
  return concluidas;
}

std::vector<std::string> PreparadasDestaBase(TConnection& conexao) {
  std::vector<std::string> destaBase;
  const std::string base = MarcaDaBase(conexao);
  for (std::string& xid : conexao.PreparedTransactions()) {
    const std::optional<std::string> marca = MarcaDaTransacao(xid);
    if (marca && BaseDaMarca(*marca) == base) destaBase.push_back(std::move(xid));
  }
  return destaBase;
}

int64_t SessaoDaTransacao(TConnection& conexao, const std::string& xid) {
  const std::optional<std::string> marca = MarcaDaTransacao(xid);
  return marca ? conexao.TaggedSession(*marca) : 0;
}

bool LiberouSemDono(const std::exception& falha, TConnection& conexao) {
  return DatabaseFailure(falha) == TDbFailure::dfLocked && ConcluiSemDono(conexao) > 0;
}

TSessaoNoServidor SessaoNoServidor(TConnection& conexao) {
  if (!EmServidor(conexao)) return {};
  MarcaSessao(conexao);
  return {conexao.SessionId(), conexao.SessionTag()};
}

void EncerraSessao(TConnection& conexao, const TSessaoNoServidor& sessao) {
  if (sessao.Id == 0 || sessao.Marca.empty()) return;
  if (conexao.TaggedSession(sessao.Marca) == sessao.Id) conexao.EndSession(sessao.Id);
}

namespace {

std::string NomesDasTabelas(const EMissingTables& e) {
  std::string nomes;
  for (const EMissingTables::TMissing& falta : e.Missing) nomes += (nomes.empty() ? "" : ", ") + falta.Table.Name;
  return nomes;
}

}  // namespace

std::string MotivoRetaguarda(const std::exception& e, const std::string& documento) {
  if (const auto* faltam = dynamic_cast<const EMissingTables*>(&e))
    return "Faltam na retaguarda tabelas do caixa que o usuário do caixa não pôde criar (" +
           NomesDasTabelas(*faltam) + ")";
  switch (DatabaseFailure(e)) {
    case TDbFailure::dfNoAnswer:
    case TDbFailure::dfUnconfirmed: return "A retaguarda não respondeu";
    case TDbFailure::dfLocked: return "Outro caixa ou terminal está usando " + documento;
    case TDbFailure::dfOther: break;
  }
  return "A retaguarda recusou o pedido";
}

std::string MensagemTabelasFaltando(const EMissingTables& e, const std::string& usuario) {
  std::string comandos;
  for (const EMissingTables::TMissing& falta : e.Missing)
    for (const std::string& comando : falta.Table.Statements) comandos += "\r\n" + comando + ";";
  const std::string quem = usuario.empty() ? "o usuário do caixa" : "o usuário " + usuario;
  return "Faltam na retaguarda tabelas do caixa que " + quem + " não pôde criar: " + NomesDasTabelas(e) +
         ".\r\nO caixa vai funcionar sem a retaguarda (sem listas, importações nem mesas) até que o administrador "
         "do banco de dados crie essas tabelas com os comandos abaixo e dê a esse usuário os direitos SELECT, "
         "INSERT, UPDATE e DELETE sobre elas (os comandos estão também no arquivo logPDV.txt):\r\n" + comandos;
}
