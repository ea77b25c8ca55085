// An FTP server of the tests' own on loopback: Debian's pyftpdlib serving a
// folder, started by the test and ended with it (it also ends by itself
// after a few minutes). Folders are listed by modification time, so a test
// sets the order the server gives; files named in `Cortados` are sent only
// half way, as a connection that dropped.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct TOpcoesFTP {
  std::string Usuario = "caixa";
  std::string Senha = "senha-do-teste";
  bool Mlsd = true;                   // the machine listing offered
  std::string Certificado;            // PEM with key and certificate: TLS required
  std::vector<std::string> Cortados;  // server paths ("/release/Beta/PDV/a.dll")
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
