#pragma once
// Wakes the event loop for the next tick, either at a steady-clock instant or as soon as the
// events already waiting have been handled. In between, the thread sleeps in the event loop,
// which dispatches input and repaints. The kernel wakes a sleeper late by a varying amount, so
// the timer is set that much early, as learnt from the recent wake-ups, and only what remains
// is spun off; the wake-up is itself an event, so a tick never starts inside another tick or a
// handler.
#include <QObject>
#include <QTimer>
#include <array>
#include <chrono>
#include <functional>

#include "Platform.h"

namespace quenlith {

class TickPacer final : public QObject {
 public:
  using Clock = std::chrono::steady_clock;

  explicit TickPacer(std::function<void()> tick, QObject* parent = nullptr);

  // The tick runs no earlier than `due`, and once the events now waiting have been dispatched
  // when `due` has passed; one pending wake-up at a time, the newest wins.
  void WakeAt(Clock::time_point due);
  // The tick runs once the events now waiting have been dispatched.
  void WakeSoon();
  void Stop();

 private:
  void Wake();
  void Learn(Clock::duration lateness);

  std::function<void()> Tick;
  QTimer SoonTimer;
  Clock::time_point Due{};
  bool Armed = false;
  WakeTimer Timer;

  // The last wake-ups' lateness behind the timer's instant, and the lead chosen from them.
  static constexpr std::size_t Window = 64;
  std::array<Clock::duration, Window> Recent{};
  std::size_t Seen = 0;
  Clock::duration Early;
  Clock::time_point TimerAt{};
};

}  // namespace quenlith
