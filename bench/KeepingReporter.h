#pragma once
// A console reporter that also keeps every run, for the figures computed after the runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenlith::bench {

// The console output as usual (in colour only on a terminal), and every successful run kept by
// its benchmark's name (with its arguments, "BM_X/w:1280", where it has some), each repetition
// of it.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  KeepingReporter() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (const auto Failure = FailureOf(run)) {
        Failed.push_back(run.run_name.function_name + ": " + *Failure);
      } else if (run.run_type == Run::RT_Iteration) {
        const std::string& args = run.run_name.args;
        Runs[run.run_name.function_name + (args.empty() ? "" : "/" + args)].push_back(run);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The repetition with the median time per iteration: on a shared machine the one least
  // likely to be an outlier. Null when the benchmark did not run.
  const Run* Find(const std::string& name) const {
    const auto found = Runs.find(name);
    if (found == Runs.end() || found->second.empty()) return nullptr;
    std::vector<const Run*> sorted;
    for (const Run& run : found->second) sorted.push_back(&run);
    std::sort(sorted.begin(), sorted.end(),
              [](const Run* a, const Run* b) { return SecondsPerIteration(*a) < SecondsPerIteration(*b); });
    return sorted[(sorted.size() - 1) / 2];
  }

  // The repetitions' times per iteration, fastest first.
  std::vector<double> Spread(const std::string& name) const {
    std::vector<double> seconds;
    if (const auto found = Runs.find(name); found != Runs.end())
      for (const Run& run : found->second) seconds.push_back(SecondsPerIteration(run));
    std::sort(seconds.begin(), seconds.end());
    return seconds;
  }

  // Seconds per iteration (the manual time where the benchmark set one).
  static double SecondsPerIteration(const Run& run) {
    return run.iterations > 0 ? run.real_accumulated_time / static_cast<double>(run.iterations) : NAN;
  }

  static double CpuSecondsPerIteration(const Run& run) {
    return run.iterations > 0 ? run.cpu_accumulated_time / static_cast<double>(run.iterations) : NAN;
  }

  static double Counter(const Run& run, const std::string& name) {
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? NAN : found->second.value;
  }

  // Why a run did not complete, or nothing. Google Benchmark 1.8 replaced the run's
  // error_occurred/error_message with skipped/skip_message; both are public fields of Run.
  template <class R>
  static std::optional<std::string> FailureOf(const R& run) {
    if constexpr (requires { run.skipped; }) {
      if (!run.skipped) return std::nullopt;
      return std::string(run.skip_message);
    } else {
      if (!run.error_occurred) return std::nullopt;
      return std::string(run.error_message);
    }
  }

  std::map<std::string, std::vector<Run>> Runs;
  std::vector<std::string> Failed;
};

}  // namespace quenlith::bench
