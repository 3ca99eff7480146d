#pragma once
// The benchmarks' one tap on the window's ticks: every line that touches the window's tick API
// (its observer, its simulation) is in this file. It hands on each tick's start, the ticks seen
// since the tap was fitted and whether that tick ended a sweep, delivered on the thread that
// fitted the tap (the GUI thread) in tick order, in batches queued from the tick thread, the
// start taken there.
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "Quenlith.h"

namespace quenlith::bench {

struct TickSeen {
  std::chrono::steady_clock::time_point Start;
  long Ticks;       // since the tap was fitted, this one included
  bool SweepEnded;  // the tick ended a sweep (the display's tick count went back to 0)
};

class TickTap {
 public:
  using Handler = std::function<void(const TickSeen&)>;

  TickTap(TFQuenlith& window, Handler handler) : Window(window), Handle(std::move(handler)) {
    QObject* const home = &Context;
    // The observer runs on the tick thread, the simulation its argument.
    Window.SetTickObserver(
        [this, home](std::chrono::steady_clock::time_point start, const Simulation& sim, const RasterCanvas&) {
          Deliver(home, TickSeen{start, ++Seen, sim.Display.TickCount == 0});
        });
  }
  ~TickTap() {
    Window.SetTickObserver(nullptr);
    // Ticks queued to us before the observer went are dropped with the context.
  }
  TickTap(const TickTap&) = delete;
  TickTap& operator=(const TickTap&) = delete;

  // Ticks seen since the tap was fitted; any thread.
  long Ticks() const { return Seen.load(std::memory_order_relaxed); }

 private:
  // Ticks are handed on in batches, at most every BatchPeriod: one queued call a tick would
  // wake the GUI thread 340 times a second and count in the very wake-ups being measured.
  static constexpr std::chrono::milliseconds BatchPeriod{50};

  void Deliver(QObject* home, const TickSeen& seen) {
    bool Post = false;
    {
      const std::lock_guard<std::mutex> Held(Lock);
      Pending.push_back(seen);
      if (!Posted && (seen.Start - LastPost >= BatchPeriod || seen.SweepEnded)) {
        Posted = true;
        LastPost = seen.Start;
        Post = true;
      }
    }
    if (Post)
      QMetaObject::invokeMethod(
          home, [this] { Drain(); }, Qt::QueuedConnection);
  }

  void Drain() {
    std::vector<TickSeen> Batch;
    {
      const std::lock_guard<std::mutex> Held(Lock);
      Batch.swap(Pending);
      Posted = false;
    }
    for (const TickSeen& Each : Batch) Handle(Each);
  }

  TFQuenlith& Window;
  Handler Handle;
  std::atomic<long> Seen{0};
  std::mutex Lock;
  std::vector<TickSeen> Pending;
  bool Posted = false;
  std::chrono::steady_clock::time_point LastPost{};
  QObject Context;  // lives on the fitting thread; queued deliveries die with it
};

}  // namespace quenlith::bench
