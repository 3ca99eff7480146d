#pragma once
// Termination signals handed to the event loop. A signal handler may do next to nothing, so it
// only marks that the signal came; the loop notices and calls back between two events, never
// inside a tick or a handler.
//
// Where POSIX is, the handler writes a byte to a socket pair that the loop watches, and the
// callback follows at once. Elsewhere the C library's own signal() sets a flag that a coarse
// timer looks at a few times a second.
#include <functional>

namespace quenlith {

// `received` runs from the event loop after SIGTERM, SIGINT or SIGHUP, whichever the platform
// has. Call once; needs the application object.
void OnTerminationSignals(std::function<void()> received);

}  // namespace quenlith
