#include "RasterCanvas.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPen>
#include <QString>
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>

#include "Platform.h"

namespace quenlith {

namespace {

// The logical size kept: neither it nor its image may pass the largest side.
QSize Held(QSize size, qreal ratio) {
  const int Side = static_cast<int>(RasterCanvas::LargestSide / std::max<qreal>(ratio, 1));
  return size.expandedTo(QSize(0, 0)).boundedTo(QSize(Side, Side));
}

// The device pixels whose centres lie inside the logical area: those the painter can reach.
QImage ImageFor(QSize logical, qreal ratio) {
  const auto Device = [ratio](int side) { return static_cast<int>(std::ceil(side * ratio - 0.5)); };
  QImage Image(Device(logical.width()), Device(logical.height()), QImage::Format_RGB32);
  Image.setDevicePixelRatio(ratio);
  Image.fill(Qt::black);
  return Image;
}

// Below 1 Qt's painter draws one logical pixel to each device pixel whatever the ratio, so
// the image keeps one to one there as well.
qreal Usable(qreal ratio) { return ratio > 1 && std::isfinite(ratio) ? ratio : 1; }

// What numbers are written with: the readout, the markers and the time labels.
constexpr std::string_view NumberCharacters = " +,-.0123456789E";
constexpr std::array<bool, 128> IsNumberCharacter = [] {
  std::array<bool, 128> Table{};
  for (const char c : NumberCharacters) Table[static_cast<unsigned char>(c)] = true;
  return Table;
}();

// Room around a glyph drawn alone, for any part of it beyond its advance or its cell.
constexpr int GlyphMargin = 8;

// The pixels that Qt draws for `text` with its pen at (margin, margin + ascent), as offsets
// from the text's top-left corner.
std::set<std::pair<int, int>> DrawnPixels(const QFont& font, const QString& text, int width, int height, int ascent) {
  QImage Scratch(width + 2 * GlyphMargin, height + 2 * GlyphMargin, QImage::Format_RGB32);
  Scratch.fill(Qt::black);
  {
    QPainter Painter(&Scratch);
    Painter.setRenderHint(QPainter::TextAntialiasing, false);
    Painter.setFont(font);
    Painter.setPen(Qt::white);
    Painter.drawText(QPoint(GlyphMargin, GlyphMargin + ascent), text);
  }
  std::set<std::pair<int, int>> Pixels;
  for (int y = 0; y < Scratch.height(); ++y) {
    const auto* Row = reinterpret_cast<const QRgb*>(Scratch.constScanLine(y));
    for (int x = 0; x < Scratch.width(); ++x)
      if (Row[x] != qRgb(0, 0, 0)) Pixels.insert({x - GlyphMargin, y - GlyphMargin});
  }
  return Pixels;
}

}  // namespace

RasterCanvas::RasterCanvas(QSize size, const QFont& font, qreal ratio)
    : RasterCanvas(size, LetteringFor(font), ratio) {}

RasterCanvas::Lettering RasterCanvas::LetteringFor(const QFont& font) { return {.Font = AliasedFont(font)}; }

RasterCanvas::RasterCanvas(QSize size, Lettering lettering, qreal ratio)
    : Logical(Held(size, Usable(ratio))), Ratio(Usable(ratio)), Text(std::move(lettering)), Paint(Logical) {
  Image = ImageFor(Logical, Ratio);
  ResetBands();
}

bool RasterCanvas::Holds(QSize size, qreal ratio) const {
  return Usable(ratio) == Ratio && Held(size, Usable(ratio)) == Logical;
}

QPainter& RasterCanvas::Painter() {
  if (!Active.isActive()) {
    Active.begin(&Image);
    CanvasPainter::Prepare(Active, Text.Font);
    Paint.Reopened();
  }
  return Active;
}

void RasterCanvas::EndPainting() {
  if (Active.isActive()) Active.end();
}

QImage RasterCanvas::TakePicture() {
  // Ended first: an image taken while a painter is open on it would be copied.
  EndPainting();
  return std::exchange(Image, QImage());
}

void RasterCanvas::LineTo(int x, int y) {
  if (Image.isNull()) {
    Paint.MoveTo(x, y);
    return;
  }
  Touch(Paint.LineTo(Painter(), x, y));
}

void RasterCanvas::Fill(int left, int top, int right, int bottom) {
  if (Image.isNull()) return;
  Touch(Paint.Fill(Painter(), left, top, right, bottom));
}

void RasterCanvas::TextAt(int x, int y, std::string_view text) {
  if (Image.isNull()) return;
  if (DrawFromGlyphs(x, y, text)) return;
  Touch(Paint.TextAt(Painter(), QFontMetrics(Text.Font, &Image), x, y, ToQString(text)));
}

void RasterCanvas::SetGlyphCache(bool enabled) { Text.GlyphsWanted = enabled; }

bool RasterCanvas::GlyphCacheActive() {
  // The glyphs are logical pixels written as device pixels: right only where the two are one.
  if (Ratio != 1) return false;
  if (Text.GlyphsWanted && !Text.GlyphsBuilt) BuildGlyphs();
  return Text.GlyphsWanted && Text.GlyphsUsable;
}

void RasterCanvas::BuildGlyphs() {
  Text.GlyphsBuilt = true;
  Text.GlyphsUsable = false;
  const QFontMetrics Metrics(Text.Font, &Image);
  const QFontMetricsF Exact(Text.Font, &Image);
  Text.CellHeight = Metrics.height();
  Text.Ascent = Metrics.ascent();
  for (const char c : NumberCharacters) {
    const QString One(QLatin1Char{c});
    const qreal Advance64 = Exact.horizontalAdvance(One) * 64;
    if (Advance64 != std::round(Advance64)) return;  // not the engine's 64ths: no shortcut
    Lettering::Glyph& G = Text.Glyphs[static_cast<unsigned char>(c)];
    G.Advance64 = static_cast<int>(Advance64);
    G.Pixels.clear();
    const int Width = (G.Advance64 + 63) / 64;
    for (const auto& [px, py] : DrawnPixels(Text.Font, One, Width, Text.CellHeight, Text.Ascent))
      G.Pixels.push_back({px, py});
  }
  // Every pair drawn by the engine must be its two glyphs side by side, the second at the
  // fraction of a pixel the first leaves; kerning or anything else rules the shortcut out.
  for (const char a : NumberCharacters) {
    for (const char b : NumberCharacters) {
      const Lettering::Glyph& A = Text.Glyphs[static_cast<unsigned char>(a)];
      const Lettering::Glyph& B = Text.Glyphs[static_cast<unsigned char>(b)];
      const QString Pair = QString(QLatin1Char{a}) + QLatin1Char{b};
      const int Sum64 = A.Advance64 + B.Advance64;
      if (Exact.horizontalAdvance(Pair) * 64 != Sum64) return;
      if (Metrics.horizontalAdvance(Pair) != (Sum64 + 32) / 64) return;
      std::set<std::pair<int, int>> Composed;
      for (const QPoint& p : A.Pixels) Composed.insert({p.x(), p.y()});
      for (const QPoint& p : B.Pixels) Composed.insert({p.x() + A.Advance64 / 64, p.y()});
      if (Composed != DrawnPixels(Text.Font, Pair, (Sum64 + 63) / 64, Text.CellHeight, Text.Ascent)) return;
    }
  }
  Text.GlyphsUsable = true;
}

bool RasterCanvas::DrawFromGlyphs(int x, int y, std::string_view text) {
  if (!GlyphCacheActive()) return false;
  int Width64 = 0;
  for (const char c : text) {
    const auto Index = static_cast<unsigned char>(c);
    if (Index >= IsNumberCharacter.size() || !IsNumberCharacter[Index]) return false;
    Width64 += Text.Glyphs[Index].Advance64;
  }
  // The cell is the text's advance rounded to the nearest pixel, as the font metrics give it.
  const QRect Cell(x, y, (Width64 + 32) / 64, Text.CellHeight);
  Painter().fillRect(Cell, Paint.Brush());
  // The painter is open on the image, so the image is not shared and its pixels are written
  // in place.
  uchar* Bits = Image.bits();
  const qsizetype Stride = Image.bytesPerLine();
  const QRgb Ink = Paint.Ink().rgb();
  const int W = Image.width(), H = Image.height();
  int Pen64 = 0;
  for (const char c : text) {
    const Lettering::Glyph& G = Text.Glyphs[static_cast<unsigned char>(c)];
    const int Column = x + Pen64 / 64;
    for (const QPoint& p : G.Pixels) {
      const int px = Column + p.x(), py = y + p.y();
      if (px < 0 || py < 0 || px >= W || py >= H) continue;
      reinterpret_cast<QRgb*>(Bits + py * Stride)[px] = Ink;
    }
    Pen64 += G.Advance64;
  }
  Touch(Cell);
  return true;
}

void RasterCanvas::Resize(QSize size, qreal ratio) {
  ratio = Usable(ratio);
  size = Held(size, ratio);
  if (size == Logical && ratio == Ratio) return;
  EndPainting();
  QImage Grown = ImageFor(size, ratio);
  if (!Image.isNull() && !Grown.isNull()) {
    // In logical coordinates: at a new ratio the old picture is scaled to it.
    QPainter Copy(&Grown);
    Copy.setCompositionMode(QPainter::CompositionMode_Source);
    Copy.drawImage(QPoint(0, 0), Image);
  }
  Image = std::move(Grown);
  Logical = size;
  Paint.SetArea(Logical);
  const bool NewRatio = ratio != Ratio;
  Ratio = ratio;
  const std::vector<QRect> Before = std::move(Bands);
  ResetBands();
  for (const QRect& Band : Before)
    if (!Band.isEmpty()) Touch(Band);
  // Every device pixel is new: the screen takes the whole picture again.
  if (NewRatio) Touch(LogicalRect());
}

void RasterCanvas::SetFont(const QFont& font) {
  Text.Font = AliasedFont(font);
  if (Active.isActive()) Active.setFont(Text.Font);
  Text.GlyphsBuilt = false;
}

QRegion RasterCanvas::TakeDirty() {
  QRegion Region;
  for (QRect& Band : Bands) {
    if (Band.isEmpty()) continue;
    Region += Band;
    Band = QRect();
  }
  AnyDirty = false;
  return Region;
}

void RasterCanvas::ResetBands() {
  Bands.assign(static_cast<std::size_t>((Logical.height() + BandRows - 1) / BandRows), QRect());
  AnyDirty = false;
}

void RasterCanvas::Touch(const QRect& rect) {
  const QRect Clipped = rect & LogicalRect();
  if (Clipped.isEmpty()) return;
  AnyDirty = true;
  for (int Band = Clipped.top() / BandRows; Band <= Clipped.bottom() / BandRows; ++Band) {
    const int Top = std::max(Clipped.top(), Band * BandRows);
    const int Bottom = std::min(Clipped.bottom(), Band * BandRows + BandRows - 1);
    QRect& Held = Bands[static_cast<std::size_t>(Band)];
    // Both are valid rectangles: their bounding box by coordinates, without united()'s checks.
    if (Held.isEmpty()) {
      Held.setCoords(Clipped.left(), Top, Clipped.right(), Bottom);
    } else {
      Held.setCoords(std::min(Held.left(), Clipped.left()), std::min(Held.top(), Top),
                     std::max(Held.right(), Clipped.right()), std::max(Held.bottom(), Bottom));
    }
  }
}

}  // namespace quenlith
