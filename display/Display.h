#pragma once
// The road view and the strip chart: the display state, the sweep reset and the per-tick
// drawing, and what a slider's change draws. Draws only through Canvas. The room's door: the
// canvas, the controls' layout, the colours and the number formats come with it.
#include <cstdint>
#include <string>

#include "Canvas.h"
#include "Colours.h"
#include "ControlPanel.h"
#include "Format.h"
#include "Model.h"
#include "ParameterLabels.h"

namespace quenlith {

// The display's record, zero in a fresh simulation (`DisplayState{}`). Every integer is 16 bits
// and wraps when a value computed into it does not fit.
struct DisplayState {
  double PixelsPerMeter;
  std::int16_t CarWidth, CarHeight;
  std::int16_t ChartBaseY;
  std::int16_t TicksPerPixel;
  std::int16_t TickCount;
  std::int16_t LastPlotTick;
  std::int16_t CarX, CarY;
  std::int16_t PosTraceY, PosTracePrevY;
  std::int16_t VelTraceY, VelTracePrevY;
  std::int16_t PedalTraceY, PedalTracePrevY;
  std::int16_t DecelTraceY, DecelTracePrevY;
  std::int16_t DecelLabelPrevY;
  std::int16_t BrakeStartTick;
  bool BrakeStartShown, CreepStartShown, DecelLabelShown;
};

// One simulation's records as its drawing reads and writes them, lent by their owner: the
// model it shows (the sweep reset and the handlers derive parameters into it), its display
// record, and the decimal separator its labels write, which the owner chooses (the window
// takes the user's locale's).
struct Scene {
  ModelState& Model;
  DisplayState& Display;
  char DecimalSeparator = '.';
};

// Starts the model's run from the sliders, re-derives every parameter, recomputes the chart
// geometry, clears the client area and draws the frame and the parameter labels.
void SweepReset(Scene scene, Canvas& canvas, const ControlPanel& panel);

// The drawing after one step; counts the tick and, when the chart is full, runs SweepReset.
// The chart is full at the client width (at least 1) times TicksPerPixel ticks, or at 32767,
// the largest count TickCount holds, if the window has grown past that since the reset.
// A sweep reset must have run first: until then the time step and the chart scale it divides
// by are 0.
void PlotTick(Scene scene, Canvas& canvas, const ControlPanel& panel);

// PlotTick's two halves: the tick's drawing and count, and whether the chart is now full at the
// canvas's width. A sweep drawn again from its record draws each tick so and stops where the
// chart at its own size is full.
void DrawTick(Scene scene, Canvas& canvas);
bool ChartFull(const DisplayState& display, const Canvas& canvas);

// One tick in this many draws a point of the chart: the car, its readout, the traces and the
// one-time markers. A point is drawn where the tick count before the tick's drawing is a multiple
// of it: at the sweep's ticks 1, 11, 21, ... as its record counts them.
inline constexpr int PlotEvery = 10;
constexpr bool PlottedTick(std::int64_t tickCount) { return tickCount % PlotEvery == 0; }

// The one-time markers a plotted point draws. The one rule for them, which the drawing follows
// and a sweep's figures read (run/Summary.cpp): BRAKE START at the sweep's first plotted point
// with the pedal past 0.5; CREEP START at the first plotted point after that one, more than 10
// ticks after it, with the pedal under 2.0.
struct MarkersDrawn {
  bool BrakeStart = false;
  bool CreepStart = false;
};
// At a plotted point, `display.TickCount` its tick count and `pedalForce` the pedal after the
// step: the markers it draws, marked shown in `display` (and the brake's tick kept there).
MarkersDrawn MarkersAt(DisplayState& display, double pedalForce);

// A slider's change: derives its parameter, draws its label under the slider and, for
// SetPos, clears the band across the road view.
void SliderChange(Slider slider, Scene scene, Canvas& canvas, const ControlPanel& panel);

}  // namespace quenlith
