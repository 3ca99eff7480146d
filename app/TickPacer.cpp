#include "TickPacer.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdint>
#include <utility>

#ifdef __linux__
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace quenlith {

namespace {
// The timer wakes this much before the due instant and the rest is spun off. A wake-up here
// comes 50-150 us after the instant asked for, and every late start delays the ticks after
// it. Measured under Xvfb: no spin 327 ticks/s at 3.7 % of a core, 100 us 334-336 at 4.5 %,
// 200 us 338 at 7.6 %, 500 us 338 at 17 %.
constexpr std::chrono::microseconds FinalSpin{200};

#ifdef __linux__
// libstdc++'s steady_clock reads CLOCK_MONOTONIC, so its time points are the timerfd's.
timespec ToTimespec(TickPacer::Clock::time_point due) {
  const auto Nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch()).count();
  timespec Result{};
  Result.tv_sec = static_cast<time_t>(Nanoseconds / 1'000'000'000);
  Result.tv_nsec = static_cast<long>(Nanoseconds % 1'000'000'000);
  return Result;
}
#endif

}  // namespace

TickPacer::TickPacer(std::function<void()> tick, QObject* parent)
    : QObject(parent), Tick(std::move(tick)) {
  SoonTimer.setSingleShot(true);
  SoonTimer.setInterval(0);
  connect(&SoonTimer, &QTimer::timeout, this, [this] { Wake(); });

  FallbackTimer.setSingleShot(true);
  FallbackTimer.setTimerType(Qt::PreciseTimer);
  connect(&FallbackTimer, &QTimer::timeout, this, [this] { Wake(); });

#ifdef __linux__
  TimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (TimerFd >= 0) {
    TimerNotifier = new QSocketNotifier(TimerFd, QSocketNotifier::Read, this);
    connect(TimerNotifier, &QSocketNotifier::activated, this, [this] {
      std::uint64_t Expirations = 0;
      [[maybe_unused]] const auto Ignored = read(TimerFd, &Expirations, sizeof Expirations);
      FdArmed = false;  // a one-shot timerfd disarms itself when it fires
      Wake();
    });
  }
#endif
}

TickPacer::~TickPacer() {
#ifdef __linux__
  delete TimerNotifier;
  if (TimerFd >= 0) close(TimerFd);
#endif
}

void TickPacer::WakeAt(Clock::time_point due) {
  Stop();
  Due = due;
  Armed = true;
  // Already due (a tick that overran its share, or fast time): after the waiting events.
  if (Clock::now() >= due) {
    SoonTimer.start();
    return;
  }
#ifdef __linux__
  if (TimerFd >= 0) {
    itimerspec Setting{};
    Setting.it_value = ToTimespec(due - FinalSpin);
    timerfd_settime(TimerFd, TFD_TIMER_ABSTIME, &Setting, nullptr);
    FdArmed = true;
    return;
  }
#endif
  // Rounded up; the rest is spun off or waited again in Wake.
  const auto Left = std::chrono::ceil<std::chrono::milliseconds>(due - FinalSpin - Clock::now());
  FallbackTimer.start(std::max<int>(0, static_cast<int>(Left.count())));
}

void TickPacer::WakeSoon() { WakeAt(Clock::time_point{}); }

void TickPacer::Stop() {
  Armed = false;
  SoonTimer.stop();
  FallbackTimer.stop();
#ifdef __linux__
  // Only when armed: in fast time this runs after every tick, and the call is a system call.
  if (FdArmed) {
    const itimerspec Disarm{};
    timerfd_settime(TimerFd, TFD_TIMER_ABSTIME, &Disarm, nullptr);
    FdArmed = false;
  }
#endif
}

void TickPacer::Wake() {
  if (!Armed) return;
  if (Due - Clock::now() > FinalSpin) {
    WakeAt(Due);  // woke far too early (the millisecond fallback): sleep again
    return;
  }
  while (Clock::now() < Due) {
  }
  Armed = false;
  Tick();
}

}  // namespace quenlith
