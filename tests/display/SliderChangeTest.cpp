// What moving a slider does: its parameter, its label under the slider, and SetPos's band.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Colours.h"
#include "DisplayTest.h"

namespace quenlith::testing {
namespace {

using SliderChangeTest = DisplayTest;

TEST_F(SliderChangeTest, DerivesTheParameterAndDrawsItsLabel) {
  struct Case {
    Slider slider;
    int position;
    double ModelState::*parameter;
    double value;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {Slider::pgain, 125, &ModelState::PosGain, 0.125, {"text 8,27 purple/red \"Pos Gain = 0.13\""}},
      {Slider::Vgain, 1000, &ModelState::VelGain, 10.0, {"text 8,66 purple/red \"VelGain = 10.00\""}},
      {Slider::AGain, 0, &ModelState::AccelGain, 0.0, {"text 144,28 purple/red \"Accel Gain = 0.00\""}},
      {Slider::Cmass, 5000, &ModelState::CarMass, 5000.0, {"text 6,105 purple/red \"Car Mass = 5000.00\""}},
      {Slider::SetPos,
       175,
       &ModelState::PosRef,
       175.0,
       {"text 272,28 purple/red \"Ref Pos = 175.00\"", "fill 0,400,1279,420 white"}},
      {Slider::SetAcLimGain,
       333,
       &ModelState::AccelLimitGain,
       33.3,
       {"text 144,68 purple/red \"Accel Limit Gain = 33.30\""}},
      {Slider::SetAccelRef,
       100,
       &ModelState::AccelLimitRef,
       -10.0,
       {"text 144,108 purple/red \"Accel Limit Ref = -10.00\""}},
      {Slider::SetAccelRef, 0, &ModelState::AccelLimitRef, 0.0, {"text 144,108 purple/red \"Accel Limit Ref = 0.00\""}},
      {Slider::InitSpeed, 150, &ModelState::InitialSpeed, 150.0, {"text 272,68 purple/red \"Initial Vel = 150.00\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log[0]);
    ResetRecords();
    canvas.Clear();
    // Whatever the canvas holds is what the label is drawn in.
    canvas.SetFontColour(Colours::DecelerationPurple);
    canvas.SetBrushColour(Colours::Red);
    canvas.Clear();
    panel.SetPosition(c.slider, c.position);

    SliderChange(c.slider, canvas, panel);

    EXPECT_EQ(Model.*c.parameter, c.value);
    EXPECT_EQ(canvas.Log(), c.log);
    EXPECT_EQ(canvas.Font, Colours::DecelerationPurple);
    panel = PlainControlPanel{};
  }
  // A positive zero: the position is negated as an integer.
  EXPECT_FALSE(std::signbit(Model.AccelLimitRef));
}

TEST_F(SliderChangeTest, SetPosMovesTheReadoutButNotTheFrame) {
  BeginSweep();
  RunUntil(10);
  panel.SetPosition(Slider::SetPos, 100);
  SliderChange(Slider::SetPos, canvas, panel);
  canvas.Clear();

  const std::vector<std::string> log = NextTickLog();

  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "fill 360,420,480,435 grey");
  EXPECT_EQ(log[1].substr(0, 15), "text 400,420 bl");
  // No target marker is drawn at the new PosRef before the next sweep reset.
  EXPECT_TRUE(canvas.Where([](const CanvasOp& op) { return op.Kind == OpKind::LineTo && op.Y == 380; }).empty());
}

TEST_F(SliderChangeTest, LabelUsesTheUsersSeparator) {
  DecimalSeparator = ',';
  SliderChange(Slider::pgain, canvas, panel);
  EXPECT_EQ(canvas.Texts().at(0)->Text, "Pos Gain = 0,40");
}

}  // namespace
}  // namespace quenlith::testing
