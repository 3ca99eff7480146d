#pragma once
// Internal to display/: the parameter labels that the sweep reset and the slider handlers
// both draw.
#include <array>
#include <string>
#include <string_view>

#include "ControlPanel.h"
#include "Format.h"
#include "Model.h"

namespace quenlith::detail {

// One slider's parameter: how it is derived and how its label reads. The sweep reset and the
// handler write different texts for some of them ("Vel Gain = " / "VelGain = ", units only
// at the reset); both are kept here so the two can never drift apart elsewhere.
struct ParameterLabel {
  Slider Control;
  std::string_view Name;  // the model's field, as the CSV's column names it
  double ModelState::*Parameter;
  double (*Derive)(int Position, int Max);
  bool DerivedAtReset;  // PosRef comes from the run start instead
  std::string_view ResetText;
  std::string_view HandlerText;
  Unit Of;                   // the reset's label writes its Label spelling, where it has one
  std::string_view Meaning;  // what the parameter does, for a screen reader and the documents
};

// In the order the sweep reset draws them.
inline constexpr std::array<ParameterLabel, SliderCount> ParameterLabels{{
    {Slider::pgain, "PosGain", &ModelState::PosGain, PosGainFromSlider, true, "Pos Gain = ", "Pos Gain = ",
     Units::PerSecond, "Position loop gain"},
    {Slider::Vgain, "VelGain", &ModelState::VelGain, VelGainFromSlider, true, "Vel Gain = ", "VelGain = ",
     Units::PerSecond, "Velocity loop gain"},
    {Slider::AGain, "AccelGain", &ModelState::AccelGain, AccelGainFromSlider, true, "Accel Gain = ", "Accel Gain = ",
     Units::PedalUnitsPerAcceleration, "Acceleration loop gain"},
    {Slider::Cmass, "CarMass", &ModelState::CarMass, CarMassFromSlider, true, "Car Mass = ", "Car Mass = ",
     Units::Kilograms, "Mass of the car"},
    {Slider::SetPos, "PosRef", &ModelState::PosRef, PosRefFromSlider, false, "Ref Pos = ", "Ref Pos = ", Units::Metres,
     "Distance to the stop"},
    {Slider::InitSpeed, "InitialSpeed", &ModelState::InitialSpeed, InitialSpeedFromSlider, true, "Initial Vel = ",
     "Initial Vel = ", Units::KilometresPerHour, "Speed at the start of each run"},
    {Slider::SetAcLimGain, "AccelLimitGain", &ModelState::AccelLimitGain, AccelLimitGainFromSlider, true,
     "Accel Limit Gain = ", "Accel Limit Gain = ", Units::None, "Weight of the deceleration beyond the limit"},
    {Slider::SetAccelRef, "AccelLimitRef", &ModelState::AccelLimitRef, AccelLimitRefFromSlider, true,
     "Accel Limit Ref = ", "Accel Limit Ref = ", Units::MetresPerSecondSquared, "Deceleration limit"},
}};

// A unit after a number, " Kg", or nothing for an empty one. Appended piece by piece: a
// temporary " " + text trips a false -Wrestrict in g++ 12 at -O3.
inline void AppendUnit(std::string& text, std::string_view unit) {
  if (!unit.empty()) text.append(" ").append(unit);
}

// " Kg" after a reset label's number, or nothing where its label shows no unit.
inline std::string LabelUnit(const Unit& unit) {
  std::string Text;
  AppendUnit(Text, unit.Label);
  return Text;
}

inline constexpr std::array<std::size_t, SliderCount> LabelEntries =
    EntryOfEachSlider(ParameterLabels, [](const ParameterLabel& p) { return std::optional(p.Control); });

constexpr const ParameterLabel& LabelOf(Slider slider) {
  return ParameterLabels[LabelEntries[static_cast<std::size_t>(slider)]];
}

// The slider's name as its label starts: "Pos Gain".
constexpr std::string_view LabelName(Slider slider) {
  const std::string_view Text = LabelOf(slider).ResetText;
  return Text.substr(0, Text.find(" = "));
}

// A parameter's number as its label writes it.
inline std::string LabelNumber(double value, char decimalSeparator) {
  return FormatFixed(value, 5, 2, decimalSeparator);
}

// Labels hang 20 pixels below their slider's top edge.
inline constexpr int LabelDrop = 20;

inline double DeriveFromPanel(ModelState& model, const ParameterLabel& p, const ControlPanel& panel) {
  return model.*p.Parameter = p.Derive(panel.Position(p.Control), panel.Max(p.Control));
}

}  // namespace quenlith::detail
