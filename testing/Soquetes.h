// The sockets of the fake servers and proxies: a local (Unix) socket by its
// path, or TCP on 127.0.0.1, sending each write at once (no Nagle's wait).
#pragma once

#include <string>

namespace fake {

// A socket listening at `caminho` (made anew); raises when it cannot.
int EscutaLocal(const std::string& caminho);
// Connected to the socket at `caminho`; -1 when nothing takes it.
int LigaLocal(const std::string& caminho);
// A socket listening on 127.0.0.1 at `porta` (0: a port the system gives,
// set in `porta`), with room for `fila` connections not taken yet; raises
// when it cannot.
int EscutaTcp(int& porta, int fila = 16);
// Connected to that port of 127.0.0.1; -1 when nothing takes it.
int LigaTcp(int porta);

}  // namespace fake
