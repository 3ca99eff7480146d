#pragma once
// A one-shot wake-up of the event loop at a steady-clock instant. Linux's timerfd, watched by
// the loop, wakes within microseconds; elsewhere, or if the kernel refuses one, a precise
// QTimer stands in, which counts whole milliseconds and wakes up to about one late.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

class QSocketNotifier;

namespace quenlith {

class WakeTimer final : public QObject {
 public:
  using Clock = std::chrono::steady_clock;

  explicit WakeTimer(std::function<void()> fired, QObject* parent = nullptr);
  ~WakeTimer() override;

  // `fired` runs from the event loop no earlier than `at`; a later call replaces a pending one.
  void Start(Clock::time_point at);
  void Stop();
  // Whether wake-ups come within microseconds of the instant; the millisecond stand-in's
  // lateness is mostly its own rounding, nothing to learn from.
  bool Fine() const { return Fd >= 0; }

 private:
  std::function<void()> Fired;
  QTimer Coarse;
  int Fd = -1;
  bool FdArmed = false;
  QSocketNotifier* FdNotifier = nullptr;
};

}  // namespace quenlith
