#pragma once
// A tick as the window runs it, and whole sweeps run without a window through the same tick.
#include <array>
#include <functional>
#include <string_view>

#include "Display.h"
#include "Simulation.h"
#include "SweepRecord.h"

namespace quenlith {

// One tick: a sweep reset if one is pending, then the model's step, its row in the record and
// its drawing. A sweep that has just been reset (its tick count 0) begins a new record.
void RunTick(Simulation& simulation, Canvas& canvas, const ControlPanel& panel);

// The chart is full: the sweep ends, the next is reset and begins its record.
void EndSweep(Simulation& simulation, Canvas& canvas, const ControlPanel& panel);

// A slider's handler as the window runs it between two ticks: the slider moves to `position`,
// its parameter and label follow, and the record keeps it for a drawing of the sweep again.
void MoveSlider(Simulation& simulation, Canvas& canvas, FixedControlPanel& panel, Slider slider, int position);

// The widths a chart can have: one column at least, and no wider than the widest picture the
// window keeps.
inline constexpr int NarrowestChart = 1;
inline constexpr int WidestChart = 16384;

// What a run without a window starts from.
struct SweepRunSettings {
  FixedControlPanel Panel;
  int Width = 1280;
  int Sweeps = 1;
  // Instead of the ticks, one line of figures per sweep (Summary.h).
  bool Summary = false;
};

// In a simulation of its own, the first `settings.Sweeps` sweeps the window would run over a
// client `settings.Width` wide, handed to `write` as CSV text (the header first, then each
// sweep's rows, or its line of figures, as it ends). Stops early, returning false, when `write`
// does. With `lastWhole`, the record of the last sweep is left there, for its picture; with no
// `write`, that record is all the run makes, and no text is formatted.
bool RunSweeps(const SweepRunSettings& settings, const std::function<bool(std::string_view)>& write,
               RecordedSweep* lastWhole = nullptr);
// The same without the header: what one run of a study or a grid adds to its output.
bool RunSweepsAfterHeader(const SweepRunSettings& settings, const std::function<bool(std::string_view)>& write,
                          RecordedSweep* lastWhole = nullptr);

}  // namespace quenlith
