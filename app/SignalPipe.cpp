/*
 * Turns termination signals into a call of one stored function from Qt's event loop, not from
 * inside the signal handler. The handler only writes a byte to a socket pair or, in the fallback,
 * sets a flag; a notifier or a timer owned by the application object picks that up. The
 * application object must therefore exist first.
 */
#include "SignalPipe.h"

#include <QCoreApplication>
#include <csignal>
#include <utility>

#if (defined(__unix__) || defined(__APPLE__)) && !defined(QUENLITH_PORTABLE_FALLBACKS)
#define QUENLITH_SIGNAL_SOCKETS 1
#include <QSocketNotifier>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#else
#include <QTimer>
#endif

namespace quenlith {

namespace {

std::function<void()> Received;

#ifdef QUENLITH_SIGNAL_SOCKETS

int Pipe[2] = {-1, -1};

void OnSignal(int) {
  const char Byte = 1;
  [[maybe_unused]] const auto Ignored = write(Pipe[1], &Byte, 1);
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

void OnSignal(int) { Came = 1; }

#endif

}  // namespace

void OnTerminationSignals(std::function<void()> received) {
  Received = std::move(received);
#ifdef QUENLITH_SIGNAL_SOCKETS
  // Without the pair no handler is installed, so the signals keep the effect they had.
  if (!OpenPipe()) return;
  auto* Notifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(Notifier, &QSocketNotifier::activated, Notifier, [] {
    char Bytes[16];
    // Takes up to 16 waiting bytes at once, so three signals in quick succession can end in one
    // call.
    [[maybe_unused]] const auto Ignored = read(Pipe[0], Bytes, sizeof Bytes);
    Received();
  });
  struct sigaction Action {};
  Action.sa_handler = OnSignal;
  sigemptyset(&Action.sa_mask);
  Action.sa_flags = SA_RESTART;
  // Installed last, when the pair and the function are ready for the handler.
  for (const int Signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(Signal, &Action, nullptr);
#else
  // A fifth of a second is quick enough for a person and wakes the loop too seldom to cost.
  auto* Poll = new QTimer(QCoreApplication::instance());
  Poll->setTimerType(Qt::CoarseTimer);
  QObject::connect(Poll, &QTimer::timeout, Poll, [] {
    if (!Came) return;
    // Cleared before the call, so a signal arriving during it is seen at the next tick.
    Came = 0;
    Received();
  });
  Poll->start(200);
  for (const int Signal : {SIGTERM, SIGINT}) std::signal(Signal, OnSignal);
#ifdef SIGHUP
  std::signal(SIGHUP, OnSignal);
#endif
#endif
}

}  // namespace quenlith
