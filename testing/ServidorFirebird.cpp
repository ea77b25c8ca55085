#include "testing/ServidorFirebird.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <stdexcept>
#include <vector>

#include "testing/Programas.h"
#include "testing/Soquetes.h"
#include "testing/TestTools.h"

namespace fake {

namespace {

// The server's program, which Debian installs outside an ordinary user's PATH.
constexpr const char* kPrograma = "/usr/sbin/firebird";
// The server's own database, attached to know it is ready.
constexpr const char* kPronto = "pronto.fdb";

// A port of 127.0.0.1 nothing holds, below the range the system gives
// clients, so that no client's connection takes it while the server is
// down between a kill and a start.
int PortaLivre() {
  std::mt19937 sorteio(std::random_device{}());
  std::uniform_int_distribution<int> faixa(20000, 31999);
  for (int tentativa = 0; tentativa < 200; ++tentativa) {
    int porta = faixa(sorteio);
    try {
      ::close(EscutaTcp(porta));
      return porta;
    } catch (const std::runtime_error&) {
      // taken: another one
    }
  }
  throw std::runtime_error("ServidorFirebird: nenhuma porta livre no 127.0.0.1");
}

std::string SenhaNova() {
  static const char letras[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::mt19937 sorteio(std::random_device{}());
  std::uniform_int_distribution<size_t> letra(0, sizeof letras - 2);
  std::string senha;
  for (int i = 0; i < 16; ++i) senha += letras[letra(sorteio)];
  return senha;
}

// The folder of the messages Debian's packages install (its path names the
// machine's architecture); empty when none is found.
std::string PastaDasMensagens() {
  glob_t achados{};
  std::string pasta;
  if (::glob("/usr/lib/*/firebird/3.0/firebird.msg", 0, nullptr, &achados) == 0 && achados.gl_pathc > 0) {
    pasta = achados.gl_pathv[0];
    pasta.erase(pasta.rfind('/'));
  }
  ::globfree(&achados);
  return pasta;
}

// isql-fb run on the script, with that environment added, until `prazo`;
// its exit status (-1: not ended by then), its output in `log`.
int Isql(const std::string& script, const std::vector<std::string>& ambiente, const std::string& pasta,
         const std::string& log, TPrazo prazo) {
  const std::string arquivo = pasta + "/isql.sql";
  std::ofstream(arquivo) << script << "\nexit;\n";
  const pid_t pid = Executa({"isql-fb", "-q", "-b"}, log, ambiente, arquivo);
  return pid < 0 ? 127 : EsperaFim(pid, prazo);
}

// The same, raising with its output when it fails.
void Isql(const std::string& script, const std::vector<std::string>& ambiente, const std::string& pasta,
          const std::string& o_que) {
  const std::string log = pasta + "/isql.log";
  if (Isql(script, ambiente, pasta, log, std::chrono::steady_clock::now() + kLimiteDoInicio) != 0)
    FalhaDoServidor("ServidorFirebird: " + o_que, log);
}

std::string Texto(const std::string& valor) { return "'" + valor + "'"; }

// What the server and the tools run on this folder read instead of the
// system's files.
std::vector<std::string> Ambiente(const std::string& pasta) {
  std::vector<std::string> ambiente = {"FIREBIRD=" + pasta, "FIREBIRD_LOCK=" + pasta + "/lock",
                                       "FIREBIRD_TMP=" + pasta + "/tmp"};
  if (const std::string mensagens = PastaDasMensagens(); !mensagens.empty())
    ambiente.push_back("FIREBIRD_MSG=" + mensagens);
  return ambiente;
}

}  // namespace

ServidorFirebird::ServidorFirebird(std::string pasta)
    : pasta_(std::move(pasta)), senha_(SenhaNova()), porta_(PortaLivre()) {
  for (const std::string& p : {pasta_, pasta_ + "/lock", pasta_ + "/tmp"}) ::mkdir(p.c_str(), 0755);
  // In clear (no wire encryption), so that a proxy between reads it.
  std::ofstream(pasta_ + "/firebird.conf") << "RemoteBindAddress = 127.0.0.1\n"
                                           << "RemoteServicePort = " << porta_ << "\n"
                                           << "SecurityDatabase = " << pasta_ << "/security3.fdb\n"
                                           << "ServerMode = Super\n"
                                           << "WireCrypt = Disabled\n"
                                           << "TempDirectories = " << pasta_ << "/tmp\n"
                                           << "DefaultDbCachePages = 256\n";
  // The security database made by the embedded engine, which reads the
  // folder's configuration: it is its own security database. Beside it, a
  // small database of the server's own, where a start is tried out.
  Isql("create database " + Texto(pasta_ + "/security3.fdb") + " user " + Texto(Usuario()) +
           ";\ncreate user " + Usuario() + " password " + Texto(senha_) + ";\ncommit;",
       Ambiente(pasta_), pasta_, "o banco de segurança não foi criado");
  Isql("create database " + Texto(Arquivo(kPronto)) + " user " + Texto(Usuario()) +
           " page_size 8192 default character set utf8;",
       Ambiente(pasta_), pasta_, "a base " + Arquivo(kPronto) + " não foi criada");
  Inicia();
}

ServidorFirebird::~ServidorFirebird() { Mata(); }

std::string ServidorFirebird::Servidor() const { return "127.0.0.1/" + std::to_string(porta_); }

std::string ServidorFirebird::CriaBase(const std::string& nome) const {
  const std::string arquivo = Arquivo(nome);
  Isql("create database " + Texto(Servidor() + ":" + arquivo) + " user " + Texto(Usuario()) + " password " +
           Texto(senha_) + " page_size 8192 default character set utf8;",
       {}, pasta_, "a base " + arquivo + " não foi criada");
  return arquivo;
}

void ServidorFirebird::Inicia() {
  if (pid_ > 0) return;
  const std::string saida = pasta_ + "/firebird.out", isql = pasta_ + "/pronto.log";
  pid_ = Executa({kPrograma}, saida, Ambiente(pasta_));
  if (pid_ < 0) FalhaDoServidor(std::string("ServidorFirebird: ") + kPrograma + " não iniciou", saida);
  // A server that has just started takes connections before it can attach
  // a database: it is ready once a client has attached one of its own and
  // read from it, however long that takes on a loaded machine. What the
  // client was told each time stays in its log (the server's own goes to
  // the system's log of Firebird).
  const std::string script = "set names utf8;\nconnect " + Texto(Servidor() + ":" + Arquivo(kPronto)) + " user " +
                             Texto(Usuario()) + " password " + Texto(senha_) +
                             ";\nselect count(*) from rdb$database;";
  EsperaResposta(
      pid_, "ServidorFirebird", "um attach e uma consulta em " + Servidor() + ":" + Arquivo(kPronto),
      [&](TPrazo prazo) { return Isql(script, {}, pasta_, isql, prazo) == 0; }, {isql, saida});
}

ServidorFirebird& ServidorFirebirdDoPrograma() {
  struct TDoPrograma {
    TempDir Pasta;
    ServidorFirebird Servidor{Pasta.File("firebird")};
  };
  static TDoPrograma servidor;
  return servidor.Servidor;
}

}  // namespace fake
