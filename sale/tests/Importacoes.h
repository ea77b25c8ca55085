// A shop whose tills take documents from outside the till into a sale: a
// pre-sale, a quote and a service order of the back office, a restaurant
// table and a tab, a fuel dispensing of the fuel database, and an exchange
// voucher of the till's own. The documents are made as the back office and
// the pumps make them, imported through the screens the cashier uses, and
// what became of each is read from its database.
#pragma once

#include <sys/types.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

#include "platform/Variants.h"
#include "platform/db/Database.h"

class TCaixa;
class TfrmVenda;

enum TTipoImportacao { tiPreVenda, tiOrcamento, tiOrdemServico, tiMesa, tiComanda, tiAbastecimento, tiVoucher };
inline const TTipoImportacao CTiposImportacao[] = {tiPreVenda, tiMesa,          tiComanda, tiOrcamento,
                                                   tiOrdemServico, tiAbastecimento, tiVoucher};
std::string NomeImportacao(TTipoImportacao tipo);

// A database of the shop's: on the test run's MariaDB server by its name
// (the back office or the fuel database), or a back office's file on this
// test program's Firebird server (testing/ServidorFirebird.h) by its path.
TConnectionParams ParametrosDaBase(const std::string& banco);
// The first value `sql` reads in that database; null when none.
Variant ValorNaBase(const std::string& banco, const std::string& sql);

// The shop's back office, on the test run's MariaDB server or on this test
// program's Firebird server, and its fuel database on the MariaDB server
// (none when the run has no MariaDB server: the back office on it is not
// there either), kept while it lives. Its databases are the test
// program's, their tables made once on each server and lent to one shop at
// a time: a shop that ends leaves them as a database just made is, every
// session on them ended and every row gone, and fails its test when it
// cannot (a transaction left prepared on them, a row held past the wait).
class TLojaImportacao {
public:
  explicit TLojaImportacao(bool firebird = false);
  ~TLojaImportacao();
  TLojaImportacao(const TLojaImportacao&) = delete;
  TLojaImportacao& operator=(const TLojaImportacao&) = delete;
  bool Disponivel() const { return !Retaguarda.empty(); }
  std::string Retaguarda, Posto;  // the databases' names

private:
  std::string FSocket;  // the MariaDB server's, when the run has one
};

// The statement that takes a pre-sale for a sale, and the one that gives it
// back (cancelled with the sale), as a proxy sees them on a MariaDB back
// office (its values in the text) or a Firebird one (its values apart, as
// parameters).
const char* TomadaDaPreVenda(bool firebird);
const char* DevolucaoDaPreVenda(bool firebird);

// A till of the shop in its folder: the shop's data, both databases named
// in its settings, payments in cash and vouchers; a fuel station when the
// document is a dispensing. The program is not started.
void PreparaCaixaImportacao(TCaixa& caixa, const std::string& retaguarda, const std::string& posto,
                            TTipoImportacao tipo);
// The program started in the till's folder with the back office's screens
// it calls (tables, tabs, service orders) and the fuel database; its sale
// screen.
TfrmVenda& IniciaCaixaImportacao(TCaixa& caixa, const std::string& posto);

// The back office's and the fuel database's tables (once per shop), and the
// document of the kind as the back office or the pumps leave it; with
// `recusado` one of its items has no price, which a sale refuses. A voucher
// comes from a sale of this till exchanged here. The program runs.
void CriaDocumento(TCaixa& caixa, TTipoImportacao tipo, bool recusado = false);

// The document imported as the cashier does it, up to the payment panel (a
// voucher pays a sale of two items).
void Importa(TCaixa& caixa, TfrmVenda& v, TTipoImportacao tipo);
// The codes the pre-sale queue (F9) lists.
std::vector<std::string> FilaDePreVendas(TCaixa& caixa, TfrmVenda& v);
// The code the back office or the pumps give the document of that kind.
std::string CodigoDocumento(TTipoImportacao tipo);
// The sale paid in cash (with the voucher, the rest) and confirmed.
void ConfirmaImportada(TfrmVenda& v);
// The open sale given up as the cashier does: F4 and the supervisor.
void DesisteDaVenda(TfrmVenda& v);
// What the sale of the document holds when imported: its total.
double TotalImportado(TTipoImportacao tipo);

// The document cancelled at the back office, by the office itself: a
// pre-sale to situation 3, a service order "CANCELADA".
void CancelaNoEscritorio(const TLojaImportacao& loja, TTipoImportacao tipo);

// The document as its database holds it now ("situacao=2", "linhas=2",
// "ex=1", "aberto"...): the back office and the fuel database by name, the
// voucher in the till's database.
std::string EstadoDocumento(TCaixa& caixa, const TLojaImportacao& loja, TTipoImportacao tipo);
std::string EstadoDocumento(TCaixa& caixa, const std::string& retaguarda, const std::string& posto,
                            TTipoImportacao tipo);

// A document of the several tills: its kind, its code (a table's number),
// its total in cents and its lines as a sale holds them (the product's
// number, the quantity in thousandths), in order.
struct TDocumentoNumerado {
  TTipoImportacao Tipo;
  std::string Codigo;
  long Centavos;
  std::vector<std::pair<int64_t, long>> Linhas;
};
// Open pre-sales (codes 000101 on) and quotes (000201 on) of one item each,
// the item's quantity (and so its total) different for each: 2,50 times n
// for the n-th, pre-sales first; and for each till 1 to `caixas`, its own
// open tables 100 * till + 1 on, each with the n-th quantity of that item
// (n following on) and one ARROZ at 21,99. Every total differs.
std::vector<TDocumentoNumerado> CriaDocumentosNumerados(const std::string& retaguarda, int preVendas, int orcamentos,
                                                        int caixas, int mesasPorCaixa);
// One more of those documents, the n-th (n after every one made before): an
// open pre-sale (code 500 + n).
TDocumentoNumerado CriaPreVendaNumerada(const std::string& retaguarda, int n);
// Open tables for each till 1 to `caixas`, `mesasPorCaixa` of them numbered
// 100 * till + `primeira` on, the n-th documents after the `feitos` made
// before.
std::vector<TDocumentoNumerado> CriaMesasNumeradas(const std::string& retaguarda, int caixas, int primeira,
                                                   int mesasPorCaixa, int feitos);
// An open pre-sale (F9), quote (Ctrl+M) or table of this till (Ctrl+E) the
// list shows, picked at random, imported as the cashier does it; false when
// the list had none or the sale did not take it.
bool ImportaAoAcaso(TCaixa& caixa, TfrmVenda& v, TTipoImportacao tipo, unsigned semente);

// The bound on a test's wait for what a till, a server or a queue of its
// own does: many times what a loaded two-core machine takes, so that it is
// met only when what the test waits for never comes, and the test then
// fails naming it.
inline constexpr int ESPERA_MAXIMA_MS = 120000;

// Runs this test program in one of the modes of main.cpp: its exit status
// (-2 when killed by a signal) and what it wrote.
int ProgramaFilho(const std::vector<std::string>& argumentos, std::string& saida);
// The same started in the background, what it writes appended to the file
// `saida`; its process (-1 when it could not start).
pid_t ProgramaFilhoAoFundo(const std::vector<std::string>& argumentos, const std::string& saida);

// The same talking with the test: its standard input and output are the
// test's to write and read; its errors go to the test's own, or with its
// output when `comErros`. Killed, if still running, when it goes.
class TProgramaFilho {
public:
  explicit TProgramaFilho(const std::vector<std::string>& argumentos, bool comErros = false);
  ~TProgramaFilho();
  TProgramaFilho(const TProgramaFilho&) = delete;
  TProgramaFilho& operator=(const TProgramaFilho&) = delete;

  bool Iniciado() const { return FPid > 0; }
  // Reads its output up to that line (with its "\n"): true when it came;
  // what came before it is in `antes`.
  bool LeAte(const std::string& linha, std::string& antes);
  // Writes to its input.
  bool Escreve(const std::string& texto);
  // The rest of its output, once it ended; its exit status (-2 when killed
  // by a signal). One still running after ESPERA_MAXIMA_MS fails the test
  // with where its threads stood, and is killed (-3).
  int Espera(std::string& resto);
  int Mata(int sinal);
  // Waits until it stops (SIGSTOP): false when it ended instead.
  bool Parou();
  // Started again after a stop (SIGCONT).
  void Continua();

private:
  pid_t FPid = -1;
  int FEntrada = -1;
  FILE* FSaida = nullptr;
};
