#pragma once
// A session bus that takes connections but never answers holds the program before its window:
// QtDBus connects and waits for the bus's greeting without a bound (Qt's accessibility bridge
// and QAccessible::isActive() connect at start-up), and the termination signals wait on the
// message loop behind it. So, before the application object exists, the bus is asked once
// with a bound of its own, with plain sockets that touch nothing of Qt; one that does not
// answer in time is left out of this run, and Qt, finding no bus, goes on without it at once.
//
// Plain sockets rather than QtDBus in a thread with a deadline: a QtDBus connection that hangs
// cannot be abandoned, it holds QtDBus's one connection thread, and the session bus connection
// Qt would make next would wait behind it.
#include <chrono>
#include <string_view>

namespace quenlith {

enum class BusAnswer {
  Answers,  // it completed the authentication and the Hello exchange in time
  Absent,   // nothing takes the connection: refused, no such socket
  Deaf,     // it takes the connection but did not answer in time
  Unknown,  // an address this probe cannot follow (autolaunch, systemd, launchd...): Qt's to try
};

// Asks the D-Bus server at `address` (the D-Bus address syntax, alternatives separated by ';',
// tried in order as libdbus does) for the authentication and Hello exchange within `bound`.
BusAnswer ProbeBus(std::string_view address, std::chrono::milliseconds bound);

// Probes the session bus the program would connect to (DBUS_SESSION_BUS_ADDRESS, else the
// per-user socket in XDG_RUNTIME_DIR); when it is deaf, says so in one warning and points
// DBUS_SESSION_BUS_ADDRESS at nothing for this run. Call before the application object exists.
void KeepOffADeafSessionBus();

}  // namespace quenlith
