#pragma once
// Shared by the display suites: records of their own for each test, and a way to run ticks
// the way the window does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Display.h"
#include "Format.h"
#include "Model.h"
#include "PlainControlPanel.h"
#include "RecordingCanvas.h"

namespace quenlith::testing {

// A simulation's model and display records, fresh as a program's: each test owns its own.
struct Records {
  ModelState Model{};
  DisplayState Display{};
  char DecimalSeparator = '.';
  Scene Drawing() { return {Model, Display, DecimalSeparator}; }
};

// One tick after the first: the step, then its drawing, with the tick's operations tagged.
inline void Tick(Scene scene, RecordingCanvas& canvas, const ControlPanel& panel, int tag) {
  canvas.Tag = tag;
  SimulationStep(scene.Model);
  PlotTick(scene, canvas, panel);
}

// Ticks until the sweep ends and TickCount is back at 0. False if it has not ended after
// 40000 ticks, more than the longest sweep of 32767, so a broken end fails instead of hanging.
inline bool RunToSweepEnd(Scene scene, RecordingCanvas& canvas, const ControlPanel& panel) {
  for (int ticks = 0; ticks < 40000; ++ticks) {
    Tick(scene, canvas, panel, scene.Display.TickCount);
    if (scene.Display.TickCount == 0) return true;
  }
  return false;
}

class DisplayTest : public ::testing::Test, public Records {
 protected:
  void Tick(RecordingCanvas& on, const ControlPanel& sliders, int tag) { testing::Tick(Drawing(), on, sliders, tag); }
  bool RunToSweepEnd(RecordingCanvas& on, const ControlPanel& sliders) {
    return testing::RunToSweepEnd(Drawing(), on, sliders);
  }
  // A fresh simulation's records, for the next case of a table.
  void ResetRecords() { static_cast<Records&>(*this) = Records{}; }
  // The first sweep reset as the window makes it, then a clean record.
  void BeginSweep() {
    SweepReset(Drawing(), canvas, panel);
    canvas.Clear();
  }
  // Ticks until TickCount reaches `tickCount` (it is the count of the next tick to draw). Fails
  // instead of hanging if a sweep ending early keeps it from getting there.
  void RunUntil(int tickCount) {
    for (int ticks = 0; Display.TickCount < tickCount; ++ticks) {
      if (ticks == 40000) {
        ADD_FAILURE() << "TickCount did not reach " << tickCount;
        return;
      }
      Tick(canvas, panel, Display.TickCount);
    }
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
