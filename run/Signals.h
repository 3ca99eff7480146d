#pragma once
// How a process that caught a termination signal still ends by it, and which signals it keeps
// ignoring: shared by the window's signal seam and the command line's clean-up.
#include <csignal>

namespace quenlith {

// Whether the signal came in ignored from the parent: nohup ignores SIGHUP, a shell ignores
// SIGINT in a background job, and the program keeps to that.
inline bool IgnoredAtStart(int signal) {
  struct sigaction Before {};
  return sigaction(signal, nullptr, &Before) == 0 && !(Before.sa_flags & SA_SIGINFO) && Before.sa_handler == SIG_IGN;
}

// As the signal would have ended the process had it never been caught: the parent sees the
// process killed by it. Blocked while its handler runs, the raised signal arrives as the handler
// returns. Async-signal-safe.
inline void EndBy(int signal) {
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  sigemptyset(&Default.sa_mask);
  sigaction(signal, &Default, nullptr);
  raise(signal);
}

}  // namespace quenlith
