/*
 * Puts its own ioctl() before the C library's in the test program, stores the c_cflag of TCSETS2
 * requests in an atomic for CflagPedido, and forwards the call.
 */
#include "EspiaoIoctl.h"

#include <asm/termbits.h>
#include <dlfcn.h>
#include <sys/ioctl.h>

#include <atomic>
#include <cstdarg>

namespace {
std::atomic<unsigned> ultimoCflag{0};
}

unsigned CflagPedido() { return ultimoCflag; }

extern "C" int ioctl(int fd, unsigned long pedido, ...) noexcept {
  va_list argumentos;
  va_start(argumentos, pedido);
  void* argumento = va_arg(argumentos, void*);
  va_end(argumentos);
  using TIoctl = int (*)(int, unsigned long, ...);
  // RTLD_NEXT finds the next definition after this one; calling ioctl by name would recurse.
  static const auto original = reinterpret_cast<TIoctl>(dlsym(RTLD_NEXT, "ioctl"));
  if (pedido == TCSETS2 && argumento) ultimoCflag = static_cast<const termios2*>(argumento)->c_cflag;
  return original(fd, pedido, argumento);
}
