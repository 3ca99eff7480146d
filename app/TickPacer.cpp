#include "TickPacer.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cstdint>
#include <utility>

#ifdef __linux__
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace quenlith {

namespace {
// The lead starts here and then follows the wake-ups: the median of the recent ones, so half
// the ticks start on the instant and the median gap is the period, while the spin stays short.
// A later tick never makes up for a late one, so the late half costs some rate. Measured on
// the 2-core build machine under Xvfb (10 s each): the lead at the median 335 ticks/s at 3.1 %
// of a core, at nine tenths 335-336 at 4.9-5.1 %, at its least (10 us) 329-331 at 3.0 % with
// the median gap 47 us long. A bare timerfd loop there wakes 330 times a second at 1.0-1.2 %,
// and there too 36 gaps in 10 s come more than 1 ms late: the machine's, not the program's.
constexpr std::chrono::microseconds FirstLead{200};
constexpr std::chrono::microseconds LeastLead{10};
constexpr std::chrono::microseconds MostLead{1000};
constexpr std::size_t LeadQuantile = 5;  // tenths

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
    : QObject(parent), Tick(std::move(tick)), Early(FirstLead) {
#ifdef __linux__
  // The kernel may defer a sleeper's wake-up by the thread's timer slack (50 us by default)
  // to batch it with others; the ticks want the instant they asked for.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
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
      Learn(Clock::now() - TimerAt);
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
    TimerAt = due - Early;
    Setting.it_value = ToTimespec(TimerAt);
    timerfd_settime(TimerFd, TFD_TIMER_ABSTIME, &Setting, nullptr);
    FdArmed = true;
    return;
  }
#endif
  // Rounded up; the rest is spun off or waited again in Wake.
  const auto Left = std::chrono::ceil<std::chrono::milliseconds>(due - Early - Clock::now());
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
  if (Due - Clock::now() > Early) {
    WakeAt(Due);  // woke far too early (the millisecond fallback): sleep again
    return;
  }
  while (Clock::now() < Due) {
  }
  Armed = false;
  Tick();
}

void TickPacer::Learn(Clock::duration lateness) {
  Recent[Seen++ % Window] = std::max(lateness, Clock::duration::zero());
  if (Seen % Window != 0) return;
  std::array<Clock::duration, Window> Sorted = Recent;
  const auto At = Sorted.begin() + static_cast<std::ptrdiff_t>(Window * LeadQuantile / 10);
  std::nth_element(Sorted.begin(), At, Sorted.end());
  Early = std::clamp<Clock::duration>(*At, LeastLead, MostLead);
}

}  // namespace quenlith
