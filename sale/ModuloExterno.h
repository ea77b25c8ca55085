// The bridge to the external order module: a program beside the till,
// "<module name>_module/<module name>_module" of the till folder, that
// drives the sale screen through files in its folder. It drops
// "Comandos/COMANDO<id>.xml"; the sale screen takes one command per 500 ms
// tick, carries it out and answers in "Comandos/RESPOSTA<id>.xml". The
// bridge lives with the sale form and starts and stops the module's program
// with it.
#pragma once

#include <QObject>

#include <functional>
#include <string>

#include "app/CaixaDaVenda.h"

class QTimer;
class TModuloExterno;

// The module's exchange folder: "Comandos/" in its folder (PastaModulo,
// app/funcoes.h).
std::string PastaComandosModulo();

// The order counters of every till row of the till's database: an order
// done (the module's order number moves on by num + 1, and so does the
// till's PedidoDoModulo), items made through the module. A failure is
// logged and the caller goes on.
void IncNumPedido_modulo(const TCaixaDaVenda& caixa, int num);
void IncNumBatido_modulo(TConnection& c, int num);
// The items of a finished sale (its record's key) that count as made
// through the module: live ones whose barcode begins with "CSB". Its
// cancellation takes them off the items counter.
int BatidosDaVenda(TConnection& c, const std::string& codigo);

// A group code as the module knows it: the text read as an integer and
// written back ("007" gives "7"); raises when it is not an integer.
std::string codgrupotolavrencagrupo(const std::string& s);

// The catalogue files of the module (Windows-1252, ";" after every field,
// CR LF) from the till's database: all of them (command 100), or the
// customers alone (command 101).
void ExportaCatalogoModulo(TConnection& c);
void ExportaClientesModulo(TConnection& c);

// The customer information report of that customer (empty fields when there
// is none), on the till's printer.
void ImprimeDadosCliente(const TCaixaDaVenda& caixa, int codigo);

// What the bridge asks of the sale screen it lives with: a finished sale
// cancelled (the most recent one when `numcup` is empty) or a recorded one
// by its key, a finished sale's document printed again, the screen and the
// main window minimised, a cash screen run with the sale screen hidden, and
// command 99, the order module's whole sale: "REALIZAR" rings the order of
// ENV<id>.xml up and confirms it, answering "REALIZADA" with the order
// number; "CONTINUA" does the same (a failed order leaves no sale behind to
// go on with); "CANCELA" drops the order file and answers "CANCELA". Any
// failure raises for the bridge's "ERRO" answer with the order file in
// place, and the sale it opened is given up. A missing order file sets
// `tipo` to -1.
class TTelaDoModulo {
public:
  virtual ~TTelaDoModulo() = default;
  // A sale is open on the screen (the cashier's): commands that need the
  // till free refuse.
  virtual bool VendaAberta() const = 0;
  virtual bool Cancela_cupom_fechado(const std::string& numcup) = 0;
  virtual bool CancelaVendaGravada(const std::string& codigo) = 0;
  virtual bool reimprime_cupom_fechado(const std::string& numcup) = 0;
  virtual void Minimiza() = 0;
  virtual void SobOutraTela(const std::function<void()>& tela) = 0;
  virtual void VendaDoModulo(TModuloExterno& modulo, const std::string& texto, const std::string& id, int& tipo) = 0;
};

class TModuloExterno : public QObject {
public:
  // Made with the sale form (`dono`), whose child it is, on the form's till:
  // the commands left from an earlier run are dropped.
  TModuloExterno(QObject& dono, TTelaDoModulo& tela, const TCaixaDaVenda& caixa);

  // The sale screen shown with the till open: the poll starts, and so does
  // the module's program unless it runs already; its window comes to the
  // front.
  void Inicia();
  // The sale screen closed: the poll and the module's program stop.
  void Encerra();

  // One tick of the poll: one command carried out and answered.
  void tmrModuloTimer();
  // RESPOSTA<id>.xml written whole, replacing the earlier answer.
  void EnviarRespostaModulo(int tipo, const std::string& resposta, const std::string& mensagem,
                            const std::string& id);

  QTimer* tmrModulo;
  // Why the sale of the order under way was not made, as the sale screen
  // left it for the answer (empty: nothing stopped it); cleared after any
  // command that failed.
  std::string ErroDaVenda;
  // How long a command file that is not well-formed XML may stay unchanged
  // before it is taken as a bad command: until then it is being written.
  int EsperaArquivoIncompletoMs = 3000;

private:
  struct TComando;
  // The next command whose file is complete, newest name first; false when
  // none is ready.
  bool ProximoComando(TComando& comando);
  // Carried out and answered ("ERRO" and its text when it fails); the
  // command file is gone afterwards.
  void Cumpre(const TComando& comando);
  // Carries the command out; returns the answer's message. May change tipo.
  std::string Executa(int& tipo, const std::string& texto, const std::string& id);
  void Responde(const TComando& comando, int tipo, const std::string& resposta, const std::string& mensagem);
  std::string PedidoDoModulo(const std::string& texto, int incremento);
  void Fechamento(bool bFecharCaixa);
  void ImprimePedido(const std::string& id, int& tipo);
  void CadastraCliente(const std::string& id, int& tipo);
  void MovimentaEstoque(const std::string& id, int& tipo);
  // The module's window ("Principal - <name> Module") brought to the front
  // as the desktop allows; why not is logged.
  void TrazParaFrente();

  TTelaDoModulo& FTela;
  const TCaixaDaVenda FCaixa;
  bool FOcupado = false;  // a command under way: no tick starts another
  bool FAtivo = false;    // the sale screen shown with the till open
  std::string FSemFrente;  // why the window last stayed behind (logged)
};

// The bridge of the sale form; null when the module is off.
TModuloExterno* ModuloExterno(QObject& venda);
