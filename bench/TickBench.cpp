// The tick without the window: the model, the display and the raster canvas, sweep after
// sweep with no event loop; and beside it the floor under its drawing, the same raster work
// replayed straight on one open painter.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstddef>

#include "Display.h"
#include "Model.h"
#include "PlainControlPanel.h"
#include "Quenlith.h"
#include "RasterCanvas.h"
#include "TickMix.h"

namespace quenlith::bench {
namespace {

// Default sweep after default sweep at 1280 x 900: one iteration is one sweep, ending with the
// sweep reset its last tick runs, which starts the next. The dirty area is taken once a sweep.
void BM_TightLoop(benchmark::State& state) {
  const testing::PlainControlPanel panel;
  RasterCanvas canvas(QSize(ClientW, ClientH), WindowFont());
  Simulation Sweeps;
  SweepReset(Sweeps.Drawing(), canvas, panel);
  const auto sweep = [&] {
    long ticks = 0;
    do {
      SimulationStep(Sweeps.Model);
      PlotTick(Sweeps.Drawing(), canvas, panel);
      ++ticks;
    } while (Sweeps.Display.TickCount != 0);
    canvas.TakeDirty();
    return ticks;
  };
  sweep();  // warm-up: caches, the font's glyphs
  long ticks = 0;
  for (auto _ : state) ticks += sweep();
  benchmark::DoNotOptimize(canvas.Picture().constBits());
  state.SetItemsProcessed(ticks);
  state.counters["ticks_per_sweep"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
  state.counters["per_tick"] =
      benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Repeated, and the median repetition taken: the machines are shared.
BENCHMARK(BM_TightLoop)->Unit(benchmark::kMillisecond)->MinTime(0.3)->Repetitions(5);

// One iteration replays the next tick of the list, round the recorded sweep.
void ReplayTicks(benchmark::State& state, const std::vector<RasterOps>& ticks) {
  if (ticks.empty()) {
    state.SkipWithError("no ticks of this kind in the recorded sweep");
    return;
  }
  QImage image(ClientW, ClientH, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  // The raster canvas's painter state: aliased lines and text.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(CanvasFont());
  Replayer replay(painter);
  for (const RasterOps& tick : ticks) replay.Run(tick);  // warm-up
  std::size_t next = 0;
  for (auto _ : state) {
    replay.Run(ticks[next]);
    if (++next == ticks.size()) next = 0;
  }
  painter.end();
  benchmark::DoNotOptimize(image.constBits());
  state.counters["ticks_in_sweep"] = static_cast<double>(ticks.size());
}

void BM_FloorPlottedTick(benchmark::State& state) {
  const SweepMix& mix = DefaultSweepMix();
  ReplayTicks(state, mix.Plotted);
}
BENCHMARK(BM_FloorPlottedTick)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(3);

void BM_FloorOffTick(benchmark::State& state) {
  const SweepMix& mix = DefaultSweepMix();
  ReplayTicks(state, mix.Off);
}
BENCHMARK(BM_FloorOffTick)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(3);

void BM_FloorSweepReset(benchmark::State& state) {
  const SweepMix& mix = DefaultSweepMix();
  if (!mix.ResetFound) {
    state.SkipWithError("the recorded sweep's last tick ran no recognisable sweep reset");
    return;
  }
  ReplayTicks(state, {mix.Reset});
}
BENCHMARK(BM_FloorSweepReset)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(3);

// The plotted tick's floor by kind of operation, the others left out.
void BM_FloorPlottedOnly(benchmark::State& state, RasterOp::Kind kind) {
  const SweepMix& mix = DefaultSweepMix();
  std::vector<RasterOps> ticks;
  for (const RasterOps& tick : mix.Plotted) {
    RasterOps& kept = ticks.emplace_back();
    for (const RasterOp& op : tick)
      if (op.What == kind) kept.push_back(op);
  }
  ReplayTicks(state, ticks);
}
BENCHMARK_CAPTURE(BM_FloorPlottedOnly, fillRect, RasterOp::Kind::FillRect)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
BENCHMARK_CAPTURE(BM_FloorPlottedOnly, drawLine, RasterOp::Kind::DrawLine)->Unit(benchmark::kMicrosecond)->MinTime(0.3);
BENCHMARK_CAPTURE(BM_FloorPlottedOnly, drawText, RasterOp::Kind::DrawText)->Unit(benchmark::kMicrosecond)->MinTime(0.3);

}  // namespace
}  // namespace quenlith::bench

