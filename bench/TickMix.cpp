/*
 * Runs one default sweep against a recording canvas and turns each tick's canvas calls into a list
 * of ready-made painter operations. Ticks are sorted into plotted and off ones, and the closing
 * sweep reset is cut from the last tick and kept apart. Call counts gathered on the way become
 * means per tick, except the reset's, which stay the totals of one reset. The result is built once
 * and shared, and a replayer later runs its lists on a painter that the caller keeps open.
 */
#include "TickMix.h"

#include <QFontMetrics>
#include <QImage>
#include <QPen>
#include <cstddef>

#include "Canvas.h"
#include "Display.h"
#include "Model.h"
#include "PlainControlPanel.h"
#include "Quenlith.h"
#include "RecordingCanvas.h"

namespace quenlith::bench {

namespace {

using testing::CanvasOp;
using testing::OpKind;

void Count(const CanvasOp& op, CallCounts& counts) {
  switch (op.Kind) {
    case OpKind::Fill: {
      const FillPixels area = FillArea(op.X, op.Y, op.Right, op.Bottom);
      if (area.Columns.Empty() || area.Rows.Empty())
        counts.EmptyFill += 1;
      else
        counts.Fill += 1;
      break;
    }
    case OpKind::LineTo:
      counts.LineTo += 1;
      // Widths 0, 1 and 2 have a slot each; a negative width goes to slot 0 and a width of 5 to
      // slot 3.
      counts.LinesByWidth[op.PenWidth < 0 ? 0 : op.PenWidth > 2 ? 3 : op.PenWidth] += 1;
      break;
    case OpKind::MoveTo:
      counts.MoveTo += 1;
      break;
    case OpKind::TextAt:
      counts.TextAt += 1;
      break;
    default:
      counts.StateChanges += 1;
  }
}

// Turns sums into means: 30 fills over 10 ticks become 3. With no ticks the sums stay as they are,
// which avoids dividing by zero.
void Scale(CallCounts& counts, double ticks) {
  if (ticks <= 0) return;
  for (double* value :
       {&counts.Fill, &counts.EmptyFill, &counts.LineTo, &counts.MoveTo, &counts.TextAt, &counts.StateChanges})
    *value /= ticks;
  for (double& value : counts.LinesByWidth) value /= ticks;
}

// The QPainter calls the raster canvas makes for these canvas calls, geometry already worked
// out (the fill's edge rule, the text's cell), so that replaying them is only raster work.
RasterOps ToRaster(std::vector<CanvasOp>::const_iterator first, std::vector<CanvasOp>::const_iterator last,
                   const QFontMetrics& metrics, CallCounts& counts) {
  const QRect image(0, 0, ClientW, ClientH);
  RasterOps ops;
  for (auto op = first; op != last; ++op) {
    Count(*op, counts);
    RasterOp raster;
    switch (op->Kind) {
      case OpKind::Fill: {
        const FillPixels area = FillArea(op->X, op->Y, op->Right, op->Bottom);
        // The call is already counted by now, so the counts can exceed the operations returned.
        if (area.Columns.Empty() || area.Rows.Empty()) continue;
        raster.What = RasterOp::Kind::FillRect;
        // A QRect made from two points includes both: columns 10 to 19 give a width of 10.
        raster.Area =
            QRect(QPoint(area.Columns.First, area.Rows.First), QPoint(area.Columns.Last, area.Rows.Last)) & image;
        if (raster.Area.isEmpty()) continue;
        raster.Colour = ToQColor(op->Brush);
        break;
      }
      case OpKind::LineTo:
        raster.What = RasterOp::Kind::DrawLine;
        // The line carries its own start point, so the moves can be dropped below.
        raster.Segment = QLine(op->FromX, op->FromY, op->X, op->Y);
        raster.Colour = ToQColor(op->Pen);
        raster.PenWidth = op->PenWidth;
        break;
      case OpKind::TextAt:
        raster.What = RasterOp::Kind::DrawText;
        raster.Text = QString::fromLatin1(op->Text.data(), static_cast<qsizetype>(op->Text.size()));
        raster.Area = QRect(op->X, op->Y, metrics.horizontalAdvance(raster.Text), metrics.height());
        raster.Colour = ToQColor(op->Brush);
        raster.TextColour = ToQColor(op->Font);
        // drawText takes the baseline, not the cell's top: with y 100 and an ascent of 12 it is
        // 112.
        raster.Baseline = QPoint(op->X, op->Y + metrics.ascent());
        break;
      default:
        continue;  // moves and state changes are no raster work of their own
    }
    ops.push_back(std::move(raster));
  }
  return ops;
}

// Both ranges must hold at least n calls. Only kind and position are compared, so label texts may
// differ.
bool SameCalls(std::vector<CanvasOp>::const_iterator a, std::vector<CanvasOp>::const_iterator b, std::size_t n) {
  for (std::size_t k = 0; k < n; ++k, ++a, ++b)
    if (a->Kind != b->Kind || a->X != b->X || a->Y != b->Y) return false;
  return true;
}

SweepMix Record() {
  SweepMix mix;
  const QImage image(ClientW, ClientH, QImage::Format_RGB32);
  const QFontMetrics metrics(CanvasFont(), &image);
  const testing::PlainControlPanel panel;
  testing::RecordingCanvas canvas(ClientW, ClientH);

  Simulation Sweep;
  const DisplayState& Display = Sweep.Display;
  SweepReset(Sweep.Drawing(), canvas, panel);
  const std::vector<CanvasOp> firstReset = canvas.Ops;
  canvas.Clear();

  do {
    // Read before the step, because the sweep's last tick sets the count back to 0 and would
    // otherwise pass for a plotted one.
    const int tick = Display.TickCount;
    canvas.Clear();
    SimulationStep(Sweep.Model);
    PlotTick(Sweep.Drawing(), canvas, panel);
    ++mix.Ticks;
    auto end = canvas.Ops.cend();
    if (Display.TickCount == 0) {
      // The reset is the tick's last drawing; it draws what the first one did, bar the values
      // of the labels.
      const std::size_t n = firstReset.size();
      // The size test comes first, so that stepping back n calls cannot pass the beginning. With
      // 55 calls and n = 40, the first 15 remain the tick's own.
      if (canvas.Ops.size() >= n && SameCalls(end - static_cast<std::ptrdiff_t>(n), firstReset.cbegin(), n)) {
        mix.Reset = ToRaster(end - static_cast<std::ptrdiff_t>(n), end, metrics, mix.ResetCalls);
        mix.ResetFound = true;
        end -= static_cast<std::ptrdiff_t>(n);
      }
    }
    const bool plotted = tick % 10 == 0;
    (plotted ? mix.Plotted : mix.Off)
        .push_back(ToRaster(canvas.Ops.cbegin(), end, metrics, plotted ? mix.PlottedCalls : mix.OffCalls));
  } while (Display.TickCount != 0 && mix.Ticks < 40000);

  Scale(mix.PlottedCalls, static_cast<double>(mix.Plotted.size()));
  Scale(mix.OffCalls, static_cast<double>(mix.Off.size()));
  return mix;
}

}  // namespace

QFont CanvasFont() {
  QFont font = WindowFont();
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

// The first call runs the whole sweep, so make it outside any timed loop.
const SweepMix& DefaultSweepMix() {
  static const SweepMix mix = Record();
  return mix;
}

void Replayer::UsePen(const QColor& colour, int width) {
  // rgb() has full alpha and so never equals the initial 0: the first call always sets the pen.
  // Setting the painter's pen elsewhere would make this cache stale.
  if (colour.rgb() == PenRgb && width == PenWidth) return;
  PenRgb = colour.rgb();
  PenWidth = width;
  Painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

void Replayer::Run(const RasterOps& ops) {
  for (const RasterOp& op : ops) {
    switch (op.What) {
      case RasterOp::Kind::FillRect:
        Painter.fillRect(op.Area, op.Colour);
        break;
      case RasterOp::Kind::DrawLine:
        UsePen(op.Colour, op.PenWidth);
        Painter.drawLine(op.Segment);
        break;
      case RasterOp::Kind::DrawText:
        // The background goes first, or it would cover the text.
        Painter.fillRect(op.Area, op.Colour);
        UsePen(op.TextColour, 1);
        Painter.drawText(op.Baseline, op.Text);
        break;
    }
  }
}

}  // namespace quenlith::bench
