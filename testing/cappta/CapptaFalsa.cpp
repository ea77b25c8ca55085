// A fake Cappta library: the nine names the client binds. The client never
// calls them (the vendor's library is a .NET COM assembly of its own), so
// each only answers that it was not meant to be called.
#include <cstdint>

#define CAPPTA_EXPORTA extern "C" __attribute__((visibility("default")))

CAPPTA_EXPORTA int32_t AutenticarPdv() { return -1; }
CAPPTA_EXPORTA int32_t CancelarPagamento() { return -1; }
CAPPTA_EXPORTA int32_t ConfirmarPagamentos() { return -1; }
CAPPTA_EXPORTA int32_t DesfazerPagamentos() { return -1; }
CAPPTA_EXPORTA int32_t EnviarParametro() { return -1; }
CAPPTA_EXPORTA int32_t IniciarMultiCartoes() { return -1; }
CAPPTA_EXPORTA int32_t PagamentoDebito() { return -1; }
CAPPTA_EXPORTA int32_t ReimprimirCupom() { return -1; }
#ifndef CAPPTA_SEM_REIMPRESSAO
CAPPTA_EXPORTA int32_t ReimprimirUltimoCupom() { return -1; }
#endif
