// The signals that ask the program to end, SIGINT and SIGTERM, taken from
// the system's default action and from any handler a library installs
// (the Firebird client's shuts its connections down and lets the program
// run on): blocked in every thread, they stay pending in the process until
// the program reads them from a descriptor (signalfd) where it chooses to
// act on them.
#pragma once

#include <csignal>

// SIGINT and SIGTERM.
sigset_t SinaisDeFim();

class TSinaisDeFim {
public:
  // Opens the descriptor and blocks the signals in the calling thread, and
  // so in every thread started from it afterwards: made first thing in
  // main(), before any thread or library starts. Raises EOSError, nothing
  // blocked, when the system refuses the descriptor.
  TSinaisDeFim();
  // The descriptor closed; the signals stay blocked, so that one that comes
  // while the program ends can no longer cut that end short.
  ~TSinaisDeFim();
  TSinaisDeFim(const TSinaisDeFim&) = delete;
  TSinaisDeFim& operator=(const TSinaisDeFim&) = delete;

  // Readable while one of the signals is pending (never blocks on a read).
  int Descritor() const { return FDescritor; }
  // The pending signal, taken; 0 when none is.
  int Le();

private:
  int FDescritor;
};
