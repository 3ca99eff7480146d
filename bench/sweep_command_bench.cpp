// `quenlith --sweep` as a script runs it: the whole process for one default sweep, from the
// spawn to its exit with the CSV written (to a file, and to a pipe read to its end) or its
// picture drawn with no display and written as a PNG, beside
// the parts of it that run in process (the sweep itself, and the sweep with its CSV text), and
// beside its floors: the same sweep written by a program with no command line and no Qt, and
// `--version` beside a C++ program that links only the C++ library and prints a line.
//
//   sweep_command_bench [benchmark options] [program]
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "Figures.h"
#include "KeepingReporter.h"
#include "Sweep.h"

extern char** environ;

namespace {
using namespace quenlith;

std::string Program = QUENLITH_PROGRAM;
const std::string VersionFloor = QUENLITH_VERSION_FLOOR;
const std::string SweepFloor = QUENLITH_SWEEP_FLOOR;
const std::string Output = [] {
  const char* Dir = std::getenv("TMPDIR");
  return std::string(Dir && *Dir ? Dir : "/tmp") + "/quenlith-sweep-bench.csv";
}();

// Runs the program with `arguments`, its standard output into `out` (a descriptor to read, or
// -1 for /dev/null); false if it could not start or did not exit with 0.
bool RunToEnd(const std::vector<std::string>& arguments, bool readOutput, std::size_t* bytes,
              const std::string& program = Program) {
  std::string Path = program;
  std::vector<char*> Argv{Path.data()};
  std::vector<std::string> Kept = arguments;
  for (std::string& a : Kept) Argv.push_back(a.data());
  Argv.push_back(nullptr);
  int Pipe[2] = {-1, -1};
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  if (readOutput) {
    if (pipe(Pipe) != 0) return false;
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
  } else {
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  pid_t Child = 0;
  const int Spawned = posix_spawn(&Child, Path.c_str(), &Actions, nullptr, Argv.data(), environ);
  posix_spawn_file_actions_destroy(&Actions);
  std::size_t Read = 0;
  if (readOutput) {
    close(Pipe[1]);
    if (Spawned == 0) {
      static char Buffer[1 << 16];
      for (ssize_t n; (n = read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Read += static_cast<std::size_t>(n);
    }
    close(Pipe[0]);
  }
  if (Spawned != 0) return false;
  int Status = 0;
  if (waitpid(Child, &Status, 0) != Child) return false;
  if (bytes) *bytes = Read;
  return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

void BM_SweepCommandToFile(benchmark::State& state) {
  for (auto _ : state)
    if (!RunToEnd({"--sweep", "--output", Output}, false, nullptr)) state.SkipWithError("the program failed");
  std::remove(Output.c_str());
}
BENCHMARK(BM_SweepCommandToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9);

// The same sweep written to the same file the same way, by a program that is nothing else.
void BM_SweepFloorToFile(benchmark::State& state) {
  for (auto _ : state)
    if (!RunToEnd({Output}, false, nullptr, SweepFloor)) state.SkipWithError("the floor program failed");
  std::remove(Output.c_str());
}
BENCHMARK(BM_SweepFloorToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9);

// The same sweep's picture, 1280 x 900, drawn with no display and written as a PNG file.
const std::string Picture = Output.substr(0, Output.size() - 3) + "png";
void BM_PictureCommandToFile(benchmark::State& state) {
  for (auto _ : state)
    if (!RunToEnd({"--sweep", "--picture", Picture, "--height", "900"}, false, nullptr))
      state.SkipWithError("the program failed");
  std::remove(Picture.c_str());
}
BENCHMARK(BM_PictureCommandToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9);

void BM_SweepCommandToPipe(benchmark::State& state) {
  std::size_t Bytes = 0;
  for (auto _ : state)
    if (!RunToEnd({"--sweep"}, true, &Bytes)) state.SkipWithError("the program failed");
  state.counters["bytes"] = static_cast<double>(Bytes);
}
BENCHMARK(BM_SweepCommandToPipe)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// The program's start and end alone: --version loads the same libraries and parses the same
// command line.
void BM_VersionCommand(benchmark::State& state) {
  for (auto _ : state)
    if (!RunToEnd({"--version"}, false, nullptr)) state.SkipWithError("the program failed");
}
BENCHMARK(BM_VersionCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9);

void BM_VersionFloor(benchmark::State& state) {
  for (auto _ : state)
    if (!RunToEnd({}, false, nullptr, VersionFloor)) state.SkipWithError("the floor program failed");
}
BENCHMARK(BM_VersionFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9);

void BM_SweepInProcess(benchmark::State& state) {
  const SweepRunSettings Settings;
  std::size_t Bytes = 0;
  for (auto _ : state) {
    Bytes = 0;
    RunSweeps(Settings, [&Bytes](std::string_view text) {
      Bytes += text.size();
      benchmark::DoNotOptimize(text.data());
      return true;
    });
  }
  state.counters["bytes"] = static_cast<double>(Bytes);
}
BENCHMARK(BM_SweepInProcess)->Unit(benchmark::kMillisecond)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  using quenlith::bench::Format;
  benchmark::Initialize(&argc, argv);
  if (argc > 1) Program = argv[1];
  quenlith::bench::KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  quenlith::bench::FigureTable figures;
  const auto Median = [&](const char* name, const char* figure, const char* target) {
    if (const auto* run = reporter.Find(name)) {
      const std::vector<double> spread = reporter.Spread(name);
      figures.Add(figure,
                  Format("%.1f ms (median of %zu runs, %.1f-%.1f)", 1e3 * reporter.SecondsPerIteration(*run),
                         spread.size(), 1e3 * spread.front(), 1e3 * spread.back()),
                  target);
    }
  };
  Median("BM_SweepCommandToFile", "7 --sweep, one default sweep to a file: whole process", "<= 50 ms");
  Median("BM_SweepCommandToPipe", "  --sweep to a pipe read to its end: whole process", "<= 50 ms");
  Median("BM_VersionCommand", "  of which start and exit (--version)", "-");
  Median("BM_SweepInProcess", "  of which the sweep and its CSV text, in process", "-");
  // Ratios of medians from this one run.
  const auto Ratio = [&](const char* name, const char* floor, const char* figure, const char* target) {
    const auto* Run = reporter.Find(name);
    const auto* Floor = reporter.Find(floor);
    if (!Run || !Floor) return;
    const double Ms = 1e3 * reporter.SecondsPerIteration(*Run), FloorMs = 1e3 * reporter.SecondsPerIteration(*Floor);
    figures.Add(figure, Format("%.2f x (%.2f / %.2f ms)", Ms / FloorMs, Ms, FloorMs), target);
  };
  Ratio("BM_VersionCommand", "BM_VersionFloor", "  --version / a C++ program linking only libstdc++", "<= 1.5 x");
  Ratio("BM_SweepCommandToFile", "BM_SweepFloorToFile",
        "  --sweep --output FILE / the same sweep by a program without Qt", "<= 1.2 x");
  Ratio("BM_PictureCommandToFile", "BM_SweepCommandToFile",
        "  --sweep --picture FILE.png --height 900 / --sweep --output FILE", "<= 2 x");
  figures.Print("sweep_command_bench");
  return reporter.Failed.empty() && !figures.Empty() ? 0 : 1;
}
