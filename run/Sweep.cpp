#include "Sweep.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "Display.h"
#include "Model.h"

namespace quenlith {

void SweepTick(Canvas& canvas, const ControlPanel& panel, SweepRecord& record) {
  if (Display.TickCount == 0) record.BeginSweep();
  SimulationStep();
  record.AddStep();
  PlotTick(canvas, panel);
}

FixedControlPanel::FixedControlPanel() {
  for (const ControlLayout& c : WindowControls)
    if (c.IsSlider) SetPosition(c.Id, c.Default);
}

bool RunSweeps(const SweepRunSettings& settings, const std::function<bool(std::string_view)>& write) {
  // The height moves only what is drawn, never a number.
  BlankCanvas Canvas(settings.Width, 458);
  SweepRecord Record;
  Model = {};
  Display = {};
  SweepReset(Canvas, settings.Panel);
  if (!write(CsvHeader())) return false;
  for (int Sweep = 0; Sweep < settings.Sweeps; ++Sweep) {
    do {
      SweepTick(Canvas, settings.Panel, Record);
    } while (Display.TickCount != 0);
    if (!WriteCsvRows(Record.Taken(), write)) return false;
  }
  return true;
}

}  // namespace quenlith
