// The self-updater's FTP client over libcurl: one control connection kept
// for a whole pass, explicit FTPS (AUTH TLS before the login, data
// connections protected too), passive binary transfers. A server that
// refuses TLS is refused before the account is sent, unless the settings
// allow clear FTP (a local mirror). The server and the account come from
// the till's settings file, never from the program.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "platform/SysUtils.h"

class EClienteFTP : public Exception {
public:
  using Exception::Exception;
};

struct TConfigFTP {
  std::string Servidor;      // host name or address
  int Porta = 21;
  std::string Usuario;
  std::string Senha;
  std::string CertificadoCA; // a CA file that signs the server's certificate; empty: the system's
  int TempoLimite = 30;      // seconds to connect, and without any byte during a transfer
  bool PermitirSemTLS = false;  // clear FTP accepted from a server without TLS (a local mirror)
};

// [Atualizacao] of "cfg/cfg.ini": Servidor, Porta, Usuario, Senha,
// CertificadoCA, PermitirSemTLS. Raises EClienteFTP when no server is set.
TConfigFTP ConfigFTPDoCaixa();

struct TEntradaFTP {
  std::string Nome;
  bool Pasta = false;
  bool Conhecida = false;  // type, size and date came with the listing
  int64_t Tamanho = -1;
  std::time_t Data = 0;    // modification time (UTC), 0 when unknown
};

class TClienteFTP {
public:
  explicit TClienteFTP(TConfigFTP config);
  ~TClienteFTP();
  TClienteFTP(const TClienteFTP&) = delete;
  TClienteFTP& operator=(const TClienteFTP&) = delete;

  // Logs in (again, when a connection was open).
  void Conecta();
  bool Conectado() const { return FConectado; }
  void Desconecta();

  // The entries of a folder in the server's order: the machine listing
  // (MLSD) where the server has it, else the plain names (NLST).
  std::vector<TEntradaFTP> Lista(const std::string& pasta);
  // Size and modification time of a file (SIZE, MDTM); raises when it is
  // not a file the server gives.
  TEntradaFTP Informacao(const std::string& caminho);
  // Downloads the file into `destino`. `progresso` gets the bytes so far
  // and may return false to stop. Raises on any failure (the file as far
  // as it came stays for the caller to discard).
  void Baixa(const std::string& caminho, const std::string& destino,
             const std::function<bool(int64_t)>& progresso = {});

private:
  std::string Url(const std::string& caminho) const;
  void Executa(const std::string& oque);
  void Prepara();

  TConfigFTP FConfig;
  void* FCurl = nullptr;
  bool FConectado = false;
};
