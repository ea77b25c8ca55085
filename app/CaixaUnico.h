// One running till for each till number of a back office. The marks the
// till leaves on the back office's documents ("001-000123": the till and
// its sale) tell tills apart by their number alone, so a till whose number
// another running till already holds must not work with that back office.
#pragma once

#include <string>

#include "platform/SysUtils.h"

class TConnection;

// Another running till holds this till's number.
class ECaixaEmUso : public Exception {
  using Exception::Exception;
};

// The till number held by the connection's session for as long as the
// session lasts: a till that ends, or dies, frees its number with
// its session, and a connection opened again takes it again. MariaDB holds
// it as a named lock (GET_LOCK) of the database and the number; Firebird
// notes the number in the session (a USER_SESSION context variable) and
// looks for another session of the database that noted the same
// (MON$CONTEXT_VARIABLES; the tills connect as one user, who sees the
// sessions of that user). Nothing is written to the back office's tables.
// Raises ECaixaEmUso when another session holds it, the database's error
// when it cannot be asked.
void ReservaNumeroCaixa(TConnection& retaguarda, int caixa);

// What the till does with its back office just opened: its number held
// (on a connection of its own to that database, for the program's life),
// or the connection closed and the failure raised. The session that holds
// it is noted in "cfg/sessao_caixa.ini" with the tag the till gave it
// (app/BaseRemota.h), this computer's identity (the system's machine id)
// and the till's folder: a till that went down with its route (a power
// cut, a cable pulled) leaves that session at the server, which may not
// notice for hours; the next start of the same folder on the same computer,
// or the next opening after a route that died, ends that session (when the
// server shows it still holds the tag noted; a server started again has
// none) before it takes the number. A folder copied from another computer,
// or to another folder, never ends the session it noted. A number held by
// another till is one message, logged, and the end of the program with a
// failure status (ECaixaEmUso is raised to the caller too).
void ConfereCaixaUnico(TConnection& retaguarda, int caixa);

// The same holding with no message, for a work off the screen's thread
// that reached the back office on `retaguarda` (app/PassoRemoto.h): one
// holding at a time, so a work the screen gave up and the next one never
// share the number's connection. A number held by another till is raised
// (ECaixaEmUso) for the screen to refuse the till (RecusaCaixa). Held, the
// transactions that tills that are gone left prepared on that server are
// committed (ConcluiSemDono): so at every start and list opening.
void ReservaNaRetaguarda(TConnection& retaguarda, int caixa);

// On the screen: the till refused, its number held by another till (the
// message, logged, and the end of the program with a failure status).
void RecusaCaixa(int caixa, const ECaixaEmUso& e);

// The number given back: the data module, which owns the back office's
// connections, ends.
void LiberaNumeroCaixa();

// The message of a number held by another till.
std::string MensagemCaixaEmUso(int caixa);
