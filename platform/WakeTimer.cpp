#include "WakeTimer.h"

#include <algorithm>
#include <utility>

#if defined(__linux__) && !defined(QUENLITH_PORTABLE_FALLBACKS)
#define QUENLITH_TIMERFD 1
#include <QSocketNotifier>
#include <cstdint>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace quenlith {

namespace {

#ifdef QUENLITH_TIMERFD
// libstdc++'s steady_clock reads CLOCK_MONOTONIC, so its time points are the timerfd's.
timespec ToTimespec(WakeTimer::Clock::time_point at) {
  const auto Nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  timespec Result{};
  Result.tv_sec = static_cast<time_t>(Nanoseconds / 1'000'000'000);
  Result.tv_nsec = static_cast<long>(Nanoseconds % 1'000'000'000);
  return Result;
}
#endif

}  // namespace

WakeTimer::WakeTimer(std::function<void()> fired, QObject* parent) : QObject(parent), Fired(std::move(fired)) {
  Coarse.setSingleShot(true);
  Coarse.setTimerType(Qt::PreciseTimer);
  connect(&Coarse, &QTimer::timeout, this, [this] { Fired(); });
#ifdef QUENLITH_TIMERFD
  // The kernel may defer a sleeper's wake-up by the thread's timer slack (50 us by default)
  // to batch it with others; the ticks want the instant they asked for.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  Fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (Fd >= 0) {
    FdNotifier = new QSocketNotifier(Fd, QSocketNotifier::Read, this);
    connect(FdNotifier, &QSocketNotifier::activated, this, [this] {
      std::uint64_t Expirations = 0;
      [[maybe_unused]] const auto Ignored = read(Fd, &Expirations, sizeof Expirations);
      FdArmed = false;  // a one-shot timerfd disarms itself when it fires
      Fired();
    });
  }
#endif
}

WakeTimer::~WakeTimer() {
#ifdef QUENLITH_TIMERFD
  delete FdNotifier;
  if (Fd >= 0) close(Fd);
#endif
}

void WakeTimer::Start(Clock::time_point at) {
#ifdef QUENLITH_TIMERFD
  if (Fd >= 0) {
    itimerspec Setting{};
    Setting.it_value = ToTimespec(at);
    timerfd_settime(Fd, TFD_TIMER_ABSTIME, &Setting, nullptr);
    FdArmed = true;
    return;
  }
#endif
  // Rounded up; what is left when it fires is spun off, or waited again if it came too soon.
  const auto Left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now());
  Coarse.start(std::max<int>(0, static_cast<int>(Left.count())));
}

void WakeTimer::Stop() {
  Coarse.stop();
#ifdef QUENLITH_TIMERFD
  // Only when armed: in fast time this runs after every tick, and the call is a system call.
  if (FdArmed) {
    const itimerspec Disarm{};
    timerfd_settime(Fd, TFD_TIMER_ABSTIME, &Disarm, nullptr);
    FdArmed = false;
  }
#endif
}

}  // namespace quenlith
