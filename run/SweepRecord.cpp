#include "SweepRecord.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "Model.h"

namespace quenlith {

namespace {

// Whether nothing but `block` holds it any more; if so, every reader's use of it comes before
// what the caller writes into it next. use_count() alone is a relaxed read. A copy made and
// dropped is a read-modify-write on the same count, acquiring what the last reader released when
// it let go; unlike a fence, the thread sanitizer sees that order too.
template <class Block>
bool Unshared(const std::shared_ptr<Block>& block) {
  if (block.use_count() != 1) return false;
  { const std::shared_ptr<Block> Acquired = block; }
  return true;
}

// Bit for bit, so that 0 and -0 are told apart as the text tells them.
bool SameParameters(const SweepRow& a, const SweepRow& b) {
  return std::memcmp(a.Values.data() + StateColumnCount, b.Values.data() + StateColumnCount,
                     SliderCount * sizeof(double)) == 0;
}

// std::to_chars never uses the locale, and without a precision it writes the shortest text
// that reads back as the same value.
template <class Number>
void Append(std::string& out, Number value) {
  std::array<char, 32> Text;
  const auto [End, Failed] = std::to_chars(Text.data(), Text.data() + Text.size(), value);
  out.append(Text.data(), static_cast<std::size_t>(End - Text.data()));
}

}  // namespace

void SweepRecord::BeginSweep(const ControlPanel& panel, Ending previous, const DisplayState& before, int chartWidth) {
  const bool Counted = Count > 0 || Sweeps == 0;
  // The sweep that ends here is one of the run's earlier sweeps from now on.
  if (Counted && Sweeps > 0 && (previous == Ending::Cut || !Handled.empty())) EarlierAlike = false;
  if (previous == Ending::Whole) {
    // The sweep's blocks become the last whole sweep's, and that one's, where no reader still
    // holds them, this sweep's: two sweeps' worth, the same blocks over and over.
    RecordedSweep Ended = Recorded();
    std::vector<std::shared_ptr<SweepRowBlock>> Reused;
    for (std::shared_ptr<const SweepRowBlock>& b : Last.Rows.Blocks)
      if (Unshared(b)) Reused.push_back(std::const_pointer_cast<SweepRowBlock>(std::move(b)));
    Last = std::move(Ended);
    Blocks = std::move(Reused);
  }
  for (std::shared_ptr<SweepRowBlock>& b : Blocks) {
    // A block another thread still reads is left to it; the next sweep gets a new one.
    if (b && !Unshared(b)) b.reset();
  }
  Count = 0;
  if (Counted) ++Sweeps;
  ++ResetCount;
  for (std::size_t s = 0; s < SliderCount; ++s) StartPositions[s] = panel.Position(static_cast<Slider>(s));
  StartWidth = chartWidth;
  if (Sweeps == 1) {
    FirstPositions = StartPositions;
    FirstWidth = chartWidth;
  } else if (StartPositions != FirstPositions || chartWidth != FirstWidth) {
    EarlierAlike = false;
  }
  Carried = {.CarX = before.CarX,
             .Plotted = Stepped,
             .PedalRise = static_cast<std::int16_t>(before.ChartBaseY - before.PedalTracePrevY),
             .PedalTracePrevY = before.PedalTracePrevY};
  // A sweep of very many handlers leaves no capacity behind for the rest.
  constexpr std::size_t KeptMoves = 4096;
  if (Handled.capacity() > KeptMoves)
    Handled = std::vector<HandledMove>();
  else
    Handled.clear();
}

void SweepRecord::AddMove(Slider slider, int position) { Handled.push_back({Count, slider, position}); }

SweepRecord::Repeat SweepRecord::Repeatable() const {
  if (!EarlierAlike) return Repeat::EarlierSweepsDiffer;
  return Handled.empty() ? Repeat::Possible : Repeat::MovedThisSweep;
}

RecordedSweep SweepRecord::Recorded() const { return {StartPositions, Carried, Taken(), Handled, ResetCount}; }

std::shared_ptr<SweepRowBlock> SweepRecord::NewBlock() {
  constexpr std::size_t Kept = 4;
  std::unique_ptr<SweepRowBlock> Block;
  {
    const std::lock_guard<std::mutex> Held(Pool->Lock);
    if (!Pool->Free.empty()) {
      Block = std::move(Pool->Free.back());
      Pool->Free.pop_back();
    }
  }
  // Not zeroed: its pages are touched row by row as the ticks fill it, not all in one tick.
  if (!Block) Block.reset(new SweepRowBlock);
  return std::shared_ptr<SweepRowBlock>(Block.release(), [Pool = Pool](SweepRowBlock* block) {
    std::unique_ptr<SweepRowBlock> Back(block);
    const std::lock_guard<std::mutex> Held(Pool->Lock);
    if (Pool->Free.size() < Kept) Pool->Free.push_back(std::move(Back));
  });
}

void SweepRecord::AddStep(const ModelState& m) {
  // Each sweep's first step draws a point.
  Stepped = true;
  const std::size_t At = Count / RowsPerBlock;
  if (At == Blocks.size()) Blocks.emplace_back();
  if (!Blocks[At]) Blocks[At] = NewBlock();
  SweepRow& Row = (*Blocks[At])[Count % RowsPerBlock];
  Row.Sweep = Sweeps;
  Row.Tick = static_cast<int>(Count) + 1;
  for (std::size_t c = 0; c < ModelColumns.size(); ++c) Row.Values[c] = m.*ModelColumns[c].Field;
  ++Count;
}

SweepRows SweepRecord::Taken() const {
  SweepRows Rows;
  Rows.Count = Count;
  const std::size_t Used = (Count + RowsPerBlock - 1) / RowsPerBlock;
  Rows.Blocks.assign(Blocks.begin(), Blocks.begin() + static_cast<std::ptrdiff_t>(Used));
  return Rows;
}

void AppendNumber(std::string& out, double value) { Append(out, value); }

void AppendTickTime(std::string& out, long long ticks) {
  const long long Milliseconds = ticks * StepMilliseconds;
  Append(out, Milliseconds / 1000);
  if (const long long Part = Milliseconds % 1000; Part != 0) {
    char Digits[4] = {'.', static_cast<char>('0' + Part / 100), static_cast<char>('0' + Part / 10 % 10),
                      static_cast<char>('0' + Part % 10)};
    std::size_t Length = 4;
    while (Digits[Length - 1] == '0') --Length;
    out.append(Digits, Length);
  }
}

std::string CsvHeader() {
  std::string Header;
  for (const CsvColumn& c : CountColumns) Header.append(Header.empty() ? "" : ",").append(c.Name);
  for (const CsvColumn& c : ModelColumns) Header.append(",").append(c.Name);
  return Header + '\n';
}

void AppendCsvRows(std::string& out, std::span<const SweepRow> rows) {
  // The parameters change only when a slider moves: their text is made once for each change.
  std::string Parameters;
  const SweepRow* ParametersOf = nullptr;
  for (const SweepRow& r : rows) {
    Append(out, r.Sweep);
    out += ',';
    Append(out, r.Tick);
    out += ',';
    AppendTickTime(out, r.Tick);
    for (std::size_t c = 0; c < StateColumnCount; ++c) {
      out += ',';
      Append(out, r.Values[c]);
    }
    if (!ParametersOf || !SameParameters(*ParametersOf, r)) {
      Parameters.clear();
      for (std::size_t c = StateColumnCount; c < ModelColumns.size(); ++c) {
        Parameters += ',';
        Append(Parameters, r.Values[c]);
      }
      ParametersOf = &r;
    }
    out += Parameters;
    out += '\n';
  }
}

bool WriteCsvRows(const SweepRows& rows, const std::function<bool(std::string_view)>& write) {
  std::string Text;
  return rows.ForEachRun([&](std::span<const SweepRow> run) {
    Text.clear();
    AppendCsvRows(Text, run);
    return write(Text);
  });
}

}  // namespace quenlith
