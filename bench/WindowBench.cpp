// The real window and its tick driver, on whichever platform the process runs (offscreen, xcb
// or wayland): fast time with its repaints and key input, real-time pacing and its CPU, and the
// memory of a long fast-time run. Every figure is taken from the window's own tick observer.
#include <benchmark/benchmark.h>

#include <QAbstractSlider>
#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QWindow>
#include <QAction>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include "Display.h"
#include "Figures.h"
#include "Model.h"
#include "ProcStatus.h"
#include "Quenlith.h"
#include "TickMix.h"

namespace quenlith::bench {
namespace {

using Clock = TFQuenlith::Clock;
using namespace std::chrono_literals;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A CPU clock: the process's, or a thread's, readable from any thread.
double CpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// A main window at 1280 x 900, with a fresh simulation of its own as at start-up.
struct FreshWindow {
  FreshWindow() { Window.setGeometry(0, 0, ClientW, ClientH); }
  TFQuenlith Window;
};

class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) : Widget(widget) {
    Starts.reserve(1 << 16);
    HoldMs.reserve(1 << 16);
    Widget.installEventFilter(this);
  }
  ~PaintCounter() override { Widget.removeEventFilter(this); }
  long Paints = 0;
  // Paints into another of the backing store's buffers than the paint before: where the window
  // system still holds the last one, the backing store first copies the whole window into the
  // next.
  long IntoAnotherBuffer = 0;
  std::vector<Clock::time_point> Starts;  // when each paint event came, up to 65536
  // From a paint event to the start of the next tick: how long a repaint, the copy to the
  // screen after it included, holds the loop. Filled by the Driver; up to 65536.
  std::vector<double> HoldMs;
  bool Unfollowed = false;  // a paint came and no tick has started since

  // Whether a paint event came between the two instants.
  bool PaintedBetween(Clock::time_point from, Clock::time_point to) const {
    const auto first = std::lower_bound(Starts.begin(), Starts.end(), from);
    return first != Starts.end() && *first <= to;
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++Paints;
      const QPaintDevice* into = Widget.backingStore() ? Widget.backingStore()->paintDevice() : nullptr;
      if (LastInto && into != LastInto) ++IntoAnotherBuffer;
      LastInto = into;
      if (Starts.size() < Starts.capacity()) Starts.push_back(Clock::now());
      Unfollowed = Starts.size() < Starts.capacity();
    }
    return false;
  }

 private:
  QWidget& Widget;
  const QPaintDevice* LastInto = nullptr;
};

// Real time's pace, and a tick's period at it.
constexpr double RealTimeTicksPerSecond = 340;
constexpr double RealTimePeriodUs = 1e6 / RealTimeTicksPerSecond;

// The gaps between tick starts more than 1 ms longer than the period.
double LateGaps(const std::vector<double>& gapsUs) {
  return static_cast<double>(
      std::count_if(gapsUs.begin(), gapsUs.end(), [](double g) { return g > RealTimePeriodUs + 1000; }));
}

struct SweepEnd {
  Clock::time_point At;
  long Ticks;
  long Paints;
};

// Follows the window's ticks, and runs the event loop until something holds after a tick.
class Driver {
 public:
  Driver(TFQuenlith& window, PaintCounter& paints) : Window(window), Paints(paints) {
    Window.SetTickObserver([this](Clock::time_point start, const Simulation& sim) { OnTick(start, sim); });
  }
  ~Driver() { Window.SetTickObserver(nullptr); }

  // False when `limit` passed first.
  bool Until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    if (done()) return true;
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    bool held = false;
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    Check = [&] {
      if (!held && done()) {
        held = true;
        loop.quit();
      }
    };
    guard.start(limit);
    loop.exec();
    Check = nullptr;
    return held;
  }

  void For(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
  }

  // Records the ticks' starts from now on, none of before.
  void RecordFromNow() {
    Starts.clear();
    Starts.reserve(8000);
    RecordStarts = true;
  }

  // The start-to-start gaps of the ticks recorded, in microseconds.
  std::vector<double> GapsUs() const {
    std::vector<double> gaps;
    for (std::size_t k = 1; k < Starts.size(); ++k) gaps.push_back(1e6 * Seconds(Starts[k] - Starts[k - 1]));
    return gaps;
  }

  std::vector<SweepEnd> Ends;  // after each tick that ended a sweep
  bool RecordStarts = false;
  std::vector<Clock::time_point> Starts;

  // Within [from, to], from the latest ticks' starts: the longest time with no tick starting,
  // and the longest stretch of ticks starting less than 100 us apart (a slice of back-to-back
  // ticks). Fixed memory: growing a vector in the middle of a measurement stalls the loop.
  void TicksBetween(Clock::time_point from, Clock::time_point to, double& idleMs, double& runMs) const {
    std::vector<Clock::time_point> within;
    for (std::uint64_t k = RecentCount; k > 0 && RecentCount - k < Recent.size(); --k) {
      const Clock::time_point start = Recent[(k - 1) & (Recent.size() - 1)];
      if (start < from) break;
      if (start <= to) within.push_back(start);
    }
    idleMs = runMs = 0;
    Clock::time_point previous = from, runStart = from;
    for (auto tick = within.rbegin(); tick != within.rend(); ++tick) {
      if (*tick - previous > 100us) runStart = *tick;
      idleMs = std::max(idleMs, 1e3 * Seconds(*tick - previous));
      runMs = std::max(runMs, 1e3 * Seconds(*tick - runStart));
      previous = *tick;
    }
    idleMs = std::max(idleMs, 1e3 * Seconds(to - previous));
  }

 private:
  void OnTick(Clock::time_point start, const Simulation& sim) {
    Recent[RecentCount++ & (Recent.size() - 1)] = start;
    if (Paints.Unfollowed) {
      Paints.Unfollowed = false;
      if (Paints.HoldMs.size() < Paints.HoldMs.capacity())
        Paints.HoldMs.push_back(1e3 * Seconds(start - Paints.Starts.back()));
    }
    if (RecordStarts) Starts.push_back(start);
    if (sim.Display.TickCount == 0) Ends.push_back({Clock::now(), Window.Stats().Ticks, Paints.Paints});
    if (Check) Check();
  }

  TFQuenlith& Window;
  PaintCounter& Paints;
  std::function<void()> Check;
  std::vector<Clock::time_point> Recent = std::vector<Clock::time_point>(1 << 16);  // a power of 2
  std::uint64_t RecentCount = 0;
};

bool ShowAndTick(TFQuenlith& window, Driver& driver, benchmark::State& state) {
  window.show();
  // The first tick waits for the first paint.
  if (driver.Until([&] { return window.Stats().Ticks >= 1; }, 20s)) return true;
  state.SkipWithError("the window never ticked");
  return false;
}

struct KeyDelays {
  std::vector<double> Ms;
  int Lost = 0;
  int Slow = 0;             // over 2 ms
  int SlowAfterPaint = 0;   // of which a paint event came while the key waited
  int SlowPost = 0;         // of which postEvent itself took over 0.5 ms (the poster was held up)
  // Within the slowest key's wait, when over 2 ms (Driver::TicksBetween).
  double WorstMs = 0, WorstIdleMs = 0, WorstRunMs = 0;
  // The main thread's CPU time during the slowest key's wait: near the wait itself, it was
  // busy; near 0, it was not running (descheduled, or asleep).
  double WorstCpuMs = 0;
  // ... and the time it spent runnable but waiting for a CPU (the scheduler's run delay): the
  // machine's load rather than the program.
  double WorstQueuedMs = 0;
};

// The calling thread's schedstat file; the run delay, in seconds, read from it.
std::string OwnSchedstat() { return "/proc/self/task/" + std::to_string(gettid()) + "/schedstat"; }
double RunDelaySeconds(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) return NAN;
  unsigned long long running = 0, waiting = 0;
  const int got = std::fscanf(file, "%llu %llu", &running, &waiting);
  std::fclose(file);
  return got == 2 ? 1e-9 * static_cast<double>(waiting) : NAN;
}

// Key_Right and Key_Left by turns, posted to a slider from another thread at random moments
// (1-9 ms apart, fixed seed), each timed from its post to the slider's actionTriggered, to
// which the window's handler is connected; this timestamp is taken just after the handler.
// The next key waits for the previous one's signal, so every delay is a single key's. The
// events are made here on the main thread: a key event's first construction creates Qt's
// keyboard device object, which must belong to the application's thread.
KeyDelays MeasureKeys(TFQuenlith& window, Driver& driver, const PaintCounter& paints, int count) {
  QSlider* slider = window.SliderControl(Slider::pgain);
  std::vector<Clock::time_point> posted(static_cast<std::size_t>(count)), handled(static_cast<std::size_t>(count)),
      postReturned(static_cast<std::size_t>(count));
  std::vector<double> cpuAtPost(static_cast<std::size_t>(count)), cpuAtHandled(static_cast<std::size_t>(count));
  std::vector<double> idleMs(static_cast<std::size_t>(count)), runMs(static_cast<std::size_t>(count));
  std::vector<double> queuedAtPost(static_cast<std::size_t>(count)), queuedAtHandled(static_cast<std::size_t>(count));
  const std::string mainSchedstat = OwnSchedstat();
  clockid_t mainCpu{};
  pthread_getcpuclockid(pthread_self(), &mainCpu);
  std::vector<QKeyEvent*> events;
  for (int k = 0; k < count; ++k)
    events.push_back(new QKeyEvent(QEvent::KeyPress, k % 2 == 0 ? Qt::Key_Right : Qt::Key_Left, Qt::NoModifier));
  std::atomic<int> handledCount{0};
  std::atomic<bool> finished{false};
  std::atomic<int> lost{0};
  QObject context;
  QObject::connect(slider, &QAbstractSlider::actionTriggered, &context, [&](int) {
    const Clock::time_point now = Clock::now();
    const int k = handledCount.load(std::memory_order_acquire);
    if (k < count) {
      handled[static_cast<std::size_t>(k)] = now;
      cpuAtHandled[static_cast<std::size_t>(k)] = CpuSeconds(mainCpu);
      const auto i = static_cast<std::size_t>(k);
      queuedAtHandled[i] = RunDelaySeconds(mainSchedstat);
      // Only for slow keys, after the timestamps: the look through the ticks takes its time.
      if (now - posted[i] > 2ms) driver.TicksBetween(posted[i], now, idleMs[i], runMs[i]);
      handledCount.store(k + 1, std::memory_order_release);
    }
  });
  std::thread poster([&] {
    std::mt19937 random(340);
    std::uniform_int_distribution<int> pauseUs(1000, 9000);
    for (int k = 0; k < count; ++k) {
      std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
      cpuAtPost[static_cast<std::size_t>(k)] = CpuSeconds(mainCpu);
      queuedAtPost[static_cast<std::size_t>(k)] = RunDelaySeconds(mainSchedstat);
      posted[static_cast<std::size_t>(k)] = Clock::now();
      QCoreApplication::postEvent(slider, events[static_cast<std::size_t>(k)]);  // owned by Qt from here
      postReturned[static_cast<std::size_t>(k)] = Clock::now();
      events[static_cast<std::size_t>(k)] = nullptr;
      const Clock::time_point giveUp = Clock::now() + 1s;
      while (handledCount.load(std::memory_order_acquire) <= k) {
        if (Clock::now() > giveUp) {
          lost = count - k;
          finished = true;
          return;
        }
        std::this_thread::sleep_for(50us);
      }
    }
    finished = true;
  });
  driver.Until([&] { return finished.load(); }, 120s);
  poster.join();
  for (QKeyEvent* unposted : events) delete unposted;

  KeyDelays delays;
  delays.Lost = lost;
  const int got = std::min(handledCount.load(), count - lost.load());
  for (int k = 0; k < got; ++k) {
    const auto i = static_cast<std::size_t>(k);
    delays.Ms.push_back(1e3 * Seconds(handled[i] - posted[i]));
    if (delays.Ms.back() > 2) {
      ++delays.Slow;
      if (paints.PaintedBetween(posted[i], handled[i])) ++delays.SlowAfterPaint;
      if (Seconds(postReturned[i] - posted[i]) > 0.5e-3) ++delays.SlowPost;
    }
    if (delays.Ms.back() > delays.WorstMs) {
      delays.WorstMs = delays.Ms.back();
      delays.WorstCpuMs = 1e3 * (cpuAtHandled[i] - cpuAtPost[i]);
      delays.WorstQueuedMs = 1e3 * (queuedAtHandled[i] - queuedAtPost[i]);
      delays.WorstIdleMs = idleMs[i];
      delays.WorstRunMs = runMs[i];
    }
  }
  return delays;
}

// Fast time in the window: wall time per sweep over 30 sweeps after two of warm-up, the
// repaints a second meanwhile; then, still in fast time, the delays of 250 keys.
void BM_FastTimeWindow(benchmark::State& state) {
  constexpr int MeasuredSweeps = 30;
  constexpr int Keys = 250;
  FreshWindow fresh;
  TFQuenlith& window = fresh.Window;
  PaintCounter paints(window);
  Driver driver(window, paints);
  if (!ShowAndTick(window, driver, state)) return;
  window.Button1Click();
  const std::size_t warm = driver.Ends.size() + 2;
  if (!driver.Until([&] { return driver.Ends.size() >= warm; }, 60s)) {
    state.SkipWithError("no sweep ended in fast time within 60 s");
    return;
  }
  for (auto _ : state) {
    const std::size_t first = driver.Ends.size() - 1;
    paints.HoldMs.clear();  // the first paints, before fast time, are no steady repaints
    if (!driver.Until([&] { return driver.Ends.size() >= first + 1 + MeasuredSweeps; }, 120s)) {
      state.SkipWithError("30 fast-time sweeps took longer than 120 s");
      break;
    }
    const SweepEnd& from = driver.Ends[first];
    const SweepEnd& to = driver.Ends[first + MeasuredSweeps];
    const double wall = Seconds(to.At - from.At);
    state.SetIterationTime(wall / MeasuredSweeps);
    std::vector<double> sweepMs;
    for (std::size_t k = first + 1; k <= first + MeasuredSweeps; ++k)
      sweepMs.push_back(1e3 * Seconds(driver.Ends[k].At - driver.Ends[k - 1].At));
    state.counters["sweeps"] = MeasuredSweeps;
    state.counters["sweep_median_ms"] = Quantile(sweepMs, 0.5);
    state.counters["sweep_min_ms"] = Quantile(sweepMs, 0);
    state.counters["sweep_max_ms"] = Quantile(sweepMs, 1);
    state.counters["ticks_per_sweep"] = static_cast<double>(to.Ticks - from.Ticks) / MeasuredSweeps;
    state.counters["paints_per_s"] = static_cast<double>(to.Paints - from.Paints) / wall;
    state.counters["paint_hold_median_ms"] = Quantile(paints.HoldMs, 0.5);
    state.counters["paint_hold_max_ms"] = Quantile(paints.HoldMs, 1);
    state.counters["client_w"] = window.width();
    state.counters["client_h"] = window.height();

    const KeyDelays keys = MeasureKeys(window, driver, paints, Keys);
    state.counters["keys"] = static_cast<double>(keys.Ms.size());
    state.counters["keys_lost"] = keys.Lost;
    state.counters["key_median_ms"] = Quantile(keys.Ms, 0.5);
    state.counters["key_p99_ms"] = Quantile(keys.Ms, 0.99);
    state.counters["key_max_ms"] = Quantile(keys.Ms, 1.0);
    state.counters["keys_over_2ms"] = keys.Slow;
    state.counters["keys_over_2ms_paint"] = keys.SlowAfterPaint;
    state.counters["keys_over_2ms_slow_post"] = keys.SlowPost;
    state.counters["worst_key_idle_ms"] = keys.WorstIdleMs;
    state.counters["worst_key_run_ms"] = keys.WorstRunMs;
    state.counters["worst_key_cpu_ms"] = keys.WorstCpuMs;
    state.counters["worst_key_queued_ms"] = keys.WorstQueuedMs;
  }
}
BENCHMARK(BM_FastTimeWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// Real time for 10 s, after 1 s of settling: the tick rate, the start-to-start gaps and the
// whole process's CPU time (every thread) as a share of one core; and the display server's,
// whose process QUENLITH_BENCH_SERVER_PID names, over the same 10 s.
void BM_RealTime(benchmark::State& state) {
  const long serverPid = qEnvironmentVariableIntValue("QUENLITH_BENCH_SERVER_PID");
  FreshWindow fresh;
  TFQuenlith& window = fresh.Window;
  PaintCounter paints(window);
  Driver driver(window, paints);
  if (!ShowAndTick(window, driver, state)) return;
  driver.For(1000ms);
  for (auto _ : state) {
    driver.RecordFromNow();
    const long ticksBefore = window.Stats().Ticks;
    const long paintsBefore = paints.Paints;
    const long otherBufferBefore = paints.IntoAnotherBuffer;
    const double serverBefore = serverPid > 0 ? ProcessCpuSeconds(serverPid) : NAN;
    const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const Clock::time_point wallBefore = Clock::now();
    driver.For(10000ms);
    const Clock::time_point wallAfter = Clock::now();
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
    const double server = serverPid > 0 ? ProcessCpuSeconds(serverPid) - serverBefore : NAN;
    driver.RecordStarts = false;
    const double wall = Seconds(wallAfter - wallBefore);
    state.SetIterationTime(wall);

    const std::vector<double> gapsUs = driver.GapsUs();
    const auto early = std::count_if(gapsUs.begin(), gapsUs.end(), [](double g) { return g < RealTimePeriodUs; });
    state.counters["ticks_per_s"] = static_cast<double>(window.Stats().Ticks - ticksBefore) / wall;
    state.counters["cpu_pct"] = 100 * cpu / wall;
    state.counters["paints_per_s"] = static_cast<double>(paints.Paints - paintsBefore) / wall;
    state.counters["other_buffer_per_s"] = static_cast<double>(paints.IntoAnotherBuffer - otherBufferBefore) / wall;
    state.counters["server_cpu_pct"] = 100 * server / wall;
    state.counters["gaps"] = static_cast<double>(gapsUs.size());
    state.counters["gap_min_us"] = Quantile(gapsUs, 0);
    state.counters["gap_p1_us"] = Quantile(gapsUs, 0.01);
    state.counters["gap_median_us"] = Quantile(gapsUs, 0.5);
    state.counters["gap_p99_us"] = Quantile(gapsUs, 0.99);
    state.counters["gap_max_us"] = Quantile(gapsUs, 1.0);
    state.counters["gaps_over_1ms_late"] = LateGaps(gapsUs);
    state.counters["gaps_short"] = static_cast<double>(early);
  }
}
BENCHMARK(BM_RealTime)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Real time while the operator keeps things: every 1.5 s in turn, Copy picture, Save picture
// and Export sweep data, each dialog answered the moment it shows. The tick starts around each
// press (the longest gap, the ticks short of the pace), the main thread's time inside each
// action up to its dialog (what the press costs the ticks, the copy of the picture or the rows
// included), and the dialog's own showing.
void BM_RealTimeKeeping(benchmark::State& state) {
  FreshWindow fresh;
  TFQuenlith& window = fresh.Window;
  PaintCounter paints(window);
  Driver driver(window, paints);
  if (!ShowAndTick(window, driver, state)) return;
  // A sweep well on: the export has some thousands of rows to take.
  driver.For(3000ms);
  QTemporaryDir files;
  Keeping& keep = window.Keep();
  int finished = 0, failed = 0;
  std::vector<double> pressMs, takeMs, dialogMs;
  keep.Finished = [&](const QString&, const QString& failure) {
    // The copy was taken before the write could start.
    takeMs.push_back(1e3 * Seconds(keep.LastTake));
    ++finished;
    if (!failure.isEmpty()) ++failed;
  };
  QAction* const actions[] = {keep.CopyPicture(), keep.SavePicture(), keep.ExportSweepData()};
  for (auto _ : state) {
    driver.RecordFromNow();
    const long ticksBefore = window.Stats().Ticks;
    const Clock::time_point wallBefore = Clock::now();
    int pressed = 0;
    QTimer presses;
    presses.setTimerType(Qt::PreciseTimer);
    QObject::connect(&presses, &QTimer::timeout, [&] {
      QAction* action = actions[pressed % 3];
      const Clock::time_point before = Clock::now();
      action->trigger();
      const Clock::time_point triggered = Clock::now();
      pressMs.push_back(1e3 * Seconds(triggered - before));
      if (action != keep.CopyPicture()) {
        // The dialog's showing comes after the press returns (the first time, after its picture
        // buffer is made): timed to its first exposure.
        QElapsedTimer shown;
        shown.start();
        QFileDialog* dialog = nullptr;
        driver.Until(
            [&] {
              for (QFileDialog* d : window.findChildren<QFileDialog*>())
                if (d->isVisible() && d->windowHandle() && d->windowHandle()->isExposed()) dialog = d;
              return dialog != nullptr;
            },
            5s);
        dialogMs.push_back(shown.nsecsElapsed() / 1e6);
        if (dialog) {
          const QString path = files.filePath(QStringLiteral("kept-%1").arg(pressed));
          QMetaObject::invokeMethod(dialog, "fileSelected", Q_ARG(QString, path));
          dialog->close();
        }
      }
      ++pressed;
    });
    presses.start(1500);
    driver.For(9200ms);
    presses.stop();
    // Every write has ended before the figures are read.
    driver.Until([&] { return finished >= pressed; }, 10s);
    const Clock::time_point wallAfter = Clock::now();
    driver.RecordStarts = false;
    const double wall = Seconds(wallAfter - wallBefore);
    state.SetIterationTime(wall);
    const std::vector<double> gapsUs = driver.GapsUs();
    state.counters["presses"] = pressed;
    state.counters["failed"] = failed;
    state.counters["ticks_per_s"] = static_cast<double>(window.Stats().Ticks - ticksBefore) / wall;
    state.counters["ticks_short"] =
        RealTimeTicksPerSecond * wall - static_cast<double>(window.Stats().Ticks - ticksBefore);
    state.counters["gap_max_us"] = Quantile(gapsUs, 1.0);
    state.counters["gaps_over_period_plus_1ms"] = LateGaps(gapsUs);
    state.counters["press_max_ms"] = Quantile(pressMs, 1.0);
    state.counters["take_max_ms"] = Quantile(takeMs, 1.0);
    state.counters["take_median_ms"] = Quantile(takeMs, 0.5);
    state.counters["press_median_ms"] = Quantile(pressMs, 0.5);
    state.counters["dialog_median_ms"] = Quantile(dialogMs, 0.5);
    state.counters["dialog_max_ms"] = Quantile(dialogMs, 1.0);
  }
  keep.Finished = nullptr;
}
BENCHMARK(BM_RealTimeKeeping)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// 60 sweeps in fast time from the first tick: resident memory after the first and the 60th
// sweep, and the process's peak. Run alone, or the peak is that of whatever ran before.
void BM_Memory60Sweeps(benchmark::State& state) {
  FreshWindow fresh;
  TFQuenlith& window = fresh.Window;
  PaintCounter paints(window);
  Driver driver(window, paints);
  if (!ShowAndTick(window, driver, state)) return;
  window.Button1Click();
  for (auto _ : state) {
    if (!driver.Until([&] { return driver.Ends.size() >= 1; }, 60s)) {
      state.SkipWithError("the first sweep did not end within 60 s");
      break;
    }
    const long rssFirst = StatusKb("self", "VmRSS");
    if (!driver.Until([&] { return driver.Ends.size() >= 60; }, 300s)) {
      state.SkipWithError("60 sweeps took longer than 300 s");
      break;
    }
    const long rssLast = StatusKb("self", "VmRSS");
    const long peak = StatusKb("self", "VmHWM");
    if (rssFirst < 0 || rssLast < 0 || peak < 0) {
      state.SkipWithError("/proc/self/status could not be read");
      break;
    }
    state.SetIterationTime(Seconds(driver.Ends[59].At - driver.Ends[0].At) / 59);
    state.counters["rss_sweep1_kB"] = static_cast<double>(rssFirst);
    state.counters["rss_sweep60_kB"] = static_cast<double>(rssLast);
    state.counters["hwm_kB"] = static_cast<double>(peak);
    state.counters["client_w"] = window.width();
    state.counters["client_h"] = window.height();
  }
}
BENCHMARK(BM_Memory60Sweeps)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
}  // namespace quenlith::bench
