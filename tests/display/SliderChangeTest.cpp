// What moving a slider does: its parameter, its label under the slider, and SetPos's band.
#include <gtest/gtest.h>

#include <algorithm>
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

    SliderChange(c.slider, Drawing(), canvas, panel);

    EXPECT_EQ(Model.*c.parameter, c.value);
    // A zero is a positive one: SetAccelRef's position is negated as an integer.
    EXPECT_EQ(std::signbit(Model.*c.parameter), std::signbit(c.value));
    EXPECT_EQ(canvas.Log(), c.log);
    EXPECT_EQ(canvas.Font, Colours::DecelerationPurple);
    panel = PlainControlPanel{};
  }
}

// The readout follows PosRef at the next plotted point; the target marker, the reference line
// and its text stay where the sweep reset drew them until the next reset.
TEST_F(SliderChangeTest, SetPosMovesTheReadoutAtOnceAndTheFrameAtTheNextReset) {
  constexpr int SweepTicks = 20480;  // 1280 columns of 16 ticks
  BeginSweep();
  RunUntil(10);
  canvas.Clear();
  canvas.Tag = -1;
  panel.SetPosition(Slider::SetPos, 100);
  SliderChange(Slider::SetPos, Drawing(), canvas, panel);
  RunUntil(SweepTicks - 1);  // all but the last tick, which ends the sweep
  ASSERT_EQ(Display.TickCount, SweepTicks - 1);

  const auto tick10 = canvas.Where([](const CanvasOp& op) { return op.Tag == 10 && IsDrawing(op.Kind); });
  ASSERT_GE(tick10.size(), 2u);
  EXPECT_EQ(Describe(*tick10[0]), "fill 360,420,480,435 grey");
  EXPECT_EQ(Describe(*tick10[1]).substr(0, 15), "text 400,420 bl");

  // At PosRef 100: marker column 4 x 100 + 21 across the road view's rows 380..410, reference
  // row 760 - 100.
  const auto marker = [](const CanvasOp& op) {
    return op.Kind == OpKind::LineTo && op.Pen == Colours::Red && op.FromX == 421 && op.X == 421 &&
           std::min(op.FromY, op.Y) <= 410 && std::max(op.FromY, op.Y) >= 380;
  };
  const auto reference = [](const CanvasOp& op) {
    return op.Kind == OpKind::LineTo && op.Pen == Colours::Red && op.FromY == 660 && op.Y == 660;
  };
  EXPECT_TRUE(canvas.Where(marker).empty());
  EXPECT_TRUE(canvas.Where(reference).empty());
  EXPECT_TRUE(canvas.TextsStarting("POSITION REF").empty());

  canvas.Clear();
  Tick(canvas, panel, SweepTicks - 1);
  ASSERT_EQ(Display.TickCount, 0);  // the sweep has ended and the reset has run

  const auto markers = canvas.Where(marker);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0]->FromY, 410);
  EXPECT_EQ(markers[0]->Y, 380);
  const auto references = canvas.Where(reference);
  ASSERT_EQ(references.size(), 1u);
  EXPECT_EQ(references[0]->FromX, 0);
  EXPECT_EQ(references[0]->X, 1279);
  const auto texts = canvas.TextsStarting("POSITION REF");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->Text, "POSITION REF = 100.0 METERS");
  EXPECT_EQ(texts[0]->X, 200);
  EXPECT_EQ(texts[0]->Y, 640);
}

TEST_F(SliderChangeTest, LabelUsesTheUsersSeparator) {
  DecimalSeparator = ',';
  SliderChange(Slider::pgain, Drawing(), canvas, panel);
  EXPECT_EQ(canvas.Texts().at(0)->Text, "Pos Gain = 0,40");
}

}  // namespace
}  // namespace quenlith::testing
