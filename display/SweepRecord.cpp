#include "SweepRecord.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>

#include "Geometry.h"
#include "Model.h"

namespace quenlith {

namespace {

// Column name and what it reads of a row, in the file's order after sweep, tick and time_s.
struct Column {
  std::string_view Name;
  double SweepRow::*Field;
};

constexpr std::array<Column, 15> Columns{{
    {"CarPos", &SweepRow::CarPos},
    {"CarVel", &SweepRow::CarVel},
    {"CarAccel", &SweepRow::CarAccel},
    {"VelEst", &SweepRow::VelEst},
    {"PedalForce", &SweepRow::PedalForce},
    {"BrakeForce", &SweepRow::BrakeForce},
    {"LimitExcess", &SweepRow::LimitExcess},
    {"PosGain", &SweepRow::PosGain},
    {"VelGain", &SweepRow::VelGain},
    {"AccelGain", &SweepRow::AccelGain},
    {"CarMass", &SweepRow::CarMass},
    {"PosRef", &SweepRow::PosRef},
    {"InitialSpeed", &SweepRow::InitialSpeed},
    {"AccelLimitGain", &SweepRow::AccelLimitGain},
    {"AccelLimitRef", &SweepRow::AccelLimitRef},
}};

// std::to_chars never uses the locale, and without a precision it writes the shortest text
// that reads back as the same value.
template <class Number>
void Append(std::string& out, Number value) {
  std::array<char, 32> Text;
  const auto [End, Failed] = std::to_chars(Text.data(), Text.data() + Text.size(), value);
  out.append(Text.data(), static_cast<std::size_t>(End - Text.data()));
}

}  // namespace

void SweepRecord::BeginSweep() {
  if (Kept.capacity() == 0) Kept.reserve(static_cast<std::size_t>(detail::LongestSweep));
  Kept.clear();
  ++Sweeps;
}

void SweepRecord::AddStep() {
  const ModelState& m = Model;
  Kept.push_back({Sweeps, static_cast<int>(Kept.size()) + 1, m.CarPos, m.CarVel, m.CarAccel, m.VelEst, m.PedalForce,
                  m.BrakeForce, m.LimitExcess, m.PosGain, m.VelGain, m.AccelGain, m.CarMass, m.PosRef, m.InitialSpeed,
                  m.AccelLimitGain, m.AccelLimitRef});
}

std::string CsvHeader() {
  std::string Header = "sweep,tick,time_s";
  for (const Column& c : Columns) {
    Header += ',';
    Header += c.Name;
  }
  return Header + '\n';
}

void AppendCsvRows(std::string& out, const std::vector<SweepRow>& rows) {
  for (const SweepRow& r : rows) {
    Append(out, r.Sweep);
    out += ',';
    Append(out, r.Tick);
    out += ',';
    // The exact decimal time, rounded once: 0.009, not 3 times the double nearest 0.003.
    Append(out, static_cast<double>(r.Tick) * StepMilliseconds / 1000.0);
    for (const Column& c : Columns) {
      out += ',';
      Append(out, r.*c.Field);
    }
    out += '\n';
  }
}

}  // namespace quenlith
