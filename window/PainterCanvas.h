#pragma once
// The canvas's operations as QPainter calls, one drawing for the window's raster picture and for
// a picture on any other paint device (an SVG, a PDF page): the same operations give the same
// picture on each.
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <string_view>

#include "Display.h"

namespace quenlith {

QColor ToQColor(Colour colour);

// The font as every canvas draws it: without antialiasing, so that every pixel of a text is
// either the font or the brush colour, and with its hinting named.
QFont AliasedFont(QFont font);

// The drawing state, a fresh device context's to begin with (black pen one pixel wide, white
// brush, black text), and what each operation paints with it within an area of logical pixels.
class CanvasPainter {
 public:
  explicit CanvasPainter(QSize area) : Area(area) {}
  void SetArea(QSize area) { Area = area; }

  // A painter as every canvas paints: aliased lines and text, in `font`.
  static void Prepare(QPainter& painter, const QFont& font);
  // A painter opened anew has none of the pen applied before.
  void Reopened() { PenApplied = false; }

  void SetPenColour(Colour colour) { PenColour = ToQColor(colour); }
  void SetPenWidth(int width) { PenWidth = width; }
  void SetBrushColour(Colour colour) { BrushColour = ToQColor(colour); }
  void SetFontColour(Colour colour) { FontColour = ToQColor(colour); }
  void MoveTo(int x, int y) { PenPosition = QPoint(x, y); }

  // Each paints on `painter` and moves the pen as the canvas's operation does, and gives the area
  // it may have painted; empty when it painted nothing.
  QRect LineTo(QPainter& painter, int x, int y);
  QRect Fill(QPainter& painter, int left, int top, int right, int bottom);
  QRect TextAt(QPainter& painter, const QFontMetrics& metrics, int x, int y, const QString& text);

  // What those operations cover, without painting. The pixels a fill sets, within the area.
  QRect FillRect(int left, int top, int right, int bottom) const;
  // The opaque background of a text: its advance wide, the font's height tall.
  static QRect TextCell(const QFontMetrics& metrics, int x, int y, const QString& text);

  const QColor& Brush() const { return BrushColour; }
  const QColor& Ink() const { return FontColour; }

 private:
  void ApplyPen(QPainter& painter, const QPen& pen);
  // Every pixel a line from the pen's position to (x, y) may set, with room to spare.
  QRect LineReach(int x, int y) const;

  QSize Area;
  QColor PenColour{Qt::black};
  int PenWidth = 1;
  QColor BrushColour{Qt::white};
  QColor FontColour{Qt::black};
  QPoint PenPosition;
  QPen AppliedPen;
  bool PenApplied = false;
};

// A canvas that draws through a painter open on any paint device whose picture is `size` logical
// pixels, with the raster canvas's semantics and font.
class PainterCanvas final : public Canvas {
 public:
  PainterCanvas(QPainter& painter, QSize size, const QFont& font);

  void SetPenColour(Colour colour) override { Paint.SetPenColour(colour); }
  void SetPenWidth(int width) override { Paint.SetPenWidth(width); }
  void SetBrushColour(Colour colour) override { Paint.SetBrushColour(colour); }
  void SetFontColour(Colour colour) override { Paint.SetFontColour(colour); }
  void MoveTo(int x, int y) override { Paint.MoveTo(x, y); }
  void LineTo(int x, int y) override { Paint.LineTo(Painter, x, y); }
  void Fill(int left, int top, int right, int bottom) override { Paint.Fill(Painter, left, top, right, bottom); }
  void TextAt(int x, int y, std::string_view text) override;
  int ClientWidth() const override { return Size.width(); }
  int ClientHeight() const override { return Size.height(); }

 private:
  QPainter& Painter;
  QSize Size;
  QFont Font;
  QFontMetrics Metrics;
  CanvasPainter Paint;
};

}  // namespace quenlith
