#include "Sleeper.h"

#if defined(__linux__) && !defined(QUENLITH_PORTABLE_FALLBACKS)
#define QUENLITH_TIMERFD 1
#include <poll.h>
#include <sys/eventfd.h>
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
  return Result;
}

void Drain(int fd) {
  std::uint64_t Count = 0;
  [[maybe_unused]] const auto Read = read(fd, &Count, sizeof Count);
}
#endif

}  // namespace

Sleeper::Sleeper([[maybe_unused]] Means means) {
#ifdef QUENLITH_TIMERFD
  if (means == Means::Portable) return;
  TimerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  PokeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (TimerFd < 0 || PokeFd < 0) {
    if (TimerFd >= 0) close(TimerFd);
    if (PokeFd >= 0) close(PokeFd);
    TimerFd = PokeFd = -1;
  }
#endif
}

Sleeper::~Sleeper() {
#ifdef QUENLITH_TIMERFD
  if (TimerFd >= 0) close(TimerFd);
  if (PokeFd >= 0) close(PokeFd);
#endif
}

void Sleeper::WantExactWakeUps() {
#ifdef QUENLITH_TIMERFD
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

Sleeper::Woken Sleeper::SleepUntil(Clock::time_point at) { return Wait(&at); }

void Sleeper::SleepUntilPoked() { Wait(nullptr); }

void Sleeper::Poke() {
#ifdef QUENLITH_TIMERFD
  if (PokeFd >= 0) {
    const std::uint64_t One = 1;
    [[maybe_unused]] const auto Written = write(PokeFd, &One, sizeof One);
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
    if (at) {
      itimerspec Setting{};
      Setting.it_value = ToTimespec(*at);
      // An instant already past (or the clock's zero, which would disarm it) fires at once.
      if (Setting.it_value.tv_sec == 0 && Setting.it_value.tv_nsec == 0) Setting.it_value.tv_nsec = 1;
      timerfd_settime(TimerFd, TFD_TIMER_ABSTIME, &Setting, nullptr);
    }
    pollfd Watched[2] = {{PokeFd, POLLIN, 0}, {TimerFd, POLLIN, 0}};
    for (;;) {
      const int Ready = poll(Watched, at ? 2 : 1, -1);
      if (Ready < 0 && errno == EINTR) continue;
      if (Watched[0].revents != 0) {
        Drain(PokeFd);
        if (at) {
          const itimerspec Disarm{};
          timerfd_settime(TimerFd, TFD_TIMER_ABSTIME, &Disarm, nullptr);
          Drain(TimerFd);
        }
        return Woken::Poked;
      }
      if (Watched[1].revents != 0) {
        Drain(TimerFd);
        return Woken::Due;
      }
    }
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
