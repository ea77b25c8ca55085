#include "ServidorFTP.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/SysUtils.h"
#include "testing/TestTools.h"

extern char** environ;

namespace {

constexpr const char* SCRIPT = R"(
import json, os, signal, sys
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
signal.alarm(300)  # ends by itself, whatever the test does
servidor.serve_forever()
)";

std::string Lista(const std::vector<std::string>& textos) {
  std::string lista;
  for (const std::string& t : textos) lista += (lista.empty() ? "\"" : ", \"") + t + "\"";
  return "[" + lista + "]";
}

std::string Json(const TOpcoesFTP& o) {
  std::string extras;
  for (const auto& [pasta, nomes] : o.Extras) extras += (extras.empty() ? "\"" : ", \"") + pasta + "\": " + Lista(nomes);
  return "{\"mlsd\": " + std::string(o.Mlsd ? "true" : "false") + ", \"certificado\": \"" + o.Certificado +
         "\", \"cortados\": " + Lista(o.Cortados) + ", \"extras\": {" + extras + "}, \"registro\": \"" +
         o.Registro + "\"}";
}

}  // namespace

const TCertificadoFTP& CertificadoDeTeste() {
  static fake::TempDir pasta;
  static const TCertificadoFTP certificado = [] {
    TCertificadoFTP c{pasta.File("servidor.pem"), pasta.File("servidor.crt")};
    const auto r = fake::RunTool("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                                 "subjectAltName=IP:127.0.0.1 -keyout " + fake::ShellQuote(c.Pem) + " -out " +
                                 fake::ShellQuote(c.Ca) + " && cat " + fake::ShellQuote(c.Ca) + " >> " +
                                 fake::ShellQuote(c.Pem));
    if (r.ExitCode != 0) ADD_FAILURE() << "openssl: " << r.Output;
    return c;
  }();
  return certificado;
}

TServidorFTP::TServidorFTP(const std::string& raiz, TOpcoesFTP opcoes) {
  char modelo[] = "/tmp/quorsys-ftp-XXXXXX";
  FPasta = std::string(::mkdtemp(modelo)) + "/";
  fake::WriteBinaryFile(FPasta + "servidor.py", SCRIPT);
  const std::string porta = FPasta + "porta";
  std::vector<std::string> args = {"/usr/bin/python3", FPasta + "servidor.py", raiz, opcoes.Usuario, opcoes.Senha,
                                    porta, Json(opcoes)};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t arquivos;
  posix_spawn_file_actions_init(&arquivos);
  const std::string saida = FPasta + "saida.txt";
  posix_spawn_file_actions_addopen(&arquivos, 1, saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&arquivos, 1, 2);
  const int rc = posix_spawn(&FPid, args[0].c_str(), &arquivos, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&arquivos);
  if (rc != 0) {
    FPid = -1;
    ADD_FAILURE() << "python3 não iniciou";
    return;
  }
  for (int i = 0; i < 300 && !FileExists(porta); ++i) {
    if (::waitpid(FPid, nullptr, WNOHANG) == FPid) {
      FPid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!FileExists(porta)) {
    ADD_FAILURE() << "o servidor FTP não abriu: " << (FileExists(saida) ? ReadFileBytes(saida) : "");
    return;
  }
  Porta = StrToIntDef(ReadFileBytes(porta), 0);
}

TServidorFTP::~TServidorFTP() {
  if (FPid > 0) {
    ::kill(FPid, SIGTERM);
    ::waitpid(FPid, nullptr, 0);
  }
  fake::RunTool("rm -rf " + fake::ShellQuote(FPasta));
}

void DefineData(const std::string& caminho, long segundos) {
  const struct timespec tempos[2] = {{segundos, 0}, {segundos, 0}};
  ::utimensat(AT_FDCWD, caminho.c_str(), tempos, 0);
}
