#pragma once
// Internal to display/: the parameter labels that the sweep reset and the slider handlers
// both draw, and the geometry helpers they share.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "Canvas.h"
#include "ControlPanel.h"
#include "Model.h"

namespace quenlith::detail {

// Products and quotients that are rounded to pixels are taken in extended precision, as the
// model's assignments are: a tie such as 3 * VelEst = 12.5 must not appear by rounding to
// double first.
using X = long double;

// One slider's parameter: how it is derived and how its label reads. The sweep reset and the
// handler write different texts for some of them ("Vel Gain = " / "VelGain = ", units only
// at the reset); both are kept here so the two can never drift apart elsewhere.
struct ParameterLabel {
  Slider Control;
  double ModelState::*Parameter;
  double (*Derive)(int Position, int Max);
  bool DerivedAtReset;  // PosRef comes from the run start instead
  std::string_view ResetText;
  std::string_view ResetUnit;
  std::string_view HandlerText;
};

// In the order the sweep reset draws them.
inline constexpr std::array<ParameterLabel, 8> ParameterLabels{{
    {Slider::pgain, &ModelState::PosGain, PosGainFromSlider, true, "Pos Gain = ", "", "Pos Gain = "},
    {Slider::Vgain, &ModelState::VelGain, VelGainFromSlider, true, "Vel Gain = ", "", "VelGain = "},
    {Slider::AGain, &ModelState::AccelGain, AccelGainFromSlider, true, "Accel Gain = ", "", "Accel Gain = "},
    {Slider::Cmass, &ModelState::CarMass, CarMassFromSlider, true, "Car Mass = ", " Kg", "Car Mass = "},
    {Slider::SetPos, &ModelState::PosRef, PosRefFromSlider, false, "Ref Pos = ", "", "Ref Pos = "},
    {Slider::InitSpeed, &ModelState::InitialSpeed, InitialSpeedFromSlider, true, "Initial Vel = ", " Km/Hr",
     "Initial Vel = "},
    {Slider::SetAcLimGain, &ModelState::AccelLimitGain, AccelLimitGainFromSlider, true, "Accel Limit Gain = ", "",
     "Accel Limit Gain = "},
    {Slider::SetAccelRef, &ModelState::AccelLimitRef, AccelLimitRefFromSlider, true, "Accel Limit Ref = ", "",
     "Accel Limit Ref = "},
}};

constexpr const ParameterLabel& LabelOf(Slider slider) {
  for (const ParameterLabel& p : ParameterLabels)
    if (p.Control == slider) return p;
  return ParameterLabels[0];  // unreachable: every Slider has a label
}

// Labels hang 20 pixels below their slider's top edge.
inline constexpr int LabelDrop = 20;

inline double DeriveFromPanel(const ParameterLabel& p, const ControlPanel& panel) {
  return Model.*p.Parameter = p.Derive(panel.Position(p.Control), panel.Max(p.Control));
}

inline int MidY(const Canvas& canvas) { return canvas.ClientHeight() / 2; }

// The chart's width never goes below one column, so the tick scale and the sweep length are
// always defined.
inline int ChartWidth(const Canvas& canvas) { return std::max(canvas.ClientWidth(), 1); }

// The largest count the 16-bit TickCount reaches; a sweep never runs past it.
inline constexpr std::int64_t LongestSweep = INT16_MAX;

// Row `base` - `offset`, kept in 16 bits as every display integer is. Taken in unsigned 64-bit
// arithmetic so a saturated offset wraps instead of overflowing.
inline std::int16_t RowAbove(std::int64_t base, std::int64_t offset) {
  return static_cast<std::int16_t>(static_cast<std::uint64_t>(base) - static_cast<std::uint64_t>(offset));
}

// A rounded position handed to the canvas, which takes plain ints; `base` - `offset` is taken
// the same wrapping way as RowAbove.
inline int Coordinate(std::int64_t value) { return static_cast<int>(value); }
inline int CoordinateAbove(std::int64_t base, std::int64_t offset) {
  return static_cast<int>(static_cast<std::uint64_t>(base) - static_cast<std::uint64_t>(offset));
}

}  // namespace quenlith::detail
