#pragma once
// Puts a thread to sleep until a steady-clock instant, or until another thread pokes it. On
// Linux the sleeper reads a timerfd, which wakes it within microseconds of the instant, and a
// poke sets the same timer to an instant already past: one descriptor and one read a sleep, as
// cheap as a sleep can be. Elsewhere, or where the kernel refuses a timerfd, a condition
// variable's timed wait stands in. No Qt: the tick thread sleeps here, outside any event loop.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quenlith {

class Sleeper {
 public:
  using Clock = std::chrono::steady_clock;
  enum class Woken { Due, Poked };

  // Portable: the stand-in, wherever it runs (for tests of it).
  enum class Means { Best, Portable };
  explicit Sleeper(Means means = Means::Best);
  ~Sleeper();
  Sleeper(const Sleeper&) = delete;
  Sleeper& operator=(const Sleeper&) = delete;

  // Returns Due once `at` has come, or Poked as soon as a poke has come since the last Poked:
  // a poke made before the sleep ends it at once, so none is lost.
  Woken SleepUntil(Clock::time_point at);
  // The same with no instant: sleeps until poked.
  void SleepUntilPoked();
  // Any thread, any time.
  void Poke();

  // Whether a wake-up at the instant comes within microseconds of it; the stand-in's lateness
  // is the scheduler's and its own, nothing a lead could learn from.
  bool Fine() const { return TimerFd >= 0; }

  // The kernel may defer a sleeper's wake-up by the thread's timer slack (50 us by default) to
  // batch it with others; a thread that paces wants the instant it asked for. Calling thread
  // only.
  static void WantExactWakeUps();
  // The calling thread's work can wait: woken by a pacing thread, it does not take that
  // thread's processor from it (measured: without this, a drawing asked for beside the ticks
  // held them up 1.4-6.8 ms in half the asks). SCHED_BATCH on Linux, nothing elsewhere.
  static void WorkInTheBackground();

 private:
  Woken Wait(const Clock::time_point* at);

  int TimerFd = -1;
  // Set before the timer is moved to the past, taken after the sleeper has set its own instant:
  // whichever of the two comes last, the poke is seen.
  std::atomic<bool> TimerPoked{false};
  std::mutex Lock;
  std::condition_variable Changed;
  bool PokePending = false;
};

}  // namespace quenlith
