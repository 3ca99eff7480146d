/*
 * Keeps a picture in memory and gathers the area that drawing has changed. Colours, pen width,
 * font and pen position persist between calls, so each line, fill or text uses whatever was set
 * last. Each drawing call opens a short-lived painter on the image and reports its rectangle to
 * Touch, until TakeDirty hands over the gathered region and empties it.
 */
#include "RasterCanvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QString>
#include <algorithm>
#include <utility>

namespace quenlith {

namespace {

QColor ToQColor(Colour colour) { return QColor(colour.Red, colour.Green, colour.Blue); }

// Negative sides become 0, which gives a null image that the drawing calls must check for; 20000
// by 300 becomes 16384 by 300.
QSize Held(QSize size) {
  const int Side = RasterCanvas::LargestSide;
  return size.expandedTo(QSize(0, 0)).boundedTo(QSize(Side, Side));
}

QFont Aliased(QFont font) {
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

}  // namespace

RasterCanvas::RasterCanvas(QSize size, const QFont& font)
    : Image(Held(size), QImage::Format_RGB32), TextFont(Aliased(font)) {
  Image.fill(Qt::black);
}

void RasterCanvas::SetPenColour(Colour colour) { PenColour = ToQColor(colour); }
void RasterCanvas::SetPenWidth(int width) { PenWidth = width; }
void RasterCanvas::SetBrushColour(Colour colour) { BrushColour = ToQColor(colour); }
void RasterCanvas::SetFontColour(Colour colour) { FontColour = ToQColor(colour); }
void RasterCanvas::MoveTo(int x, int y) { PenPosition = QPoint(x, y); }

void RasterCanvas::LineTo(int x, int y) {
  const QPoint From = PenPosition;
  const QPoint To(x, y);
  // Moves even when there is no image to draw on, so the next segment still starts in the right
  // place.
  PenPosition = To;
  if (Image.isNull()) return;
  QPainter Painter(&Image);
  Painter.setRenderHint(QPainter::Antialiasing, false);
  // Flat caps: a line covers its start but not its far end, so a line drawn to W - 1 stops one
  // column short of the right edge.
  Painter.setPen(QPen(PenColour, std::max(PenWidth, 0), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  Painter.drawLine(From, To);
  // Wider than the stroke reaches on either side: width 3 gives 4, and width 0, which Qt draws one
  // pixel wide, gives 2.
  const int Margin = std::max(PenWidth, 1) + 1;
  Touch(QRect(From, To).normalized().adjusted(-Margin, -Margin, Margin, Margin));
}

void RasterCanvas::Fill(int left, int top, int right, int bottom) {
  const FillPixels Area = FillArea(left, top, right, bottom);
  if (Area.Columns.Empty() || Area.Rows.Empty() || Image.isNull()) return;
  // Both corners are inclusive: columns 2 to 5 make a rectangle 4 wide.
  const QRect Rect = QRect(QPoint(Area.Columns.First, Area.Rows.First),
                           QPoint(Area.Columns.Last, Area.Rows.Last)) &
                     Image.rect();
  if (Rect.isEmpty()) return;
  QPainter Painter(&Image);
  Painter.fillRect(Rect, BrushColour);
  Touch(Rect);
}

void RasterCanvas::TextAt(int x, int y, std::string_view text) {
  if (Image.isNull()) return;
  const QString Text = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
  const QFontMetrics Metrics(TextFont, &Image);
  // The opaque background is the text's cell: its advance wide, the font's height tall.
  const QRect Cell(x, y, Metrics.horizontalAdvance(Text), Metrics.height());
  QPainter Painter(&Image);
  Painter.setRenderHint(QPainter::TextAntialiasing, false);
  Painter.fillRect(Cell, BrushColour);
  Painter.setFont(TextFont);
  Painter.setPen(FontColour);
  // Qt places text by its baseline, while y is the cell's top: with an ascent of 12, y = 40 draws
  // at 52.
  Painter.drawText(QPoint(x, y + Metrics.ascent()), Text);
  Touch(Cell);
}

void RasterCanvas::Resize(QSize size) {
  size = Held(size);
  if (size == Image.size()) return;
  QImage Grown(size, QImage::Format_RGB32);
  Grown.fill(Qt::black);
  if (!Image.isNull() && !Grown.isNull()) {
    QPainter Painter(&Grown);
    Painter.setCompositionMode(QPainter::CompositionMode_Source);
    Painter.drawImage(QPoint(0, 0), Image);
  }
  Image = std::move(Grown);
  // Drops pending area outside the new size; newly added black area is not marked here.
  Dirty &= QRegion(Image.rect());
}

void RasterCanvas::SetFont(const QFont& font) { TextFont = Aliased(font); }

QRegion RasterCanvas::TakeDirty() { return std::exchange(Dirty, QRegion()); }

void RasterCanvas::Touch(const QRect& rect) { Dirty += rect & Image.rect(); }

}  // namespace quenlith
