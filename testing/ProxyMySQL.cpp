#include "testing/ProxyMySQL.h"

#include <unistd.h>

#include "testing/Soquetes.h"

namespace fake {

namespace {

// A packet of the protocol: three bytes of length (little-endian), its
// number in the exchange, then the payload; a statement is the payload 3
// (COM_QUERY) followed by its text, opening an exchange (number 0).
size_t Pacote(std::string_view dados, std::string& comando) {
  if (dados.size() < 4) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(dados.data());
  const size_t tamanho = b[0] | (b[1] << 8) | (b[2] << 16);
  if (dados.size() < 4 + tamanho) return 0;
  if (b[3] == 0 && tamanho > 0 && b[4] == 3) comando = dados.substr(5, tamanho - 1);
  return 4 + tamanho;
}

}  // namespace

ProxyMySQL::ProxyMySQL(std::string servidor, std::string socket)
    : Proxy(EscutaLocal(socket), [servidor] { return LigaLocal(servidor); }, Pacote), socket_(std::move(socket)) {}

ProxyMySQL::~ProxyMySQL() { ::unlink(socket_.c_str()); }

}  // namespace fake
