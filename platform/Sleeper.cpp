#include "Sleeper.h"

#if defined(__linux__) && !defined(QUENLITH_PORTABLE_FALLBACKS)
#define QUENLITH_TIMERFD 1
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#endif

namespace quenlith {

namespace {

#ifdef QUENLITH_TIMERFD
// libstdc++'s steady_clock reads CLOCK_MONOTONIC, so its time points are the timerfd's.
timespec ToTimespec(Sleeper::Clock::time_point at) {
  const auto Nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
  timespec Result{};
  Result.tv_sec = static_cast<time_t>(Nanoseconds / 1'000'000'000);
  Result.tv_nsec = static_cast<long>(Nanoseconds % 1'000'000'000);
  // The clock's zero would disarm the timer: an instant that early is past anyway.
  if (Result.tv_sec <= 0 && Result.tv_nsec <= 0) Result = timespec{0, 1};
  return Result;
}

void Arm(int fd, const timespec& at) {
  itimerspec Setting{};
  Setting.it_value = at;
  timerfd_settime(fd, TFD_TIMER_ABSTIME, &Setting, nullptr);
}
#endif

}  // namespace

Sleeper::Sleeper([[maybe_unused]] Means means) {
#ifdef QUENLITH_TIMERFD
  // Blocking: the sleep is the read.
  if (means == Means::Best) TimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
#endif
}

Sleeper::~Sleeper() {
#ifdef QUENLITH_TIMERFD
  if (TimerFd >= 0) close(TimerFd);
#endif
}

void Sleeper::WantExactWakeUps() {
#ifdef QUENLITH_TIMERFD
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

void Sleeper::WorkInTheBackground() {
#ifdef QUENLITH_TIMERFD
  const sched_param Parameters{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &Parameters);
#endif
}

Sleeper::Woken Sleeper::SleepUntil(Clock::time_point at) { return Wait(&at); }

void Sleeper::SleepUntilPoked() { Wait(nullptr); }

void Sleeper::Poke() {
#ifdef QUENLITH_TIMERFD
  if (TimerFd >= 0) {
    TimerPoked.store(true);
    Arm(TimerFd, timespec{0, 1});
    return;
  }
#endif
  {
    const std::lock_guard<std::mutex> Held(Lock);
    PokePending = true;
  }
  Changed.notify_one();
}

Sleeper::Woken Sleeper::Wait(const Clock::time_point* at) {
#ifdef QUENLITH_TIMERFD
  if (TimerFd >= 0) {
    // Setting the instant also forgets an expiry not yet read, a poke's included; a poke made
    // before it is still in the flag.
    if (at) {
      Arm(TimerFd, ToTimespec(*at));
    } else {
      const itimerspec Disarm{};
      timerfd_settime(TimerFd, TFD_TIMER_ABSTIME, &Disarm, nullptr);
    }
    if (TimerPoked.exchange(false)) return Woken::Poked;
    for (;;) {
      std::uint64_t Expirations = 0;
      if (read(TimerFd, &Expirations, sizeof Expirations) > 0 || errno != EINTR) break;
    }
    return TimerPoked.exchange(false) ? Woken::Poked : Woken::Due;
  }
#endif
  std::unique_lock<std::mutex> Held(Lock);
  if (at) {
    if (!Changed.wait_until(Held, *at, [this] { return PokePending; })) return Woken::Due;
  } else {
    Changed.wait(Held, [this] { return PokePending; });
  }
  PokePending = false;
  return Woken::Poked;
}

}  // namespace quenlith
