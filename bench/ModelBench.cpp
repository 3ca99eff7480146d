// Cost of the braking model alone: one step, and one whole 60-second run.
#include <benchmark/benchmark.h>

#include "Figures.h"
#include "KeepingReporter.h"
#include "Model.h"

namespace {
using namespace quenlith;

void BeginDefaultRun(ModelState& Model) {
  Model = {};
  StartRun(Model, 100, 140);
  Model.PosGain = PosGainFromSlider(400, 1000);
  Model.VelGain = VelGainFromSlider(1000, 1000);
  Model.AccelGain = AccelGainFromSlider(1000, 1000);
  Model.CarMass = CarMassFromSlider(2000, 5000);
  Model.AccelLimitGain = AccelLimitGainFromSlider(500, 1000);
  Model.AccelLimitRef = AccelLimitRefFromSlider(50, 100);
}

void BM_SimulationStep(benchmark::State& state) {
  ModelState Model;
  BeginDefaultRun(Model);
  int steps = 0;
  for (auto _ : state) {
    // Restart every run's worth of steps so the braking phase stays in the mix.
    if (++steps == 20000) {
      steps = 0;
      BeginDefaultRun(Model);
    }
    // The step, in another translation unit, writes the record it is lent, so it cannot be
    // optimised away; a DoNotOptimize here measurably changes the store pattern instead.
    SimulationStep(Model);
  }
}
// Repeated, and the median repetition taken: the machines are shared.
BENCHMARK(BM_SimulationStep)->Repetitions(5);

void BM_WholeRun20000Steps(benchmark::State& state) {
  ModelState Model;
  for (auto _ : state) {
    BeginDefaultRun(Model);
    for (int k = 0; k < 20000; ++k) SimulationStep(Model);
    benchmark::DoNotOptimize(Model.CarPos);
  }
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_WholeRun20000Steps)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv) {
  using quenlith::bench::Format;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  quenlith::bench::KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  quenlith::bench::FigureTable figures;
  if (const auto* step = reporter.Find("BM_SimulationStep")) {
    const std::vector<double> spread = reporter.Spread("BM_SimulationStep");
    figures.Add("1 step: ns per SimulationStep",
                Format("%.1f ns (median of %zu runs, %.1f-%.1f)", 1e9 * reporter.SecondsPerIteration(*step),
                       spread.size(), 1e9 * spread.front(), 1e9 * spread.back()),
                "<= 50 ns");
  }
  if (const auto* run = reporter.Find("BM_WholeRun20000Steps"))
    figures.Add("  one 20,000-step run", Format("%.3f ms", 1e3 * reporter.SecondsPerIteration(*run)), "-");
  figures.Print("model_bench");
  // Nothing measured (a filter that matched nothing, or a run that failed) is a failure to measure.
  return reporter.Failed.empty() && !figures.Empty() ? 0 : 1;
}
