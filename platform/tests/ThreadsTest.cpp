/*
 * Checks that work handed to Synchronize runs on the main thread while the caller waits, that its
 * exceptions return to the caller, and that an installed dispatcher takes over delivery. The test
 * body plays the main thread: with no dispatcher it must pump CheckSynchronize until the worker
 * reports that it finished, and then join. What a worker leaves in plain locals is read after the
 * join, which orders the read after the write.
 */
#include "platform/Threads.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

#include "platform/SysUtils.h"

namespace {

TEST(Threads, TheMainThreadIsTheOneThatStartedTheProgram) {
  EXPECT_TRUE(IsMainThread());
  bool inWorker = true;
  std::thread([&] { inWorker = IsMainThread(); }).join();
  EXPECT_FALSE(inWorker);
}

TEST(Threads, SynchronizeRunsOnTheMainThreadAndWaits) {
  std::atomic<bool> finished = false;
  bool ranOnMain = false;
  int value = 0;
  int seenAfter = -1;
  std::thread worker([&] {
    Synchronize([&] {
      ranOnMain = IsMainThread();
      value = 42;
    });
    seenAfter = value;  // the work has run when Synchronize returns
    finished = true;
  });
  // Joining without pumping would deadlock, since the worker waits inside Synchronize for this
  // thread. The limit of ten seconds ends the pumping.
  const uint64_t deadline = GetTickCount64() + 10000;
  bool ran = false;
  while (!finished && GetTickCount64() < deadline) ran |= CheckSynchronize(50);
  worker.join();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(ranOnMain);
  EXPECT_EQ(seenAfter, 42);
}

TEST(Threads, ExceptionsReachTheCallingThread) {
  std::atomic<bool> finished = false;
  std::string caught;
  std::thread worker([&] {
    try {
      Synchronize([] { throw Exception("falhou"); });
    } catch (const Exception& e) {
      caught = e.Message();
    }
    finished = true;
  });
  const uint64_t deadline = GetTickCount64() + 10000;
  while (!finished && GetTickCount64() < deadline) CheckSynchronize(50);
  worker.join();
  EXPECT_EQ(caught, "falhou");
}

TEST(Threads, MainThreadRunsAtOnceAndEmptyQueueTimesOut) {
  int n = 0;
  Synchronize([&] { ++n; });
  EXPECT_EQ(n, 1);
  const uint64_t t0 = GetTickCount64();
  EXPECT_FALSE(CheckSynchronize(30));
  // 25 instead of 30 leaves slack for the granularity of the clock.
  EXPECT_GE(GetTickCount64() - t0, 25u);
  bool fromWorker = true;
  std::thread([&] { fromWorker = CheckSynchronize(0); }).join();
  EXPECT_FALSE(fromWorker);
}

TEST(Threads, AnInstalledDispatcherCarriesTheWork) {
  int dispatched = 0;
  SetSynchronizeDispatcher([&](const std::function<void()>& work) {
    ++dispatched;
    work();
  });
  int value = 0;
  // The main thread is blocked in join and pumps nothing, so the work gets run only through the
  // dispatcher.
  std::thread([&] { Synchronize([&] { value = 7; }); }).join();
  // The dispatcher holds dispatched by reference, so it is removed before that local goes away.
  SetSynchronizeDispatcher(nullptr);
  EXPECT_EQ(dispatched, 1);
  EXPECT_EQ(value, 7);
}

TEST(Threads, ExceptionsReachTheCallingThreadThroughADispatcher) {
  SetSynchronizeDispatcher([](const std::function<void()>& work) {
    std::thread(work).join();  // an exception leaving it would end the program, as one leaving a Qt event
  });
  std::string caught;
  std::thread([&] {
    try {
      Synchronize([] { throw Exception("falhou"); });
    } catch (const Exception& e) {
      caught = e.Message();
    }
  }).join();
  SetSynchronizeDispatcher(nullptr);
  EXPECT_EQ(caught, "falhou");
}

}  // namespace
