#pragma once
// Shared by the display suites: a fixture that zeroes the program-wide records, and a way to
// run ticks the way the window does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Display.h"
#include "Format.h"
#include "Model.h"
#include "PlainControlPanel.h"
#include "RecordingCanvas.h"

namespace quenlith::testing {

// Zeroes the records a test may touch, so that no test sees another's state.
inline void ResetRecords() {
  Model = {};
  Display = {};
  DecimalSeparator = '.';
}

// One tick after the first: the step, then its drawing, with the tick's operations tagged.
inline void Tick(RecordingCanvas& canvas, const ControlPanel& panel, int tag) {
  canvas.Tag = tag;
  SimulationStep();
  PlotTick(canvas, panel);
}

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetRecords(); }
  void TearDown() override { DecimalSeparator = '.'; }

  // The first sweep reset as the window makes it, then a clean record.
  void BeginSweep() {
    SweepReset(canvas, panel);
    canvas.Clear();
  }
  // Ticks until TickCount reaches `tickCount` (it is the count of the next tick to draw).
  void RunUntil(int tickCount) {
    while (Display.TickCount < tickCount) Tick(canvas, panel, Display.TickCount);
  }
  // Operations of the next tick only, described.
  std::vector<std::string> NextTickLog() {
    canvas.Clear();
    Tick(canvas, panel, Display.TickCount);
    return canvas.Log();
  }

  RecordingCanvas canvas{1280, 900};
  PlainControlPanel panel;
};

}  // namespace quenlith::testing
