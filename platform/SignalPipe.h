#pragma once
// Termination signals handed to the event loop. A signal handler may do next to nothing, so it
// only marks that the signal came; the loop notices and calls back between two events, never
// inside a tick or a handler.
//
// Where POSIX is, the handler writes a byte to a socket pair that the loop watches, and the
// callback follows at once. Elsewhere the C library's own signal() sets a flag that a coarse
// timer looks at a few times a second.
//
// A loop that is stuck (its thread blocked on a display server that no longer answers, say)
// never calls back, so the first signal is only a request: a second one, or the first again
// once QuitGrace has passed where the system has POSIX timers, ends the process by that signal
// as if it had never been caught, and the parent sees it killed by that signal.
#include <chrono>
#include <functional>

namespace quenlith {

// How long a clean end after a termination signal may take before the signal ends the process.
inline constexpr std::chrono::seconds QuitGrace{2};

// `received` runs from the event loop after SIGTERM, SIGINT or SIGHUP, whichever the platform
// has. A signal that was ignored when the program started (nohup's SIGHUP, the SIGINT of a
// shell's background job) stays ignored. Call once; needs the application object.
void OnTerminationSignals(std::function<void()> received);

}  // namespace quenlith
