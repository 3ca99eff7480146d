// The drawing after each step: car, readout, traces, markers, time ticks, and the sweep's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Colours.h"
#include "DisplayTest.h"

namespace quenlith::testing {
namespace {

using PlotTickTest = DisplayTest;

TEST_F(PlotTickTest, FirstTwoPlottedPointsOfTheFirstSweep) {
  BeginSweep();

  const std::vector<std::string> tick0 = {
      "fill 520,420,640,435 grey",  // readout under the target
      "text 560,420 black/grey \"    0.08    \"",
      "fill 0,400,20,391 grey",  // erase the block that was never drawn
      "fill 0,400,20,391 black",
      "move 0,0",  // position trace from the window's top edge
      "line 0,760 green/2",
      "move 0,0",  // velocity: no segment at the first point
      "move 0,0",  // pedal from the previous sweep's last row, 0 before any sweep
      "line 0,760 blue/2",
      "move 0,0",
      "line 0,785 purple/2",  // coasting: CarAccel -1.25
      "move 0,755",           // one-second tick
      "line 0,765 red/2",
      "move 0,745",  // ten-second tick
      "line 0,775 red/2",
      "text -10,775 black/white \"0.0\"",
  };
  EXPECT_EQ(NextTickLog(), tick0);
  EXPECT_EQ(Display.TickCount, 1);

  RunUntil(10);
  const std::vector<std::string> tick10 = {
      "fill 520,420,640,435 grey",
      "text 560,420 black/grey \"    0.92    \"",
      "fill 0,400,20,391 grey",
      "fill 4,400,24,391 black",
      "move 0,760",
      "line 0,759 green/2",
      "move 0,747",  // from the first point's row: 3 x VelEst = 12.5 + 2^-50 rounds up
      "line 0,691 red/2",
      "move 0,760",
      "line 0,760 blue/2",
      "move 0,785",
      "line 0,785 purple/2",
  };
  EXPECT_EQ(NextTickLog(), tick10);
  EXPECT_EQ(canvas.Pen, Colours::DecelerationPurple);
  EXPECT_EQ(canvas.Brush, Colours::White);
  EXPECT_EQ(canvas.Font, Colours::Black);
}

TEST_F(PlotTickTest, OffTicksDrawNothing) {
  BeginSweep();
  RunUntil(1);
  for (int tick = 1; tick < 10; ++tick) {
    SCOPED_TRACE(tick);
    EXPECT_TRUE(NextTickLog().empty());
  }
}

// One whole default sweep at 1280 x 900, recorded once with every operation tagged by the
// tick that drew it, followed by the first tick of the next sweep.
class DefaultSweep : public ::testing::Test {
 protected:
  static constexpr int SweepTicks = 20480;

  static void SetUpTestSuite() {
    Records Sweep;
    const ModelState& Model = Sweep.Model;
    const DisplayState& Display = Sweep.Display;
    record = std::make_unique<RecordingCanvas>(1280, 900);
    PlainControlPanel panel;
    record->Tag = -1;
    SweepReset(Sweep.Drawing(), *record, panel);
    for (int tick = 0; tick < SweepTicks; ++tick) {
      Tick(Sweep.Drawing(), *record, panel, tick);
      if (tick == SweepTicks - 1) {
        tickCountAtEnd = Display.TickCount;
        carPosAtEnd = Model.CarPos;
      }
      if (tick == SweepTicks - 2) lastPedalRow = Display.PedalTraceY;
    }
    Tick(Sweep.Drawing(), *record, panel, SweepTicks);
  }
  static void TearDownTestSuite() { record.reset(); }

  static std::vector<const CanvasOp*> OpsOfTick(int tick) {
    return record->Where([tick](const CanvasOp& op) { return op.Tag == tick; });
  }
  // Lines of the recorded sweep from (x, ChartBaseY + from) down to (x, ChartBaseY + to).
  static std::vector<const CanvasOp*> VerticalLines(int from, int to) {
    return record->Where([=](const CanvasOp& op) {
      return op.Kind == OpKind::LineTo && op.Tag < SweepTicks && op.FromX == op.X && op.FromY == 760 + from &&
             op.Y == 760 + to;
    });
  }

  static inline std::unique_ptr<RecordingCanvas> record;
  static inline std::int16_t tickCountAtEnd, lastPedalRow;
  static inline double carPosAtEnd;
};

TEST_F(DefaultSweep, OneTimeMarkersAppearOnceAtTheirPlaces) {
  struct Case {
    const char* prefix;
    const char* text;
    double seconds;  // into the sweep, TickCount x TimeStep
    int x, y;        // the car's column, and the row for that marker
    Colour font;
  };
  const Case cases[] = {
      // Car at 140 - 59.76 m: column 4 x 80.24 rounds to 321.
      {"BRAKE START at ", "BRAKE START at 59.76 Meters", 3.09, 321, 450 - 98, Colours::Black},
      {"CREEP START at ", "CREEP START at 7.28 Meters", 6.96, 531, 450 - 85, Colours::Black},
      // Column 140 div 16, 5 below the deceleration row ChartBaseY + 24.
      {"DECELERATION", "DECELERATION", 0.42, 8, 760 + 29, Colours::DecelerationPurple},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto found = record->TextsStarting(c.prefix);
    ASSERT_EQ(found.size(), 1u);
    const CanvasOp& marker = *found[0];
    EXPECT_EQ(marker.Text, c.text);
    EXPECT_NEAR(marker.Tag * 0.003, c.seconds, 0.0015);
    EXPECT_EQ(marker.X, c.x);
    EXPECT_EQ(marker.Y, c.y);
    EXPECT_EQ(marker.Font, c.font);
    EXPECT_EQ(marker.Brush, Colours::White);
  }
  // The brake and creep lines stand at the car's front, in pedal blue.
  for (const int front : {321 + 20, 531 + 20}) {
    SCOPED_TRACE(front);
    const auto lines = record->Where([front](const CanvasOp& op) {
      return op.Kind == OpKind::LineTo && op.FromX == front && op.FromY == 420 && op.X == front && op.Y == 380;
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->Pen, Colours::PedalBlue);
  }
}

TEST_F(DefaultSweep, TimeLabelsAndTenSecondTicks) {
  struct Case {
    int tick;
    const char* label;
    Colour tickColour;  // of the last pen change before it
  };
  const Case cases[] = {
      {0, "0.0", Colours::Red},
      {3333, "10.0", Colours::Red},
      {6666, "20.0", Colours::Red},
      {9999, "30.0", Colours::Red},
      {13332, "40.0", Colours::DecelerationPurple},
      {16665, "50.0", Colours::DecelerationPurple},
      {19998, "60.0", Colours::DecelerationPurple},
  };
  const auto labels = record->Where([](const CanvasOp& op) {
    return op.Kind == OpKind::TextAt && op.Tag >= 0 && op.Tag < SweepTicks && op.Y == 775 && op.Text != "SECONDS";
  });
  const auto ticks = VerticalLines(-15, 15);
  ASSERT_EQ(labels.size(), std::size(cases));
  ASSERT_EQ(ticks.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.label);
    const int x = c.tick / 16;
    EXPECT_EQ(labels[i]->Tag, c.tick);
    EXPECT_EQ(labels[i]->Text, c.label);
    EXPECT_EQ(labels[i]->X, x - 10);
    EXPECT_EQ(labels[i]->Font, Colours::Black);
    EXPECT_EQ(labels[i]->Brush, Colours::White);
    EXPECT_EQ(ticks[i]->Tag, c.tick);
    EXPECT_EQ(ticks[i]->X, x);
    EXPECT_EQ(ticks[i]->Pen, c.tickColour);
  }
}

TEST_F(DefaultSweep, OneSecondTicksAtMultiplesOf333) {
  const auto ticks = VerticalLines(-5, 5);
  ASSERT_EQ(ticks.size(), 62u);  // 0, 333, ... 20313
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    const int tick = static_cast<int>(i) * 333;
    SCOPED_TRACE(tick);
    EXPECT_EQ(ticks[i]->Tag, tick);
    EXPECT_EQ(ticks[i]->X, tick / 16);
    EXPECT_EQ(ticks[i]->Pen, Colours::Red);
  }
}

TEST_F(DefaultSweep, TraceNamesOnlyAtTick3333) {
  const auto position = record->TextsStarting("POSITION");
  const auto names = record->Where([](const CanvasOp& op) {
    return op.Kind == OpKind::TextAt && (op.Text == "POSITION" || op.Text == "PEDAL FORCE");
  });
  ASSERT_EQ(names.size(), 2u);
  // Level with the rows the traces reached at the point plotted at tick 3330.
  const auto rowAt3330 = [](Colour pen) {
    return record
        ->Where([pen](const CanvasOp& op) { return op.Tag == 3330 && op.Kind == OpKind::LineTo && op.Pen == pen; })
        .at(0)
        ->Y;
  };
  EXPECT_EQ(names[0]->Text, "POSITION");
  EXPECT_EQ(names[0]->Tag, 3333);
  EXPECT_EQ(names[0]->X, 230);
  EXPECT_EQ(names[0]->Y, rowAt3330(Colours::Green) + 3);
  EXPECT_EQ(names[0]->Font, Colours::Green);
  EXPECT_EQ(names[1]->Text, "PEDAL FORCE");
  EXPECT_EQ(names[1]->X, 230);
  EXPECT_EQ(names[1]->Y, rowAt3330(Colours::PedalBlue) + 3);
  EXPECT_EQ(names[1]->Font, Colours::PedalBlue);
  EXPECT_EQ(names[1]->Brush, Colours::White);
  // The time label after them is black again.
  EXPECT_EQ(record->TextsStarting("10.0").at(0)->Font, Colours::Black);
}

TEST_F(DefaultSweep, EndsAfter20480TicksWithTheResetInTheLastTick) {
  EXPECT_EQ(tickCountAtEnd, 0);
  EXPECT_EQ(carPosAtEnd, 0);  // the next run has started

  const auto last = OpsOfTick(SweepTicks - 1);
  const auto clear = std::find_if(last.begin(), last.end(), [](const CanvasOp* op) {
    return op->Kind == OpKind::Fill && op->X == 0 && op->Y == 0 && op->Right == 1279 && op->Bottom == 899;
  });
  ASSERT_NE(clear, last.end());
  EXPECT_NE(clear, last.begin());  // after the tick's own drawing
  EXPECT_EQ(last.back()->Text, "Idle speed = 10.00 Km/Hr");

  // Every plotted point of the sweep drew one readout.
  EXPECT_EQ(record->TextsStarting("    ").size(), SweepTicks / 10 + 1u);

  // The next sweep's first segments: position and deceleration from the top-left corner, the
  // pedal from the last row of this sweep, no velocity segment.
  const auto first = OpsOfTick(SweepTicks);
  const auto segmentIn = [&first](Colour pen) {
    const auto line = std::find_if(first.begin(), first.end(), [pen](const CanvasOp* op) {
      return op->Kind == OpKind::LineTo && op->Pen == pen && op->FromY != 755 && op->FromY != 745;
    });
    return line == first.end() ? nullptr : *line;
  };
  ASSERT_NE(segmentIn(Colours::Green), nullptr);
  EXPECT_EQ(segmentIn(Colours::Green)->FromX, 0);
  EXPECT_EQ(segmentIn(Colours::Green)->FromY, 0);
  EXPECT_EQ(segmentIn(Colours::Red), nullptr);
  ASSERT_NE(segmentIn(Colours::PedalBlue), nullptr);
  EXPECT_EQ(segmentIn(Colours::PedalBlue)->FromX, 0);
  EXPECT_EQ(segmentIn(Colours::PedalBlue)->FromY, lastPedalRow);
  EXPECT_NE(lastPedalRow, 0);
  ASSERT_NE(segmentIn(Colours::DecelerationPurple), nullptr);
  EXPECT_EQ(segmentIn(Colours::DecelerationPurple)->FromY, 0);
}

// Time labels of a sweep: every multiple of 3333 below its length.
TEST_F(PlotTickTest, TimeLabelsOfASweepDependOnItsLength) {
  struct Case {
    int width;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {1100, {"0.0", "10.0", "20.0", "30.0", "40.0", "50.0"}},  // 19800 ticks
      {1280, {"0.0", "10.0", "20.0", "30.0", "40.0", "50.0", "60.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ResetRecords();
    canvas.Width = c.width;
    BeginSweep();
    ASSERT_TRUE(RunToSweepEnd(canvas, panel));
    std::vector<std::string> labels;
    for (const CanvasOp* op : canvas.Where(
             [](const CanvasOp& op) { return op.Kind == OpKind::TextAt && op.Y == 775 && op.Text != "SECONDS"; }))
      labels.push_back(op->Text);
    EXPECT_EQ(labels, c.labels);
    canvas.Clear();
  }
}

TEST_F(PlotTickTest, CreepMarkerWithOtherSettings) {
  struct Case {
    Slider slider;
    int position;
    const char* creep;
    int ticksAfterBrake;  // 0: not checked
  };
  const Case cases[] = {
      {Slider::Cmass, 500, "CREEP START at 57.60 Meters", 20},      // the pedal never reaches 2.0
      {Slider::InitSpeed, 150, "CREEP START at -14.32 Meters", 0},  // past the target
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.creep);
    ResetRecords();
    PlainControlPanel sliders;
    sliders.SetPosition(c.slider, c.position);
    SweepReset(Drawing(), canvas, sliders);
    canvas.Clear();
    ASSERT_TRUE(RunToSweepEnd(canvas, sliders));

    const auto brake = canvas.TextsStarting("BRAKE START at ");
    const auto creep = canvas.TextsStarting("CREEP START at ");
    ASSERT_EQ(brake.size(), 1u);
    ASSERT_EQ(creep.size(), 1u);
    EXPECT_EQ(creep[0]->Text, c.creep);
    if (c.ticksAfterBrake) {
      EXPECT_EQ(creep[0]->Tag - brake[0]->Tag, c.ticksAfterBrake);
    }
    canvas.Clear();
  }
}

TEST_F(PlotTickTest, TextsUseTheOwnersSeparator) {
  DecimalSeparator = ',';
  BeginSweep();
  RunUntil(3334);  // past the brake start and the ten-second label
  ASSERT_FALSE(canvas.TextsStarting("    ").empty());
  EXPECT_EQ(canvas.TextsStarting("    ")[0]->Text, "    0,08    ");
  ASSERT_EQ(canvas.TextsStarting("BRAKE START").size(), 1u);
  EXPECT_EQ(canvas.TextsStarting("BRAKE START")[0]->Text, "BRAKE START at 59,76 Meters");
  std::vector<std::string> timeLabels;
  for (const CanvasOp* op : canvas.Where([](const CanvasOp& op) { return op.Kind == OpKind::TextAt && op.Y == 775; }))
    timeLabels.push_back(op->Text);
  EXPECT_EQ(timeLabels, (std::vector<std::string>{"0,0", "10,0"}));
}

// The label is placed 60 columns left of the trace point once there is room for it.
TEST_F(PlotTickTest, DecelerationLabelPlacement) {
  struct Case {
    const char* what;
    int tick;  // a plotted one
    double carAccel;
    std::int16_t prevRow;
    bool drawn;
    int x;
  };
  const Case cases[] = {
      {"column 8", 140, -1.0, 800, true, 8},
      {"column 59", 950, -1.0, 800, true, 59},
      {"column 60 shifts to 0", 960, -1.0, 800, true, 0},
      {"column 100 shifts to 40", 1600, -1.0, 800, true, 40},
      {"row not below ChartBaseY - 30", 140, 1.5, 800, false, 0},
      {"trace did not move up", 140, -1.0, 780, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetRecords();
    BeginSweep();
    Display.TickCount = static_cast<std::int16_t>(c.tick);
    Display.DecelLabelPrevY = c.prevRow;
    Model.CarAccel = c.carAccel;

    PlotTick(Drawing(), canvas, panel);

    const auto label = canvas.TextsStarting("DECELERATION");
    ASSERT_EQ(label.size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(Display.DecelLabelShown, c.drawn);
    EXPECT_EQ(Display.DecelLabelPrevY, Display.DecelTraceY);
    if (c.drawn) {
      EXPECT_EQ(label[0]->X, c.x);
      EXPECT_EQ(label[0]->Y, 785);
      EXPECT_EQ(label[0]->Font, Colours::DecelerationPurple);
    }
  }
}

TEST_F(PlotTickTest, HeightChangeInMidSweepLeavesTheOldBlock) {
  BeginSweep();
  RunUntil(100);
  const int oldX = Display.CarX;
  ASSERT_GT(oldX, 0);
  canvas.Height = 800;  // MidY 400: the car's row moves from 400 to 350

  const std::vector<std::string> log = NextTickLog();

  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "fill 520,370,640,385 grey");  // readout at the new middle
  // The erase hits the old column at the new row; rows 392..400 keep the old block.
  EXPECT_EQ(log[2], "fill " + std::to_string(oldX) + ",350," + std::to_string(oldX + 20) + ",341 grey");
  EXPECT_EQ(log[3],
            "fill " + std::to_string(Display.CarX) + ",350," + std::to_string(Display.CarX + 20) + ",341 black");
  for (const CanvasOp& op : canvas.Ops) {
    if (op.Kind == OpKind::Fill) {
      EXPECT_LT(FillArea(op.X, op.Y, op.Right, op.Bottom).Rows.Last, 392);
    }
  }
  // The chart keeps the rows of its sweep.
  EXPECT_EQ(Display.ChartBaseY, 760);
}

// A sweep ends at the client width in ticks, as the window is at the test, and never past the
// largest count a 16-bit TickCount reaches.
TEST_F(PlotTickTest, SweepLength) {
  struct Case {
    int resetWidth, endWidth;
    int ticks;
  };
  const Case cases[] = {
      {1280, 1280, 20480},   {1100, 1100, 19800}, {580, 580, 19720},  // 34 ticks per column
      {580, 1280, 32767},  // widened after the reset: 43520 would be out of reach
      {1280, 640, 10240},  // narrowed: ends early
      {40001, 40001, 32767}, {0, 0, 20000},       {1280, 0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.resetWidth) + " then " + std::to_string(c.endWidth));
    ResetRecords();
    canvas.Width = c.resetWidth;
    BeginSweep();
    canvas.Width = c.endWidth;
    int ticks = 0;
    bool countStayedPositive = true;
    do {
      Tick(canvas, panel, ticks++);
      countStayedPositive = countStayedPositive && Display.TickCount >= 0;
      canvas.Clear();
    } while (Display.TickCount != 0 && ticks <= 40000);
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_TRUE(countStayedPositive);
  }
}

// Display integers are 16 bits: rows and columns computed out of range wrap, and a rounding
// that saturates wraps too instead of overflowing.
TEST_F(PlotTickTest, RowsAndColumnsWrapIn16Bits) {
  struct Case {
    double carPos;
    std::int16_t posTraceY, carX;
  };
  const Case cases[] = {
      {140.0, 620, 560},
      {1e5, 31832, 6784},  // 760 - 100000 and 400000 modulo 65536
      {-1e300, 760, 0},    // the rounding saturates at -2^63, whose low 16 bits are 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carPos);
    ResetRecords();
    BeginSweep();
    Model.CarPos = c.carPos;
    PlotTick(Drawing(), canvas, panel);
    EXPECT_EQ(Display.PosTraceY, c.posTraceY);
    EXPECT_EQ(Display.CarX, c.carX);
  }
}

// Before any sweep reset the time step and the scale are 0: a caller's fault, which builds
// with assertions stop at instead of dividing by them.
TEST(PlotTickDeathTest, BeforeAnySweepResetIsRefused) {
#ifdef NDEBUG
  GTEST_SKIP() << "assertions are compiled out in this build";
#else
  Records Fresh;
  RecordingCanvas canvas;
  PlainControlPanel panel;
  EXPECT_DEATH(PlotTick(Fresh.Drawing(), canvas, panel), "TicksPerPixel > 0");
#endif
}

}  // namespace
}  // namespace quenlith::testing
