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
  double ModelState::*Parameter;
  double (*Derive)(int Position, int Max);
  bool DerivedAtReset;  // PosRef comes from the run start instead
  std::string_view ResetText;
  std::string_view ResetUnit;
  std::string_view HandlerText;
};

// In the order the sweep reset draws them.
inline constexpr std::array<ParameterLabel, SliderCount> ParameterLabels{{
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
