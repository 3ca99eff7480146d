#include "Sweep.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "Display.h"
#include "Model.h"

namespace quenlith {

void RunTick(Simulation& simulation, Canvas& canvas, const ControlPanel& panel) {
  Simulation& s = simulation;
  if (s.RunControl.SweepResetPending) {
    s.RunControl.SweepResetPending = false;
    SweepReset(s.Drawing(), canvas, panel);
  }
  if (s.Display.TickCount == 0) s.Record.BeginSweep();
  SimulationStep(s.Model);
  s.Record.AddStep(s.Model);
  PlotTick(s.Drawing(), canvas, panel);
}

bool RunSweeps(const SweepRunSettings& settings, const std::function<bool(std::string_view)>& write) {
  // The height moves only what is drawn, never a number.
  BlankCanvas Canvas(settings.Width, 458);
  Simulation Run;
  Run.RunControl.SweepResetPending = true;
  if (!write(CsvHeader())) return false;
  for (int Sweep = 0; Sweep < settings.Sweeps; ++Sweep) {
    do {
      RunTick(Run, Canvas, settings.Panel);
    } while (Run.Display.TickCount != 0);
    if (!WriteCsvRows(Run.Record.Taken(), write)) return false;
  }
  return true;
}

}  // namespace quenlith
