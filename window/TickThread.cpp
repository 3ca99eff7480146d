#include "TickThread.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <utility>

namespace quenlith {

namespace {

// Real time: at most this many ticks start per second.
constexpr std::int64_t RealTimeTicksPerSecond = 340;

// What is handed between two ticks is held in room for this many without allocating.
constexpr std::size_t KeptCapacity = 64;

// Ticks draw far more often than a screen can show; the frame catches up at this pace.
constexpr std::chrono::milliseconds PublishPeriod{16};

// The lead starts here and then follows the wake-ups: the median of the recent ones, so half
// the ticks start on the instant and the median gap is the period, while the spin stays short.
// A later tick never makes up for a late one, so the late half costs some rate. The README's
// benchmark notes give the rate and the cost of each choice of lead as measured.
constexpr std::chrono::microseconds FirstLead{200};
constexpr std::chrono::microseconds LeastLead{10};
constexpr std::chrono::microseconds MostLead{1000};
constexpr std::size_t LeadQuantile = 5;  // tenths

// The device pixels under a rectangle of logical ones, within `bounds`.
QRect DeviceRect(const QRect& logical, qreal ratio, const QRect& bounds) {
  const int Left = static_cast<int>(std::floor(logical.x() * ratio));
  const int Top = static_cast<int>(std::floor(logical.y() * ratio));
  const int Right = static_cast<int>(std::ceil((logical.x() + logical.width()) * ratio));
  const int Bottom = static_cast<int>(std::ceil((logical.y() + logical.height()) * ratio));
  return QRect(QPoint(Left, Top), QPoint(Right - 1, Bottom - 1)) & bounds;
}

}  // namespace

TickThread::TickThread(QSize size, qreal ratio, const QFont& font, char decimalSeparator, Hooks hooks)
    : Notify(std::move(hooks)),
      Sim(decimalSeparator),
      Back(std::make_unique<RasterCanvas>(size, font, ratio)),
      WantedSize(size),
      WantedRatio(ratio),
      Lead(FirstLead),
      Replays([this](std::shared_ptr<PictureReplay::Result> result) {
        Hand([this, Result = std::move(result)](Simulation&, RasterCanvas&) mutable { TakeReplay(Result); });
      }) {
  static_assert(Clock::period::num == 1, "whole counts per second");
  RunControlState& RunControl = Sim.RunControl;
  RunControl.PerfFrequency = Clock::period::den;
  RunControl.SweepResetPending = true;
  RunControl.RealTimeMode = true;
  Shown.Picture = Back->Picture().copy();
  Shown.Logical = size;
  Shown.Ratio = ratio;
  Thread = std::thread([this] { Loop(); });
}

TickThread::~TickThread() { Stop(); }

void TickThread::Stop() {
  Replays.Stop();
  if (!Thread.joinable()) return;
  Stopping.store(true);
  Sleep.Poke();
  Thread.join();
}

void TickThread::Hand(Work work, bool wake) {
  {
    const std::lock_guard<std::mutex> Held(HandLock);
    Handed.push_back(std::move(work));
    AnyHanded.store(true, std::memory_order_release);
  }
  if (wake) Sleep.Poke();
}

void TickThread::SliderMoved(Slider slider, int position) {
  HandlerCalls.fetch_add(1);
  Hand([this, slider, position](Simulation& sim, RasterCanvas& canvas) {
    MoveSlider(sim, canvas, Panel, slider, position);
  });
}

void TickThread::SliderAt(Slider slider, int position) {
  Hand([this, slider, position](Simulation&, RasterCanvas&) { Panel.SetPosition(slider, position); }, false);
}

void TickThread::SetRealTime(bool realTime) {
  HandlerCalls.fetch_add(1);
  Hand([realTime](Simulation& sim, RasterCanvas&) { sim.RunControl.RealTimeMode = realTime; });
}

void TickThread::Resize(QSize size, qreal ratio) {
  Hand([this, size, ratio](Simulation&, RasterCanvas&) {
    WantedSize = size;
    WantedRatio = ratio;
    Follow();
  });
}

void TickThread::SetFont(const QFont& font) {
  Hand([font](Simulation&, RasterCanvas& canvas) {
    canvas.SetFont(font);
    // The glyphs are built now, while the window is being shown, rather than by the first tick.
    canvas.GlyphCacheActive();
  });
}

void TickThread::RestartSweep() {
  Hand([](Simulation& sim, RasterCanvas&) { sim.RunControl.SweepResetPending = true; });
}

void TickThread::StartTicks() {
  Hand([this](Simulation&, RasterCanvas&) {
    if (Ticking) return;
    Ticking = true;
    Due = Clock::time_point{};
  });
}

void TickThread::Post(Work work) { Hand(std::move(work)); }

void TickThread::RunAndWait(const Work& work) {
  if (OnTickThread()) {
    work(Sim, *Back);
    return;
  }
  if (!Thread.joinable()) return;
  std::promise<void> Done;
  std::future<void> Ran = Done.get_future();
  Hand([&work, &Done](Simulation& sim, RasterCanvas& canvas) {
    work(sim, canvas);
    Done.set_value();
  });
  Ran.wait();
}

void TickThread::SetObserver(Observer observer) {
  RunAndWait([this, &observer](Simulation&, RasterCanvas&) { Watch = std::move(observer); });
}

void TickThread::Read(const std::function<void(const Frame&)>& read) const {
  const std::lock_guard<std::mutex> Held(FrameLock);
  read(Shown);
}

QRegion TickThread::TakeDamage() {
  const std::lock_guard<std::mutex> Held(FrameLock);
  DamageWaiting = false;
  return std::exchange(Damage, QRegion());
}

DriverStats TickThread::Stats() const {
  DriverStats Result;
  Result.Ticks = Ticks.load();
  Result.HandlerCalls = HandlerCalls.load();
  Result.LastShare = Clock::duration(LastShare.load());
  return Result;
}

// ---- On the tick thread

void TickThread::Loop() {
  Sleeper::WantExactWakeUps();
  for (;;) {
    if ((AnyHanded.load(std::memory_order_acquire) || Stopping.load(std::memory_order_relaxed)) && !ApplyHanded())
      return;
    if (!Ticking) {
      Sleep.SleepUntilPoked();
      continue;
    }
    // Real time: the timer wakes the thread a lead before the instant, the rest is spun off.
    // A wake-up to apply what was handed comes back here, to sleep on or spin.
    if (Due != Clock::time_point{}) {
      const Clock::time_point Now = Clock::now();
      if (Due - Now > Lead) {
        const Clock::time_point TimerAt = Due - Lead;
        if (Sleep.SleepUntil(TimerAt) == Sleeper::Woken::Due && Sleep.Fine()) Learn(Clock::now() - TimerAt);
        continue;
      }
      while (Clock::now() < Due) {
      }
    }
    Tick();
  }
}

bool TickThread::ApplyHanded() {
  {
    const std::lock_guard<std::mutex> Held(HandLock);
    Applying.swap(Handed);
    AnyHanded.store(false, std::memory_order_relaxed);
  }
  // Each sees the canvas as it is then: a drawing taken back swaps it.
  for (Work& Each : Applying) Each(Sim, *Back);
  Applying.clear();
  // A burst of input while a tick was long (a resize to a huge picture, say) leaves no
  // capacity behind to grow the process by.
  if (Applying.capacity() > KeptCapacity) Applying = std::vector<Work>();
  if (Stopping.load()) return false;
  // With no ticks yet, a handler's drawing is shown at once; with ticks, by the next one.
  if (Back->HasDirty() || ShownStale) Publish(Clock::now(), !Ticking);
  return true;
}

void TickThread::Tick() {
  const Clock::time_point Start = Clock::now();
  const RunControlState& RunControl = Sim.RunControl;
  // The mode is read here, once: a press during the wait does not change this tick's share.
  const bool RealTime = RunControl.RealTimeMode;
  const std::int64_t Divisor = RealTime ? RealTimeTicksPerSecond : RunControl.PerfFrequency;
  // A sweep restarted since the window's size last came: the picture takes it before the reset.
  if (RunControl.SweepResetPending && !Back->Holds(WantedSize, WantedRatio)) Follow();
  quenlith::RunTick(Sim, *Back, Panel);
  // Counters only: nothing is read through them, so no ordering is asked for.
  Ticks.store(Ticks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  if (Sim.Display.TickCount == 0 && !FirstSweepEndSeen) {
    FirstSweepEndSeen = true;
    if (Notify.FirstSweepEnded) Notify.FirstSweepEnded();
  }
  // PerfFrequency is a compile-time constant set above; the guard only protects a record reset
  // without it.
  const std::int64_t Share = RunControl.PerfFrequency / std::max<std::int64_t>(Divisor, 1);
  LastShare.store(Share, std::memory_order_relaxed);
  if (Watch) Watch(Start, Sim, *Back);
  // Fast time's share (one count of the clock) is over before the next tick can start.
  Due = RealTime ? Start + Clock::duration(Share) : Clock::time_point{};
  // Publish keeps the pace itself.
  if (Back->HasDirty() || ShownStale) Publish(Start, false);
}

void TickThread::Publish(Clock::time_point now, bool forced) {
  // A picture drawn anew is shown at the first chance.
  if (!forced && !ShownStale && now - LastPublish < PublishPeriod) return;
  // The GUI thread painting from the frame: a tick leaves it to the next. With no ticks, no
  // next one would come: then the copy waits for the paint.
  std::unique_lock<std::mutex> Held(FrameLock, std::defer_lock);
  if (forced) {
    Held.lock();
  } else if (!Held.try_lock()) {
    return;
  }
  LastPublish = now;
  const RasterCanvas& Canvas = *Back;
  const QImage& Drawn = Canvas.Picture();
  const QSize Logical(Canvas.ClientWidth(), Canvas.ClientHeight());
  // A drawing taken back in real time comes with its picture copied: swapped in, not copied
  // here, where it still is the canvas's but for what was drawn since.
  const bool Fits = ShownStale && Prepared.size() == Drawn.size() &&
                    Prepared.devicePixelRatio() == Drawn.devicePixelRatio() && Prepared.format() == Drawn.format();
  if (Fits) {
    std::swap(Shown.Picture, Prepared);
    Shown.Logical = Logical;
    Shown.Ratio = Canvas.DevicePixelRatio();
    Damage += QRect(QPoint(0, 0), Logical);
  }
  const QRegion Dirty = Back->TakeDirty();
  if ((ShownStale && !Fits) || Shown.Picture.size() != Drawn.size() || Shown.Picture.format() != Drawn.format() ||
      Shown.Logical != Logical || Shown.Ratio != Canvas.DevicePixelRatio()) {
    Shown.Picture = Drawn.copy();
    Shown.Logical = Logical;
    Shown.Ratio = Canvas.DevicePixelRatio();
    Damage += QRect(QPoint(0, 0), Logical);
  } else {
    const QRect Bounds = Drawn.rect();
    const int Depth = Drawn.depth() / 8;
    for (const QRect& Rect : Dirty) {
      const QRect Pixels = DeviceRect(Rect, Shown.Ratio, Bounds);
      if (Pixels.isEmpty()) continue;
      const std::size_t Bytes = static_cast<std::size_t>(Pixels.width() * Depth);
      for (int y = Pixels.top(); y <= Pixels.bottom(); ++y)
        std::memcpy(Shown.Picture.scanLine(y) + Pixels.left() * Depth, Drawn.constScanLine(y) + Pixels.left() * Depth,
                    Bytes);
    }
    Damage += Dirty;
  }
  ShownStale = false;
  Shown.Tick = Ticks.load(std::memory_order_relaxed);
  const bool Tell = !DamageWaiting;
  DamageWaiting = true;
  Held.unlock();
  // The picture swapped out is freed off the ticks' time.
  if (!Prepared.isNull()) Replays.Dispose(std::make_shared<QImage>(std::move(Prepared)));
  if (Tell && Notify.Published) Notify.Published();
}

void TickThread::Follow() {
  if (Back->Holds(WantedSize, WantedRatio)) {
    // Back to the picture's own size before the drawing came: it shows as it is.
    Replays.Cancel();
    return;
  }
  // No sweep on the picture yet, or the next tick resets it: it simply takes the new size.
  if (Sim.Record.Resets() == 0 || Sim.RunControl.SweepResetPending) {
    Replays.Cancel();
    Back->Resize(WantedSize, WantedRatio);
    return;
  }
  // In real time beside the ticks, which must keep their pace. Fast time has no pace to keep,
  // and its sweeps can be shorter than a drawing of one beside them: drawn here, at once.
  if (Sim.RunControl.RealTimeMode) {
    Replays.Start(ReplayAsk());
  } else {
    Replays.Cancel();
    std::shared_ptr<PictureReplay::Result> Drawn = PictureReplay::Draw(ReplayAsk());
    SwapIn(*Drawn, Drawn->Outcome);
    Replays.Dispose(std::move(Drawn));
  }
}

PictureReplay::Ask TickThread::ReplayAsk() const {
  return {.Sweep = Sim.Record.Recorded(),
          .Size = WantedSize,
          .Ratio = WantedRatio,
          .Letters = Back->Letters(),
          .DecimalSeparator = Sim.DecimalSeparator};
}

void TickThread::TakeReplay(std::shared_ptr<PictureReplay::Result>& result) {
  PictureReplay::Result& Drawn = *result;
  if (!Replays.Wanted(Drawn)) {
    Replays.Dispose(std::move(result));
    return;
  }
  if (Drawn.Reset != Sim.Record.Resets() || Sim.RunControl.SweepResetPending) {
    // The sweep it drew has ended meanwhile: the one now running is drawn again in its turn.
    Replays.Dispose(std::move(result));
    Follow();
    return;
  }
  // The ticks since the drawing began, and the handlers among them, are drawn on it here: far
  // fewer than it drew.
  SweepReplay::Outcome Outcome = Drawn.Outcome;
  if (Outcome == SweepReplay::Outcome::Drawn)
    Outcome = Drawn.Replay->DrawTo(Sim.Record.Taken(), Sim.Record.Moves(), *Drawn.Canvas);
  SwapIn(Drawn, Outcome);
  Replays.Dispose(std::move(result));
}

void TickThread::SwapIn(PictureReplay::Result& drawn, SweepReplay::Outcome outcome) {
  Replays.Dispose(std::shared_ptr<RasterCanvas>(std::move(Back)));
  Back = std::move(drawn.Canvas);
  if (!Prepared.isNull()) Replays.Dispose(std::make_shared<QImage>(std::move(Prepared)));
  Prepared = std::move(drawn.Shown);
  ShownStale = true;
  Sim.Display = drawn.Replay->Display();
  // At the new width the chart filled before the ticks so far: the sweep ends now, as it
  // would have there.
  if (outcome == SweepReplay::Outcome::Ended) EndSweep(Sim, *Back, Panel);
  Publish(Clock::now(), !Ticking);
}

void TickThread::Learn(Clock::duration lateness) {
  Recent[Seen++ % LeadWindow] = std::max(lateness, Clock::duration::zero());
  if (Seen % LeadWindow != 0) return;
  std::array<Clock::duration, LeadWindow> Sorted = Recent;
  const auto At = Sorted.begin() + static_cast<std::ptrdiff_t>(LeadWindow * LeadQuantile / 10);
  std::nth_element(Sorted.begin(), At, Sorted.end());
  Lead = std::clamp<Clock::duration>(*At, LeastLead, MostLead);
}

}  // namespace quenlith
