// The real window and its tick driver, on whichever platform the process runs (offscreen, xcb
// or wayland): fast time with its repaints and key input, real-time pacing and its CPU, and the
// memory of a long fast-time run. Every figure is taken from the window's own tick observer.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Display.h"
#include "Figures.h"
#include "FloorPacer.h"
#include "Model.h"
#include "ProcStatus.h"
#include "Quenlith.h"
#include "TickMix.h"
#include "TickTap.h"
#include "TickThread.h"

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
  Driver(TFQuenlith& window, PaintCounter& paints)
      : Paints(paints), Tap(window, [this](const TickSeen& seen) { OnTick(seen); }) {}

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

  // Ticks since the driver was made; any thread.
  long Ticks() const { return Tap.Ticks(); }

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
  void OnTick(const TickSeen& seen) {
    const Clock::time_point start = seen.Start;
    Recent[RecentCount++ & (Recent.size() - 1)] = start;
    if (Paints.Unfollowed) {
      Paints.Unfollowed = false;
      if (Paints.HoldMs.size() < Paints.HoldMs.capacity())
        Paints.HoldMs.push_back(1e3 * Seconds(start - Paints.Starts.back()));
    }
    if (RecordStarts) Starts.push_back(start);
    if (seen.SweepEnded) Ends.push_back({seen.Start, seen.Ticks, Paints.Paints});
    if (Check) Check();
  }

  PaintCounter& Paints;
  std::function<void()> Check;
  std::vector<Clock::time_point> Recent = std::vector<Clock::time_point>(1 << 16);  // a power of 2
  std::uint64_t RecentCount = 0;
  TickTap Tap;  // last: fitted once the rest is ready, taken off first
};

bool ShowAndTick(TFQuenlith& window, Driver& driver, benchmark::State& state) {
  window.show();
  // The first tick waits for the first paint.
  if (driver.Until([&] { return driver.Ticks() >= 1; }, 20s)) return true;
  state.SkipWithError("the window never ticked");
  return false;
}

struct KeyDelays {
  std::vector<double> Ms;
  int Lost = 0;
  int Slow = 0;            // over 2 ms
  int SlowAfterPaint = 0;  // of which a paint event came while the key waited
  int SlowPost = 0;        // of which postEvent itself took over 0.5 ms (the poster was held up)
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

// Real time beside its floor, taking turns in one process: QUENLITH_BENCH_REAL_TIME_ROUNDS
// rounds (3), each a fresh window shown, 1 s of settling and QUENLITH_BENCH_REAL_TIME_SECONDS
// (10) measured, the window closed, then floor_pacer for as long (1 s of settling, the same
// span measured) with no window in the process. Of the window: the tick rate, the start-to-start
// gaps, the whole process's CPU time and wake-ups (every thread: its context switches, voluntary
// and not), the repaints; of the display server QUENLITH_BENCH_SERVER_PID names, its CPU. The
// counters are the medians of the rounds (gap quantiles over all rounds' gaps).
void BM_RealTime(benchmark::State& state) {
  const long serverPid = qEnvironmentVariableIntValue("QUENLITH_BENCH_SERVER_PID");
  const int rounds = std::max(1, qEnvironmentVariableIsSet("QUENLITH_BENCH_REAL_TIME_ROUNDS")
                                     ? qEnvironmentVariableIntValue("QUENLITH_BENCH_REAL_TIME_ROUNDS")
                                     : 3);
  const int spanMs = std::max(1000, qEnvironmentVariableIsSet("QUENLITH_BENCH_REAL_TIME_SECONDS")
                                        ? 1000 * qEnvironmentVariableIntValue("QUENLITH_BENCH_REAL_TIME_SECONDS")
                                        : 10000);
  for (auto _ : state) {
    std::map<std::string, std::vector<double>> program, floor;
    std::vector<double> gapsUs;
    double wallAll = 0;
    for (int round = 0; round < rounds; ++round) {
      {
        FreshWindow fresh;
        TFQuenlith& window = fresh.Window;
        PaintCounter paints(window);
        Driver driver(window, paints);
        if (!ShowAndTick(window, driver, state)) return;
        driver.For(1000ms);
        driver.RecordFromNow();
        const long ticksBefore = driver.Ticks();
        const long paintsBefore = paints.Paints;
        const long otherBufferBefore = paints.IntoAnotherBuffer;
        const double serverBefore = serverPid > 0 ? ProcessCpuSeconds(serverPid) : NAN;
        const Switches switchesBefore = SwitchesSoFar(RUSAGE_SELF);
        const Switches guiBefore = SwitchesSoFar(RUSAGE_THREAD);
        const double cpuBefore = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const Clock::time_point wallBefore = Clock::now();
        driver.For(std::chrono::milliseconds(spanMs));
        const Clock::time_point wallAfter = Clock::now();
        const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore;
        const Switches switchesAfter = SwitchesSoFar(RUSAGE_SELF);
        const Switches guiAfter = SwitchesSoFar(RUSAGE_THREAD);
        const double server = serverPid > 0 ? ProcessCpuSeconds(serverPid) - serverBefore : NAN;
        driver.RecordStarts = false;
        const double wall = Seconds(wallAfter - wallBefore);
        wallAll += wall;

        const std::vector<double> gaps = driver.GapsUs();
        gapsUs.insert(gapsUs.end(), gaps.begin(), gaps.end());
        const auto add = [&](const char* name, double value) { program[name].push_back(value); };
        add("ticks_per_s", static_cast<double>(driver.Ticks() - ticksBefore) / wall);
        add("cpu_pct", 100 * cpu / wall);
        add("wakeups_per_s", static_cast<double>(switchesAfter.All() - switchesBefore.All()) / wall);
        add("involuntary_per_s", static_cast<double>(switchesAfter.Involuntary - switchesBefore.Involuntary) / wall);
        add("gui_thread_wakeups_per_s", static_cast<double>(guiAfter.All() - guiBefore.All()) / wall);
        add("paints_per_s", static_cast<double>(paints.Paints - paintsBefore) / wall);
        add("other_buffer_per_s", static_cast<double>(paints.IntoAnotherBuffer - otherBufferBefore) / wall);
        add("server_cpu_pct", 100 * server / wall);
        add("late_1ms", LateGaps(gaps));
        add("short_gaps", static_cast<double>(
                              std::count_if(gaps.begin(), gaps.end(), [](double g) { return g < RealTimePeriodUs; })));
      }
      // The floor, with no window left in this process.
      const FloorRun run = RunFloor(spanMs / 1000.0, 1.0);
      if (!run.Ran) {
        state.SkipWithError("floor_pacer did not run");
        return;
      }
      for (const char* name :
           {"ticks_per_s", "cpu_pct", "wakeups_per_s", "involuntary_per_s", "late_1ms", "late_max_us", "lead_us"})
        floor[name].push_back(run[name]);
    }
    state.SetIterationTime(wallAll / rounds);
    state.counters["rounds"] = rounds;
    state.counters["span_s"] = spanMs / 1000.0;
    for (const auto& [name, values] : program) state.counters[name] = Quantile(values, 0.5);
    for (const auto& [name, values] : floor) state.counters["floor_" + name] = Quantile(values, 0.5);
    // The spread of the two that are compared most.
    state.counters["cpu_pct_min"] = Quantile(program["cpu_pct"], 0);
    state.counters["cpu_pct_max"] = Quantile(program["cpu_pct"], 1);
    state.counters["floor_cpu_pct_min"] = Quantile(floor["cpu_pct"], 0);
    state.counters["floor_cpu_pct_max"] = Quantile(floor["cpu_pct"], 1);
    state.counters["gaps"] = static_cast<double>(gapsUs.size());
    state.counters["gap_min_us"] = Quantile(gapsUs, 0);
    state.counters["gap_p1_us"] = Quantile(gapsUs, 0.01);
    state.counters["gap_median_us"] = Quantile(gapsUs, 0.5);
    state.counters["gap_p99_us"] = Quantile(gapsUs, 0.99);
    state.counters["gap_max_us"] = Quantile(gapsUs, 1.0);
  }
}
BENCHMARK(BM_RealTime)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Real time while the operator keeps things: every 1.5 s in turn, Copy picture, Save picture
// and Export sweep data, each dialog answered the moment it shows. The tick starts around each
// press (the longest gap, the ticks short of the pace), the main thread's time inside each
// action up to its dialog (what the press costs the ticks, the copy of the picture or the rows
// included), and the dialog's own showing.
// `lastSweep`: the same three for the last whole sweep, whose picture is drawn again beside
// the ticks rather than copied between two of them.
void KeepingInRealTime(benchmark::State& state, bool lastSweep) {
  FreshWindow fresh;
  TFQuenlith& window = fresh.Window;
  PaintCounter paints(window);
  Driver driver(window, paints);
  if (!ShowAndTick(window, driver, state)) return;
  Keeping& keep = window.Keep();
  if (lastSweep) {
    // Sweeps ended in fast time, then real time again.
    window.Button1Click();
    if (!driver.Until([&] { return keep.SaveLastPicture()->isEnabled(); }, 10s)) {
      state.SkipWithError("no sweep ended");
      return;
    }
    window.Button1Click();
  }
  // A sweep well on: the export has some thousands of rows to take.
  driver.For(3000ms);
  QTemporaryDir files;
  int finished = 0, failed = 0;
  std::vector<double> pressMs, takeMs, dialogMs;
  keep.Finished = [&](const QString&, const QString& failure) {
    // The copy was taken before the write could start.
    takeMs.push_back(1e3 * Seconds(keep.LastTake));
    ++finished;
    if (!failure.isEmpty()) ++failed;
  };
  QAction* const actions[] = {lastSweep ? keep.CopyLastPicture() : keep.CopyPicture(),
                              lastSweep ? keep.SaveLastPicture() : keep.SavePicture(),
                              lastSweep ? keep.ExportLastSweepData() : keep.ExportSweepData()};
  for (auto _ : state) {
    driver.RecordFromNow();
    const long ticksBefore = driver.Ticks();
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
      if (action != actions[0]) {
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
    state.counters["ticks_per_s"] = static_cast<double>(driver.Ticks() - ticksBefore) / wall;
    state.counters["ticks_short"] = RealTimeTicksPerSecond * wall - static_cast<double>(driver.Ticks() - ticksBefore);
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
void BM_RealTimeKeeping(benchmark::State& state) { KeepingInRealTime(state, false); }
BENCHMARK(BM_RealTimeKeeping)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
void BM_RealTimeKeepingLastSweep(benchmark::State& state) { KeepingInRealTime(state, true); }
BENCHMARK(BM_RealTimeKeepingLastSweep)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Counts one type of event a widget receives.
class EventCounter : public QObject {
 public:
  EventCounter(QWidget& widget, QEvent::Type type) : Widget(widget), Type(type) { Widget.installEventFilter(this); }
  ~EventCounter() override { Widget.removeEventFilter(this); }
  long Count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == Type) ++Count;
    return false;
  }

 private:
  QWidget& Widget;
  QEvent::Type Type;
};

// Real time while the GUI is busy, driven from outside as a user would through the X server
// (xdotool's XTEST input) on xcb under a window manager: for a span of QUENLITH_BENCH_BUSY_SECONDS
// (5) each, nothing (the baseline), the save dialog open (Ctrl+S), the export dialog open
// (Ctrl+E), the context menu open (a right click), the window moved in steps (xdotool
// windowmove, every 50 ms); each dialog and the menu opened 0.2 s into the span and closed by
// Escape 0.8 s before its end. Of each span: the gaps between tick starts more than 1 ms beyond
// the period, the ticks short of 340 a second, the longest gap; beside them floor_pacer's over
// the same instants, run alongside as a process of its own (so that what the machine itself did
// meanwhile shows). Each state is checked to have held (dialog shown, menu shown, window moved).
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

void BM_RealTimeBusyGui(benchmark::State& state) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    state.SkipWithError("needs QT_QPA_PLATFORM=xcb");
    return;
  }
  if (!Run("command -v xdotool") || !Run("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'")) {
    state.SkipWithError("needs xdotool and a window manager holding the screen");
    return;
  }
  const int spanMs = std::max(3000, qEnvironmentVariableIsSet("QUENLITH_BENCH_BUSY_SECONDS")
                                        ? 1000 * qEnvironmentVariableIntValue("QUENLITH_BENCH_BUSY_SECONDS")
                                        : 5000);
  FreshWindow fresh;
  TFQuenlith& window = fresh.Window;
  PaintCounter paints(window);
  Driver driver(window, paints);
  EventCounter moves(window, QEvent::Move);
  if (!ShowAndTick(window, driver, state)) return;
  const std::string id = std::to_string(window.winId());
  Run("xdotool windowactivate --sync " + id);
  if (!driver.Until([&] { return window.isActiveWindow(); }, 5s)) {
    state.SkipWithError("the window never became active");
    return;
  }
  driver.For(1000ms);

  struct Step {
    int AtMs;
    std::string Command;
  };
  // One xdotool a step: a chain of them flushes its requests only at its end.
  std::vector<Step> moving;
  for (int k = 0, at = 200; at < spanMs - 800; ++k, at += 50)
    moving.push_back(
        {at, Format("xdotool windowmove %s 0 %d", id.c_str(), 4 * (k % 20))});  // up and down, on the screen
  const int closeAt = spanMs - 800;
  struct Phase {
    const char* Name;
    std::vector<Step> Steps;
  };
  const std::vector<Phase> phases = {
      {"idle", {}},
      {"save_dialog", {{200, "xdotool key --clearmodifiers ctrl+s"}, {closeAt, "xdotool key Escape"}}},
      {"export_dialog", {{200, "xdotool key --clearmodifiers ctrl+e"}, {closeAt, "xdotool key Escape"}}},
      {"context_menu",
       {{200, "xdotool mousemove --window " + id + " 640 450 click 3"}, {closeAt, "xdotool key Escape"}}},
      {"window_move", moving},
  };
  for (auto _ : state) {
    for (const Phase& phase : phases) {
      const std::string p = phase.Name;
      FloorRun floor;
      std::atomic<bool> floorDone{false}, stepsDone{false};
      std::atomic<int> stepsFailed{0};
      std::thread floorThread([&] {
        floor = RunFloor(spanMs / 1000.0, 1.0, true);
        floorDone = true;
      });
      driver.For(1000ms);  // the floor's own settling
      driver.RecordFromNow();
      const Clock::time_point from = Clock::now();
      const long movesBefore = moves.Count;
      std::thread steps([&] {
        for (const Step& step : phase.Steps) {
          std::this_thread::sleep_until(from + std::chrono::milliseconds(step.AtMs));
          if (!Run(step.Command)) ++stepsFailed;
        }
        stepsDone = true;
      });
      // What the GUI showed meanwhile, looked at every 20 ms.
      bool dialogSeen = false, menuSeen = false;
      QTimer look;
      QObject::connect(&look, &QTimer::timeout, [&] {
        for (QFileDialog* d : window.findChildren<QFileDialog*>()) dialogSeen |= d->isVisible();
        menuSeen |= QApplication::activePopupWidget() != nullptr;
      });
      look.start(20);
      driver.For(std::chrono::milliseconds(spanMs));
      const Clock::time_point to = from + std::chrono::milliseconds(spanMs);
      look.stop();
      driver.Until([&] { return stepsDone.load(); }, 10s);
      steps.join();
      driver.Until([&] { return floorDone.load(); }, 10s);
      floorThread.join();
      driver.RecordStarts = false;

      // Left open (the Escape went elsewhere): closed here, and said.
      bool leftOpen = false;
      for (QFileDialog* d : window.findChildren<QFileDialog*>())
        if (d->isVisible()) {
          leftOpen = true;
          d->reject();
        }
      if (QWidget* popup = QApplication::activePopupWidget()) {
        leftOpen = true;
        popup->close();
      }

      std::vector<double> gapsUs;
      long ticks = 0;
      for (std::size_t k = 0; k < driver.Starts.size(); ++k) {
        if (driver.Starts[k] < from || driver.Starts[k] > to) continue;
        ++ticks;
        if (k > 0 && driver.Starts[k - 1] >= from)
          gapsUs.push_back(1e6 * Seconds(driver.Starts[k] - driver.Starts[k - 1]));
      }
      long floorLate = 0;
      double floorMax = 0;
      for (const FloorRun::Second& second : floor.Series) {
        floorLate += second.Late;
        floorMax = std::max(floorMax, second.MaxLateUs);
      }
      state.counters[p + "_late_1ms"] = LateGaps(gapsUs);
      state.counters[p + "_ticks_short"] = RealTimeTicksPerSecond * spanMs / 1000.0 - static_cast<double>(ticks);
      state.counters[p + "_gap_max_us"] = Quantile(gapsUs, 1);
      state.counters[p + "_floor_ran"] = floor.Ran;
      state.counters[p + "_floor_late_1ms"] = floor.Ran ? static_cast<double>(floorLate) : NAN;
      state.counters[p + "_floor_ticks_short"] = floor["ticks_short"];
      state.counters[p + "_floor_late_max_us"] = floor.Ran ? floorMax : NAN;
      state.counters[p + "_steps_failed"] = stepsFailed.load();
      state.counters[p + "_dialog_seen"] = dialogSeen;
      state.counters[p + "_menu_seen"] = menuSeen;
      state.counters[p + "_moves"] = static_cast<double>(moves.Count - movesBefore);
      state.counters[p + "_left_open"] = leftOpen;
      // Each busy state has to have held, or its figure is not of that state.
      const bool held = p == "idle"           ? true
                        : p == "context_menu" ? menuSeen
                        : p == "window_move"  ? moves.Count - movesBefore > 10
                                              : dialogSeen;
      if (!held || stepsFailed > 0 || !floor.Ran) {
        state.SkipWithError(Format("%s: %s", p.c_str(),
                                   !held             ? "the state did not hold"
                                   : stepsFailed > 0 ? "an xdotool step failed"
                                                     : "floor_pacer did not run")
                                .c_str());
        return;
      }
      driver.For(1000ms);  // the window settles after the state
    }
    state.SetIterationTime(phases.size() * spanMs / 1000.0);
    state.counters["span_s"] = spanMs / 1000.0;
  }
}
BENCHMARK(BM_RealTimeBusyGui)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// Runs the calling thread's events for `span`.
void RunEvents(std::chrono::milliseconds span) {
  QEventLoop loop;
  QTimer::singleShot(span, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// The GUI thread's part beside a tick thread run without a window: at each publish it takes the
// damage and reads the frame, copying the damaged area under the frame's lock as a repaint
// does, and notes when the frame came to a new size.
struct FrameReader {
  TickThread* Ticks = nullptr;
  QImage Backing;
  QSize Last;
  std::vector<std::pair<Clock::time_point, QSize>> Sizes;  // each new size of the frame, when read
  QObject Context;

  void Take() {
    if (!Ticks) return;  // a publish queued as the ticks stopped
    const QRegion damage = Ticks->TakeDamage();
    Ticks->Read([&](const TickThread::Frame& frame) {
      const QRect part = damage.boundingRect() & frame.Picture.rect();
      if (!part.isEmpty()) Backing = frame.Picture.copy(part);
      if (frame.Logical != Last) {
        Last = frame.Logical;
        Sizes.emplace_back(Clock::now(), Last);
      }
    });
  }
};

// Real time while the picture is drawn again, beside its floor: QUENLITH_BENCH_REPLAY_ROUNDS
// rounds (3), each a tick thread of its own with no window (as the tests build one) whose
// picture starts at 1280 x 1000, its sweep filled to 20 s of rows in fast time, then in real time
// 1 s of settling, QUENLITH_BENCH_REPLAY_SECONDS (5) with nothing asked, as long again with a
// resize handed every 300 ms, 3840 x 2160 and 1280 x 1000 by turns (each a replay of the sweep
// so far beside the ticks), and, the ticks stopped, floor_pacer for as long. Of each span the
// ticks, the gaps more than 1 ms beyond the period and the longest gap; of each resize, the time
// from its handing to the first tick on a picture of that size and to the frame's reading at it;
// each late gap of the resizing span put down to a swap (its later tick the first on a new
// picture), to a resize's ask (handed within it), to a replay running beside it or to none,
// beside the number of gaps of the last two kinds.
void BM_RealTimeReplay(benchmark::State& state) {
  const int rounds = std::max(1, qEnvironmentVariableIsSet("QUENLITH_BENCH_REPLAY_ROUNDS")
                                     ? qEnvironmentVariableIntValue("QUENLITH_BENCH_REPLAY_ROUNDS")
                                     : 3);
  const int spanMs = std::max(1000, qEnvironmentVariableIsSet("QUENLITH_BENCH_REPLAY_SECONDS")
                                        ? 1000 * qEnvironmentVariableIntValue("QUENLITH_BENCH_REPLAY_SECONDS")
                                        : 5000);
  constexpr long FilledTicks = 20 * 340;
  constexpr auto ResizeEvery = 300ms;
  const QSize sizes[] = {QSize(3840, 2160), QSize(1280, 1000)};
  for (auto _ : state) {
    std::map<std::string, std::vector<double>> perRound;
    std::vector<double> followMs, shownMs, swapLateUs;
    long resizes = 0, followed = 0, shown = 0, lateAtSwap = 0, lateAtAsk = 0, lateBeside = 0, lateAlone = 0;
    long gapsBeside = 0, gapsAlone = 0;
    double wallAll = 0;
    for (int round = 0; round < rounds; ++round) {
      std::vector<TickSeen> seen;
      seen.reserve(static_cast<std::size_t>(340 * (3 * spanMs / 1000 + 10)) + FilledTicks + 4096);
      std::vector<std::pair<Clock::time_point, QSize>> asked;
      FrameReader reader;
      Clock::time_point quietFrom, quietTo, resizeFrom, resizeTo;
      {
        TickThread ticks(sizes[1], 1, WindowFont(), '.',
                         {.Published =
                              [&reader] {
                                QMetaObject::invokeMethod(
                                    &reader.Context, [&reader] { reader.Take(); }, Qt::QueuedConnection);
                              },
                          .FirstSweepEnded = {}});
        reader.Ticks = &ticks;
        TickTap tap(ticks, [&seen](const TickSeen& tick) {
          if (seen.size() < seen.capacity()) seen.push_back(tick);
        });
        ticks.SetRealTime(false);
        ticks.StartTicks();
        // Watched from here, not through the queued batches: fast time outruns them.
        while (tap.Ticks() < FilledTicks) std::this_thread::yield();
        ticks.SetRealTime(true);
        RunEvents(1000ms);
        quietFrom = Clock::now();
        RunEvents(std::chrono::milliseconds(spanMs));
        quietTo = resizeFrom = Clock::now();
        QTimer resizing;
        resizing.setTimerType(Qt::PreciseTimer);
        QObject::connect(&resizing, &QTimer::timeout, [&] {
          const QSize size = sizes[asked.size() % 2];
          asked.emplace_back(Clock::now(), size);
          ticks.Resize(size, 1);
        });
        resizing.start(ResizeEvery);
        RunEvents(std::chrono::milliseconds(spanMs));
        resizing.stop();
        resizeTo = Clock::now();
        RunEvents(1000ms);  // the last resize followed, the last ticks delivered
        ticks.Stop();
        reader.Ticks = nullptr;
      }
      const double quietWall = Seconds(quietTo - quietFrom), resizeWall = Seconds(resizeTo - resizeFrom);
      wallAll += quietWall + resizeWall;
      if (std::any_of(seen.begin(), seen.end(), [](const TickSeen& t) { return t.SweepEnded; })) {
        state.SkipWithError("the sweep ended during the round: the replays drew less than asked");
        return;
      }
      // Of the ticks starting within [from, to]: their number and start-to-start gaps.
      const auto span = [&](Clock::time_point from, Clock::time_point to, const char* name, double wall) {
        std::vector<double> gaps;
        long count = 0;
        for (std::size_t k = 0; k < seen.size(); ++k) {
          if (seen[k].Start < from || seen[k].Start > to) continue;
          ++count;
          if (k > 0 && seen[k - 1].Start >= from) gaps.push_back(1e6 * Seconds(seen[k].Start - seen[k - 1].Start));
        }
        const std::string p = name;
        perRound[p + "_ticks_per_s"].push_back(static_cast<double>(count) / wall);
        perRound[p + "_ticks_short"].push_back(RealTimeTicksPerSecond * wall - static_cast<double>(count));
        perRound[p + "_late_1ms"].push_back(LateGaps(gaps));
        perRound[p + "_gap_max_us"].push_back(Quantile(gaps, 1));
      };
      span(quietFrom, quietTo, "quiet", quietWall);
      span(resizeFrom, resizeTo, "resize", resizeWall);

      // Each resize followed: the first tick on a picture of its size, and the frame read at it,
      // before the next resize was handed. A replay runs from its handing to that tick (or to
      // the next handing, which cancels it).
      std::vector<std::pair<Clock::time_point, Clock::time_point>> replaying;
      for (std::size_t a = 0; a < asked.size(); ++a) {
        const auto& [at, size] = asked[a];
        const Clock::time_point next = a + 1 < asked.size() ? asked[a + 1].first : Clock::time_point::max();
        ++resizes;
        const auto tick = std::find_if(seen.begin(), seen.end(),
                                       [&](const TickSeen& t) { return t.Start > at && t.Picture == size; });
        const bool follows = tick != seen.end() && tick->Start < next;
        if (follows) {
          ++followed;
          followMs.push_back(1e3 * Seconds(tick->Start - at));
        }
        replaying.emplace_back(at, follows ? tick->Start : std::min(next, resizeTo));
        const auto read = std::find_if(reader.Sizes.begin(), reader.Sizes.end(),
                                       [&](const auto& r) { return r.first > at && r.second == size; });
        if (read != reader.Sizes.end() && read->first < next) {
          ++shown;
          shownMs.push_back(1e3 * Seconds(read->first - at));
        }
      }
      for (std::size_t k = 1; k < seen.size(); ++k) {
        const TickSeen &before = seen[k - 1], &tick = seen[k];
        if (before.Start < resizeFrom || tick.Start > resizeTo) continue;
        const double lateUs = 1e6 * Seconds(tick.Start - before.Start) - RealTimePeriodUs;
        const bool swapped = tick.Picture != before.Picture;
        if (swapped) swapLateUs.push_back(std::max(0.0, lateUs));
        const bool handed = std::any_of(asked.begin(), asked.end(),
                                        [&](const auto& a) { return a.first > before.Start && a.first < tick.Start; });
        const bool beside = std::any_of(replaying.begin(), replaying.end(), [&](const auto& r) {
          return before.Start >= r.first && tick.Start < r.second;
        });
        (beside ? gapsBeside : gapsAlone) += !swapped && !handed;
        if (lateUs <= 1000) continue;
        ++(swapped ? lateAtSwap : handed ? lateAtAsk : beside ? lateBeside : lateAlone);
      }

      const FloorRun run = RunFloor(spanMs / 1000.0, 1.0);
      if (!run.Ran) {
        state.SkipWithError("floor_pacer did not run");
        return;
      }
      for (const char* name : {"ticks_per_s", "ticks_short", "late_1ms", "late_max_us"})
        perRound[std::string("floor_") + name].push_back(run[name]);
    }
    state.SetIterationTime(wallAll / rounds);
    state.counters["rounds"] = rounds;
    state.counters["span_s"] = spanMs / 1000.0;
    for (const auto& [name, values] : perRound) {
      state.counters[name] = Quantile(values, 0.5);
      state.counters[name + "_max"] = Quantile(values, 1);
    }
    state.counters["resizes"] = static_cast<double>(resizes);
    state.counters["followed"] = static_cast<double>(followed);
    state.counters["shown"] = static_cast<double>(shown);
    state.counters["follow_median_ms"] = Quantile(followMs, 0.5);
    state.counters["follow_max_ms"] = Quantile(followMs, 1);
    state.counters["shown_median_ms"] = Quantile(shownMs, 0.5);
    state.counters["shown_max_ms"] = Quantile(shownMs, 1);
    state.counters["swaps"] = static_cast<double>(swapLateUs.size());
    state.counters["swap_late_median_us"] = Quantile(swapLateUs, 0.5);
    state.counters["swap_late_max_us"] = Quantile(swapLateUs, 1);
    state.counters["late_at_swap"] = static_cast<double>(lateAtSwap);
    state.counters["late_at_ask"] = static_cast<double>(lateAtAsk);
    state.counters["late_beside"] = static_cast<double>(lateBeside);
    state.counters["late_alone"] = static_cast<double>(lateAlone);
    state.counters["gaps_beside"] = static_cast<double>(gapsBeside);
    state.counters["gaps_alone"] = static_cast<double>(gapsAlone);
  }
}
BENCHMARK(BM_RealTimeReplay)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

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
