/*
 * Gives a test its own FTP server on loopback. The constructor writes the embedded Python script
 * to a fresh temporary folder and starts it with the account, the path of a port file and the
 * options as JSON. The script reports its port through that file, and the constructor then waits
 * until a libcurl login succeeds. A start that fails is recorded as a test failure and leaves the
 * port at 0. The destructor ends the process before it deletes the folder.
 */
#include "ServidorFTP.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "platform/SysUtils.h"
#include "testing/Programas.h"
#include "testing/TestTools.h"

namespace {

// The arguments are read by position, so their order must match the list given to `Executa` in the
// constructor. Binding to port 0 lets the system pick a free one; the number is written under a
// `.tmp` name and renamed, so a reader never finds a half-written port. Sendfile is off because it
// would send the file by its descriptor, past `Metade.read`, and a file listed in `cortados` would
// arrive whole. With `Metade`, a file of 101 bytes ends after 50.
constexpr const char* SCRIPT = R"(
import json, os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

raiz, usuario, senha, arquivo_porta, opcoes = sys.argv[1:6]
opcoes = json.loads(opcoes)

class Metade:
    """A file sent only half way."""
    def __init__(self, f):
        self.f = f
        self.limite = os.fstat(f.fileno()).st_size // 2
        self.lidos = 0
    def read(self, n=-1):
        resto = self.limite - self.lidos
        if resto <= 0:
            return b''
        dados = self.f.read(resto if n < 0 else min(n, resto))
        self.lidos += len(dados)
        return dados
    def __getattr__(self, nome):
        return getattr(self.f, nome)

class Arquivos(AbstractedFS):
    def listdir(self, path):
        nomes = super().listdir(path)
        nomes = sorted(nomes, key=lambda n: (os.stat(os.path.join(path, n)).st_mtime, n))
        pasta = '/' + os.path.relpath(path, raiz).strip('.')
        return nomes + opcoes['extras'].get(pasta.rstrip('/') or '/', [])
    def open(self, filename, mode):
        f = super().open(filename, mode)
        if '/' + os.path.relpath(filename, raiz) in opcoes['cortados']:
            return Metade(f)
        return f

autorizador = DummyAuthorizer()
autorizador.add_user(usuario, senha, raiz, perm='elr')
class Registra:
    """Every command received, in a file."""
    def pre_process_command(self, line, cmd, arg):
        if opcoes['registro']:
            with open(opcoes['registro'], 'a') as f:
                f.write(cmd + '\n')
        return super().pre_process_command(line, cmd, arg)

class Dados(TLS_DTPHandler):
    """A data connection whose client starts TLS as soon as it connects (as
    libcurl does) is not taken for one that dropped."""
    def readable(self):
        if self._ssl_requested and not self._ssl_established:
            return True
        return super().readable()

if opcoes['certificado']:
    class Tratador(Registra, TLS_FTPHandler):
        pass
    Tratador.certfile = opcoes['certificado']
    Tratador.dtp_handler = Dados
    Tratador.tls_control_required = True
    Tratador.tls_data_required = True
else:
    class Tratador(Registra, FTPHandler):
        pass
Tratador.authorizer = autorizador
Tratador.abstracted_fs = Arquivos
Tratador.use_sendfile = False
if not opcoes['mlsd']:
    Tratador.proto_cmds = {k: v for k, v in Tratador.proto_cmds.items() if k != 'MLSD'}
servidor = FTPServer(('127.0.0.1', 0), Tratador)
with open(arquivo_porta + '.tmp', 'w') as f:
    f.write(str(servidor.address[1]))
os.rename(arquivo_porta + '.tmp', arquivo_porta)
servidor.serve_forever()
)";

// A JSON array, such as ["/a", "/b"], or [] for no texts. Each text goes in as it is, so it must
// hold no quote or backslash.
std::string Lista(const std::vector<std::string>& textos) {
  std::string lista;
  for (const std::string& t : textos) lista += (lista.empty() ? "\"" : ", \"") + t + "\"";
  return "[" + lista + "]";
}

// The keys are the ones the script looks up in `opcoes`, so both sides change together. An empty
// certificate or log path counts as false in Python: the first selects the clear FTP handler, the
// second turns the command log off.
std::string Json(const TOpcoesFTP& o) {
  std::string extras;
  for (const auto& [pasta, nomes] : o.Extras) extras += (extras.empty() ? "\"" : ", \"") + pasta + "\": " + Lista(nomes);
  return "{\"mlsd\": " + std::string(o.Mlsd ? "true" : "false") + ", \"certificado\": \"" + o.Certificado +
         "\", \"cortados\": " + Lista(o.Cortados) + ", \"extras\": {" + extras + "}, \"registro\": \"" +
         o.Registro + "\"}";
}

}  // namespace

// Function statics make the files on the first call and hand the same pair to later ones. The
// folder is declared first, so it exists before the certificate is made and outlives it.
const TCertificadoFTP& CertificadoDeTeste() {
  static fake::TempDir pasta;
  static const TCertificadoFTP certificado = [] {
    TCertificadoFTP c{pasta.File("servidor.pem"), pasta.File("servidor.crt")};
    // The key is left without a passphrase, so the server can load it unattended. The alternative
    // name carries the IP address, which a client checks when it connects by address. The
    // certificate is appended to the key because the server is given a single file for both.
    const auto r = fake::RunTool("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                                 "subjectAltName=IP:127.0.0.1 -keyout " + fake::ShellQuote(c.Pem) + " -out " +
                                 fake::ShellQuote(c.Ca) + " && cat " + fake::ShellQuote(c.Ca) + " >> " +
                                 fake::ShellQuote(c.Pem));
    if (r.ExitCode != 0) ADD_FAILURE() << "openssl: " << r.Output;
    return c;
  }();
  return certificado;
}

namespace {

// Whether the server at that port answers a login (over TLS when it
// requires it), by `prazo`.
bool Respondeu(int porta, const TOpcoesFTP& opcoes, fake::TPrazo prazo) {
  using namespace std::chrono;
  // The attempt gets just the time left until the deadline. Zero has to be turned away here, since
  // libcurl takes a timeout of 0 as no timeout at all.
  const long falta = duration_cast<milliseconds>(prazo - steady_clock::now()).count();
  if (falta <= 0) return false;
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  // libcurl copies string options, so the temporary may die at the end of the line.
  curl_easy_setopt(curl, CURLOPT_URL, ("ftp://127.0.0.1:" + std::to_string(porta) + "/").c_str());
  curl_easy_setopt(curl, CURLOPT_USERNAME, opcoes.Usuario.c_str());
  curl_easy_setopt(curl, CURLOPT_PASSWORD, opcoes.Senha.c_str());
  if (!opcoes.Certificado.empty()) {
    // TLS is demanded for control and data alike; a server that refuses it makes the attempt fail
    // instead of falling back to clear FTP.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    // Whoever the certificate names: what is asked is whether it answers.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  // Logs in without asking for the listing, so no data connection has to work yet.
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, falta);
  const bool respondeu = curl_easy_perform(curl) == CURLE_OK;
  curl_easy_cleanup(curl);  // QUIT answered
  return respondeu;
}

}  // namespace

// Does not throw when the server fails to start: the failure is recorded and `Porta` stays 0,
// which the test can check.
TServidorFTP::TServidorFTP(const std::string& raiz, TOpcoesFTP opcoes) {
  // `mkdtemp` writes the final name over the X's, so this must be a writable array and not a
  // literal.
  char modelo[] = "/tmp/quorsys-ftp-XXXXXX";
  FPasta = std::string(::mkdtemp(modelo)) + "/";
  fake::WriteBinaryFile(FPasta + "servidor.py", SCRIPT);
  const std::string porta = FPasta + "porta", saida = FPasta + "saida.txt";
  FPid = fake::Executa({"/usr/bin/python3", FPasta + "servidor.py", raiz, opcoes.Usuario, opcoes.Senha, porta,
                        Json(opcoes)},
                       saida);
  if (FPid < 0) {
    ADD_FAILURE() << "python3 não iniciou";
    return;
  }
  // It takes connections once it wrote its port, and serves them a moment
  // later: it is ready once it has answered a login.
  try {
    fake::EsperaResposta(
        FPid, "TServidorFTP", "a porta e um login",
        [&](fake::TPrazo prazo) {
          // No port file yet means the script is not listening; the answer is "not ready" and not
          // an error.
          if (!FileExists(porta)) return false;
          Porta = StrToIntDef(ReadFileBytes(porta), 0);
          return Respondeu(Porta, opcoes, prazo);
        },
        {saida});
  } catch (const std::runtime_error& e) {
    // A port may have been read without any login succeeding, so it is reset. `FPid` is kept, and
    // the destructor still ends the process.
    Porta = 0;
    ADD_FAILURE() << e.what();
    return;
  }
  // What the test reads of the server's commands starts with its own.
  if (!opcoes.Registro.empty()) DeleteFile(opcoes.Registro);
}

TServidorFTP::~TServidorFTP() {
  // The test matters beyond tidiness: `kill` with -1, the value before a start, would signal every
  // process the user may signal. Waiting for the child reaps it and makes sure it is gone before
  // its folder is.
  if (FPid > 0) {
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
  fake::RunTool("rm -rf " + fake::ShellQuote(FPasta));
}

void DefineData(const std::string& caminho, long segundos) {
  // The first entry is the access time, the second the modification time, by which the script
  // sorts listings; equal times fall back to the name.
  const struct timespec tempos[2] = {{segundos, 0}, {segundos, 0}};
  ::utimensat(AT_FDCWD, caminho.c_str(), tempos, 0);
}
