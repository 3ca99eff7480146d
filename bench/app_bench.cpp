// The program's own costs on the offscreen platform: the tick drawing into the raster image,
// and a whole fast-time sweep through the window's event loop (ticks, input dispatch and the
// throttled repaints together).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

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

// A whole sweep in fast time, in the real window with its event loop running.
void BM_FastTimeSweep(benchmark::State& state) {
  Model = {};
  Display = {};
  RunControl = {};
  TFQuenlith window;
  window.setGeometry(0, 0, ClientW, ClientH);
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
