#pragma once
// The benchmarks' one tap on the window's ticks: every line that touches the window's tick API
// (its observer, its simulation) is in this file. What the tap hands on is the same whichever
// thread ticks: each tick's start, the ticks seen since the tap was fitted and whether that tick
// ended a sweep, delivered on the thread that fitted the tap (the GUI thread) in tick order.
// When the observer runs on that thread it is handed on at once; from any other, it is queued to
// it, the start having been taken on the tick's own thread.
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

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
    // ---- the window's tick API, today: called on the GUI thread after each tick ----
    Window.TickObserver = [this, home](std::chrono::steady_clock::time_point start) {
      const TickSeen seen{start, ++Seen, Window.Sim().Display.TickCount == 0};
      Deliver(home, seen);
    };
    // ---- after the tick thread (the observer on the tick thread, the simulation its argument):
    // Window.SetTickObserver([this, home](std::chrono::steady_clock::time_point start, const Simulation& sim) {
    //   Deliver(home, TickSeen{start, ++Seen, sim.Display.TickCount == 0});
    // });
  }
  ~TickTap() {
    Window.TickObserver = nullptr;  // after the tick thread: Window.SetTickObserver(nullptr);
    // Ticks queued to us before the observer went are dropped with the context.
  }
  TickTap(const TickTap&) = delete;
  TickTap& operator=(const TickTap&) = delete;

  // Ticks seen since the tap was fitted; any thread.
  long Ticks() const { return Seen.load(std::memory_order_relaxed); }

 private:
  void Deliver(QObject* home, const TickSeen& seen) {
    if (QThread::currentThread() == home->thread())
      Handle(seen);
    else
      QMetaObject::invokeMethod(
          home, [this, seen] { Handle(seen); }, Qt::QueuedConnection);
  }

  TFQuenlith& Window;
  Handler Handle;
  std::atomic<long> Seen{0};
  QObject Context;  // lives on the fitting thread; queued deliveries die with it
};

}  // namespace quenlith::bench
