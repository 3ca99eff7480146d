/*
 * Runs the model tick by tick, recording each step before it is drawn, and turns finished sweeps
 * into CSV text. A full chart ends a sweep inside the tick itself: the record then becomes the
 * last whole one, which the windowless loop writes out before it ticks again.
 */
#include "Sweep.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "Display.h"
#include "Model.h"
#include "Summary.h"

namespace quenlith {

namespace {

// The sweep reset, and the record begun with what the drawing took over from before it.
void ResetSweep(Simulation& s, Canvas& canvas, const ControlPanel& panel, SweepRecord::Ending previous) {
  // Copied before the reset, since BeginSweep takes the old car column and pedal trace row from
  // it.
  const DisplayState Before = s.Display;
  SweepReset(s.Drawing(), canvas, panel);
  s.Record.BeginSweep(panel, previous, Before, canvas.ClientWidth());
}

}  // namespace

void RunTick(Simulation& simulation, Canvas& canvas, const ControlPanel& panel) {
  Simulation& s = simulation;
  if (s.RunControl.SweepResetPending) {
    s.RunControl.SweepResetPending = false;
    // Cut keeps the unfinished sweep from replacing LastWhole().
    ResetSweep(s, canvas, panel, SweepRecord::Ending::Cut);
  }
  SimulationStep(s.Model);
  s.Record.AddStep(s.Model);
  DrawTick(s.Drawing(), canvas);
  if (ChartFull(s.Display, canvas)) EndSweep(s, canvas, panel);
}

void EndSweep(Simulation& simulation, Canvas& canvas, const ControlPanel& panel) {
  // RunSweepsAfterHeader sees a sweep's end by this zero.
  simulation.Display.TickCount = 0;
  ResetSweep(simulation, canvas, panel, SweepRecord::Ending::Whole);
}

void MoveSlider(Simulation& simulation, Canvas& canvas, FixedControlPanel& panel, Slider slider, int position) {
  panel.SetPosition(slider, position);
  SliderChange(slider, simulation.Drawing(), canvas, panel);
  // Stored with the rows so far: after 20 rows, the move falls between ticks 20 and 21.
  simulation.Record.AddMove(slider, position);
}

bool RunSweeps(const SweepRunSettings& settings, const std::function<bool(std::string_view)>& write,
               RecordedSweep* lastWhole) {
  // A refused header stops the run before its first tick.
  return (!write || write(settings.Summary ? SummaryHeader() : CsvHeader())) &&
         RunSweepsAfterHeader(settings, write, lastWhole);
}

bool RunSweepsAfterHeader(const SweepRunSettings& settings, const std::function<bool(std::string_view)>& write,
                          RecordedSweep* lastWhole) {
  // The height moves only what is drawn, never a number.
  BlankCanvas Canvas(settings.Width, NormalClientHeight);
  Simulation Run;
  Run.RunControl.SweepResetPending = true;
  std::string Line;
  for (int Sweep = 0; Sweep < settings.Sweeps; ++Sweep) {
    do {
      // Tested after the tick, as the count also starts at 0.
      RunTick(Run, Canvas, settings.Panel);
    } while (Run.Display.TickCount != 0);
    if (!write) continue;
    if (settings.Summary) {
      Line.clear();
      AppendSummaryLine(Line, Run.Record.LastWhole());
      if (!write(Line)) return false;
    } else if (!WriteCsvRows(Run.Record.LastWhole().Rows, write)) {
      return false;
    }
  }
  // Not reached when a write fails; with Sweeps 0 the record left is empty.
  if (lastWhole) *lastWhole = Run.Record.LastWhole();
  return true;
}

}  // namespace quenlith
