// The tick without the window: the model, the display and the raster canvas, sweep after
// sweep with no event loop; and beside it the floor under its drawing, the same raster work
// replayed straight on one open painter. A whole sweep drawn again from its record at a new
// size, as the window's replay thread does, beside the live ticks drawing the same sweep.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <chrono>
#include <cstddef>
#include <vector>

#include "Display.h"
#include "Model.h"
#include "PlainControlPanel.h"
#include "Quenlith.h"
#include "RasterCanvas.h"
#include "Replay.h"
#include "Sweep.h"
#include "TickMix.h"
#include "WholeSweep.h"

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

// The sizes a sweep is drawn again at: the window's usual one, 4K, and full HD at a ratio of 2
// (the same device pixels as 4K, half the logical ones). Arguments: width, height, ratio.
void ReplaySizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"w", "h", "ratio"});
  b->Args({1280, 1000, 1})->Args({3840, 2160, 1})->Args({1920, 1080, 2});
}

// The window's lettering at that ratio, its glyphs built, as the tick thread hands it on.
RasterCanvas::Lettering WindowLettering(qreal ratio) {
  RasterCanvas canvas(QSize(64, 64), WindowFont(), ratio);
  canvas.GlyphCacheActive();
  return canvas.Letters();
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One iteration is what the replay thread does for one ask: a canvas of the new size made, the
// sweep's reset drawn on it, every row drawn, and the copy of the picture the frame will show.
// The parts are timed apart; the median repetition is taken.
void BM_ReplaySweep(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const qreal ratio = static_cast<qreal>(state.range(2));
  // Its record as the window's would hold it had it run at that size.
  const RecordedSweep sweep = testing::WholeSweep(size.width(), size.height());
  const RasterCanvas::Lettering letters = WindowLettering(ratio);
  double makeMs = 0, rowsMs = 0, copyMs = 0;
  bool whole = true;
  const auto replay = [&] {
    const Clock::time_point start = Clock::now();
    RasterCanvas canvas(size, letters, ratio);
    SweepReplay drawing(sweep, canvas, '.');
    const Clock::time_point made = Clock::now();
    const SweepReplay::Outcome outcome = drawing.DrawTo(sweep.Rows, sweep.Moves, canvas);
    const Clock::time_point drawn = Clock::now();
    const QImage shown = canvas.Picture().copy();
    canvas.TakeDirty();
    const Clock::time_point copied = Clock::now();
    benchmark::DoNotOptimize(shown.constBits());
    // Drawn at the size it was run at, the chart fills on the last row.
    whole = whole && outcome == SweepReplay::Outcome::Ended && drawing.Drawn() == sweep.Rows.size();
    return std::array<double, 3>{Ms(made - start), Ms(drawn - made), Ms(copied - drawn)};
  };
  replay();  // warm-up: caches, the allocator's first pages
  for (auto _ : state) {
    const std::array<double, 3> parts = replay();
    makeMs += parts[0];
    rowsMs += parts[1];
    copyMs += parts[2];
  }
  if (!whole) state.SkipWithError("the replay did not end on the sweep's last row");
  const double n = static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(sweep.Rows.size());
  state.counters["make_ms"] = makeMs / n;
  state.counters["rows_ms"] = rowsMs / n;
  state.counters["copy_ms"] = copyMs / n;
}
BENCHMARK(BM_ReplaySweep)->Apply(ReplaySizes)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

// The floor under the replay: the live ticks (RunTick, the tick thread's own: the model's step,
// the row recorded, the drawing) running the same sweep on a canvas of the same size, one whole
// sweep an iteration, ending with the reset that starts the next.
void BM_ReplayLiveSweep(benchmark::State& state) {
  const QSize size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const qreal ratio = static_cast<qreal>(state.range(2));
  RasterCanvas canvas(size, WindowLettering(ratio), ratio);
  const FixedControlPanel panel;
  Simulation run;
  run.RunControl.SweepResetPending = true;
  const auto sweep = [&] {
    long ticks = 0;
    do {
      RunTick(run, canvas, panel);
      ++ticks;
    } while (run.Display.TickCount != 0);
    canvas.TakeDirty();
    return ticks;
  };
  sweep();  // warm-up
  long ticks = 0;
  for (auto _ : state) ticks += sweep();
  benchmark::DoNotOptimize(canvas.Picture().constBits());
  state.counters["ticks_per_sweep"] = static_cast<double>(ticks) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReplayLiveSweep)->Apply(ReplaySizes)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5);

}  // namespace
}  // namespace quenlith::bench
