#pragma once
// A sweep's record made the way the window makes it: the default sweep run whole through the
// window's tick over a client of a given size, drawing nothing.
#include <functional>

#include "Run.h"

namespace quenlith::testing {

// Called after each tick with the ticks run so far, to run a handler among the rows.
using BetweenTicks = std::function<void(Simulation&, Canvas&, FixedControlPanel&, int ticks)>;

inline RecordedSweep WholeSweep(int width, int height, const BetweenTicks& between = {}) {
  BlankCanvas Canvas(width, height);
  FixedControlPanel Panel;
  Simulation Run;
  Run.RunControl.SweepResetPending = true;
  int Ticks = 0;
  do {
    RunTick(Run, Canvas, Panel);
    if (between) between(Run, Canvas, Panel, ++Ticks);
  } while (Run.Display.TickCount != 0);
  return Run.Record.LastWhole();
}

}  // namespace quenlith::testing
