// One running till for each till number of a back office. The marks the
// till leaves on the back office's documents ("001-000123": the till and
// its sale) tell tills apart by their number alone, so a till whose number
// another running till already holds must not work with that back office.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/SysUtils.h"
#include "platform/db/Database.h"

// Another running till holds this till's number.
class ECaixaEmUso : public Exception {
  using Exception::Exception;
};

// The till cannot show now that it still holds its number, for a step that
// needs it proven: its last renewal the server accepted is past its window,
// and a renewal now failed.
class ENumeroNaoConfirmado : public Exception {
  using Exception::Exception;
};

// Told, once, that the number is held by another till that has been
// silent for a while, with how much longer the wait may take at most.
using TAoEsperar = std::function<void(std::chrono::milliseconds resta)>;

// The till number held by `dono` (empty: the connection's session, tagged
// for it), on the back office of the connection. The holds are rows of the
// back office (quorsys_caixas, made when missing), so a hold outlives the
// server's sessions: each with its holder, the session holding it now, the
// holder's own bound (twice its TempoLimite, the connection's
// AnswerTimeout; 5 seconds without one) and its last renewal by the
// server's clock. Called again by the holder, the hold is renewed. A number
// another holder holds is watched: ECaixaEmUso as soon as that holder
// renews; taken once the server shows it silent past three quarters of its
// own bound, whatever this till's, when its proof has ended a quarter of
// the bound before, however its session ended meanwhile (its till stopped,
// or gone with its route: the server kept its session, which is ended; its
// program killed; its session ended by an administrator, which a living
// holder replaces at its next renewal); its session gone with a server
// started again since, also not come back to renew within 5 seconds (its
// bound, when shorter) of the first look. A holder that ends
// gives its number back (LiberaNumeroCaixa). No identity of a machine, a
// folder or a process counts: a clone of a computer, a copied folder or a
// second start on the same computer is refused while the first runs.
// Raises the database's error when the server cannot be asked,
// EMissingTables when the till's own tables (TabelaDeReservas) are missing
// and cannot be made.
void ReservaNumeroCaixa(TConnection& retaguarda, int caixa, const std::string& dono = {},
                        const TAoEsperar& aoEsperar = {});

// What the till does with its back office just opened: its number held
// (on a connection of its own to that database, for the program's life,
// the hold renewed there from a thread of its own four times within its
// bound, on a new session when the last was lost, so that after the server
// starts again the holder has its number back before another till can take
// it),
// or the connection closed and the failure raised. A session of this
// program that held it before, lost on its side (a route that died), is
// ended when the server shows it still holds the tag this program gave it.
// A number held by another till is one message, logged, and the end of the
// program with a failure status (ECaixaEmUso is raised to the caller too).
// A number another till took while this one was silent past its bound is
// found at the next renewal and refused the same way, the till's open sale
// kept for its next start; no more is done with it.
void ConfereCaixaUnico(TConnection& retaguarda, int caixa);

// The same holding with no message, for a work off the screen's thread
// that reached the back office on `retaguarda` (app/PassoRemoto.h): one
// holding at a time, so a work the screen gave up and the next one never
// share the number's connection. A number held by another till is raised
// (ECaixaEmUso) for the screen to refuse the till (RecusaCaixa). Held, the
// transactions that tills that are gone left prepared on that server are
// committed, and those of silent tills not prepared past their limit ended
// (ConcluiSemDono): so at every start and list opening. `aoEsperar` as for
// ReservaNumeroCaixa.
void ReservaNaRetaguarda(TConnection& retaguarda, int caixa, const TAoEsperar& aoEsperar = {});

// Before the till opens a sale, numbers, issues, prints or records one:
// the number it holds proven held, or its back office found away. Proven
// while the last renewal the server accepted was sent less than half its
// bound ago by this program's clock, and its session has not been let go
// since: a quarter of the bound before another till may take it for its
// silence. Past that (the program stopped or suspended, its back office
// away or slow), a round of renewal is asked for and waited for (up to the
// bound; `aoRenovar` told first, for the screen to say it waits): renewed,
// the step goes on; ECaixaEmUso when another till took the number meanwhile
// (the screen stops the till as RecusaCaixa does, its open sale kept for
// its next start); the server found away (RetaguardaFora), the step goes on
// on the till's own database, and from then on waits for nothing until the
// back office answers again. `exigeRetaguarda`, for a step that marks the
// back office's documents with the till's number: only a renewal will do,
// ENumeroNaoConfirmado when the round did not renew it. Nothing to prove
// where no number is held (no back office, a local file).
void ConfereNumeroCaixa(const std::function<void()>& aoRenovar = {}, bool exigeRetaguarda = false);

// Whether the number's renewal found the back office away: it could not
// connect to its server for a new session. Back to false once a renewal is accepted.
// The sale screen shows it.
bool RetaguardaFora();

// On the screen: the till refused, its number held by another till (the
// message, logged, and the end of the program with a failure status).
void RecusaCaixa(int caixa, const ECaixaEmUso& e);

// The number given back: the data module, which owns the back office's
// connections, ends.
void LiberaNumeroCaixa();

// The message of a number held by another till.
std::string MensagemCaixaEmUso(int caixa);

// The table of the numbers' holds on a back office of that kind. The holds
// are rows of the back office, so that a hold outlives the server's
// sessions (a server started again, a route that came back): each number's
// holder (the tag of the session that first took it, kept for the holder's
// life), the session holding it now and that session's tag, the holder's
// bound, its last renewal by the server's clock and a count of its
// renewals. Made by the first till that asks for a number, with
// quorsys_transacoes (TConnection::Ledger); where the till's user may not
// make them, an administrator does, and a till that misses one raises
// EMissingTables, naming each with its statements.
TOwnTable TabelaDeReservas(TSqlDialect dialeto);
