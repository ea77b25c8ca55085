// A database server that stops answering when a test says so: it stands
// between the till and the server and passes every byte on, until it is
// stopped. Stopped, it passes nothing either way and takes no new
// connection, as a server stopped with SIGSTOP: the system still takes the
// till's bytes and connections, and the till waits for answers that do not
// come. Continua passes on what it held, as SIGCONT does: the server then
// runs the statements the till sent before it gave up, and ends the
// sessions the till left. It can also cut a connection at a statement, as a
// cable pulled or a server that dies: both sides closed, the statement
// never passed on, or passed on and answered by the server with the answer
// dropped; or the till's side alone, as a way that dies beyond the till,
// the server never told; new connections go through. How the till's bytes
// divide into requests, which of them are statements, and when the server's
// answer to one is whole, is the protocol's (ProxyMySQL.h, ProxyFirebird.h).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/TestTools.h"

namespace fake {

class Proxy {
public:
  // How the protocol reads one connection: the till's requests, and the
  // server's answers to those passed on. Used by that connection's thread
  // only.
  class TConversa {
  public:
    virtual ~TConversa() = default;
    // The first whole request of the till's bytes `dados`: its length (0
    // while it is not whole yet) and, when it is a statement, its text in
    // `comando` (left empty for any other request).
    virtual size_t Pedido(std::string_view dados, std::string& comando) = 0;
    // That request, as Pedido took it, went to the server.
    virtual void Repassado(std::string_view pedido) = 0;
    // The server's bytes, in order, as they come.
    virtual void Resposta(std::string_view dados) = 0;
    // How many of the requests passed on the server has answered whole.
    virtual size_t Respondidos() const = 0;
    // What the server or the till sent that cannot be read ("" while all
    // can): the answers after it are not told.
    virtual std::string Ilegivel() const = 0;
  };

  virtual ~Proxy();
  Proxy(const Proxy&) = delete;
  Proxy& operator=(const Proxy&) = delete;

  // Stops now.
  void Para();
  // Stops at the first statement whose text holds `trecho` (ignoring case),
  // sent after one that holds `depoisDe` when that is given, on the same
  // connection (the last to send it: the statement of that one's own
  // transaction, never another session's): the statement is held,
  // unanswered, with everything after it; or, `depoisDoServidor`, passed on
  // to the server and its answer held, with everything after it.
  void ParaEm(const std::string& trecho, const std::string& depoisDe = "", bool depoisDoServidor = false);
  bool Parado() const { return parado_; }
  // Where a cut falls: before the statement reaches the server, or once the
  // server has answered it (its answer never reaching the till); or, the
  // till's side alone, before it reaches the server or once it did, the
  // server's side left open and silent, so that the server keeps the
  // session, and what it holds, until it is ended there.
  enum class Corte { AntesDoServidor, DepoisDoServidor, SoDoCaixa, SoDoCaixaDepoisDoServidor };
  // Cuts the connection at the first statement whose text holds `trecho`
  // (ignoring case), sent after one that holds `depoisDe` on the same
  // connection, when given (as ParaEm).
  void CortaEm(const std::string& trecho, Corte quando, const std::string& depoisDe = "");
  // Whether a cut set by CortaEm has fallen.
  bool Cortou() const { return cortou_; }
  // A stop or a cut set and not fallen yet, dropped.
  void Desarma();
  // Passes on what it held and goes on: the held statements are answered
  // before what the till sent meanwhile goes on (they reached the server
  // first). Returns once the server's answer to every statement it held is
  // whole and every session the till gave up on meanwhile has ended at the
  // server, however long a loaded machine takes, so that what the server did
  // with them is there to be read. Raises std::runtime_error, naming the
  // statements and sessions still waited for, when that has not come after
  // `limite` (a guard: a server that answers is never near it), or when the
  // server's answer to a held statement cannot be read.
  void Continua(std::chrono::milliseconds limite = kEsperaMaxima);
  // The statements passed to the server, in order.
  std::vector<std::string> Comandos() const;

protected:
  using TNovaConversa = std::function<std::unique_ptr<TConversa>()>;
  // Takes the connections of the listening socket `escuta`, each passed on
  // to a new connection to the server that `liga` makes (-1: none) and read
  // by a conversation `conversa` makes.
  Proxy(int escuta, std::function<int()> liga, TNovaConversa conversa);

private:
  struct Ligacao;
  void Aceita();
  void Serve(std::shared_ptr<Ligacao> ligacao);
  // Passes the whole requests of the till's bytes on; false once it stopped.
  bool Repassa(Ligacao& ligacao);
  // The connection holds a request (`comando`, when a statement) while
  // stopped.
  void Retem(Ligacao& ligacao, const std::string& comando);
  // Whether the server has answered the connection's held statement whole,
  // and whether its exchange can still be read, told to Continua.
  void Confere(Ligacao& ligacao);
  // What Continua still waits for on these connections: the held
  // statements not answered whole, or the sessions not ended (under lock_).
  std::string Faltam(const std::vector<std::shared_ptr<Ligacao>>& retidas,
                     const std::vector<std::shared_ptr<Ligacao>>& largadas) const;
  // Whether the connection waits: the proxy stopped, or going on with the
  // statements it held first (under lock_).
  bool Espera(const Ligacao& ligacao) const;
  // What a statement of that connection sets off: nothing, a stop, or a cut.
  enum class Acao { Nada, Para, ParaDepois, CortaAntes, CortaDepois, CortaCaixa, CortaCaixaDepois };
  Acao Dispara(const Ligacao& ligacao, const std::string& comando);
  // A stop or a cut set, `trecho` the statement it falls at.
  void Arma(const std::string& trecho, const std::string& depoisDe, Acao acao);

  int escuta_ = -1;
  std::function<int()> liga_;
  TNovaConversa conversa_;
  std::atomic<bool> parado_{false}, fim_{false}, cortou_{false};
  // Going on: only the connections that hold a statement pass until the
  // server has answered them (under lock_).
  bool retidasPrimeiro_ = false;
  mutable std::mutex lock_;
  std::condition_variable mudou_;
  std::string trecho_, depoisDe_;
  Acao acao_ = Acao::Nada;
  // The connection that sent `depoisDe_` (none yet; any, with none given).
  const Ligacao* anterior_ = nullptr;
  std::vector<std::string> comandos_;
  std::vector<std::shared_ptr<Ligacao>> ligacoes_;
  int numeradas_ = 0;  // connections taken so far
  std::vector<std::thread> threads_;
  std::thread aceita_;
};

}  // namespace fake
