// The till's settings file, "cfg/cfg.ini" in the till folder: where the
// databases are and the credentials to reach them (none is compiled into
// the program), and the companion program's command. Relative paths are
// taken from the till folder.
//
//   [BancoLocal]   Arquivo (SQLite file, default "BD/DATPDV.db"),
//                  ArquivoFirebird (default "BD/DATPDV.FDB"), ServidorFirebird
//                  (empty: the embedded engine), Usuario (default "SYSDBA"), Senha
//   [Retaguarda]   Usuario, Senha, Porta, Socket, TempoLimite, EsperaBloqueio
//                  (MySQL/MariaDB back office); UsuarioFirebird (default
//                  "SYSDBA"), SenhaFirebird (Firebird back office)
//   [Posto]        Usuario, Senha, Porta, Socket, TempoLimite, EsperaBloqueio
//                  (fuel-station MariaDB); Ramo (the till's line of business,
//                  sale/venda_posto.cpp)
//   [Programas]    QuorsysEC, QuorsysSync, Dovizur (the companion programs,
//                  defaults "QuorsysEC", "quorsys_sync", "dovizur")
//   [Atualizacao]  Servidor, Porta, Usuario, Senha, CertificadoCA (the
//                  self-updater's FTP server, app/ClienteFTP.h)
//   [TEF]          Biblioteca, DiretorioTrabalho, Impressora, BibliotecaCliSiTef,
//                  BibliotecaDTEF, BibliotecaCappta (app/IntegracaoTEF.h); RaizTEF
//                  (app/unTEF.h)
//   [Impressora]   Serial (the receipt printer's and drawer's serial port
//                  settings: "BAUD=19200 DATA=8 PARITY=E STOP=1
//                  HANDSHAKE=RTS/CTS"; empty, 9600 8N1 without flow control),
//                  Pausa (ms after each line on a printer device, default 50)
//   [NFCe], [SAT], [Email]  the fiscal components and the mail (app/moduloFiscal.cpp)
//   [ResponsavelTecnico]    the software house named in the NFC-e (sale/geraNFCe.cpp)
#pragma once

#include <string>

#include "platform/db/Database.h"

namespace ConfiguracaoLocal {

// The file's path.
std::string Arquivo();
// A key of the file; `def` when absent.
std::string Ler(const std::string& secao, const std::string& chave, const std::string& def = "");
// A path of the file made absolute from the till folder.
std::string Caminho(const std::string& secao, const std::string& chave, const std::string& def);

// The local database: SQLite, or Firebird for `firebird`. Only a new till's
// preparation creates it (PreparaCaixa.h).
TConnectionParams BancoLocal(bool firebird);
// Opens the local database, which must exist and be usable: a file that is
// missing (or in a missing folder), empty, unreadable or unwritable, or that
// is not a database, raises EDatabaseError with a Portuguese message naming
// the file and the cause (the driver's own words, when it is the driver's).
void AbreBancoLocal(TConnection& conexao, const TConnectionParams& params);
// MySQL/MariaDB credentials of a section ([Retaguarda] or [Posto]) for a
// server and database the caller names, with its time-outs (LeTempos).
TConnectionParams BancoMySQL(const std::string& secao, const std::string& servidor, const std::string& banco);
// A server's time-outs from its section, MariaDB's or Firebird's alike:
// TempoLimite (seconds to connect and to answer a statement, default 5) and
// EsperaBloqueio (seconds a statement waits for a row another till holds,
// default 2; at least 1, and at most TempoLimite less one).
void LeTempos(const std::string& secao, TConnectionParams& p);

}  // namespace ConfiguracaoLocal
