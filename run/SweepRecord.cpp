#include "SweepRecord.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "Model.h"

namespace quenlith {

namespace {

// Column name and what it reads of a row, in the file's order after sweep, tick and time_s.
struct Column {
  std::string_view Name;
  double SweepRow::*Field;
};

// The model's state after the step, then the parameters the step used.
constexpr std::array<Column, 7> StateColumns{{
    {"CarPos", &SweepRow::CarPos},
    {"CarVel", &SweepRow::CarVel},
    {"CarAccel", &SweepRow::CarAccel},
    {"VelEst", &SweepRow::VelEst},
    {"PedalForce", &SweepRow::PedalForce},
    {"BrakeForce", &SweepRow::BrakeForce},
    {"LimitExcess", &SweepRow::LimitExcess},
}};
constexpr std::array<Column, 8> ParameterColumns{{
    {"PosGain", &SweepRow::PosGain},
    {"VelGain", &SweepRow::VelGain},
    {"AccelGain", &SweepRow::AccelGain},
    {"CarMass", &SweepRow::CarMass},
    {"PosRef", &SweepRow::PosRef},
    {"InitialSpeed", &SweepRow::InitialSpeed},
    {"AccelLimitGain", &SweepRow::AccelLimitGain},
    {"AccelLimitRef", &SweepRow::AccelLimitRef},
}};

bool SameParameters(const SweepRow& a, const SweepRow& b) {
  // Bit for bit, so that 0 and -0 are told apart as the text tells them.
  for (const Column& c : ParameterColumns)
    if (std::memcmp(&(a.*c.Field), &(b.*c.Field), sizeof(double)) != 0) return false;
  return true;
}

// std::to_chars never uses the locale, and without a precision it writes the shortest text
// that reads back as the same value.
template <class Number>
void Append(std::string& out, Number value) {
  std::array<char, 32> Text;
  const auto [End, Failed] = std::to_chars(Text.data(), Text.data() + Text.size(), value);
  out.append(Text.data(), static_cast<std::size_t>(End - Text.data()));
}

// The time as the exact decimal it is, 0.009 and not 3 times the double nearest 0.003: also
// the shortest text of the double nearest it, written without a floating-point conversion.
void AppendSeconds(std::string& out, long long milliseconds) {
  Append(out, milliseconds / 1000);
  if (const long long Part = milliseconds % 1000; Part != 0) {
    char Digits[4] = {'.', static_cast<char>('0' + Part / 100), static_cast<char>('0' + Part / 10 % 10),
                      static_cast<char>('0' + Part % 10)};
    std::size_t Length = 4;
    while (Digits[Length - 1] == '0') --Length;
    out.append(Digits, Length);
  }
}

}  // namespace

void SweepRecord::BeginSweep() {
  for (std::shared_ptr<SweepRowBlock>& b : Blocks) {
    // A block another thread still reads is left to it; the next sweep gets a new one.
    if (b && b.use_count() > 1) b.reset();
  }
  // The reader's last use of a block comes before the rows written into it here.
  std::atomic_thread_fence(std::memory_order_acquire);
  Count = 0;
  ++Sweeps;
}

void SweepRecord::AddStep(const ModelState& m) {
  const std::size_t At = Count / RowsPerBlock;
  if (At == Blocks.size()) Blocks.emplace_back();
  // Not zeroed: its pages are touched row by row as the ticks fill it, not all in one tick.
  if (!Blocks[At]) Blocks[At].reset(new SweepRowBlock);
  (*Blocks[At])[Count % RowsPerBlock] = {Sweeps,         static_cast<int>(Count) + 1,
                                         m.CarPos,       m.CarVel,
                                         m.CarAccel,     m.VelEst,
                                         m.PedalForce,   m.BrakeForce,
                                         m.LimitExcess,  m.PosGain,
                                         m.VelGain,      m.AccelGain,
                                         m.CarMass,      m.PosRef,
                                         m.InitialSpeed, m.AccelLimitGain,
                                         m.AccelLimitRef};
  ++Count;
}

SweepRows SweepRecord::Taken() const {
  SweepRows Rows;
  Rows.Count = Count;
  const std::size_t Used = (Count + RowsPerBlock - 1) / RowsPerBlock;
  Rows.Blocks.assign(Blocks.begin(), Blocks.begin() + static_cast<std::ptrdiff_t>(Used));
  return Rows;
}

std::string CsvHeader() {
  std::string Header = "sweep,tick,time_s";
  for (const Column& c : StateColumns) Header.append(",").append(c.Name);
  for (const Column& c : ParameterColumns) Header.append(",").append(c.Name);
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
    AppendSeconds(out, static_cast<long long>(r.Tick) * StepMilliseconds);
    for (const Column& c : StateColumns) {
      out += ',';
      Append(out, r.*c.Field);
    }
    if (!ParametersOf || !SameParameters(*ParametersOf, r)) {
      Parameters.clear();
      for (const Column& c : ParameterColumns) {
        Parameters += ',';
        Append(Parameters, r.*c.Field);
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
