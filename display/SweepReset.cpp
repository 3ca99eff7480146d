/*
 * Starts a sweep: begins a model run from the panel, lays out the chart for the canvas's present
 * size, clears it and draws the background that the ticks then plot over. StartRun has to come
 * before the tick scale and the target drawing, which use its TimeStep and PosRef. The label loop
 * also writes slider parameters into the model, so the run depends on it.
 */
#include "Colours.h"
#include "Display.h"
#include "Format.h"
#include "Geometry.h"
#include "Model.h"
#include "ParameterLabels.h"

namespace quenlith {

using namespace detail;

void SweepReset(Scene scene, Canvas& canvas, const ControlPanel& panel) {
  DisplayState& d = scene.Display;
  ModelState& m = scene.Model;
  const char point = scene.DecimalSeparator;
  const int W = canvas.ClientWidth();
  const int H = canvas.ClientHeight();
  const int midY = MidY(canvas);

  StartRun(m, panel.Position(Slider::InitSpeed), panel.Position(Slider::SetPos));

  d.PixelsPerMeter = 4.0;
  // At 4 pixels per metre the car is 20 wide and, rounded from 8.8, 9 high.
  d.CarWidth = static_cast<std::int16_t>(RoundHalfEven(5.0L * d.PixelsPerMeter));
  d.CarHeight = static_cast<std::int16_t>(RoundHalfEven(2.2L * d.PixelsPerMeter));
  d.ChartBaseY = static_cast<std::int16_t>(std::int64_t{H} - 140);

  d.DecelLabelShown = false;
  d.BrakeStartShown = false;
  d.CreepStartShown = false;
  d.TickCount = 0;
  // Rows grow downward, so 0 keeps a first plotted point on a visible row from counting as a move
  // up and drawing the DECELERATION label.
  d.DecelLabelPrevY = 0;

  // At least one tick per column: from 40000 columns on the rounded scale would be 0 and the
  // column of a tick undefined.
  d.TicksPerPixel = static_cast<std::int16_t>(
      std::max<std::int64_t>(RoundHalfEven(60 / (static_cast<X>(ChartWidth(canvas)) * m.TimeStep)), 1));

  canvas.SetBrushColour(Colours::BackgroundGrey);
  canvas.Fill(0, 0, W - 1, H - 1);

  canvas.SetPenColour(Colours::Red);
  canvas.SetPenWidth(2);

  // Target marker: one pixel beyond the car's front edge when the car stands at PosRef.
  const int targetX = Coordinate(RoadColumn(d, m.PosRef, 21));
  canvas.MoveTo(targetX, midY - 40);
  canvas.LineTo(targetX, midY - 70);

  canvas.MoveTo(0, d.ChartBaseY);
  canvas.LineTo(W - 1, d.ChartBaseY);

  // One row per metre, the scale of the position trace, so the two can be compared.
  const std::int64_t referenceRise = RoundHalfEven(m.PosRef);
  const int referenceY = CoordinateAbove(d.ChartBaseY, referenceRise);
  canvas.MoveTo(0, referenceY);
  canvas.LineTo(W - 1, referenceY);

  canvas.SetFontColour(Colours::Black);
  for (const ParameterLabel& p : ParameterLabels) {
    // Deriving also stores the value in the model; PosRef is only read, as StartRun has already
    // set it.
    const double value = p.DerivedAtReset ? DeriveFromPanel(m, p, panel) : m.*p.Parameter;
    canvas.TextAt(panel.Left(p.Control), panel.Top(p.Control) + LabelDrop,
                  std::string(p.ResetText) + LabelNumber(value, point) + LabelUnit(p.Of));
  }

  canvas.SetFontColour(Colours::Red);
  canvas.TextAt(80, d.ChartBaseY - 20, "VELOCITY");
  canvas.TextAt(200, CoordinateAbove(d.ChartBaseY - 20, referenceRise),
                "POSITION REF = " + FormatFixed(m.PosRef, 5, 1, point) + " METERS");

  canvas.SetFontColour(Colours::Black);
  canvas.TextAt(30, d.ChartBaseY + 15, "SECONDS");
  canvas.TextAt(panel.Left(Slider::InitSpeed), panel.Top(Slider::InitSpeed) + 40,
                "Idle speed = " + FormatFixed(m.IdleSpeed, 5, 2, point) + LabelUnit(Units::KilometresPerHour));
}

}  // namespace quenlith
