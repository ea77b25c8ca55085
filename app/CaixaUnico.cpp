#include "app/CaixaUnico.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "app/Aplicacao.h"
#include "app/ArquivoLog.h"
#include "app/BaseRemota.h"
#include "app/Dialogos.h"
#include "app/UDialog.h"
#include "app/funcoes.h"
#include "platform/IniFiles.h"
#include "platform/db/Database.h"

namespace {

std::string NumeroCaixa(int caixa) { return Zerar(IntToStr(caixa), 3); }

// A MariaDB lock is of the server: its name carries the database, so that
// two shops' back offices on one server do not meet. Names are at most 64
// characters; the number comes first, so it is never cut. A client's
// goodbye is not waited for by the client: the session of a till that has
// just ended is given a moment to go.
void ReservaMySQL(TConnection& retaguarda, int caixa) {
  const std::string nome = "LEFT(CONCAT('quorsys caixa ', :caixa, ' ', IFNULL(DATABASE(), '')), 64)";
  TQuery q(&retaguarda, "SELECT GET_LOCK(" + nome + ", 2) AS TOMADO, IS_USED_LOCK(" + nome + ") AS SESSAO");
  q.ParamByName("caixa").SetString(NumeroCaixa(caixa));
  q.Open();
  if (q.FieldByName("TOMADO").IsNull())
    throw EDatabaseError("a retaguarda não reservou o número do caixa (GET_LOCK sem resposta)");
  if (q.FieldByName("TOMADO").AsInteger() != 1)
    throw ECaixaEmUso("número reservado pela sessão " + q.FieldByName("SESSAO").AsString() + " do servidor da retaguarda");
}

// The number noted first and looked for after: two tills starting at once
// both see the other and neither goes on, never both.
void ReservaFirebird(TConnection& retaguarda, int caixa) {
  TQuery nota(&retaguarda, "SELECT RDB$SET_CONTEXT('USER_SESSION', 'QUORSYS_CAIXA', :caixa) FROM RDB$DATABASE");
  nota.ParamByName("caixa").SetString(NumeroCaixa(caixa));
  nota.Open();
  TQuery outras(&retaguarda,
                "SELECT MIN(MON$ATTACHMENT_ID) AS SESSAO FROM MON$CONTEXT_VARIABLES WHERE MON$VARIABLE_NAME = "
                "'QUORSYS_CAIXA' AND MON$VARIABLE_VALUE = :caixa AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
  outras.ParamByName("caixa").SetString(NumeroCaixa(caixa));
  outras.Open();
  if (!outras.FieldByName("SESSAO").IsNull())
    throw ECaixaEmUso("número anotado pela sessão " + outras.FieldByName("SESSAO").AsString() +
                      " da base da retaguarda");
}

void Registra(const std::string& texto) {
  try {
    LogPDV(texto);
  } catch (const std::exception&) {
  }
}

// The screens close the back-office connection after each use: the number
// is held by a connection of its own to the same database, kept open for
// the life of the program.
struct TGuarda {
  std::mutex Trava;
  TConnection Conexao;
  int Caixa = 0;
};

TGuarda& Guarda() {
  static TGuarda guarda;
  return guarda;
}

bool MesmaBase(const TConnectionParams& a, const TConnectionParams& b) {
  return a.Dialect == b.Dialect && a.Database == b.Database && a.Server == b.Server && a.Port == b.Port &&
         a.Socket == b.Socket && a.UserName == b.UserName;
}

// The note of the session that holds the number: which back office and
// number it is for, and the session.
std::string ArquivoDaSessao() { return Application::Folder() + "cfg/sessao_caixa.ini"; }

// Not the route (a host, a socket), which may change: the session itself is
// known by the tag the till gave it.
std::string Identidade(const TConnectionParams& base, int caixa) {
  return IntToStr(static_cast<int>(base.Dialect)) + "|" + base.Database + "|" + NumeroCaixa(caixa);
}

std::string PrimeiraLinha(const std::string& arquivo) {
  std::ifstream entrada(arquivo);
  std::string linha;
  std::getline(entrada, linha);
  return Trim(linha);
}

// This computer, the same across its reboots: the system's machine id, or
// one made once and kept outside the till folders when the system has none
// (a folder copied to another computer does not carry it).
std::string Maquina() {
  static const std::string maquina = [] {
    std::string id = PrimeiraLinha("/etc/machine-id");
    if (!id.empty()) return id;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return std::string();
    const std::string pasta = std::string(home) + "/.local/share/quorsys/";
    const std::string arquivo = pasta + "maquina";
    id = PrimeiraLinha(arquivo);
    if (!id.empty()) return id;
    try {
      std::random_device acaso;
      for (int i = 0; i < 4; ++i) id += IntToHex(acaso(), 8);
      ForceDirectories(pasta);
      std::ofstream(arquivo) << id << "\n";
    } catch (const std::exception& e) {
      Registra("Identidade deste computador não guardada em " + arquivo + ": " + e.what());
      return std::string();
    }
    return PrimeiraLinha(arquivo) == id ? id : std::string();
  }();
  return maquina;
}

// The process that noted it: this one, or one gone (this computer started
// again, or no such process any more).
std::string Boot() { return PrimeiraLinha("/proc/sys/kernel/random/boot_id"); }

// The note was written by this till folder on this computer, by this
// process or by one that is gone. A folder copied from another computer
// (or to another folder here) notes a session that is not its own. A
// receipt-only instance of the same till folder notes its own, which is
// left alone while it runs.
bool DesteOuDeUmQueAcabou(const TMemIniFile& nota) {
  if (Maquina().empty() || nota.ReadString("Caixa", "Maquina", "") != Maquina() ||
      nota.ReadString("Caixa", "Pasta", "") != Application::Folder())
    return false;
  const int64_t pid = StrToInt64Def(nota.ReadString("Caixa", "Processo", "0"), 0);
  if (pid <= 0) return false;
  if (nota.ReadString("Caixa", "Boot", "") != Boot()) return true;
  if (pid == getpid()) return true;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The session this till noted for its number on that back office, when it
// is this process's or of one that is gone; none otherwise.
TSessaoNoServidor SessaoAnotada(const TConnectionParams& base, int caixa) {
  TMemIniFile nota(ArquivoDaSessao());
  if (nota.ReadString("Caixa", "Base", "") != Identidade(base, caixa) || !DesteOuDeUmQueAcabou(nota)) return {};
  return {StrToInt64Def(nota.ReadString("Caixa", "Sessao", "0"), 0), nota.ReadString("Caixa", "Marca", "")};
}

// A note that cannot be written only costs the next start its own session
// back after a power cut: logged, the till goes on.
void AnotaSessao(const TConnectionParams& base, int caixa, const TSessaoNoServidor& sessao) {
  try {
    TMemIniFile nota(ArquivoDaSessao());
    nota.EraseSection("Caixa");
    nota.WriteString("Caixa", "Base", Identidade(base, caixa));
    nota.WriteString("Caixa", "Sessao", IntToStr(sessao.Id));
    nota.WriteString("Caixa", "Marca", sessao.Marca);
    nota.WriteString("Caixa", "Processo", IntToStr(static_cast<int64_t>(getpid())));
    nota.WriteString("Caixa", "Boot", Boot());
    nota.WriteString("Caixa", "Maquina", Maquina());
    nota.WriteString("Caixa", "Pasta", Application::Folder());
    nota.UpdateFile();
  } catch (const std::exception& e) {
    Registra("Sessão do número do caixa não anotada em " + ArquivoDaSessao() + ": " + e.what());
  }
}

// The number taken on a new session. The session this till held it with
// before (a route that died, a power cut: the server may not have seen it
// end) is ended first, when the server shows it is still that session (it
// holds the tag noted), so that the number is not waited for; another
// till's session is never touched.
void TomaNumero(TConnection& conexao, const TConnectionParams& base, int caixa) {
  if (const TSessaoNoServidor anterior = SessaoAnotada(base, caixa); anterior.Id != 0) EncerraSessao(conexao, anterior);
  ReservaNumeroCaixa(conexao, caixa);
  AnotaSessao(base, caixa, SessaoNoServidor(conexao));
}

// Asked again at every opening of the back office: a guard whose session
// was lost (the server restarted, the network failed) lost the number with
// it, and takes it again on a new session.
void ReservaNaGuarda(const TConnectionParams& base, int caixa) {
  TGuarda& guarda = Guarda();
  if (guarda.Conexao.Connected() && (!MesmaBase(guarda.Conexao.Params(), base) || guarda.Caixa != caixa))
    guarda.Conexao.Close();
  if (guarda.Conexao.Connected()) {
    try {
      ReservaNumeroCaixa(guarda.Conexao, caixa);
      return;
    } catch (const ECaixaEmUso&) {
      throw;
    } catch (const std::exception& e) {
      Registra("Reserva do número do caixa " + NumeroCaixa(caixa) + " na retaguarda perdida: " + e.what());
      guarda.Conexao.Close();
    }
  }
  guarda.Conexao.Open(base);
  guarda.Caixa = caixa;
  TomaNumero(guarda.Conexao, base, caixa);
}

}  // namespace

std::string MensagemCaixaEmUso(int caixa) {
  return "O caixa número " + NumeroCaixa(caixa) +
         " já está aberto em outro computador ligado à retaguarda.\r\nCada caixa precisa de um número próprio "
         "(COD_CAIXA): dois caixas com o mesmo número trocam as vendas e as pré-vendas entre si.\r\nFeche o outro "
         "caixa ou mude o número deste nas configurações.\r\n O sistema será finalizado!";
}

void ReservaNumeroCaixa(TConnection& retaguarda, int caixa) {
  switch (retaguarda.Dialect()) {
    case TSqlDialect::sdMySQL: ReservaMySQL(retaguarda, caixa); break;
    case TSqlDialect::sdFirebird: ReservaFirebird(retaguarda, caixa); break;
    case TSqlDialect::sdSQLite: break;  // a file of this till alone
  }
}

void LiberaNumeroCaixa() {
  const std::lock_guard trava(Guarda().Trava);
  Guarda().Conexao.Close();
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
  Registra(MensagemCaixaEmUso(caixa) + " (" + e.what() + ")");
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
