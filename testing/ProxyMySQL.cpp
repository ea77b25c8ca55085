#include "testing/ProxyMySQL.h"

#include <unistd.h>

#include <cstdint>
#include <deque>

#include "testing/Soquetes.h"

namespace fake {

namespace {

// A packet of the protocol: three bytes of length (little-endian), its
// number in the exchange, then the payload. The till's requests are
// packets: a command opens an exchange (number 0) with its code, a
// statement being the code 3 (COM_QUERY) followed by its text; before the
// first command come the packets of the handshake.
enum : unsigned char {
  COM_QUIT = 0x01,
  COM_QUERY = 0x03,
  COM_STATISTICS = 0x09,
  COM_STMT_PREPARE = 0x16,
  COM_STMT_SEND_LONG_DATA = 0x18,
  COM_STMT_CLOSE = 0x19,
};
// Both sides leave out the EOF packets between a result's parts (the
// capability flag of that name).
constexpr uint32_t CLIENT_DEPRECATE_EOF = 1u << 24;
// The status flag of an answer's end that says another result follows.
constexpr uint16_t SERVER_MORE_RESULTS_EXISTS = 0x0008;

size_t Byte(std::string_view d, size_t i) { return i < d.size() ? static_cast<unsigned char>(d[i]) : 0; }
uint32_t Inteiro(std::string_view d, size_t i, int bytes) {
  uint32_t v = 0;
  for (int b = bytes - 1; b >= 0; --b) v = (v << 8) | Byte(d, i + b);
  return v;
}

// The length of an integer of the protocol's variable size at `i`.
size_t TamanhoVariavel(std::string_view d, size_t i) {
  switch (Byte(d, i)) {
    case 0xFC: return 3;
    case 0xFD: return 4;
    case 0xFE: return 9;
    default: return 1;
  }
}
uint64_t Variavel(std::string_view d, size_t i) {
  const size_t n = TamanhoVariavel(d, i);
  if (n == 1) return Byte(d, i);
  uint64_t v = 0;
  for (size_t b = n - 1; b >= 1; --b) v = (v << 8) | Byte(d, i + b);
  return v;
}

size_t Pacote(std::string_view dados, std::string& comando) {
  if (dados.size() < 4) return 0;
  const size_t tamanho = Inteiro(dados, 0, 3);
  if (dados.size() < 4 + tamanho) return 0;
  if (Byte(dados, 3) == 0 && tamanho > 0 && Byte(dados, 4) == COM_QUERY) comando = dados.substr(5, tamanho - 1);
  return 4 + tamanho;
}

// The server's answers, packet by packet: to a command, an OK, an error, or
// a result (a count of columns, their descriptions, the rows, its end),
// possibly followed by more results; to a statement prepared, its
// description; to each packet of the handshake, one packet.
class ConversaMySQL : public Proxy::TConversa {
public:
  size_t Pedido(std::string_view dados, std::string& comando) override { return Pacote(dados, comando); }

  void Repassado(std::string_view pedido) override {
    const std::string_view carga = pedido.substr(4);
    if (Byte(pedido, 3) != 0) {
      // The handshake: its response carries the till's capabilities.
      if (!comandos_ && Byte(pedido, 3) == 1 && carga.size() >= 4) cliente_ = Inteiro(carga, 0, 4);
      devidos_.push_back(Devido::UmPacote);
    } else {
      comandos_ = true;
      switch (Byte(carga, 0)) {
        case COM_QUIT:
        case COM_STMT_SEND_LONG_DATA:
        case COM_STMT_CLOSE: devidos_.push_back(Devido::Nada); break;
        case COM_STATISTICS: devidos_.push_back(Devido::UmPacote); break;
        case COM_STMT_PREPARE: devidos_.push_back(Devido::Preparo); break;
        default: devidos_.push_back(Devido::Resposta); break;
      }
    }
    Quita();
  }

  void Resposta(std::string_view dados) override {
    doServidor_.append(dados);
    size_t inicio = 0;
    while (doServidor_.size() - inicio >= 4) {
      const size_t tamanho = Inteiro(doServidor_, inicio, 3);
      if (doServidor_.size() - inicio < 4 + tamanho) break;
      Le(std::string_view(doServidor_).substr(inicio + 4, tamanho));
      inicio += 4 + tamanho;
    }
    doServidor_.erase(0, inicio);
  }

  size_t Respondidos() const override { return respondidos_; }
  std::string Ilegivel() const override { return ""; }

private:
  enum class Devido { Nada, UmPacote, Resposta, Preparo };
  enum class Fase { Inicio, Colunas, FimDasColunas, Linhas, Descricoes };

  bool SemEof() const { return (servidor_ & cliente_ & CLIENT_DEPRECATE_EOF) != 0; }

  // A packet of the server's (its payload).
  void Le(std::string_view p) {
    if (devidos_.empty()) {
      // Unasked: the server's greeting, with its capabilities (after its
      // version's text, the connection's number, a first part of the
      // scramble and a filler: two bytes, then the other two further on).
      if (!comandos_ && Byte(p, 0) == 10) {
        const size_t fim = p.find('\0', 1);
        if (fim != std::string_view::npos)
          servidor_ = Inteiro(p, fim + 14, 2) | (Inteiro(p, fim + 19, 2) << 16);
      }
      return;
    }
    const unsigned char primeiro = static_cast<unsigned char>(Byte(p, 0));
    switch (devidos_.front()) {
      case Devido::Nada: break;  // not reached: those are settled as they come
      case Devido::UmPacote: Fim(); break;
      case Devido::Preparo:
        if (fase_ == Fase::Inicio) {
          if (primeiro != 0x00) return Fim();
          // Its parameters' and columns' descriptions follow, each list
          // ended by an EOF packet unless both sides leave those out.
          const uint32_t colunas = Inteiro(p, 5, 2), parametros = Inteiro(p, 7, 2);
          faltam_ = colunas + parametros;
          if (!SemEof()) faltam_ += (colunas > 0) + (parametros > 0);
          fase_ = Fase::Descricoes;
          if (faltam_ == 0) Fim();
        } else if (--faltam_ == 0) {
          Fim();
        }
        break;
      case Devido::Resposta: LeResultado(p, primeiro); break;
    }
  }

  void LeResultado(std::string_view p, unsigned char primeiro) {
    switch (fase_) {
      case Fase::Inicio:
        if (primeiro == 0x00) return FimDeResultado(StatusDoOk(p));
        if (primeiro == 0xFF) return Fim();
        if (primeiro == 0xFE && p.size() < 9) return FimDeResultado(Inteiro(p, 3, 2));
        if (primeiro == 0xFB) return Fim();  // a local file asked for: not in these tests
        faltam_ = Variavel(p, 0);
        fase_ = Fase::Colunas;
        return;
      case Fase::Colunas:
        if (--faltam_ == 0) fase_ = SemEof() ? Fase::Linhas : Fase::FimDasColunas;
        return;
      case Fase::FimDasColunas: fase_ = Fase::Linhas; return;
      case Fase::Linhas:
        // A row never begins with 0xFE unless it is longer than any packet
        // the end can be; an error can end the rows too.
        if (primeiro == 0xFF) return Fim();
        if (primeiro == 0xFE && p.size() < 0xFFFFFF && (SemEof() || p.size() < 9))
          return FimDeResultado(SemEof() ? StatusDoOk(p) : Inteiro(p, 3, 2));
        return;
      case Fase::Descricoes: return;
    }
  }

  // An OK packet's status flags, after its counts of rows and of the id.
  static uint16_t StatusDoOk(std::string_view p) {
    size_t i = 1;
    i += TamanhoVariavel(p, i);
    i += TamanhoVariavel(p, i);
    return static_cast<uint16_t>(Inteiro(p, i, 2));
  }

  void FimDeResultado(uint16_t status) {
    if (status & SERVER_MORE_RESULTS_EXISTS)
      fase_ = Fase::Inicio;
    else
      Fim();
  }

  // The answer to the oldest request is whole.
  void Fim() {
    devidos_.pop_front();
    ++respondidos_;
    fase_ = Fase::Inicio;
    Quita();
  }
  // The requests owed no answer, once what came before them is answered.
  void Quita() {
    while (!devidos_.empty() && devidos_.front() == Devido::Nada) {
      devidos_.pop_front();
      ++respondidos_;
    }
  }

  std::deque<Devido> devidos_;
  Fase fase_ = Fase::Inicio;
  uint64_t faltam_ = 0;
  std::string doServidor_;
  size_t respondidos_ = 0;
  bool comandos_ = false;  // the handshake is over
  uint32_t servidor_ = 0, cliente_ = 0;  // the capabilities
};

}  // namespace

ProxyMySQL::ProxyMySQL(std::string servidor, std::string socket)
    : Proxy(EscutaLocal(socket), [servidor] { return LigaLocal(servidor); },
            [] { return std::make_unique<ConversaMySQL>(); }),
      socket_(std::move(socket)) {}

ProxyMySQL::~ProxyMySQL() { ::unlink(socket_.c_str()); }

}  // namespace fake
