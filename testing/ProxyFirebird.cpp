#include "testing/ProxyFirebird.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "testing/Soquetes.h"

namespace fake {

namespace {

// The wire protocol's operations a proxy tells apart: each packet begins
// with one, as a 32-bit big-endian integer, as every field of it is.
enum : uint32_t {
  op_connect = 1,
  op_accept = 3,
  op_reject = 4,
  op_disconnect = 6,
  op_response = 9,
  op_attach = 19,
  op_create = 20,
  op_detach = 21,
  op_release = 28,
  op_transaction = 29,
  op_commit = 30,
  op_rollback = 31,
  op_prepare = 32,
  op_reconnect = 33,
  op_create_blob = 34,
  op_open_blob = 35,
  op_get_segment = 36,
  op_put_segment = 37,
  op_cancel_blob = 38,
  op_close_blob = 39,
  op_info_database = 40,
  op_info_request = 41,
  op_info_transaction = 42,
  op_info_blob = 43,
  op_batch_segments = 44,
  op_commit_retaining = 50,
  op_prepare2 = 51,
  op_open_blob2 = 56,
  op_create_blob2 = 57,
  op_seek_blob = 61,
  op_allocate_statement = 62,
  op_execute = 63,
  op_exec_immediate = 64,
  op_fetch = 65,
  op_fetch_response = 66,
  op_free_statement = 67,
  op_prepare_statement = 68,
  op_set_cursor = 69,
  op_info_sql = 70,
  op_dummy = 71,
  op_exec_immediate2 = 75,
  op_execute2 = 76,
  op_sql_response = 78,
  op_drop_database = 81,
  op_rollback_retaining = 86,
  op_cancel = 91,
  op_cont_auth = 92,
  op_ping = 93,
  op_accept_data = 94,
  op_crypt = 96,
  op_cond_accept = 98,
};

constexpr size_t kFalta = SIZE_MAX;  // the bytes end before the field does

uint32_t Inteiro(std::string_view dados, size_t onde) {
  if (onde + 4 > dados.size()) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(dados.data() + onde);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

size_t Alinha(size_t n) { return (n + 3) / 4 * 4; }

// Reads the fields of a packet, in the protocol's encoding: integers of 4
// bytes, and texts and byte strings as their length and their bytes padded
// to 4. Past the end of the bytes it has, it says so (Falta).
class Leitor {
public:
  Leitor(std::string_view dados, size_t onde) : d_(dados), onde_(onde) {}
  size_t Onde() const { return onde_; }
  bool Falta() const { return falta_ || onde_ > d_.size(); }
  uint32_t Int() {
    const uint32_t v = Inteiro(d_, onde_);
    onde_ += 4;
    return v;
  }
  void Ints(size_t n) { onde_ += 4 * n; }
  std::string_view Texto() {
    const size_t n = Int();
    if (Falta() || onde_ + n > d_.size()) {
      falta_ = true;
      return {};
    }
    const std::string_view t = d_.substr(onde_, n);
    onde_ += Alinha(n);
    return t;
  }
  void Bytes(size_t n) { onde_ += Alinha(n); }

private:
  std::string_view d_;
  size_t onde_;
  bool falta_ = false;
};

// A message's layout, from the description (BLR) the client gives of it:
// per field, how it is sent. DSQL's messages pair each field with a short
// null flag, sent as one bit of a bitmap that comes first; only the fields
// not null are sent.
struct TCampo {
  enum Tipo { Fixo, Variavel, Texto } Tipo = Fixo;
  size_t Tamanho = 0;  // a fixed field's bytes on the wire, padded
};
using TFormato = std::vector<TCampo>;

// The layout of a BLR message; nothing when it cannot be read.
std::optional<TFormato> Formato(std::string_view blr) {
  const auto byte = [&](size_t i) -> int { return i < blr.size() ? static_cast<unsigned char>(blr[i]) : -1; };
  // blr_version4 or 5, blr_begin, blr_message, its number, its count.
  if ((byte(0) != 4 && byte(0) != 5) || byte(1) != 2 || byte(2) != 4 || byte(5) < 0) return std::nullopt;
  const size_t total = byte(4) | (byte(5) << 8);
  std::vector<TCampo> todos;
  size_t i = 6;
  for (size_t n = 0; n < total; ++n) {
    TCampo c;
    switch (byte(i++)) {
      case 14: c.Tamanho = Alinha(byte(i) | (byte(i + 1) << 8)); i += 2; break;  // blr_text
      case 15: c.Tamanho = Alinha(byte(i + 2) | (byte(i + 3) << 8)); i += 4; break;  // blr_text2
      case 37: c.Tipo = TCampo::Variavel; i += 2; break;  // blr_varying
      case 38: c.Tipo = TCampo::Variavel; i += 4; break;  // blr_varying2
      case 40: c.Tipo = TCampo::Texto; i += 2; break;  // blr_cstring
      case 41: c.Tipo = TCampo::Texto; i += 4; break;  // blr_cstring2
      case 7:   // blr_short
      case 8:   // blr_long
        c.Tamanho = 4; ++i; break;
      case 9:   // blr_quad
      case 16:  // blr_int64
        c.Tamanho = 8; ++i; break;
      case 10:  // blr_float
      case 12:  // blr_sql_date
      case 13:  // blr_sql_time
      case 23:  // blr_bool
        c.Tamanho = 4; break;
      case 11:  // blr_d_float
      case 27:  // blr_double
      case 35:  // blr_timestamp
        c.Tamanho = 8; break;
      case 17: c.Tamanho = 8; i += 4; break;  // blr_blob2
      default: return std::nullopt;
    }
    todos.push_back(c);
  }
  if (byte(i) != 255) return std::nullopt;  // blr_end
  // Each field and its null flag.
  TFormato campos;
  for (size_t n = 0; n + 1 < todos.size(); n += 2) campos.push_back(todos[n]);
  return campos;
}

// Past a message in that layout (the null bitmap, then the fields not null).
void PulaMensagem(Leitor& l, std::string_view dados, const TFormato& f) {
  const size_t inicio = l.Onde();
  l.Bytes((f.size() + 7) / 8);
  if (l.Falta()) return;
  for (size_t n = 0; n < f.size(); ++n) {
    const bool nulo = static_cast<unsigned char>(dados[inicio + n / 8]) & (1u << (n % 8));
    if (nulo) continue;
    switch (f[n].Tipo) {
      case TCampo::Fixo: l.Bytes(f[n].Tamanho); break;
      case TCampo::Variavel:
      case TCampo::Texto: l.Texto(); break;
    }
    if (l.Falta()) return;
  }
}

// A request's packets, each as the server answers it: with one op_response;
// op_fetch with rows (op_fetch_response) until one with none; op_execute2
// and op_exec_immediate2 with their output message (op_sql_response) and
// then op_response; op_connect with its acceptance or refusal; op_cancel
// and op_disconnect with nothing.
struct TUnidade {
  bool Nada = false;
  TFormato Saida;  // the rows' or the output message's layout
};

// The client's requests, packet by packet, as Firebird 3 sends them
// (protocol 13 and later: messages with a null bitmap).
class ConversaFirebird : public Proxy::TConversa {
public:
  // A request: whatever whole packets the till sent before the server
  // answers. The client sends the packets it put off (a statement freed,
  // one allocated, a blob closed) before the one that asks something: its
  // statement is that one's, a text the server prepares or runs (the
  // fourth field: its length, then its bytes), an attach or the end of a
  // transaction.
  size_t Pedido(std::string_view dados, std::string& comando) override {
    size_t onde = 0;
    while (onde < dados.size()) {
      std::vector<TUnidade> unidades;
      std::string texto;
      const size_t fim = LePacote(dados, onde, unidades, texto);
      if (fim == 0) return dados.size();  // not to be read: taken as it is
      if (fim == kFalta) break;
      if (comando.empty()) comando = texto;
      onde = fim;
    }
    return onde;
  }

  void Repassado(std::string_view pedido) override {
    size_t onde = 0, unidades = 0;
    while (onde < pedido.size() && ilegivel_.empty()) {
      std::vector<TUnidade> u;
      std::string texto;
      const size_t fim = LePacote(pedido, onde, u, texto);
      if (fim == 0 || fim == kFalta) {
        ilegivel_ = "pacote do caixa com a operação " + std::to_string(Inteiro(pedido, onde));
        break;
      }
      for (TUnidade& x : u) {
        if (!x.Nada) ++unidades;
        if (!x.Nada) unidades_.push_back(std::move(x));
      }
      onde = fim;
    }
    pedidos_.push_back(unidades);
    Quita();
  }

  void Resposta(std::string_view dados) override {
    if (!ilegivel_.empty()) return;
    doServidor_.append(dados);
    size_t onde = 0;
    while (onde < doServidor_.size()) {
      const size_t fim = LeResposta(onde);
      if (fim == kFalta) break;
      if (fim == 0) {
        ilegivel_ = "resposta do servidor com a operação " + std::to_string(Inteiro(doServidor_, onde));
        return;
      }
      onde = fim;
    }
    doServidor_.erase(0, onde);
  }

  size_t Respondidos() const override { return respondidos_; }
  std::string Ilegivel() const override { return ilegivel_; }

private:
  // The packet at `onde`: where it ends (0: an operation not read here;
  // kFalta: not whole yet), what the server owes for it, and its statement.
  size_t LePacote(std::string_view d, size_t onde, std::vector<TUnidade>& unidades, std::string& comando) {
    Leitor l(d, onde);
    const uint32_t op = l.Int();
    TUnidade u;
    switch (op) {
      case op_connect: {
        l.Ints(3);
        l.Texto();
        const uint32_t versoes = l.Int();
        l.Texto();
        l.Ints(5 * static_cast<size_t>(versoes));
        break;
      }
      case op_attach:
      case op_create:
        l.Int();
        l.Texto();
        l.Texto();
        comando = ProxyFirebird::kAnexa;
        break;
      case op_detach:
      case op_drop_database:
      case op_release:
      case op_cancel_blob:
      case op_close_blob:
      case op_allocate_statement:
      case op_prepare:
      case op_commit_retaining:
      case op_rollback_retaining: l.Int(); break;
      case op_commit:
        l.Int();
        comando = ProxyFirebird::kConfirma;
        break;
      case op_rollback:
        l.Int();
        comando = ProxyFirebird::kDesfaz;
        break;
      case op_transaction:
      case op_reconnect:
        l.Int();
        l.Texto();
        break;
      case op_prepare2:
        l.Int();
        l.Texto();
        comando = ProxyFirebird::kPrepara;
        break;
      case op_create_blob:
      case op_open_blob: l.Ints(3); break;
      case op_create_blob2:
      case op_open_blob2:
        l.Texto();
        l.Ints(3);
        break;
      case op_get_segment:
      case op_put_segment:
      case op_batch_segments:
        l.Ints(2);
        l.Texto();
        break;
      case op_info_database:
      case op_info_request:
      case op_info_transaction:
      case op_info_blob:
      case op_info_sql:
        l.Ints(2);
        l.Texto();
        l.Int();
        break;
      case op_seek_blob: l.Ints(3); break;
      case op_free_statement: l.Ints(2); break;
      case op_prepare_statement:
      case op_exec_immediate:
      case op_exec_immediate2: {
        l.Ints(3);
        comando = l.Texto();
        l.Texto();
        l.Int();
        if (op == op_exec_immediate2 && !LeExecucao(d, l, u)) return 0;
        break;
      }
      case op_execute:
      case op_execute2: {
        l.Ints(2);
        if (!LeEntrada(d, l)) return 0;
        if (op == op_execute2 && !LeSaida(l, u)) return 0;
        break;
      }
      case op_fetch: {
        const uint32_t comandoSql = l.Int();
        const std::string_view blr = l.Texto();
        l.Ints(2);
        if (l.Falta()) return kFalta;
        if (!blr.empty()) {
          const std::optional<TFormato> f = Formato(blr);
          if (!f) return 0;
          formatos_[comandoSql] = *f;
        }
        const auto f = formatos_.find(comandoSql);
        if (f == formatos_.end()) return 0;
        u.Saida = f->second;
        break;
      }
      case op_set_cursor:
        l.Int();
        l.Texto();
        l.Int();
        break;
      case op_ping: break;
      case op_cancel:
        l.Int();
        u.Nada = true;
        break;
      case op_disconnect: u.Nada = true; break;
      case op_cont_auth:
        for (int i = 0; i < 4; ++i) l.Texto();
        break;
      case op_crypt:
        l.Texto();
        l.Texto();
        break;
      default: return 0;
    }
    if (l.Falta()) return kFalta;
    unidades.push_back(std::move(u));
    return l.Onde();
  }

  // An execution's input message (its layout, its number, how many: one or
  // none, then the message).
  static bool LeEntrada(std::string_view d, Leitor& l) {
    const std::string_view blr = l.Texto();
    l.Int();
    const uint32_t mensagens = l.Int();
    if (l.Falta() || mensagens == 0) return true;
    const std::optional<TFormato> f = Formato(blr);
    if (!f) return false;
    PulaMensagem(l, d, *f);
    return true;
  }
  // Its output message's layout and number.
  static bool LeSaida(Leitor& l, TUnidade& u) {
    const std::string_view blr = l.Texto();
    l.Int();
    if (l.Falta() || blr.empty()) return true;
    const std::optional<TFormato> f = Formato(blr);
    if (!f) return false;
    u.Saida = *f;
    return true;
  }
  static bool LeExecucao(std::string_view d, Leitor& l, TUnidade& u) { return LeEntrada(d, l) && LeSaida(l, u); }

  // The server's packet at `onde` of doServidor_: where it ends (0: an
  // operation not read here; kFalta: not whole yet); an answer made whole
  // is counted.
  size_t LeResposta(size_t onde) {
    const std::string_view d = doServidor_;
    Leitor l(d, onde);
    const uint32_t op = l.Int();
    bool fim = true;
    switch (op) {
      case op_response:
        l.Ints(3);
        l.Texto();
        PulaStatus(l);
        break;
      case op_fetch_response: {
        l.Int();
        const uint32_t linhas = l.Int();
        if (l.Falta()) return kFalta;
        // A row, or the batch's end (none).
        if (linhas > 0) {
          if (unidades_.empty()) return 0;
          PulaMensagem(l, d, unidades_.front().Saida);
          fim = false;
        }
        break;
      }
      case op_sql_response: {
        const uint32_t mensagens = l.Int();
        if (l.Falta()) return kFalta;
        if (mensagens > 0) {
          if (unidades_.empty()) return 0;
          PulaMensagem(l, d, unidades_.front().Saida);
        }
        fim = false;  // its op_response follows
        break;
      }
      case op_accept: l.Ints(3); break;
      case op_accept_data:
      case op_cond_accept:
        l.Ints(3);
        l.Texto();
        l.Texto();
        l.Int();
        l.Texto();
        break;
      case op_cont_auth:
        for (int i = 0; i < 4; ++i) l.Texto();
        break;
      case op_reject: break;
      case op_dummy: fim = false; break;
      default: return 0;
    }
    if (l.Falta()) return kFalta;
    if (fim && !unidades_.empty()) {
      unidades_.pop_front();
      --pedidos_.front();
      Quita();
    }
    return l.Onde();
  }

  // A status vector: its items until the end (0), each a code and an
  // integer, or a text.
  static void PulaStatus(Leitor& l) {
    for (;;) {
      const uint32_t tipo = l.Int();
      if (l.Falta() || tipo == 0) return;
      switch (tipo) {
        case 2:   // isc_arg_string
        case 5:   // isc_arg_interpreted
        case 19:  // isc_arg_sql_state
          l.Texto();
          break;
        default: l.Int(); break;
      }
    }
  }

  // The requests whose answers are all in, counted.
  void Quita() {
    while (!pedidos_.empty() && pedidos_.front() == 0) {
      pedidos_.pop_front();
      ++respondidos_;
    }
  }

  std::deque<TUnidade> unidades_;  // the answers owed, in order
  std::deque<size_t> pedidos_;     // of each request passed on, the answers still owed
  std::map<uint32_t, TFormato> formatos_;  // the rows' layout, by statement
  std::string doServidor_;
  size_t respondidos_ = 0;
  std::string ilegivel_;
};

}  // namespace

ProxyFirebird::ProxyFirebird(int portaServidor) : ProxyFirebird(portaServidor, 0) {}

ProxyFirebird::ProxyFirebird(int portaServidor, int porta)
    : Proxy(EscutaTcp(porta), [portaServidor] { return LigaTcp(portaServidor); },
            [] { return std::make_unique<ConversaFirebird>(); }),
      porta_(porta) {}

}  // namespace fake
