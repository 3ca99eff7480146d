#include "Summary.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Display.h"
#include "Model.h"

namespace quenlith {

namespace {

// A tick CSV column's place among a row's values, found by its name when the program is built.
consteval std::size_t ValueOf(std::string_view name) {
  for (std::size_t c = 0; c < ModelColumns.size(); ++c)
    if (ModelColumns[c].Name == name) return c;
  throw "no such column";
}

constexpr std::size_t CarPos = ValueOf("CarPos"), CarVel = ValueOf("CarVel"), CarAccel = ValueOf("CarAccel"),
                      PedalForce = ValueOf("PedalForce"), PosRef = ValueOf("PosRef"),
                      AccelLimitRef = ValueOf("AccelLimitRef");

}  // namespace

std::string SummaryHeader() {
  std::string Header;
  for (const SummaryColumn& c : SummaryColumns) Header.append(Header.empty() ? "" : ",").append(c.Name);
  return Header + '\n';
}

void AppendSummaryLine(std::string& out, const RecordedSweep& sweep) {
  const SweepRows& Rows = sweep.Rows;
  const SweepRow* Stop = nullptr;
  const SweepRow* Peak = nullptr;
  const SweepRow* BrakeStart = nullptr;
  const SweepRow* CreepStart = nullptr;
  std::int64_t OverLimit = 0;
  // The markers as the drawing decides them, on a display record of their own: a sweep reset
  // leaves both unshown, and the brake's tick is read only once it is shown.
  DisplayState Markers{};
  Rows.ForEachRun([&](std::span<const SweepRow> run) {
    for (const SweepRow& r : run) {
      if (!Stop && r.Values[CarVel] == 0) Stop = &r;
      if (!Peak || -r.Values[CarAccel] > -Peak->Values[CarAccel]) Peak = &r;
      if (r.Values[CarAccel] < r.Values[AccelLimitRef]) ++OverLimit;
      // The drawing's tick count before the tick's drawing: one less than the row's.
      if (const int Count = r.Tick - 1; PlottedTick(Count)) {
        Markers.TickCount = static_cast<std::int16_t>(Count);
        const MarkersDrawn Drawn = MarkersAt(Markers, r.Values[PedalForce]);
        if (Drawn.BrakeStart) BrakeStart = &r;
        if (Drawn.CreepStart) CreepStart = &r;
      }
    }
    return true;
  });
  const SweepRow* Last = Rows.size() > 0 ? &Rows[Rows.size() - 1] : nullptr;

  out.append(std::to_string(Last ? Last->Sweep : 0));
  for (std::size_t i = 0; i < SliderCount; ++i)
    out.append(",").append(
        SettingText(SliderSettings[i], sweep.StartPositions[static_cast<std::size_t>(SliderSettings[i].Control)]));
  const auto Field = [&out](const SweepRow* row, auto write) {
    out += ',';
    if (row) write(*row);
  };
  Field(Stop, [&](const SweepRow& r) { AppendTickTime(out, r.Tick); });
  Field(Stop, [&](const SweepRow& r) { AppendNumber(out, r.Values[CarPos]); });
  Field(Stop, [&](const SweepRow& r) { AppendNumber(out, r.Values[CarPos] - r.Values[PosRef]); });
  // Adding 0 makes a peak of -0 (a car that never decelerates) 0.
  Field(Peak, [&](const SweepRow& r) { AppendNumber(out, -r.Values[CarAccel] + 0.0); });
  Field(Peak, [&](const SweepRow& r) { AppendTickTime(out, r.Tick); });
  out += ',';
  AppendTickTime(out, OverLimit);
  Field(Last, [&](const SweepRow& r) { AppendNumber(out, r.Values[CarPos]); });
  Field(BrakeStart, [&](const SweepRow& r) { out.append(std::to_string(r.Tick)); });
  Field(BrakeStart, [&](const SweepRow& r) { AppendNumber(out, r.Values[CarPos]); });
  Field(CreepStart, [&](const SweepRow& r) { out.append(std::to_string(r.Tick)); });
  Field(CreepStart, [&](const SweepRow& r) { AppendNumber(out, r.Values[CarPos]); });
  out += '\n';
}

}  // namespace quenlith
