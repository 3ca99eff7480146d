#pragma once
// The ticks' own thread. It owns the window's simulation and the off-screen picture the ticks
// draw into, and paces the ticks: in real time each starts at least 1/340 s after the one
// before (a late one is never made up), in fast time they run back to back. What the GUI
// thread hands it (a slider moved, the mode, a new size, the first sweep's start) it applies
// between two ticks, in the order handed. Nothing the GUI thread does can delay a tick.
//
// A new size or scale in mid-sweep has the sweep so far drawn again from its record at it, as it
// would have looked had the sweep started there, beside the ticks (PictureReplay); the ticks go
// on at the old size meanwhile, and the drawing is caught up and swapped in between two of them.
//
// The GUI thread paints from a frame of its own: after a tick or a change that drew, at most
// about 60 times a second, the part of the picture drawn since is copied into it, so a tick's
// drawing is shown whole or not yet. A result kept is taken on the tick thread between two
// ticks (RunAndWait), the picture and the rows of one moment.
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QSize>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Display.h"
#include "PictureReplay.h"
#include "Platform.h"
#include "RasterCanvas.h"
#include "Run.h"

namespace quenlith {

// Counters of the tick driver's contract, read by tests and measurements.
struct DriverStats {
  long Ticks = 0;
  long HandlerCalls = 0;
  long HandlersInsideTick = 0;
  long TicksReentered = 0;
  // How long after the last tick's start the next one may start: its share of time.
  std::chrono::steady_clock::duration LastShare{};
};

class TickThread {
 public:
  using Clock = std::chrono::steady_clock;
  using Work = std::function<void(Simulation&, RasterCanvas&)>;
  using Observer = std::function<void(Clock::time_point start, const Simulation&, const RasterCanvas&)>;

  struct Hooks {
    // Called on the tick thread when a frame has been published and the last one's damage
    // was taken: the GUI thread is to take it up (TakeDamage).
    std::function<void()> Published;
    // Called on the tick thread once, when the first sweep has ended.
    std::function<void()> FirstSweepEnded;
  };

  // The picture starts at `size` logical pixels, `ratio` device pixels to one, black; the
  // sliders at the window's defaults. Nothing ticks before StartTicks.
  TickThread(QSize size, qreal ratio, const QFont& font, char decimalSeparator, Hooks hooks);
  // Stops the thread.
  ~TickThread();
  TickThread(const TickThread&) = delete;
  TickThread& operator=(const TickThread&) = delete;

  // Each acts between two ticks, after everything handed before it. A slider's handler runs
  // with its slider at `position`.
  void SliderMoved(Slider slider, int position);
  // A slider's position changed with no handler to run (set by a program, say): the next sweep
  // reset reads it. Applied with the next tick, not sooner.
  void SliderAt(Slider slider, int position);
  void SetRealTime(bool realTime);
  // The client area's new size and ratio.
  void Resize(QSize size, qreal ratio);
  void SetFont(const QFont& font);
  void RestartSweep();
  void StartTicks();
  void Post(Work work);
  // Runs `work` between two ticks and returns once it has run (at once on the tick thread).
  void RunAndWait(const Work& work);
  // Replaces the observer, called on the tick thread after every tick; returns once in place.
  void SetObserver(Observer observer);
  // The thread ends; nothing runs on it after this returns. Any thread but the tick thread.
  void Stop();

  // The frame the GUI thread paints from, read under its lock: held only while a tick copies
  // what it drew (the tick gives up rather than wait, and copies at its next chance).
  struct Frame {
    QImage Picture;  // device pixels
    QSize Logical;
    qreal Ratio = 1;
    long Tick = 0;  // the ticks run when it was copied, 0 before the first
  };
  void Read(const std::function<void(const Frame&)>& read) const;
  // What the frame gained since the last call, in logical pixels; a later publish calls
  // Published again.
  QRegion TakeDamage();

  DriverStats Stats() const;

 private:
  // `wake`: the thread acts on it now, even in the middle of a real-time wait.
  void Hand(Work work, bool wake = true);
  void Loop();
  // Applies what was handed; false once Stop has been asked.
  bool ApplyHanded();
  void Tick();
  // Copies what was drawn into the frame; `now` a recent instant. Forced: whatever the time
  // since the last copy.
  void Publish(Clock::time_point now, bool forced);
  void Learn(Clock::duration lateness);
  // The picture is to be `Wanted`: at once when no sweep is drawn on it, else drawn again.
  void Follow();
  PictureReplay::Ask ReplayAsk() const;
  void TakeReplay(std::shared_ptr<PictureReplay::Result>& result);
  // The canvas a sweep was drawn again on takes the old one's place, its copy the frame's, the
  // display's record the replay's; the sweep ends if it did there.
  void SwapIn(PictureReplay::Result& drawn, SweepReplay::Outcome outcome);
  bool OnTickThread() const { return std::this_thread::get_id() == Thread.get_id(); }

  Hooks Notify;

  // The tick thread's own.
  Simulation Sim;
  std::unique_ptr<RasterCanvas> Back;
  FixedControlPanel Panel;
  QSize WantedSize;
  qreal WantedRatio = 1;
  // A picture drawn again: the frame takes it whole at the next publish, from Prepared, a copy
  // of it but for what was drawn since.
  bool ShownStale = false;
  QImage Prepared;
  Observer Watch;
  bool Ticking = false;
  bool FirstSweepEndSeen = false;
  Clock::time_point Due{};
  Clock::time_point LastPublish{};
  // The last wake-ups' lateness behind the timer's instant, and the lead chosen from them.
  static constexpr std::size_t LeadWindow = 64;
  std::array<Clock::duration, LeadWindow> Recent{};
  std::size_t Seen = 0;
  Clock::duration Lead;

  // Handed over by other threads.
  mutable std::mutex HandLock;
  std::vector<Work> Handed;
  std::vector<Work> Applying;
  std::atomic<bool> AnyHanded{false};
  std::atomic<bool> Stopping{false};
  Sleeper Sleep;

  mutable std::mutex FrameLock;
  Frame Shown;
  QRegion Damage;
  bool DamageWaiting = false;

  std::atomic<long> Ticks{0};
  std::atomic<long> HandlerCalls{0};
  std::atomic<Clock::rep> LastShare{0};

  // Hands its drawings back through Hand: after everything Hand uses, stopped before the ticks.
  PictureReplay Replays;

  // Last: started once everything above is in place, joined first.
  std::thread Thread;
};

}  // namespace quenlith
