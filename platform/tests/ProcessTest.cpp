/*
 * Tests starting programs, with and without waiting, and finding and stopping them by name. Real
 * children are run, such as sh and a copy of sleep, and judged by exit status, by the files they
 * write and by /proc, so a Linux system is needed. Children not waited for run alongside the test:
 * WaitFor polls for their effects, and Zombies counts those that ended unreaped.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/SysUtils.h"
#include "platform/tests/TempDir.h"

namespace {

// Children of this process that have ended but were not reaped.
int Zombies() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    const std::string name = e.path().filename();
    // Only folders with a number for a name are processes; for other names StrToIntDef gives 0.
    if (StrToIntDef(name, 0) <= 0) continue;
    std::string stat;
    try {
      stat = ReadFileBytes(e.path().string() + "/stat");
    } catch (const EFOpenError&) {
      // The process ended between the listing and the read.
      continue;
    }
    // "pid (comm) S ppid ..."
    const std::size_t close = stat.rfind(')');
    // The name may itself hold blanks and parentheses, hence the search for the last one. In `12
    // (sh) Z 7 1` it is at 6, the state at 8 and the parent's number from 10 up to the next blank.
    if (close == std::string::npos || close + 4 >= stat.size()) continue;
    const char state = stat[close + 2];
    const int ppid = StrToIntDef(stat.substr(close + 4, stat.find(' ', close + 4) - close - 4), 0);
    if (state == 'Z' && ppid == getpid()) ++n;
  }
  return n;
}

// Waits until `done` holds, looking again every 10 ms; fails naming `what`
// once two minutes passed first (far more than a loaded machine takes).
::testing::AssertionResult WaitFor(const std::function<bool()>& done, const std::string& what) {
  const uint64_t deadline = GetTickCount64() + 120000;
  // The condition is tried before the deadline, so one that already holds succeeds at once.
  while (!done()) {
    if (GetTickCount64() > deadline) return ::testing::AssertionFailure() << "waited 120 s, in vain, for " << what;
    Sleep(10);
  }
  return ::testing::AssertionSuccess();
}

TEST(Process, WaitingGivesTheExitStatus) {
  EXPECT_EQ(RunProgram("true", {}, true), 0);
  EXPECT_EQ(RunProgram("sh", {"-c", "exit 3"}, true), 3);
  EXPECT_EQ(RunCommandLine("exit 7", true), 7);
  EXPECT_EQ(RunCommandLine("kill -9 $$", true), -1);  // killed
  // A program that cannot be started gives the same -1 as one that was killed.
  EXPECT_EQ(RunProgram("quorsys-no-such-program", {}, true), -1);
  EXPECT_EQ(RunProgram("", {}, true), -1);
  // Arguments reach the program as they are, blanks and quotes included.
  EXPECT_EQ(RunProgram("sh", {"-c", "test \"$1\" = \"a 'b' c\"", "sh", "a 'b' c"}, true), 0);
}

TEST(Process, TheChildGetsNoOtherOpenFileThanTheStandardOnes) {
  TempDir tmp;
  WriteFileBytes(tmp.File("lock"), "");
  const int fd = ::open(tmp.File("lock").c_str(), O_RDWR);  // without close-on-exec, as a library may leave it
  ASSERT_GE(fd, 3);
  // `$$` is left for the child's shell to replace, so the path leads to the child's own
  // descriptors.
  const std::string fdPath = "/proc/$$/fd/" + IntToStr(fd);
  EXPECT_EQ(RunCommandLine("test ! -e " + fdPath + " && test -e /proc/$$/fd/2", true), 0);
  EXPECT_EQ(RunProgram("sh", {"-c", "test ! -e " + fdPath}, true), 0);
  ::close(fd);
}

TEST(Process, StartingWithoutWaitingLeavesNoZombie) {
  TempDir tmp;
  const std::string file = tmp.File("done");
  // Without waiting, 0 says only that the program was started; one that cannot be started still
  // gives -1, as below.
  EXPECT_EQ(RunCommandLine("echo ok > '" + file + "'", false), 0);
  // The shell creates the file before echo writes to it, so the size is checked too.
  EXPECT_TRUE(WaitFor([&] { return FileExists(file) && FileSize(file) > 0; }, "the file the child writes"));
  EXPECT_TRUE(WaitFor([] { return Zombies() == 0; }, "no child left a zombie"));
  EXPECT_EQ(RunProgram("quorsys-no-such-program", {}, false), -1);
}

TEST(Process, FindsAndStopsProgramsByName) {
  TempDir tmp;
  // The process number in the name keeps other sleeps, and other runs of this test, from being
  // found or stopped.
  const std::string name = "QSleep" + IntToStr(getpid());
  const std::string exe = tmp.File(name);
  std::filesystem::copy_file("/bin/sleep", exe);
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  EXPECT_FALSE(ProcessRunning(name));
  ASSERT_EQ(RunProgram(exe, {"30"}, false), 0);
  ASSERT_TRUE(WaitFor([&] { return ProcessRunning(name); }, "the program " + name + " running"));
  EXPECT_EQ(FindProcesses(UpperCase(name)).size(), 1u);  // without regard to case
  // Only the last part of the path counts; the program does not lie in this folder.
  EXPECT_EQ(FindProcesses("/some/path/" + name).size(), 1u);
  EXPECT_TRUE(KillProcesses(name, 2000));
  EXPECT_FALSE(ProcessRunning(name));
  EXPECT_TRUE(WaitFor([] { return Zombies() == 0; }, "no child left a zombie"));
  EXPECT_TRUE(KillProcesses(name, 100));  // none left
}

}  // namespace
