// Cost of the braking model alone: one step, and one whole 60-second run.
#include <benchmark/benchmark.h>

#include "Model.h"

namespace {
using namespace quenlith;

void BeginDefaultRun() {
  Model = {};
  StartRun(100, 140);
  Model.PosGain = PosGainFromSlider(400, 1000);
  Model.VelGain = VelGainFromSlider(1000, 1000);
  Model.AccelGain = AccelGainFromSlider(1000, 1000);
  Model.CarMass = CarMassFromSlider(2000, 5000);
  Model.AccelLimitGain = AccelLimitGainFromSlider(500, 1000);
  Model.AccelLimitRef = AccelLimitRefFromSlider(50, 100);
}

void BM_SimulationStep(benchmark::State& state) {
  BeginDefaultRun();
  int steps = 0;
  for (auto _ : state) {
    // Restart every run's worth of steps so the braking phase stays in the mix.
    if (++steps == 20000) {
      steps = 0;
      BeginDefaultRun();
    }
    // The step writes program-wide state in another translation unit, so it cannot be
    // optimised away; a DoNotOptimize here measurably changes the store pattern instead.
    SimulationStep();
  }
}
BENCHMARK(BM_SimulationStep);

void BM_WholeRun20000Steps(benchmark::State& state) {
  for (auto _ : state) {
    BeginDefaultRun();
    for (int k = 0; k < 20000; ++k) SimulationStep();
    benchmark::DoNotOptimize(Model.CarPos);
  }
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_WholeRun20000Steps)->Unit(benchmark::kMicrosecond);
}  // namespace
