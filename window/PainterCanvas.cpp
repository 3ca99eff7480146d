#include "PainterCanvas.h"

#include <algorithm>

#include "Platform.h"

namespace quenlith {

QColor ToQColor(Colour colour) { return QColor(colour.Red, colour.Green, colour.Blue); }

QFont AliasedFont(QFont font) {
  font.setStyleStrategy(QFont::NoAntialias);
  // Named rather than left to Qt: Qt 6.8 drops hinting whenever any screen is scaled, and the
  // same text at ratio 1 would change its strokes with a scaled monitor plugged in.
  font.setHintingPreference(QFont::PreferVerticalHinting);
  return font;
}

void CanvasPainter::Prepare(QPainter& painter, const QFont& font) {
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setFont(font);
}

void CanvasPainter::ApplyPen(QPainter& painter, const QPen& pen) {
  // A pen change costs more than a short line; most operations reuse the last one.
  if (PenApplied && pen == AppliedPen) return;
  painter.setPen(pen);
  AppliedPen = pen;
  PenApplied = true;
}

QRect CanvasPainter::LineReach(int x, int y) const {
  const int Margin = std::max(PenWidth, 1) + 1;
  return QRect(PenPosition, QPoint(x, y)).normalized().adjusted(-Margin, -Margin, Margin, Margin);
}

QRect CanvasPainter::LineTo(QPainter& painter, int x, int y) {
  const QPoint From = PenPosition;
  const QRect Reach = LineReach(x, y);
  PenPosition = QPoint(x, y);
  // Flat caps: a line covers its start but not its far end, so a line drawn to W - 1 stops one
  // column short of the right edge.
  ApplyPen(painter, QPen(PenColour, std::max(PenWidth, 0), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
  painter.drawLine(From, PenPosition);
  return Reach;
}

QRect CanvasPainter::FillRect(int left, int top, int right, int bottom) const {
  const FillPixels Area = FillArea(left, top, right, bottom);
  if (Area.Columns.Empty() || Area.Rows.Empty()) return QRect();
  return QRect(QPoint(Area.Columns.First, Area.Rows.First), QPoint(Area.Columns.Last, Area.Rows.Last)) &
         QRect(QPoint(0, 0), this->Area);
}

QRect CanvasPainter::Fill(QPainter& painter, int left, int top, int right, int bottom) {
  const QRect Rect = FillRect(left, top, right, bottom);
  if (Rect.isEmpty()) return QRect();
  painter.fillRect(Rect, BrushColour);
  return Rect;
}

QRect CanvasPainter::TextCell(const QFontMetrics& metrics, int x, int y, const QString& text) {
  return QRect(x, y, metrics.horizontalAdvance(text), metrics.height());
}

QRect CanvasPainter::TextAt(QPainter& painter, const QFontMetrics& metrics, int x, int y, const QString& text) {
  const QRect Cell = TextCell(metrics, x, y, text);
  painter.fillRect(Cell, BrushColour);
  ApplyPen(painter, QPen(FontColour));
  painter.drawText(QPoint(x, y + metrics.ascent()), text);
  return Cell;
}

PainterCanvas::PainterCanvas(QPainter& painter, QSize size, const QFont& font)
    : Painter(painter), Size(size), Font(AliasedFont(font)), Metrics(Font, painter.device()), Paint(size) {
  CanvasPainter::Prepare(Painter, Font);
}

void PainterCanvas::TextAt(int x, int y, std::string_view text) {
  Paint.TextAt(Painter, Metrics, x, y, ToQString(text));
}

}  // namespace quenlith
