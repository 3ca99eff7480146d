#pragma once
// The numbers behind a sweep, one row per tick: the model's state after the tick's step and
// the parameters that step used, filled by the same tick that draws, and written as CSV.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quenlith {

struct SweepRow {
  int Sweep;  // 1 for the first sweep of a run of several
  int Tick;   // 1 for the first step of its sweep
  double CarPos, CarVel, CarAccel, VelEst, PedalForce, BrakeForce, LimitExcess;
  double PosGain, VelGain, AccelGain, CarMass, PosRef, InitialSpeed, AccelLimitGain, AccelLimitRef;
};

// The rows of the sweep running now. Storage for the longest sweep is taken once, at the first
// sweep, so that a tick never waits on the record growing.
class SweepRecord {
 public:
  // A sweep has been reset: the rows so far go, the sweep count goes up.
  void BeginSweep();
  // The model as the step just left it.
  void AddStep();

  const std::vector<SweepRow>& Rows() const { return Kept; }
  int Sweep() const { return Sweeps; }

 private:
  std::vector<SweepRow> Kept;
  int Sweeps = 0;
};

// The CSV's header line, '\n' included.
std::string CsvHeader();
// Appends one line per row: '.' as the decimal point whatever the locale, each number in the
// shortest form that reads back as the same double.
void AppendCsvRows(std::string& out, std::span<const SweepRow> rows);

}  // namespace quenlith
