// What the imports into the sale share: the back office checked with the
// cashier's retry question, the document a sale is imported from taken on
// the back office by one till only and kept with the sale's recovery row,
// the items handed to the sale as the keyboard's are, and the document
// concluded when the sale is recorded, or given back (a pre-sale or a
// service order cancelled with its sale) when it is not.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/CaixaDaVenda.h"
#include "app/OrdemServico.h"
#include "app/PassoRemoto.h"
#include "platform/db/Database.h"
#include "platform/SysUtils.h"
#include "platform/Variants.h"
#include "sale/VendaAberta.h"

class TConnection;
struct TTelaDaVenda;

// An item row of a back-office document (pre-sale, quote, service order) as
// the sale takes it: product, unit, tax, barcode, quantity, unit price,
// total, discount and surcharge as the back office wrote them.
using TItemRetaguarda = TItemOrdemServico;

// Whether the back office answers before a list of it opens, checked as
// the list's reads are (app/LeituraRetaguarda.h): a step that connects on a
// connection of its own and holds the till's number again
// (ReservaNaRetaguarda), "AGUARDE... CONSULTANDO A RETAGUARDA" shown, the
// screen painting and the keys kept meanwhile. The lists read on
// connections of their own, so the data module's is left as it is. Empty
// when it answered; otherwise why not, for the cashier ("A retaguarda não
// respondeu", "Retaguarda não configurada neste caixa"...), the cause
// logged after `registro`; `documento` as MotivoRetaguarda names it. A
// number another till holds refuses this till (RecusaCaixa) and is raised
// (ECaixaEmUso). `caixa`: the till whose back office and number they are.
std::string RetaguardaResponde(const TCaixaDaVenda& caixa, const std::string& registro, const std::string& documento);

// The same, asking the cashier through `tela` after each failure whether
// to try again (TentaRetaguardaOutraVez): `pergunta(erro)` (`erro` the
// cashier's reason, "A retaguarda não respondeu" or "A retaguarda recusou
// o pedido"; the driver's in the log) when given, else the plain question,
// once the step ended; No gives up, and a back office that keeps failing
// stops asking after a few tries, the cashier told it is out
// (AvisaRetaguardaFora). True when it answered; false, with nothing asked,
// for a till refused.
bool ConectaRetaguardaPerguntando(const TCaixaDaVenda& caixa, TTelaDaVenda& tela,
                                  const std::function<std::string(const std::string& erro)>& pergunta = {});

// The question of the pre-sale import, with the connection's reason, which
// the service-order and tab imports ask too.
std::string PerguntaConexaoPreVenda(const std::string& erro);

// The back-office connection `passo` has (a step's work: the step's own);
// with no step, the till's shared one (`retaguarda`), opened again from the
// till's settings when it was closed (raises when it cannot be opened).
TConnection& Retaguarda(const TRetaguardaCaixa& retaguarda, const TTrabalhoDoPasso& passo);

// ------------------------------------------------------------ the items

// An item a document hands to the sale: its row, the fuel dispensing it
// sells (0: none), whether it is registered cancelled (a table's line the
// waiter cancelled), and the table's line it sells (r000002.codigo).
struct TItemImportado {
  TItemRetaguarda Item;
  int64_t Abastecimento = 0;
  bool Cancelado = false;
  int LinhaMesa = 0;
};

// An item the sale refused: its name and why.
struct TItemRecusado {
  std::string Produto, Motivo;
};

// The one entry through which a document joins the open sale `venda`
// (document number `cupom`) on the till `caixa`, with no screen: its origin kept in the sale and
// its recovery row, then each item added in order as the keyboard adds one
// (printed, written to its recovery row; one to be cancelled cancelled at
// once; the step PASSO_ITEM_IMPORTADO told after each); a document taken
// that waited for its items is the sale's once they are in. A table's
// consumption is noted going in (eoLivreSemItens) until every line is in,
// and keeps only the lines the sale holds: what its claim takes. The items
// refused, in order.
std::vector<TItemRecusado> ImportaDocumento(const TCaixaDaVenda& caixa, TVendaAberta& venda, const std::string& cupom,
                                            const TOrigemVenda& origem, const std::vector<TItemImportado>& itens);
// An item of an imported document is in the sale (the others may not be yet).
inline const char* const PASSO_ITEM_IMPORTADO = "item_importado";

// ------------------------------------------------------------ the origin

// The origin of the open sale written to its recovery row (cupom_temp), and
// read back (none when there is no row).
void GravaOrigem(TConnection& pdv, const TOrigemVenda& origem);
TOrigemVenda LeOrigem(TConnection& pdv);

// ------------------------------------------------------------ the document on the back office
//
// A document is taken for a sale by a conditional change of the back office
// (or the fuel database), made only while it is still open there, given
// back as it was or cancelled with the sale when the sale does not happen,
// and concluded when the sale is recorded. Each change is one transaction
// there, and the sale's recovery row notes it around (PassoNaRetaguarda):
// "under way" before it, "committing" with its transaction's name just
// before its commit (then "prepared"), done after it. So a restart knows
// what the sale holds: a step under way committed nothing; a committing one
// is asked of its server by name (app/BaseRemota.h). Pre-sales and quotes
// carry the mark of the sale that took them (c000074.cupom_fiscal); a
// service order, a table and a dispensing carry none, and a step noted by a
// till from before the names that the back office cannot tell is asked of
// the cashier.

// The mark of the sale of that number of the till `caixa` on a pre-sale or
// quote it took ("001-000123": the till's number and the sale's); the mark
// of the pre-sales that till took for a merge before their sales take them
// over ("001-000000").
std::string MarcaDaVenda(int caixa, const std::string& numeroVenda);
std::string MarcaDaConciliacao(int caixa);

// One change of the back office in a transaction of its own, named and
// committed in two phases on a server (IniciaNaBase, ConfirmaNaBase, `oque`
// naming it in the log): `muda` counts the rows it changed; none undoes it
// (false), some run `antes` and commit. A row held by what a till that is
// gone left prepared is freed and the change tried once more
// (RepeteSeLiberou). A failure leaves the connection closed (a row held:
// rolled back): the server undoes what it did not prepare.
bool EmTransacao(TConnection& servidor, const std::string& oque, const std::function<int64_t()>& muda,
                 const TAntesDoCommit& antes);

// A failure of a change that says for certain it was not made: the server
// refused it, or said it never got its commit.
bool NaoFeito(const std::exception& e);

// A commit noted committing as the till keeps it (none when it has no
// name: committed in one phase), and read back.
std::optional<std::string> CommitEmTexto(const TCommitNaBase& commit);
TCommitNaBase CommitDoTexto(const std::string& texto);

// The document of the origin, for this sale (`marca`), on the back office:
// taken while still open (a pre-sale 1 -> 2, a quote 9 -> 10, both marked;
// from the merge's mark `daConciliacao` when given; a service order "ABERTA..." ->
// "FECHADA", what it replaced kept in origem.Anterior), given back as it was
// (a table its lines back), or cancelled with the sale (a pre-sale 3, an
// order "CANCELADA"; the others given back). Each one conditional change in
// a transaction of its own; whether it changed what it had to (nothing:
// undone there).
bool TomaDocumento(TConnection& servidor, TOrigemVenda& origem, const std::string& marca,
                   const std::string& daConciliacao = "", const TAntesDoCommit& antes = {});
bool DevolveDocumento(TConnection& servidor, const TOrigemVenda& origem, const std::string& marca,
                      const TAntesDoCommit& antes = {});
bool CancelaDocumento(TConnection& servidor, const TOrigemVenda& origem, const std::string& marca,
                      const TAntesDoCommit& antes = {});

// The change of the origin's document (a table's or tab's through the back
// office's hooks; the fuel dispensings of `abastecimentos` on the fuel
// database), for this sale: taken (a table's claim leaves what it found in
// `mesa`), given back, or cancelled with the sale.
enum class TMudancaOrigem { Toma, Devolve, Cancela };
bool MudaOrigem(const TRetaguardaCaixa& retaguarda, const TTrabalhoDoPasso& passo, TOrigemVenda& origem,
                TMudancaOrigem mudanca, const std::string& marca, const std::vector<int64_t>& abastecimentos,
                const TAntesDoCommit& antes, TEstadoConsumo* mesa = nullptr);

// What the till's back office shows of the origin's document: open, held
// by this sale (its mark, or the till's merge's), taken (by a sale the row
// does not name), taken by another sale, cancelled, or gone.
enum class TNaRetaguarda { Aberto, DestaVenda, Tomado, DeOutro, Cancelado, Ausente };
TNaRetaguarda SituacaoDaOrigem(const TCaixaDaVenda& caixa, const TOrigemVenda& origem, const std::string& marca,
                               const std::vector<int64_t>& abastecimentos);
// The same as the cashier reads it ("está FECHADA na retaguarda").
std::string DescreveSituacao(const TOrigemVenda& origem, TNaRetaguarda situacao);

// Whether the sale holds its document, from how far it got and what the
// back office shows: yes, no, or not known (a change committing whose
// outcome the back office's row cannot tell).
enum class TPosse { Sim, Nao, Incerta };
TPosse Posse(const TOrigemVenda& origem, TNaRetaguarda situacao);
// The same after a step noted committing with its transaction's name: the
// server asked (ResolveNaBase), its answer noted in the recovery row (the
// log naming the sale `venda`).
// Raises when the server cannot be reached, and ENaoAnotado when the till's
// database refuses the note.
TPosse PosseDoCommit(const TCaixaDaVenda& caixa, const std::string& venda, TOrigemVenda& origem);

// The commit of a change went unanswered and its server could not be asked
// what it did: the recovery row notes it committing, with its transaction's
// name, until the server answers (PosseDoCommit). For the cashier it is a
// server that did not answer (MotivoRetaguarda).
class EPassoIncerto : public EDatabaseError {
public:
  explicit EPassoIncerto(const std::string& msg) : EDatabaseError(msg, TDbFailure::dfUnconfirmed) {}
};

// A note of a change in the recovery row that the till's own database did
// not take (a full disk, an I/O error), tried again for a moment: the till's
// failure, never the server's. `Feito` when the change was made there all
// the same: the recovery row then still notes it committing, with its
// transaction's name (and so does the origin), and whoever settles the sale
// (CONFIRMAR, F4, the restart) learns from the server that it was made.
// Otherwise nothing was changed there. Its text is the database's own (for
// the log; the cashier reads FalhaDoBancoDoCaixa of it).
class ENaoAnotado : public Exception {
public:
  ENaoAnotado(const std::string& causa, bool feito) : Exception(causa), Feito(feito) {}
  bool Feito;
};

// The states a change notes: before it (`Inicio`), before its commit
// (`Commit`), once made (`Feito`), when it changed nothing (`NaoFeito`) and
// when it failed before its commit (`Falhou`); the step told once it is
// committed.
struct TEstadosPasso {
  TEstadoOrigem Inicio, Commit, Feito, NaoFeito, Falhou;
};
inline constexpr TEstadosPasso kPassoToma{eoTomando, eoTomandoCommit, eoTomadaSemItens, eoLivre, eoLivre};
inline constexpr TEstadosPasso kPassoTomaMesa{eoTomando, eoTomandoCommit, eoTomada, eoLivre, eoLivre};
// From a document held (`tomada`: its state).
constexpr TEstadosPasso PassoDevolve(bool cancela, TEstadoOrigem tomada) {
  return cancela ? TEstadosPasso{eoCancelando, eoCancelandoCommit, eoDevolvida, eoDevolvida, tomada}
                 : TEstadosPasso{eoDevolvendo, eoDevolvendoCommit, eoDevolvida, eoDevolvida, tomada};
}

// A change of the origin's document on its database (`origem` a copy of
// the sale's, on the connections of `passo`, `antes` run right before its
// commit): whether it changed anything. In a step it runs off the screen's
// thread (app/PassoRemoto.h): it holds what it needs by value.
using TMudancaNaBase =
    std::function<bool(TOrigemVenda& origem, const TTrabalhoDoPasso& passo, const TAntesDoCommit& antes)>;

// The change made with the recovery row noting it: false when it changed
// nothing. A failure that leaves the back office as it was (before its
// commit, or a commit the server says it never got) notes `Falhou` and is
// raised; a commit whose outcome the server could not be asked (or that a
// step gave up waiting for) leaves `Commit` noted, with the transaction's
// name and whether it was prepared, and raises EPassoIncerto. Each note is
// tried again for a moment when the till's database refuses it; still
// refused, ENaoAnotado is raised. The log names the sale `venda`.
bool PassoNaRetaguarda(TConnection& pdv, const std::string& venda, TOrigemVenda& origem, const TEstadosPasso& estados,
                       const TMudancaNaBase& mudanca);

// The sale recorded: the table or tab it took concluded on the back office
// (ConcluiMesa), and the fuel dispensings it sold (`abastecimentos`) marked
// sold again on the fuel database, each as a step of the sale
// (TPassoDaVenda: off the screen's thread, bounded by its time-out, the
// cashier told that the till waits). Failures are logged: the sale stays
// recorded, and the claims marked what they took already.
void ConcluiDocumento(const TRetaguardaCaixa& retaguarda, TTelaDaVenda& tela, const TOrigemVenda& origem,
                      const std::vector<int64_t>& abastecimentos = {});
// The document's name for the cashier ("pré-venda nº 000050", "mesa 7",
// "abastecimento 501").
std::string NomeDocumento(const TOrigemVenda& origem);
