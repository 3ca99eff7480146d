// What a sweep's figures and a study cost. One default sweep with --summary against the model's
// own sweep (the same RunTick loop on a BlankCanvas, with no CSV and no figures) and against a
// bare SimulationStep loop of as many steps, by turns, medians of the rounds. Then a study of
// QUENLITH_BENCH_STUDY_RUNS runs (10,000) on 1, 2, ... up to as many jobs as the machine has
// processors, each against jobs x one run's speed.
//
//   study_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Figures.h"
#include "Run.h"

namespace {
using namespace quenlith;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Kept so that no loop is optimised away.
volatile double Sink = 0;

// The bare model: the run started as the sweep reset starts it, then the steps alone.
double BareSteps(int ticks) {
  Simulation Sim;
  BlankCanvas Canvas(1280, NormalClientHeight);
  const FixedControlPanel Panel;
  const auto Start = Clock::now();
  SweepReset(Sim.Drawing(), Canvas, Panel);
  for (int t = 0; t < ticks; ++t) SimulationStep(Sim.Model);
  Sink = Sim.Model.CarPos;
  return Seconds(Clock::now() - Start);
}

// The model's own sweep as --sweep runs it, with no CSV and no figures; returns its ticks.
double OwnSweep(int& ticks) {
  Simulation Sim;
  BlankCanvas Canvas(1280, NormalClientHeight);
  const FixedControlPanel Panel;
  Sim.RunControl.SweepResetPending = true;
  ticks = 0;
  const auto Start = Clock::now();
  do {
    RunTick(Sim, Canvas, Panel);
    ++ticks;
  } while (Sim.Display.TickCount != 0);
  const double Took = Seconds(Clock::now() - Start);
  Sink = Sim.Model.CarPos;
  return Took;
}

double SummaryRun() {
  SweepRunSettings Settings;
  Settings.Summary = true;
  std::size_t Bytes = 0;
  const auto Start = Clock::now();
  RunSweeps(Settings, [&Bytes](std::string_view text) {
    Bytes += text.size();
    return true;
  });
  const double Took = Seconds(Clock::now() - Start);
  Sink = static_cast<double>(Bytes);
  return Took;
}

}  // namespace

int main(int argc, char** argv) {
  const int Rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const char* RunsText = std::getenv("QUENLITH_BENCH_STUDY_RUNS");
  const int StudyRuns = RunsText && *RunsText ? std::max(1, std::atoi(RunsText)) : 10000;
  bench::FigureTable Table;

  std::vector<double> Bare, Own, Summary;
  int Ticks = 0;
  // One of each first, to warm the caches and the allocator.
  OwnSweep(Ticks);
  SummaryRun();
  for (int r = 0; r < Rounds; ++r) {
    Own.push_back(OwnSweep(Ticks));
    Bare.push_back(BareSteps(Ticks));
    Summary.push_back(SummaryRun());
  }
  const double OwnMs = Median(Own) * 1e3, BareMs = Median(Bare) * 1e3, SummaryMs = Median(Summary) * 1e3;
  Table.Add("8 one --summary run, default sweep (" + std::to_string(Ticks) + " ticks): ms, median of " +
                std::to_string(Rounds),
            bench::Format("%.2f ms; the model's own sweep %.2f ms, bare SimulationStep loop %.2f ms", SummaryMs, OwnMs,
                          BareMs),
            "-");
  Table.Add("8 one --summary run / the model's own sweep (RunTick on a BlankCanvas, no CSV)",
            bench::Format("%.3f x", SummaryMs / OwnMs), "<= 1.2 x");
  Table.Add("8 one --summary run / a bare SimulationStep loop", bench::Format("%.2f x", SummaryMs / BareMs), "-");

  // The study: distinct settings, each line a run of its own.
  std::vector<FixedControlPanel> Runs;
  for (int i = 0; i < StudyRuns; ++i) {
    FixedControlPanel p;
    p.SetPosition(Slider::pgain, 200 + i % 800);
    p.SetPosition(Slider::Cmass, 1000 + 500 * (i / 800 % 7));
    p.SetPosition(Slider::SetAccelRef, 30 + i / 5600 * 10);
    Runs.push_back(p);
  }
  SweepRunSettings Each;
  Each.Summary = true;
  const double OneRunSpeed = 1 / Median(Summary);
  const int Processors = UsableProcessors();
  for (int Jobs = 1; Jobs <= Processors; ++Jobs) {
    std::size_t Bytes = 0;
    const auto Start = Clock::now();
    const bool Ran = RunStudy(Runs, Each, Jobs, [&Bytes](std::string_view text) {
      Bytes += text.size();
      return true;
    });
    const double Took = Seconds(Clock::now() - Start);
    if (!Ran) {
      std::fprintf(stderr, "study_bench: the study did not run\n");
      return 1;
    }
    const double Speed = StudyRuns / Took;
    Table.Add(bench::Format("8 study of %d runs, %d job%s: runs per second; / (jobs x one run's speed, %.1f)",
                            StudyRuns, Jobs, Jobs == 1 ? "" : "s", OneRunSpeed),
              bench::Format("%.1f (%.1f s); %.3f x", Speed, Took, Speed / (Jobs * OneRunSpeed)), ">= 0.8 x");
  }
  char Load[64] = "?";
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (!std::fgets(Load, sizeof Load, f)) Load[0] = '\0';
    std::fclose(f);
  }
  Table.Note(bench::Format("%d processors usable; load average at the end %.14s", Processors, Load));
  Table.Print("study_bench: --summary and --study");
  return 0;
}
