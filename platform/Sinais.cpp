/*
 * Both the constructor's signalfd and its blocking mask come from one set, so a signal held back
 * from its default action can be collected by a non-blocking read.
 */
#include "platform/Sinais.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <pthread.h>

#include "platform/SysUtils.h"

sigset_t SinaisDeFim() {
  sigset_t sinais;
  sigemptyset(&sinais);
  sigaddset(&sinais, SIGINT);
  sigaddset(&sinais, SIGTERM);
  return sinais;
}

TSinaisDeFim::TSinaisDeFim() {
  const sigset_t sinais = SinaisDeFim();
  FDescritor = ::signalfd(-1, &sinais, SFD_NONBLOCK | SFD_CLOEXEC);
  if (FDescritor < 0) throw EOSError("signalfd: " + SysErrorMessage(errno), errno);
  pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
}

TSinaisDeFim::~TSinaisDeFim() { ::close(FDescritor); }

int TSinaisDeFim::Le() {
  signalfd_siginfo info{};
  ssize_t lido;
  do lido = ::read(FDescritor, &info, sizeof info);
  while (lido < 0 && errno == EINTR);
  // With nothing pending the read fails with EAGAIN, lido is -1, and the answer is 0.
  return lido == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
}
