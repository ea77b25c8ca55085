// Starting and finding other programs: posix_spawn, waitpid and /proc.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Starts `program` (a path, or a name searched in PATH) with `args`, with
// the default signal handling, no signal blocked and no open file but the
// standard input, output and error.
// With `wait`: blocks until it ends and returns its exit status (-1 when it
// could not start or was killed). Without: returns 0 when it started, -1 when
// not; the child is reaped in the background.
int RunProgram(const std::string& program, const std::vector<std::string>& args, bool wait);
// Runs a command line through /bin/sh -c, as RunProgram.
int RunCommandLine(const std::string& commandLine, bool wait);
// Process ids whose executable name (comm, or argv[0]'s file name) matches
// the file name of `exeName`, case-insensitively; processes that have ended
// and wait to be reaped do not count.
std::vector<pid_t> FindProcesses(const std::string& exeName);
bool ProcessRunning(const std::string& exeName);
// Sends SIGTERM (then SIGKILL after `graceMs`) to every matching process;
// true when none is left. The calling process is never signalled.
bool KillProcesses(const std::string& exeName, unsigned graceMs = 2000);

// Keeps the heap memory the program frees in the process instead of giving
// it back to the system after every sale (and faulting it in again at the
// next one); large blocks come from the heap too. The till's working set is
// small and steady, so this costs at most a few tens of megabytes.
void ManterMemoriaLiberada();
