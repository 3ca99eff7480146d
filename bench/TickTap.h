#pragma once
// The benchmarks' one tap on the window's ticks: every line that touches the window's tick API
// (its observer, its simulation) is in this file. It hands on each tick's start, the ticks seen
// since the tap was fitted, whether that tick ended a sweep and the size of the picture it drew
// on, delivered on the thread that fitted the tap (the GUI thread) in tick order, in batches
// queued from the tick thread, the start taken there. It fits on a window or on a tick thread
// of its own, run without one.
#include <QMetaObject>
#include <QObject>
#include <QSize>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

#include "Quenlith.h"

namespace quenlith::bench {

struct TickSeen {
  std::chrono::steady_clock::time_point Start;
  long Ticks;       // since the tap was fitted, this one included
  bool SweepEnded;  // the tick ended a sweep (the display's tick count went back to 0)
  QSize Picture;    // the canvas the tick drew on, logical pixels: a drawing swapped in shows here
};

class TickTap {
 public:
  using Handler = std::function<void(const TickSeen&)>;

  TickTap(TFQuenlith& window, Handler handler)
      : TickTap([&window](TickThread::Observer observer) { window.SetTickObserver(std::move(observer)); },
                std::move(handler)) {}
  TickTap(TickThread& ticks, Handler handler)
      : TickTap([&ticks](TickThread::Observer observer) { ticks.SetObserver(std::move(observer)); },
                std::move(handler)) {}
  ~TickTap() {
    Fit(nullptr);
    // Ticks queued to us before the observer went are dropped with the context.
  }
  TickTap(const TickTap&) = delete;
  TickTap& operator=(const TickTap&) = delete;

  // Ticks seen since the tap was fitted; any thread.
  long Ticks() const { return Seen.load(std::memory_order_relaxed); }

 private:
  using Fitting = std::function<void(TickThread::Observer)>;
  TickTap(Fitting fit, Handler handler) : Fit(std::move(fit)), Handle(std::move(handler)) {
    QObject* const home = &Context;
    // The observer runs on the tick thread, the simulation its argument.
    Fit([this, home](std::chrono::steady_clock::time_point start, const Simulation& sim, const RasterCanvas& canvas) {
      Deliver(home,
              TickSeen{start, ++Seen, sim.Display.TickCount == 0, QSize(canvas.ClientWidth(), canvas.ClientHeight())});
    });
  }

  // Ticks are handed on in batches, at most every BatchPeriod: one queued call a tick would
  // wake the GUI thread 340 times a second and count in the very wake-ups being measured. The
  // tick thread writes them into a ring the GUI thread reads, with no lock: a lock a tick would
  // count in fast time's speed.
  static constexpr std::chrono::milliseconds BatchPeriod{50};
  static constexpr std::size_t RingSize = std::size_t{1} << 16;

  void Deliver(QObject* home, const TickSeen& seen) {
    const std::size_t At = Head.load(std::memory_order_relaxed);
    Ring[At % RingSize] = seen;
    Head.store(At + 1, std::memory_order_release);
    if ((seen.Start - LastPost >= BatchPeriod || seen.SweepEnded) && !Posted.exchange(true)) {
      LastPost = seen.Start;
      QMetaObject::invokeMethod(
          home, [this] { Drain(); }, Qt::QueuedConnection);
    }
  }

  void Drain() {
    Posted.store(false);
    const std::size_t Now = Head.load(std::memory_order_acquire);
    // A GUI thread held up for a whole ring's worth of ticks loses the oldest.
    if (Now - Tail > RingSize) Tail = Now - RingSize;
    for (; Tail < Now; ++Tail) Handle(Ring[Tail % RingSize]);
  }

  Fitting Fit;
  Handler Handle;
  std::atomic<long> Seen{0};
  std::unique_ptr<TickSeen[]> Ring{new TickSeen[RingSize]};
  std::atomic<std::size_t> Head{0};
  std::size_t Tail = 0;  // the GUI thread's
  std::atomic<bool> Posted{false};
  std::chrono::steady_clock::time_point LastPost{};  // the tick thread's
  QObject Context;                                   // lives on the fitting thread; queued deliveries die with it
};

}  // namespace quenlith::bench
