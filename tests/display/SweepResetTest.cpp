// The sweep reset: the run's start, the chart geometry, the clear, the frame and the labels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Colours.h"
#include "DisplayTest.h"

namespace quenlith::testing {
namespace {

using SweepResetTest = DisplayTest;

// Compares the whole drawing of a default frame, then the canvas settings and the chart geometry
// it leaves behind. The figures follow from the slider defaults: with a target of 140 m, the
// marker stands at x = 140 x 4 + 21 = 581 and the reference line at y = 760 - 140 = 620.
TEST_F(SweepResetTest, DefaultFrameAt1280x900) {
  SweepReset(Drawing(), canvas, panel);

  const std::vector<std::string> expected = {
      "fill 0,0,1279,899 grey",
      "move 581,410",  // target marker
      "line 581,380 red/2",
      "move 0,760",  // zero line
      "line 1279,760 red/2",
      "move 0,620",  // reference line, 140 above the zero line
      "line 1279,620 red/2",
      "text 8,27 black/grey \"Pos Gain = 0.40\"",
      "text 8,66 black/grey \"Vel Gain = 10.00\"",
      "text 144,28 black/grey \"Accel Gain = 10.00\"",
      "text 6,105 black/grey \"Car Mass = 2000.00 Kg\"",
      "text 272,28 black/grey \"Ref Pos = 140.00\"",
      "text 272,68 black/grey \"Initial Vel = 100.00 Km/Hr\"",
      "text 144,68 black/grey \"Accel Limit Gain = 50.00\"",
      "text 144,108 black/grey \"Accel Limit Ref = -5.00\"",
      "text 80,740 red/grey \"VELOCITY\"",
      "text 200,600 red/grey \"POSITION REF = 140.0 METERS\"",
      "text 30,775 black/grey \"SECONDS\"",
      "text 272,88 black/grey \"Idle speed = 10.00 Km/Hr\"",
  };
  // The whole log is compared, so an extra, missing or reordered drawing call fails, even where
  // the picture would look the same.
  EXPECT_EQ(canvas.Log(), expected);

  // Left in force for the ticks.
  EXPECT_EQ(canvas.Pen, Colours::Red);
  EXPECT_EQ(canvas.PenWidth, 2);
  EXPECT_EQ(canvas.Brush, Colours::BackgroundGrey);
  EXPECT_EQ(canvas.Font, Colours::Black);

  // Horizontal scale only: the vertical chart position of the reference line moves one pixel per
  // metre.
  EXPECT_EQ(Display.PixelsPerMeter, 4.0);
  EXPECT_EQ(Display.CarWidth, 20);
  EXPECT_EQ(Display.CarHeight, 9);
  // The zero line lies 140 pixels above the bottom of the client area: 900 - 140 = 760.
  EXPECT_EQ(Display.ChartBaseY, 760);
  // 60 s across 1280 columns at 0.003 s a tick is 60 / (1280 x 0.003) = 15.625, which rounds to
  // 16.
  EXPECT_EQ(Display.TicksPerPixel, 16);
}

TEST_F(SweepResetTest, StartsTheRunAndRearmsTheSweep) {
  // Values that differ from the expected ones are planted first, so the checks tell a field that
  // was reset from one that merely started out right.
  Display.TickCount = 1234;
  Display.DecelLabelPrevY = 700;
  Display.BrakeStartShown = Display.CreepStartShown = Display.DecelLabelShown = true;
  Display.PedalTracePrevY = 650;  // carried into the next sweep's first pedal segment
  Model.CarPos = 200;
  Model.CarAccel = -0.5;  // carried into the next run

  SweepReset(Drawing(), canvas, panel);

  EXPECT_EQ(Display.TickCount, 0);
  EXPECT_EQ(Display.DecelLabelPrevY, 0);
  EXPECT_FALSE(Display.BrakeStartShown);
  EXPECT_FALSE(Display.CreepStartShown);
  EXPECT_FALSE(Display.DecelLabelShown);
  EXPECT_EQ(Display.PedalTracePrevY, 650);
  EXPECT_EQ(Model.CarPos, 0);
  EXPECT_DOUBLE_EQ(Model.CarVel, 100.0 / 3.6);
  EXPECT_EQ(Model.CarAccel, -0.5);
  EXPECT_EQ(Model.TimeStep, 0.003);
}

// Every parameter is taken again from its slider, and its label shows the derived value.
TEST_F(SweepResetTest, RederivesEachParameterFromItsSlider) {
  // The pointer to member lets one loop plant, read and check a different model field for each
  // row.
  struct Case {
    Slider slider;
    int position;
    double ModelState::*parameter;
    double value;
    const char* label;
  };
  // 0.125 is exact in binary and so a true tie at two decimals; the label must round it away from
  // zero to 0.13, where rounding to even would give 0.12.
  const Case cases[] = {
      {Slider::pgain, 125, &ModelState::PosGain, 0.125, "Pos Gain = 0.13"},
      {Slider::Vgain, 0, &ModelState::VelGain, 0.0, "Vel Gain = 0.00"},
      {Slider::AGain, 333, &ModelState::AccelGain, 3.33, "Accel Gain = 3.33"},
      {Slider::Cmass, 5000, &ModelState::CarMass, 5000.0, "Car Mass = 5000.00 Kg"},
      {Slider::SetPos, 175, &ModelState::PosRef, 175.0, "Ref Pos = 175.00"},
      {Slider::InitSpeed, 0, &ModelState::InitialSpeed, 0.0, "Initial Vel = 0.00 Km/Hr"},
      {Slider::SetAcLimGain, 333, &ModelState::AccelLimitGain, 33.3, "Accel Limit Gain = 33.30"},
      {Slider::SetAccelRef, 100, &ModelState::AccelLimitRef, -10.0, "Accel Limit Ref = -10.00"},
      {Slider::SetAccelRef, 0, &ModelState::AccelLimitRef, 0.0, "Accel Limit Ref = 0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ResetRecords();
    canvas.Clear();
    // A new panel for each case, so a position set for one slider does not reach the next case.
    PlainControlPanel sliders;
    sliders.SetPosition(c.slider, c.position);
    Model.*c.parameter = 12345;  // whatever a handler or an earlier run left

    SweepReset(Drawing(), canvas, sliders);

    EXPECT_DOUBLE_EQ(Model.*c.parameter, c.value);
    // The comparison above takes -0.0 and 0.0 as equal. The sign is checked apart for the Accel
    // Limit Ref row at 0, whose scale is negative.
    EXPECT_EQ(std::signbit(Model.*c.parameter), std::signbit(c.value));
    // The search text is the part of the label before the equals sign, so a label with a wrong
    // number is still found and reported by its text.
    const auto labels = canvas.TextsStarting(std::string(c.label).substr(0, std::string(c.label).find('=')));
    // Exactly one match: a second label drawn for the same parameter fails, and the indexing below
    // needs at least one.
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->Text, c.label);
    EXPECT_EQ(labels[0]->X, LayoutOf(c.slider).Left);
    EXPECT_EQ(labels[0]->Y, LayoutOf(c.slider).Top + 20);
  }
}

// At 75 m the marker moves to 75 x 4 + 21 = 321, the reference line to 760 - 75 = 685, and the
// caption stays 20 pixels above that line, at 665. The marker's heights do not change.
TEST_F(SweepResetTest, TargetFollowsSetPos) {
  panel.SetPosition(Slider::SetPos, 75);
  SweepReset(Drawing(), canvas, panel);
  const std::vector<std::string> log = canvas.Log();
  ASSERT_GE(log.size(), 7u);
  EXPECT_EQ(log[1], "move 321,410");
  EXPECT_EQ(log[2], "line 321,380 red/2");
  EXPECT_EQ(log[5], "move 0,685");
  EXPECT_EQ(log[6], "line 1279,685 red/2");
  EXPECT_EQ(canvas.TextsStarting("POSITION REF")[0]->Y, 665);
  EXPECT_EQ(canvas.TextsStarting("POSITION REF")[0]->Text, "POSITION REF = 75.0 METERS");
}

TEST_F(SweepResetTest, GeometryFromTheClientSize) {
  struct Case {
    int width, height;
    int chartBaseY, ticksPerPixel;
  };
  // Ticks per column: 60 / (width x TimeStep), taken in extended precision and rounded.
  const Case cases[] = {
      {1280, 900, 760, 16},
      {1100, 900, 760, 18},
      {580, 430, 290, 34},  // restored window
      {571, 430, 290, 35},
      {1600, 900, 760, 12},  // 12.4999999999999997: just below the 12.5 that double arithmetic would give
      {320, 240, 100, 62},   // 62.4999999999999987, likewise
      {32767, 900, 760, 1},  // 0.61
      {40000, 900, 760, 1},  // 0.4999999999999999896 rounds to 0: held at 1
      {40001, 900, 760, 1},  // 0.49999 rounds to 0: held at 1
      {1, 1, -139, 20000},
      {0, 0, -140, 20000},  // no width: one column
      {-7, -3, -143, 20000},
      {1280, 40000, -25676, 16},  // 39860 wraps in 16 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    ResetRecords();
    canvas.Clear();
    // The size must be set before the reset, which takes the geometry from it.
    canvas.Width = c.width;
    canvas.Height = c.height;

    SweepReset(Drawing(), canvas, panel);

    EXPECT_EQ(Display.ChartBaseY, c.chartBaseY);
    EXPECT_EQ(Display.TicksPerPixel, c.ticksPerPixel);
    ASSERT_FALSE(canvas.Log().empty());
    // The fill runs to width - 1 and height - 1 without a lower bound: a 0 x 0 client gives "fill
    // 0,0,-1,-1 grey".
    EXPECT_EQ(canvas.Log()[0],
              "fill 0,0," + std::to_string(c.width - 1) + "," + std::to_string(c.height - 1) + " grey");
  }
}

// Only the separator changes; the number of decimals, the minus sign and the units stay as in the
// default frame.
TEST_F(SweepResetTest, LabelsUseTheUsersSeparator) {
  DecimalSeparator = ',';
  SweepReset(Drawing(), canvas, panel);
  EXPECT_EQ(canvas.TextsStarting("Pos Gain")[0]->Text, "Pos Gain = 0,40");
  EXPECT_EQ(canvas.TextsStarting("Accel Limit Ref")[0]->Text, "Accel Limit Ref = -5,00");
  EXPECT_EQ(canvas.TextsStarting("POSITION REF")[0]->Text, "POSITION REF = 140,0 METERS");
  EXPECT_EQ(canvas.TextsStarting("Idle speed")[0]->Text, "Idle speed = 10,00 Km/Hr");
}

}  // namespace
}  // namespace quenlith::testing
