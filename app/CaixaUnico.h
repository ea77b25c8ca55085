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
// session lasts: a till that ends, or dies, frees its number with its
// session, and a connection opened again takes it again. MariaDB holds it
// as a named lock (GET_LOCK) of the database and the number; Firebird
// notes the number in the session (USER_SESSION context variables) and
// looks for another session of the database that noted the same
// (MON$CONTEXT_VARIABLES; the tills connect as one user, who sees the
// sessions of that user). Nothing is written to the back office's tables.
// Called again on the session that holds it, the hold is renewed: the
// server shows the session's last sign of life (MariaDB: the end of its
// last statement, PROCESSLIST's time; Firebird: the server's time noted in
// the session, QUORSYS_VIVO). A number another session holds (or asks for)
// is taken only once the server shows that session gone: the other session
// is watched for twice TempoLimite at most (the connection's AnswerTimeout;
// 5 seconds without one), and raises ECaixaEmUso as soon as it renews, or
// shows no silence in that time; silent for that long by the server's
// clock (its till gone with its route, a power cut: the server kept its
// session), it is ended, and the number taken. No identity of a machine,
// a folder or a process counts: a clone of a computer, a copied folder or a
// second start on the same computer is refused while the first runs. Raises
// the database's error when the server cannot be asked.
void ReservaNumeroCaixa(TConnection& retaguarda, int caixa);

// What the till does with its back office just opened: its number held
// (on a connection of its own to that database, for the program's life,
// the hold renewed there from a thread of its own every half second), or
// the connection closed and the failure raised. A session of this program
// that held it before, lost on its side (a route that died), is ended at
// once when the server shows it still holds the tag this program gave it.
// A number held by another till is one message, logged, and the end of the
// program with a failure status (ECaixaEmUso is raised to the caller too).
void ConfereCaixaUnico(TConnection& retaguarda, int caixa);

// The same holding with no message, for a work off the screen's thread
// that reached the back office on `retaguarda` (app/PassoRemoto.h): one
// holding at a time, so a work the screen gave up and the next one never
// share the number's connection. A number held by another till is raised
// (ECaixaEmUso) for the screen to refuse the till (RecusaCaixa). Held, the
// transactions that tills that are gone left prepared on that server are
// committed, and those of silent tills not prepared past their limit ended
// (ConcluiSemDono): so at every start and list opening.
void ReservaNaRetaguarda(TConnection& retaguarda, int caixa);

// On the screen: the till refused, its number held by another till (the
// message, logged, and the end of the program with a failure status).
void RecusaCaixa(int caixa, const ECaixaEmUso& e);

// The number given back: the data module, which owns the back office's
// connections, ends.
void LiberaNumeroCaixa();

// The message of a number held by another till.
std::string MensagemCaixaEmUso(int caixa);
