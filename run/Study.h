#pragma once
// Many runs, each a sweep's --summary alone: a study, whose settings are read from CSV, one run a
// line, and a grid, every combination of settings given as ranges. The runs go to worker threads
// and their lines come out in order, each as soon as it and every one before it are done.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SliderSettings.h"
#include "Sweep.h"
#include "WriteOut.h"

namespace quenlith {

// The processors this process may run on (sched_getaffinity), at least 1: --jobs's default.
int UsableProcessors();

// Runs `count` runs on `jobs` threads, the `index`th appending its text to the string it is
// given, and hands the texts to `write` in index order, as soon as each and every one before it
// are done; the runs never get more than a few per thread ahead of what is written. A run that
// returns false, or a write that does, stops the rest: no run starts after it, and every thread
// has ended when this returns false. Where no thread can be started the runs are made here,
// one by one.
bool RunInOrder(std::uint64_t count, int jobs, const std::function<bool(std::uint64_t index, std::string& text)>& run,
                const TextSink& write);

// A setting given as a range FROM:TO:STEP, in units of its last decimal (its value times
// 10^Decimals, sign and all: -10.0 is -100): From, From + Step, ... up to To at most.
struct SettingSpan {
  std::size_t Setting;  // in SliderSettings
  std::int64_t From, To, Step;
  std::int64_t Values() const { return (To - From) / Step + 1; }
};

// FROM:TO:STEP read for `setting`; empty, with the reason in `refusal`, unless FROM and TO are
// values the slider takes, FROM no more than TO, and STEP a positive whole number of its steps.
// TO need not be a step from FROM: the values stop at the last one short of it, as seq's do.
std::optional<SettingSpan> SpanOf(std::size_t setting, std::string_view text, std::string& refusal);

// Every combination of the spans over `base`, the first span (in --help's order) varying
// slowest.
class Grid {
 public:
  Grid(const FixedControlPanel& base, std::vector<SettingSpan> spans);
  // How many runs, or the largest count an std::uint64_t holds if there are more: a grid that
  // large never ends, and its every index below that count is a combination of its own.
  std::uint64_t Runs() const { return Count; }
  FixedControlPanel At(std::uint64_t index) const;

 private:
  FixedControlPanel Base;
  std::vector<SettingSpan> Spans;
  std::uint64_t Count = 1;
};

// A study's runs as read, or why it is refused.
struct StudyInput {
  std::vector<FixedControlPanel> Runs;
  // "NAME:LINE: why", empty when read.
  std::string Refusal;
};

// The CSV `text` of a study, shown in a refusal as `name`. Its first line names columns, each a
// setting's option without its dashes (pos-gain,vel-gain,...), each once, in any order; a
// setting without a column takes its default. Each further line is one run, a value for every
// column as the option takes it. A byte-order mark that starts the text is dropped, and so is
// a '\r' that ends a line; empty lines at the end are no runs, an empty line before a run is
// refused. A field may be quoted as RFC 4180 has it ("0.4", a doubled '"' for one within),
// on one line; its value is then what the quotes hold.
StudyInput ReadStudy(std::string_view text, std::string_view name);

// The summary's header, then each run's lines of `each` at its settings, in order, made on
// `jobs` threads: every run's lines as --sweep --summary writes them for its settings alone.
bool RunStudy(const std::vector<FixedControlPanel>& runs, const SweepRunSettings& each, int jobs,
              const TextSink& write);
bool RunGrid(const Grid& grid, const SweepRunSettings& each, int jobs, const TextSink& write);

}  // namespace quenlith
