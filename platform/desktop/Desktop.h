// Bringing another program's window to the front of the desktop, in place
// of the window search and activation of the original platform. Under X11
// it goes through libxcb as EWMH asks of a client: the window manager is
// asked to activate the window (a _NET_ACTIVE_WINDOW message to the root
// window); where no manager offers that, the window is raised and given the
// keyboard directly. A Wayland session lets no program do this to another's
// window, and without a display there is nothing to bring forward: the
// result says why, for the log.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct WindowActivation {
  bool Done = false;
  std::string Reason;  // why not, when not done (Portuguese, for the log)
};

// Activates a top-level window of one of `processes` (its _NET_WM_PID),
// the one titled `title` when there are several; a window that names no
// process counts when it bears `title`.
WindowActivation ActivateProcessWindow(const std::vector<pid_t>& processes, const std::string& title);
