// The program's own costs: the tick drawing into the raster image, a whole fast-time sweep
// through the window's event loop (ticks, input dispatch and the throttled repaints
// together), and the pacing of real time. Offscreen unless QT_QPA_PLATFORM says otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <ctime>

#include "Display.h"
#include "Model.h"
#include "PlainControlPanel.h"
#include "Quenlith.h"
#include "RasterCanvas.h"

namespace quenlith {
namespace {

constexpr int ClientW = 1280;
constexpr int ClientH = 900;

// One default sweep, model and display, drawn into a raster image the size of the client area.
void BM_RasterSweep(benchmark::State& state) {
  testing::PlainControlPanel panel;
  RasterCanvas canvas(QSize(ClientW, ClientH), WindowFont());
  long ticks = 0;
  for (auto _ : state) {
    Model = {};
    Display = {};
    SweepReset(canvas, panel);
    do {
      SimulationStep();
      PlotTick(canvas, panel);
      ++ticks;
    } while (Display.TickCount != 0);
    canvas.TakeDirty();
  }
  state.SetItemsProcessed(ticks);
}
BENCHMARK(BM_RasterSweep)->Unit(benchmark::kMillisecond);

// A fresh main window at the benchmark's client size, over program-wide records as at start-up.
struct FreshWindow {
  FreshWindow() { window.setGeometry(0, 0, ClientW, ClientH); }
  // Declared before the window, so the records are reset before it is built.
  bool reset = (Model = {}, Display = {}, RunControl = {}, true);
  TFQuenlith window;
};

// A whole sweep in fast time, in the real window with its event loop running.
void BM_FastTimeSweep(benchmark::State& state) {
  FreshWindow fresh;
  TFQuenlith& window = fresh.window;
  QEventLoop loop;
  long target = 1;
  window.TickObserver = [&](TFQuenlith::Clock::time_point) {
    if (window.Stats().Ticks >= target) loop.quit();
  };
  window.show();
  loop.exec();  // until the first tick, which starts the first sweep
  window.Button1Click();
  const long sweepTicks = static_cast<long>(window.width()) * Display.TicksPerPixel;
  for (auto _ : state) {
    target = window.Stats().Ticks + sweepTicks;
    loop.exec();
  }
  window.TickObserver = nullptr;
  state.SetItemsProcessed(state.iterations() * sweepTicks);
  state.counters["ticks_per_sweep"] = static_cast<double>(sweepTicks);
}
BENCHMARK(BM_FastTimeSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ten seconds of real time in the window: the tick rate and the share of one core the whole
// process uses. Run it under xvfb-run with QT_QPA_PLATFORM=xcb for a real X server.
void BM_RealTimePacing(benchmark::State& state) {
  FreshWindow fresh;
  TFQuenlith& window = fresh.window;
  window.show();
  QEventLoop loop;
  QTimer::singleShot(1000, &loop, &QEventLoop::quit);  // settle past the first sweep reset
  loop.exec();
  for (auto _ : state) {
    const long ticksBefore = window.Stats().Ticks;
    const auto wallBefore = std::chrono::steady_clock::now();
    const std::clock_t cpuBefore = std::clock();
    QTimer::singleShot(10000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    const double cpu = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    state.counters["ticks_per_s"] = static_cast<double>(window.Stats().Ticks - ticksBefore) / wall;
    state.counters["core_share_pct"] = 100 * cpu / wall;
  }
}
BENCHMARK(BM_RealTimePacing)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace quenlith

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
