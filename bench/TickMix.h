#pragma once
// The raster work of a default sweep at 1280 x 900, taken from a recording of the display's
// canvas calls and turned into the QPainter calls they come to, so that the same work can be
// replayed on one open painter with nothing around it: the floor under the tick's drawing.
#include <QColor>
#include <QFont>
#include <QLine>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

namespace quenlith::bench {

inline constexpr int ClientW = 1280;
inline constexpr int ClientH = 900;

struct RasterOp {
  enum class Kind { FillRect, DrawLine, DrawText };
  Kind What = Kind::FillRect;
  QRect Area;        // FillRect: the pixels; DrawText: the background cell
  QLine Segment;     // DrawLine
  QColor Colour;     // FillRect and the text's background: brush; DrawLine: pen
  int PenWidth = 1;  // DrawLine
  QColor TextColour;
  QPoint Baseline;  // DrawText: where QPainter::drawText puts the text
  QString Text;
};

using RasterOps = std::vector<RasterOp>;

// Mean numbers of canvas calls of one kind of tick.
struct CallCounts {
  double Fill = 0, EmptyFill = 0, LineTo = 0, MoveTo = 0, TextAt = 0, StateChanges = 0;
  double LinesByWidth[4] = {0, 0, 0, 0};  // pen width 0, 1, 2, more
};

struct SweepMix {
  // One entry a tick; a plotted tick is one whose count is a multiple of 10 (the car, the
  // readout and the traces are drawn), an off tick any other.
  std::vector<RasterOps> Plotted, Off;
  // The sweep reset that the sweep's last tick runs, apart from that tick's own drawing.
  RasterOps Reset;
  CallCounts PlottedCalls, OffCalls, ResetCalls;
  int Ticks = 0;
  bool ResetFound = false;
};

// The window's font as the raster canvas draws it: without antialiasing.
QFont CanvasFont();

// Recorded once, on first use. Leaves the model and display records as a sweep left them.
const SweepMix& DefaultSweepMix();

// Replays on an open painter, setting the pen only when it changes, as a painter kept open
// across calls would.
class Replayer {
 public:
  explicit Replayer(QPainter& painter) : Painter(painter) {}
  void Run(const RasterOps& ops);

 private:
  void UsePen(const QColor& colour, int width);
  QPainter& Painter;
  QRgb PenRgb = 0;
  int PenWidth = -1;
};

}  // namespace quenlith::bench
