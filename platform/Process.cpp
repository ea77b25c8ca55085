#include "platform/Process.h"

#include <dirent.h>
#include <malloc.h>
#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/SysUtils.h"

extern char** environ;

namespace {

int WaitExitStatus(pid_t pid) {
  int status;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the program with the default signal handling and an empty signal
// mask, whatever the calling thread has set up.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argvText;
  argvText.push_back(program);
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t empty, defaults;
  sigemptyset(&empty);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Only the standard files go to the child: a descriptor some library left
  // without close-on-exec (a lock, a port, a socket) would otherwise stay
  // held by a program that outlives the till.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addclosefrom_np(&files, 3);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program.c_str(), &files, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

// The file name of a path; blanks and the line break of /proc texts cut.
std::string FileOf(const std::string& path) { return ExtractFileName(Trim(path)); }

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& args, bool wait) {
  if (program.empty()) return -1;
  const pid_t pid = Spawn(program, args);
  if (pid < 0) return -1;
  if (wait) return WaitExitStatus(pid);
  // Reaped in the background so that it never stays a zombie.
  std::thread([pid] { WaitExitStatus(pid); }).detach();
  return 0;
}

int RunCommandLine(const std::string& commandLine, bool wait) {
  return RunProgram("/bin/sh", {"-c", commandLine}, wait);
}

std::vector<pid_t> FindProcesses(const std::string& exeName) {
  std::vector<pid_t> pids;
  const std::string wanted = FileOf(exeName);
  if (wanted.empty()) return pids;
  DIR* dir = opendir("/proc");
  if (!dir) return pids;
  while (dirent* e = readdir(dir)) {
    const int pid = StrToIntDef(e->d_name, 0);
    if (pid <= 0) continue;
    const std::string base = std::string("/proc/") + e->d_name;
    std::string stat, comm, cmdline;
    try {
      stat = ReadFileBytes(base + "/stat");
      comm = ReadFileBytes(base + "/comm");
      cmdline = ReadFileBytes(base + "/cmdline");
    } catch (const EFOpenError&) {
      continue;  // ended meanwhile
    }
    // "pid (comm) S ...": a zombie has ended already.
    const std::size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z') continue;
    const std::string argv0 = FileOf(cmdline.substr(0, cmdline.find('\0')));
    if (SameText(FileOf(comm), wanted) || (!argv0.empty() && SameText(argv0, wanted))) pids.push_back(pid);
  }
  closedir(dir);
  return pids;
}

bool ProcessRunning(const std::string& exeName) { return !FindProcesses(exeName).empty(); }

bool KillProcesses(const std::string& exeName, unsigned graceMs) {
  auto others = [&] {
    std::vector<pid_t> pids = FindProcesses(exeName);
    std::erase(pids, getpid());
    return pids;
  };
  auto signalAll = [&](int sig) {
    for (pid_t pid : others()) kill(pid, sig);
  };
  auto waitGone = [&](unsigned ms) {
    const uint64_t deadline = GetTickCount64() + ms;
    while (!others().empty()) {
      if (GetTickCount64() >= deadline) return false;
      Sleep(20);
    }
    return true;
  };
  signalAll(SIGTERM);
  if (waitGone(graceMs)) return true;
  signalAll(SIGKILL);
  return waitGone(1000);
}

void ManterMemoriaLiberada() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
}
