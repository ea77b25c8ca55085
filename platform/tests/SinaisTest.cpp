#include "platform/Sinais.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>

#include <cstring>
#include <functional>
#include <thread>

#include "platform/Process.h"
#include "platform/SysUtils.h"
#include "platform/tests/TempDir.h"

namespace {

// `f` on a thread of its own that blocks the end signals (as the program's
// main does), so that the test program's other threads keep the system's
// handling.
void ComSinaisBloqueados(const std::function<void(TSinaisDeFim&)>& f) {
  std::thread([&] {
    TSinaisDeFim sinais;
    f(sinais);
  }).join();
}

// A blocked end signal neither ends nor interrupts anything: it waits to be
// read from the descriptor, once.
TEST(Sinais, AnEndSignalWaitsToBeReadFromTheDescriptor) {
  for (const int sinal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sigabbrev_np(sinal));
    ComSinaisBloqueados([sinal](TSinaisDeFim& sinais) {
      EXPECT_EQ(sinais.Le(), 0);
      ASSERT_EQ(pthread_kill(pthread_self(), sinal), 0);
      pollfd leitura{sinais.Descritor(), POLLIN, 0};
      EXPECT_EQ(poll(&leitura, 1, 0), 1);
      EXPECT_EQ(sinais.Le(), sinal);
      EXPECT_EQ(sinais.Le(), 0);
    });
  }
}

// A program started from a thread that blocks them gets no signal blocked.
TEST(Sinais, AProgramStartedMeanwhileHasNoSignalBlocked) {
  TempDir tmp;
  const std::string arquivo = tmp.File("mascara");
  ComSinaisBloqueados([&](TSinaisDeFim&) {
    EXPECT_EQ(RunCommandLine("grep SigBlk /proc/self/status > '" + arquivo + "'", true), 0);
  });
  EXPECT_EQ(ReadFileBytes(arquivo), "SigBlk:\t0000000000000000\n");
}

}  // namespace
