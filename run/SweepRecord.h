#pragma once
// The numbers behind a sweep, one row per tick: the model's state after the tick's step and
// the parameters that step used, filled by the same tick that draws, and written as CSV.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Display.h"
#include "Model.h"

namespace quenlith {

// The CSV's columns, each declared here once: its name, its unit, what it holds and, for the
// model's, the field of the model it is read from after the tick's step. The header, every row
// and the README's table follow from these.
struct CsvColumn {
  std::string_view Name;
  Unit Of;
  std::string_view Meaning;
  double ModelState::*Field;  // none for the three that count
};

// Where the row stands: written from the row's counts, not from the model.
inline constexpr std::array<CsvColumn, 3> CountColumns{{
    {"sweep", Units::None, "The sweep, 1 for the first", nullptr},
    {"tick", Units::None, "The step within its sweep, 1 for the first", nullptr},
    {"time_s", Units::Seconds, "Tick × 0.003", nullptr},
}};

// The model's state after the step, then the parameters that step used, one for each slider in
// the order the sweep reset labels them.
inline constexpr std::size_t StateColumnCount = 7;
inline constexpr std::array<CsvColumn, StateColumnCount + SliderCount> ModelColumns = [] {
  std::array<CsvColumn, StateColumnCount + SliderCount> Columns{{
      {"CarPos", Units::Metres, "Distance travelled since the run began", &ModelState::CarPos},
      {"CarVel", Units::MetresPerSecond, "The car's speed", &ModelState::CarVel},
      {"CarAccel", Units::MetresPerSecondSquared, "Its acceleration (negative when braking)", &ModelState::CarAccel},
      {"VelEst", Units::MetresPerSecond, "The filtered speed estimate the velocity loop uses", &ModelState::VelEst},
      {"PedalForce", Units::PedalUnits, "The brake pedal", &ModelState::PedalForce},
      {"BrakeForce", Units::Newtons, "The brake's force", &ModelState::BrakeForce},
      {"LimitExcess", Units::MetresPerSecondSquared, "How far the deceleration is past its limit, filtered",
       &ModelState::LimitExcess},
  }};
  for (std::size_t i = 0; i < SliderCount; ++i) {
    const detail::ParameterLabel& p = detail::ParameterLabels[i];
    Columns[StateColumnCount + i] = {p.Name, p.Of, p.Meaning, p.Parameter};
  }
  return Columns;
}();

struct SweepRow {
  int Sweep;                                       // 1 for the first sweep of a run of several
  int Tick;                                        // 1 for the first step of its sweep
  std::array<double, ModelColumns.size()> Values;  // in the order of ModelColumns
};

// Rows are kept in blocks of this many, each allocated once and kept for the next sweep.
inline constexpr std::size_t RowsPerBlock = 512;
using SweepRowBlock = std::array<SweepRow, RowsPerBlock>;

// The rows of a sweep as they stood when taken. They stay so while the record goes on: taking
// them copies no row, so a tick never waits on it, and they can be read on another thread.
class SweepRows {
 public:
  std::size_t size() const { return Count; }
  const SweepRow& operator[](std::size_t row) const { return (*Blocks[row / RowsPerBlock])[row % RowsPerBlock]; }
  // Each run of rows that lie together, in order.
  template <class Visit>
  bool ForEachRun(Visit visit) const {
    for (std::size_t b = 0; b < Blocks.size(); ++b)
      if (!visit(std::span<const SweepRow>(Blocks[b]->data(), std::min(RowsPerBlock, Count - b * RowsPerBlock))))
        return false;
    return true;
  }

 private:
  friend class SweepRecord;
  std::vector<std::shared_ptr<const SweepRowBlock>> Blocks;
  std::size_t Count = 0;
};

// A slider's handler run between two ticks of a sweep, after `Row` of its rows: what it drew
// follows from the slider and its position alone.
struct HandledMove {
  std::size_t Row;
  Slider Control;
  int Position;
};

// What a sweep's drawing takes over from the one before it: its first point erases the car at
// its last column, and the pedal trace's first segment starts at its last row. The row is kept
// as its rise above the chart's zero line, so that it holds at another height too.
struct CarriedOver {
  std::int16_t CarX = 0;
  bool Plotted = false;              // a point was drawn before: the rise holds
  std::int16_t PedalRise = 0;        // the zero line's row minus the pedal trace's last row
  std::int16_t PedalTracePrevY = 0;  // as it was, where nothing was drawn before
};

// Everything a sweep's drawing came from: the sliders its reset read, what it took over, its
// rows and the handlers run among them. Drawing these again gives its picture at any size.
struct RecordedSweep {
  std::array<int, SliderCount> StartPositions{};
  CarriedOver Carried;
  SweepRows Rows;
  std::vector<HandledMove> Moves;
  // Which sweep reset began it, counting every one (a sweep restarted before its first step
  // too), so that a drawing of it can tell whether it is still the sweep running.
  std::uint64_t Reset = 0;
};

// The record of the sweep running now, and of the last one that ran to its end.
class SweepRecord {
 public:
  enum class Ending { Whole, Cut };
  // A sweep reset has run, reading `panel`, over a display record that was `before` it: the
  // next sweep begins. The one before becomes the last whole sweep if it ran to its end. A sweep
  // reset again before its first step is the same sweep begun anew, not another.
  // `chartWidth`: the chart's width as the sweep begins, which sets its length.
  void BeginSweep(const ControlPanel& panel, Ending previous, const DisplayState& before, int chartWidth = 0);
  // The model as the step just left it.
  void AddStep(const ModelState& model);
  // A slider's handler has drawn, between this sweep's last row and its next.
  void AddMove(Slider slider, int position);

  SweepRows Taken() const;
  RecordedSweep Recorded() const;
  // Empty until a sweep has ended.
  const RecordedSweep& LastWhole() const { return Last; }
  std::size_t size() const { return Count; }
  int Sweep() const { return Sweeps; }
  std::uint64_t Resets() const { return ResetCount; }
  std::span<const HandledMove> Moves() const { return Handled; }
  // The sliders and the chart's width the sweep running now began with.
  const std::array<int, SliderCount>& Positions() const { return StartPositions; }
  int Width() const { return StartWidth; }

  // Whether a run without a window, from its first sweep, repeats the sweep running now: it does
  // when every sweep before this one began from the same sliders at the same chart width, ran to
  // its end and had no handler run in it, and none has run in this one so far. The run's first
  // sweeps carry their car's acceleration and limit excess into the next, so each counts.
  enum class Repeat { Possible, MovedThisSweep, EarlierSweepsDiffer };
  Repeat Repeatable() const;

 private:
  // A block a reader still held when its sweep ended comes back here once the reader lets it
  // go, for the next sweep that is short of blocks. The last whole sweep's blocks serve the
  // next sweep, so only a few are kept here.
  struct BlockPool {
    std::mutex Lock;
    std::vector<std::unique_ptr<SweepRowBlock>> Free;
  };
  std::shared_ptr<SweepRowBlock> NewBlock();

  // Rows already taken stay in their blocks; a block is written again only when nothing else
  // holds it.
  std::vector<std::shared_ptr<SweepRowBlock>> Blocks;
  std::shared_ptr<BlockPool> Pool = std::make_shared<BlockPool>();
  std::size_t Count = 0;
  int Sweeps = 0;
  std::uint64_t ResetCount = 0;
  std::array<int, SliderCount> StartPositions{};
  CarriedOver Carried;
  bool Stepped = false;
  std::vector<HandledMove> Handled;
  RecordedSweep Last;
  int StartWidth = 0;
  std::array<int, SliderCount> FirstPositions{};
  int FirstWidth = 0;
  bool EarlierAlike = true;
};

// The CSV's header line, '\n' included.
std::string CsvHeader();
// Appends one line per row: '.' as the decimal point whatever the locale, each number in the
// shortest form that reads back as the same double.
void AppendCsvRows(std::string& out, std::span<const SweepRow> rows);
// A number as the CSV writes it: the shortest text that reads back as the same double, '.'
// whatever the locale.
void AppendNumber(std::string& out, double value);
// The time of `ticks` steps as the CSV's time_s writes it: the exact decimal it is, 0.009 and not
// 3 times the double nearest 0.003; also the shortest text of the double nearest it, written
// without a floating-point conversion.
void AppendTickTime(std::string& out, long long ticks);
// The CSV lines of `rows` handed to `write` a block at a time; false, at once, when `write`
// returns false.
bool WriteCsvRows(const SweepRows& rows, const std::function<bool(std::string_view)>& write);

}  // namespace quenlith
