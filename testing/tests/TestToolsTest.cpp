// The tests' own wait: it returns once what it waits for holds, and fails,
// once its bound passes, saying what it waited for and in what state.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "testing/TestTools.h"

namespace {

TEST(EsperaAte, ReturnsOnceTheConditionHolds) {
  std::atomic<bool> feito{false};
  std::thread outro([&] { feito = true; });
  EXPECT_NO_THROW(fake::EsperaAte([&] { return feito.load(); }, "o outro thread"));
  outro.join();
  int passos = 0;
  EXPECT_EQ(fake::FalhaDaEspera([&] { return passos == 3; }, "três passos", {}, [&] { ++passos; }), "");
}

TEST(EsperaAte, ItsBoundFailsNamingWhatItWaitedForAndItsState) {
  using namespace std::chrono_literals;
  const std::string falha = fake::FalhaDaEspera([] { return false; }, "a linha \"pronto\" no log",
                                                [] { return std::string("log: iniciando"); }, {}, 50ms);
  EXPECT_EQ(falha, "Esperou 50 ms, em vão, por: a linha \"pronto\" no log\nlog: iniciando");
  try {
    fake::EsperaAte([] { return false; }, "o trabalho da fila", {}, {}, 2s);
    ADD_FAILURE() << "a espera passou sem a condição";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Esperou 2 s, em vão, por: o trabalho da fila");
  }
}

TEST(Cauda, TheLastLinesOfAText) {
  EXPECT_EQ(fake::Cauda("a\nb\nc\n", 2), "b\nc\n");
  EXPECT_EQ(fake::Cauda("a\nb\nc", 2), "b\nc");
  EXPECT_EQ(fake::Cauda("a\nb\nc\n", 5), "a\nb\nc\n");
  EXPECT_EQ(fake::Cauda("", 3), "");
}

}  // namespace
