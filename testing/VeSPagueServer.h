// A V&SPague client service on loopback for the tests of the V&SPague TEF
// client: frames of lines name="value" ended by the service's 16-byte
// terminator; "iniciar", "finalizar", "consultar" and "executar" with the
// transactions the test scripts (data-collection steps, then a final answer
// with its transacao_ keys), and the confirmations (retorno 0) and undos
// (retorno 9) of the approved ones. Every request is journaled. It speaks
// the ANSI code page on the wire, its texts here being UTF-8.
#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/TcpServer.h"

namespace fake {

class VeSPagueServer : public TcpServer {
public:
  // One data-collection step: a menu (Opcoes), a typed field (Tipo not
  // blank) or a message (Tipo blank).
  struct Coleta {
    std::string Mensagem;
    std::string Tipo = "X";
    std::string Mascara;
    std::vector<std::string> Opcoes;
  };
  // One transaction: its steps, then the final answer. The default keys of
  // an approval (NSU, receipt, value...) are sent unless Campos replaces
  // them; Retorno 0 needs a confirmation, 1 not, 3 refused.
  struct Transacao {
    std::vector<Coleta> Coletas;
    int Retorno = 0;
    std::string Mensagem;
    std::map<std::string, std::string> Campos;
    bool Aprovacao = true;  // with the default keys
  };

  explicit VeSPagueServer(bool iniciar = true);
  ~VeSPagueServer() override;

  // The next "executar" of that transaction follows this script (the ones
  // not scripted are approvals).
  void Programar(const std::string& nome, Transacao t);
  // The next request is answered with status 2 and another sequence.
  void SequencialInvalido() { std::lock_guard<std::mutex> l(lock_); sequencialInvalido_ = true; }
  // The connection is closed after the next answer.
  void FecharAposResposta() { std::lock_guard<std::mutex> l(lock_); fechar_ = true; }

  // Requests, one a line: "iniciar|seq", "executar|<transacao>|<retorno>|<seq>|valor=..|nsu=..",
  // "coleta|<seq>|<retorno>|<informacao>", "finalizar", "consultar",
  // "Confirmar|<transacao>|<seq>", "Desfazer|<transacao>|<seq>".
  std::vector<std::string> Diario() const;
  std::vector<std::string> Chamadas(const std::string& prefixo) const;
  // The raw text of every frame received.
  std::vector<std::string> Quadros() const;

  static const std::string Terminador;

protected:
  void Serve(Connection& connection) override;
  std::unique_ptr<Connection> MakeConnection(int fd) override;

private:
  using Quadro = std::vector<std::pair<std::string, std::string>>;
  static std::map<std::string, std::string> Ler(const std::string& texto);
  static std::string Escrever(const Quadro& quadro);
  void Anotar(const std::string& linha);

  mutable std::mutex lock_;
  std::map<std::string, std::deque<Transacao>> programadas_;
  std::vector<std::string> diario_, quadros_;
  bool sequencialInvalido_ = false;
  bool fechar_ = false;
  int nsu_ = 500000;
};

}  // namespace fake
