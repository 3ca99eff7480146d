#include <algorithm>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

#include "Colours.h"
#include "Display.h"
#include "Format.h"
#include "Geometry.h"
#include "Model.h"

namespace quenlith {

using namespace detail;

namespace {

// The tick count at which the sweep ends: the chart's width in ticks as the window is now,
// cut to what the 16-bit TickCount can reach, so a window widened in mid-sweep still ends it.
std::int64_t SweepLength(const DisplayState& d, const Canvas& canvas) {
  return std::min(std::int64_t{ChartWidth(canvas)} * d.TicksPerPixel, LongestSweep);
}

// A one-time marker: a line up from the car's front and, `textRise` above the middle row,
// the distance still to go to the target.
void DrawMarker(Scene scene, Canvas& canvas, int midY, int textRise, std::string_view prefix) {
  const DisplayState& d = scene.Display;
  const ModelState& m = scene.Model;
  const int carFront = d.CarX + d.CarWidth;
  canvas.MoveTo(carFront, midY - 30);
  canvas.LineTo(carFront, midY - 70);
  canvas.TextAt(d.CarX, midY - textRise,
                std::string(prefix) + FormatFixed(m.PosRef - m.CarPos, 8, 2, scene.DecimalSeparator) + " Meters");
}

// The plotted point: readout, car block, the four traces and the one-time markers.
void PlotPoint(Scene scene, Canvas& canvas, int x, int xPrev) {
  DisplayState& d = scene.Display;
  const ModelState& m = scene.Model;
  const int midY = MidY(canvas);

  canvas.SetFontColour(Colours::Black);
  canvas.SetBrushColour(Colours::BackgroundGrey);

  // Position readout under the target.
  canvas.Fill(Coordinate(RoadColumn(d, m.PosRef, -40)), midY - 30, Coordinate(RoadColumn(d, m.PosRef, 80)), midY - 15);
  canvas.TextAt(Coordinate(RoadColumn(d, m.PosRef)), midY - 30,
                "    " + FormatFixed(m.CarPos, 8, 2, scene.DecimalSeparator) + "    ");

  // Car block: erased at its old column but the current row, then drawn anew.
  d.CarY = static_cast<std::int16_t>(std::int64_t{midY} - 50);
  canvas.Fill(d.CarX, d.CarY, d.CarX + d.CarWidth, d.CarY - d.CarHeight);
  canvas.SetBrushColour(Colours::Black);
  d.CarX = static_cast<std::int16_t>(RoadColumn(d, m.CarPos));
  canvas.Fill(d.CarX, d.CarY, d.CarX + d.CarWidth, d.CarY - d.CarHeight);
  canvas.SetBrushColour(Colours::White);

  canvas.MoveTo(xPrev, d.PosTracePrevY);
  d.PosTraceY = RowAbove(d.ChartBaseY, RoundHalfEven(m.CarPos));
  canvas.SetPenColour(Colours::Green);
  canvas.LineTo(x, d.PosTraceY);
  d.PosTracePrevY = d.PosTraceY;

  // The estimate, not the true speed. No segment at the sweep's first point, which would
  // otherwise start at the reset row 0.
  canvas.MoveTo(xPrev, d.VelTracePrevY);
  d.VelTraceY = RowAbove(d.ChartBaseY, RoundHalfEven(3 * X{m.VelEst}));
  canvas.SetPenColour(Colours::Red);
  if (d.TickCount > 0) canvas.LineTo(x, d.VelTraceY);
  d.VelTracePrevY = d.VelTraceY;

  canvas.MoveTo(xPrev, d.PedalTracePrevY);
  d.PedalTraceY = RowAbove(d.ChartBaseY, RoundHalfEven(50 * X{m.PedalForce}));
  canvas.SetPenColour(Colours::PedalBlue);
  canvas.LineTo(x, d.PedalTraceY);
  d.PedalTracePrevY = d.PedalTraceY;

  const MarkersDrawn Markers = MarkersAt(d, m.PedalForce);
  if (Markers.BrakeStart) DrawMarker(scene, canvas, midY, 98, "BRAKE START at ");
  if (Markers.CreepStart) DrawMarker(scene, canvas, midY, 85, "CREEP START at ");

  canvas.MoveTo(xPrev, d.DecelTracePrevY);
  d.DecelTraceY = RowAbove(d.ChartBaseY, RoundHalfEven(20 * X{m.CarAccel}));
  canvas.SetPenColour(Colours::DecelerationPurple);
  canvas.LineTo(x, d.DecelTraceY);

  // Labelled where the trace first moves up near the zero line.
  if (!d.DecelLabelShown && d.DecelTraceY > d.ChartBaseY - 30 && d.DecelTraceY < d.DecelLabelPrevY) {
    canvas.SetFontColour(Colours::DecelerationPurple);
    canvas.TextAt(x >= 60 ? x - 60 : x, d.DecelTraceY + 5, "DECELERATION");
    d.DecelLabelShown = true;
  }

  d.DecelLabelPrevY = d.DecelTraceY;
  d.DecelTracePrevY = d.DecelTraceY;
  d.LastPlotTick = d.TickCount;
}

}  // namespace

MarkersDrawn MarkersAt(DisplayState& d, double pedalForce) {
  MarkersDrawn Drawn;
  if (!d.BrakeStartShown && pedalForce > 0.5) {
    Drawn.BrakeStart = true;
    d.BrakeStartShown = true;
    d.BrakeStartTick = d.TickCount;
  }
  if (d.TickCount > d.BrakeStartTick + 10 && !d.CreepStartShown && d.BrakeStartShown && pedalForce < 2.0) {
    Drawn.CreepStart = true;
    d.CreepStartShown = true;
  }
  return Drawn;
}

void DrawTick(Scene scene, Canvas& canvas) {
  DisplayState& d = scene.Display;
  const ModelState& m = scene.Model;
  // Both are still 0 until the first sweep reset, and every division below needs them.
  assert(m.TimeStep > 0 && d.TicksPerPixel > 0);
  const std::int64_t tenSeconds = RoundHalfEven(10 / X{m.TimeStep});
  const std::int64_t oneSecond = RoundHalfEven(1 / X{m.TimeStep});
  const std::int64_t tick = d.TickCount;

  if (tick == 0) {
    d.LastPlotTick = 0;
    d.PosTracePrevY = 0;
    d.VelTracePrevY = 0;
    d.DecelTracePrevY = 0;
  }

  const int x = d.TickCount / d.TicksPerPixel;
  if (PlottedTick(tick)) PlotPoint(scene, canvas, x, d.LastPlotTick / d.TicksPerPixel);

  if (tick % tenSeconds == 0 && tick > 0 && tick < 15 / X{m.TimeStep}) {
    canvas.SetFontColour(Colours::Green);
    canvas.SetBrushColour(Colours::White);
    canvas.TextAt(230, CoordinateAbove(d.ChartBaseY + 3, RoundHalfEven(m.CarPos)), "POSITION");
    canvas.SetFontColour(Colours::PedalBlue);
    canvas.TextAt(230, d.PedalTraceY + 3, "PEDAL FORCE");
    canvas.SetFontColour(Colours::Black);
  }

  if (tick % oneSecond == 0) {
    canvas.SetPenColour(Colours::Red);
    canvas.MoveTo(x, d.ChartBaseY - 5);
    canvas.LineTo(x, d.ChartBaseY + 5);
  }

  // Drawn in whatever pen, font and brush the tick's earlier drawing left.
  if (tick % tenSeconds == 0) {
    canvas.MoveTo(x, d.ChartBaseY - 15);
    canvas.LineTo(x, d.ChartBaseY + 15);
    canvas.TextAt(x - 10, d.ChartBaseY + 15, FormatFixed(d.TickCount * m.TimeStep, 5, 1, scene.DecimalSeparator));
  }

  d.TickCount = static_cast<std::int16_t>(tick + 1);
}

bool ChartFull(const DisplayState& display, const Canvas& canvas) {
  return display.TickCount >= SweepLength(display, canvas);
}

void PlotTick(Scene scene, Canvas& canvas, const ControlPanel& panel) {
  DrawTick(scene, canvas);
  if (ChartFull(scene.Display, canvas)) {
    scene.Display.TickCount = 0;
    SweepReset(scene, canvas, panel);
  }
}

}  // namespace quenlith
