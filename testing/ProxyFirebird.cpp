#include "testing/ProxyFirebird.h"

#include <cstdint>

#include "testing/Soquetes.h"

namespace fake {

namespace {

// The wire protocol's operations a proxy tells apart: each packet begins
// with one, as a 32-bit big-endian integer, as every field of it is.
enum : uint32_t {
  op_attach = 19,
  op_release = 28,
  op_commit = 30,
  op_rollback = 31,
  op_cancel_blob = 38,
  op_close_blob = 39,
  op_prepare2 = 51,
  op_allocate_statement = 62,
  op_exec_immediate = 64,
  op_free_statement = 67,
  op_prepare_statement = 68,
};

uint32_t Inteiro(std::string_view dados, size_t onde) {
  if (onde + 4 > dados.size()) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(dados.data() + onde);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

// A request: whatever the till sent before the server answers, taken
// whole. The client sends the packets it put off (a statement freed, one
// allocated, a blob closed) before the one that asks something: its
// statement is that one's, a text the server prepares or runs (the fourth
// field: its length, then its bytes), an attach or the end of a
// transaction.
size_t Pedido(std::string_view dados, std::string& comando) {
  size_t onde = 0;
  for (;;) {
    switch (Inteiro(dados, onde)) {
      case op_free_statement: onde += 12; continue;
      case op_release:
      case op_cancel_blob:
      case op_close_blob:
      case op_allocate_statement: onde += 8; continue;
      case op_prepare_statement:
      case op_exec_immediate: {
        const size_t texto = onde + 20;
        const size_t tamanho = Inteiro(dados, onde + 16);
        if (texto + tamanho <= dados.size()) comando = dados.substr(texto, tamanho);
        break;
      }
      case op_attach: comando = ProxyFirebird::kAnexa; break;
      case op_prepare2: comando = ProxyFirebird::kPrepara; break;
      case op_commit: comando = ProxyFirebird::kConfirma; break;
      case op_rollback: comando = ProxyFirebird::kDesfaz; break;
    }
    return dados.size();
  }
}

}  // namespace

ProxyFirebird::ProxyFirebird(int portaServidor) : ProxyFirebird(portaServidor, 0) {}

ProxyFirebird::ProxyFirebird(int portaServidor, int porta)
    : Proxy(EscutaTcp(porta), [portaServidor] { return LigaTcp(portaServidor); }, Pedido), porta_(porta) {}

}  // namespace fake
