// An FTP server of the tests' own on loopback: Debian's pyftpdlib serving a
// folder, started by the test, ready once it has answered a login, and
// ended with the test (or with its program, however that ends). It
// requires explicit TLS on the control and data connections unless told to
// speak clear FTP. Folders are listed by modification time, so a test sets
// the order the server gives; files named in `Cortados` are sent only half
// way, as a connection that dropped;
// `Extras` adds names to a folder's listing that are no file of it (as an
// impersonated server would list them).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// The server's certificate for 127.0.0.1, made once per test program:
// `Pem` holds its key and certificate, `Ca` the certificate the till trusts.
struct TCertificadoFTP {
  std::string Pem, Ca;
};
const TCertificadoFTP& CertificadoDeTeste();

struct TOpcoesFTP {
  std::string Usuario = "caixa";
  std::string Senha = "senha-do-teste";
  bool Mlsd = true;                   // the machine listing offered
  std::string Certificado = CertificadoDeTeste().Pem;  // TLS required; empty: clear FTP only
  std::vector<std::string> Cortados;  // server paths ("/release/Beta/PDV/a.dll")
  std::map<std::string, std::vector<std::string>> Extras;  // server folder: names added to its listing
  std::string Registro;               // a file that gets every command the server receives, one a line
};

class TServidorFTP {
public:
  TServidorFTP(const std::string& raiz, TOpcoesFTP opcoes = {});
  ~TServidorFTP();
  TServidorFTP(const TServidorFTP&) = delete;
  TServidorFTP& operator=(const TServidorFTP&) = delete;

  int Porta = 0;

private:
  pid_t FPid = -1;
  std::string FPasta;  // the script and the port file
};

// The modification time of a file or folder (seconds since 1970, UTC).
void DefineData(const std::string& caminho, long segundos);
