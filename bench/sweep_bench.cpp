// Cost of one whole default sweep, model and display together, as the window runs it: the
// sweep reset, then a step and its drawing per tick until the sweep ends (20480 ticks at a
// 1280 x 900 client). Drawn once on the recording canvas, once on a canvas that draws nothing,
// so the display's own work can be told from the recording's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string_view>

#include "Display.h"
#include "Model.h"
#include "Simulation.h"
#include "NullCanvas.h"
#include "PlainControlPanel.h"
#include "RecordingCanvas.h"

namespace {
using namespace quenlith;

constexpr int SweepTicks = 20480;

// One sweep in a fresh simulation; returns the ticks it took.
std::int64_t OneSweep(Canvas& canvas, const ControlPanel& panel) {
  Simulation Sweep;
  SweepReset(Sweep.Drawing(), canvas, panel);
  std::int64_t ticks = 0;
  do {
    SimulationStep(Sweep.Model);
    PlotTick(Sweep.Drawing(), canvas, panel);
    ++ticks;
  } while (Sweep.Display.TickCount != 0);
  return ticks;
}

void Report(benchmark::State& state, std::int64_t ticks) {
  state.SetItemsProcessed(ticks);
  // Seconds per tick, shown in the benchmark's time unit.
  state.counters["per_tick"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DefaultSweep_RecordingCanvas(benchmark::State& state) {
  const testing::PlainControlPanel panel;
  testing::RecordingCanvas canvas(1280, 900);
  std::int64_t ticks = 0;
  for (auto _ : state) {
    canvas.Clear();  // keeps its capacity: the record's growth is not what is measured
    ticks += OneSweep(canvas, panel);
    benchmark::DoNotOptimize(canvas.Ops.data());
  }
  if (ticks != SweepTicks * state.iterations()) state.SkipWithError("the sweep did not last 20480 ticks");
  Report(state, ticks);
}
BENCHMARK(BM_DefaultSweep_RecordingCanvas)->Unit(benchmark::kMillisecond);

void BM_DefaultSweep_NullCanvas(benchmark::State& state) {
  const testing::PlainControlPanel panel;
  testing::NullCanvas canvas(1280, 900);
  std::int64_t ticks = 0;
  for (auto _ : state) ticks += OneSweep(canvas, panel);
  if (ticks != SweepTicks * state.iterations()) state.SkipWithError("the sweep did not last 20480 ticks");
  Report(state, ticks);
}
BENCHMARK(BM_DefaultSweep_NullCanvas)->Unit(benchmark::kMillisecond);

}  // namespace
