#include "SignalPipe.h"

#include <QCoreApplication>
#include <csignal>
#include <utility>

#if (defined(__unix__) || defined(__APPLE__)) && !defined(QUENLITH_PORTABLE_FALLBACKS)
#define QUENLITH_SIGNAL_SOCKETS 1
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#if defined(_POSIX_TIMERS) && _POSIX_TIMERS > 0
#define QUENLITH_SIGNAL_TIMERS 1
#include <ctime>
#endif
#else
#include <QTimer>
#endif

#include "Run.h"

namespace quenlith {

namespace {

std::function<void()> Received;

#ifdef QUENLITH_SIGNAL_SOCKETS

int Pipe[2] = {-1, -1};

// Set by the first termination signal; every later one ends the process.
std::atomic<bool> Terminating{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written by signal handlers");

struct Caught {
  int Signal = 0;
#ifdef QUENLITH_SIGNAL_TIMERS
  // Sends the same signal once more after QuitGrace: the stuck loop's second signal. A timer
  // rather than a thread or alarm(): arming it is async-signal-safe, it needs no thread (which
  // a tight address-space limit can refuse) and takes no other signal from the rest of the
  // program, as SIGALRM would.
  timer_t Timer{};
  bool HasTimer = false;
#endif
};
// Filled before any handler is installed, only read by them.
Caught Signals[3];

void OnSignal(int signal) {
  const int Saved = errno;
  if (Terminating.exchange(true)) {
    EndBy(signal);
  } else {
    const char Byte = 1;
    [[maybe_unused]] const auto Ignored = write(Pipe[1], &Byte, 1);
#ifdef QUENLITH_SIGNAL_TIMERS
    for (const Caught& c : Signals) {
      if (c.Signal != signal || !c.HasTimer) continue;
      itimerspec Once{};
      Once.it_value.tv_sec = QuitGrace.count();
      timer_settime(c.Timer, 0, &Once, nullptr);
    }
#endif
  }
  errno = Saved;
}

bool OpenPipe() {
#ifdef SOCK_CLOEXEC
  return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pipe) == 0;
#else
  // No SOCK_CLOEXEC (older macOS): the same, a step at a time; nothing forks in between.
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, Pipe) != 0) return false;
  for (const int End : Pipe) fcntl(End, F_SETFD, FD_CLOEXEC);
  return true;
#endif
}


#else

volatile std::sig_atomic_t Came = 0;

void OnSignal(int signal) {
  // The same signal again is not caught: it ends a program whose loop never looks at the flag.
  // A handler of standard C may set no other signal's handler, and has no timer to arm.
  std::signal(signal, SIG_DFL);
  Came = 1;
}

// Caught unless it came in ignored from the parent (for the instant between the two calls it is
// caught all the same: standard C cannot ask without setting).
void CatchUnlessIgnored(int signal) {
  if (std::signal(signal, OnSignal) == SIG_IGN) std::signal(signal, SIG_IGN);
}

#endif

}  // namespace

void OnTerminationSignals(std::function<void()> received) {
  Received = std::move(received);
#ifdef QUENLITH_SIGNAL_SOCKETS
  if (!OpenPipe()) return;
  auto* Notifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(Notifier, &QSocketNotifier::activated, Notifier, [] {
    char Bytes[16];
    [[maybe_unused]] const auto Ignored = read(Pipe[0], Bytes, sizeof Bytes);
    Received();
  });
  std::size_t Count = 0;
  for (const int Signal : {SIGTERM, SIGINT, SIGHUP}) {
    if (IgnoredAtStart(Signal)) continue;
    Caught& c = Signals[Count++];
    c.Signal = Signal;
#ifdef QUENLITH_SIGNAL_TIMERS
    sigevent Again{};
    Again.sigev_notify = SIGEV_SIGNAL;
    Again.sigev_signo = Signal;
    c.HasTimer = timer_create(CLOCK_MONOTONIC, &Again, &c.Timer) == 0;
#endif
  }
  struct sigaction Action {};
  Action.sa_handler = OnSignal;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < Count; ++i) sigaction(Signals[i].Signal, &Action, nullptr);
#else
  // A fifth of a second is quick enough for a person and wakes the loop too seldom to cost.
  auto* Poll = new QTimer(QCoreApplication::instance());
  Poll->setTimerType(Qt::CoarseTimer);
  QObject::connect(Poll, &QTimer::timeout, Poll, [] {
    if (!Came) return;
    Came = 0;
    Received();
  });
  Poll->start(200);
  for (const int Signal : {SIGTERM, SIGINT}) CatchUnlessIgnored(Signal);
#ifdef SIGHUP
  CatchUnlessIgnored(SIGHUP);
#endif
#endif
}

}  // namespace quenlith
