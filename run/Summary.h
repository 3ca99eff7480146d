#pragma once
// A sweep's figures, read from its rows: where the car first stood still and how far from the
// target, its peak deceleration, how long it was past the deceleration limit, where it ended,
// and where the window drew its BRAKE START and CREEP START markers. One CSV line per sweep,
// the sliders its reset read first, written as the command line writes them.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "SliderSettings.h"
#include "SweepRecord.h"

namespace quenlith {

// The summary's columns, each declared here once: its name, its unit, what it holds and the
// tick CSV's columns it is read from. The header, every line and the README's table follow
// from these.
struct SummaryColumn {
  std::string_view Name;
  Unit Of;
  std::string_view Meaning;
  std::string_view From;  // the tick CSV's columns, comma-separated
};

// The figures, after the sweep's number and its settings.
inline constexpr std::size_t FigureCount = 11;

// The sweep, then one column per setting named by its option (in --help's order), then the
// figures.
inline constexpr std::array<SummaryColumn, 1 + SliderCount + FigureCount> SummaryColumns = [] {
  std::array<SummaryColumn, 1 + SliderCount + FigureCount> Columns{};
  Columns[0] = {"sweep", Units::None, "The sweep, 1 for the first", "sweep"};
  for (std::size_t i = 0; i < SliderCount; ++i) {
    const detail::ParameterLabel& p = detail::LabelOf(SliderSettings[i].Control);
    Columns[1 + i] = {SliderSettings[i].Option, p.Of, p.Meaning, p.Name};
  }
  const std::array<SummaryColumn, FigureCount> Figures{{
      {"StopTime_s", Units::Seconds,
       "When the car first stands still: time_s of the first tick with CarVel 0; empty if it never does",
       "time_s,CarVel"},
      {"StopPos", Units::Metres, "Where it stands then: CarPos at that tick; empty if it never stands still",
       "CarPos,CarVel"},
      {"StopError", Units::Metres,
       "StopPos - PosRef at that tick: positive past the target; empty if it never stands still",
       "CarPos,PosRef,CarVel"},
      {"PeakDecel", Units::MetresPerSecondSquared, "The largest deceleration: the largest -CarAccel (0, not -0)",
       "CarAccel"},
      {"PeakDecelTime_s", Units::Seconds, "When it is first reached: time_s of the first tick at that deceleration",
       "time_s,CarAccel"},
      {"OverLimit_s", Units::Seconds,
       "How long the deceleration was past its limit: the ticks with CarAccel < AccelLimitRef, × 0.003",
       "CarAccel,AccelLimitRef"},
      {"FinalPos", Units::Metres, "Where the car is at the sweep's last tick: CarPos then", "CarPos"},
      {"BrakeStartTick", Units::None,
       "The tick at which the window draws BRAKE START: its first plotted point (ticks 1, 11, 21, ...) with "
       "PedalForce > 0.5; empty if it draws none",
       "tick,PedalForce"},
      {"BrakeStartPos", Units::Metres, "CarPos at that tick", "CarPos"},
      {"CreepStartTick", Units::None,
       "The tick at which the window draws CREEP START: the first plotted point more than 10 ticks after BRAKE "
       "START with PedalForce < 2; empty if it draws none",
       "tick,PedalForce"},
      {"CreepStartPos", Units::Metres, "CarPos at that tick", "CarPos"},
  }};
  for (std::size_t i = 0; i < FigureCount; ++i) Columns[1 + SliderCount + i] = Figures[i];
  return Columns;
}();

// The summary's header line, '\n' included.
std::string SummaryHeader();

// Appends the sweep's one line, '\n' included: the settings its reset read, then its figures.
void AppendSummaryLine(std::string& out, const RecordedSweep& sweep);

}  // namespace quenlith
