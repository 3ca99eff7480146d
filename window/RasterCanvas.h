#pragma once
// The window's client area as a retained image. The display draws into it; the window's paint
// handler copies it to the screen, so an area that was covered or hidden gets its picture back.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRegion>
#include <QSize>
#include <array>
#include <vector>

#include "Display.h"
#include "PainterCanvas.h"
#include "Run.h"

namespace quenlith {

class RasterCanvas final : public Canvas {
 public:
  // A black image of the given size in logical pixels, held at `ratio` device pixels to one:
  // the display draws in logical coordinates and the image keeps the screen's resolution. The
  // font is drawn without antialiasing, so every pixel of a text is either the font or the
  // brush colour.
  RasterCanvas(QSize size, const QFont& font, qreal ratio = 1);

  // How texts are drawn: the font and the glyphs numbers are put together from (below). A
  // canvas made with another's lettering draws the same texts without building them again.
  struct Lettering {
    QFont Font;
    bool GlyphsWanted = true;
    bool GlyphsBuilt = false;
    bool GlyphsUsable = false;
    int CellHeight = 0;
    int Ascent = 0;
    // The glyphs of the characters numbers are written with: advances in 64ths of a pixel, as the font engine keeps
    // them, and the pixels each sets, as offsets from the pen's column (the pen position rounded down, as the engine
    // places an aliased glyph) and the text's top.
    struct Glyph {
      int Advance64 = 0;
      std::vector<QPoint> Pixels;
    };
    std::array<Glyph, 128> Glyphs{};
  };
  RasterCanvas(QSize size, Lettering lettering, qreal ratio);
  // The lettering of `font`, its glyphs built by the first canvas that draws a number with it.
  static Lettering LetteringFor(const QFont& font);
  const Lettering& Letters() const { return Text; }

  // The picture never grows beyond this on either side: a window stretched past any screen
  // would otherwise ask for gigabytes. The window shows black beyond it. A chart is never
  // wider, so a sweep run without a window takes the same widths.
  static constexpr int LargestSide = WidestChart;

  void SetPenColour(Colour colour) override { Paint.SetPenColour(colour); }
  void SetPenWidth(int width) override { Paint.SetPenWidth(width); }
  void SetBrushColour(Colour colour) override { Paint.SetBrushColour(colour); }
  void SetFontColour(Colour colour) override { Paint.SetFontColour(colour); }
  void MoveTo(int x, int y) override { Paint.MoveTo(x, y); }
  void LineTo(int x, int y) override;
  void Fill(int left, int top, int right, int bottom) override;
  void TextAt(int x, int y, std::string_view text) override;
  int ClientWidth() const override { return Logical.width(); }
  int ClientHeight() const override { return Logical.height(); }

  // Follows the client area: the pixels both sizes share stay, new area is black. A new ratio
  // keeps the picture, scaled to it, until it is drawn anew.
  void Resize(QSize size) { Resize(size, Ratio); }
  void Resize(QSize size, qreal ratio);
  // Whether the picture is the one a client area of `size` at `ratio` is given.
  bool Holds(QSize size, qreal ratio) const;
  qreal DevicePixelRatio() const { return Ratio; }
  void SetFont(const QFont& font);
  const QFont& Font() const { return Text.Font; }

  // The picture as drawn so far. Drawing goes on through one painter kept open between
  // operations (opening one costs as much as a fill); Qt copies an image that is being painted
  // on when it is copied, so a copy never changes with later drawing. Its pixels are device
  // pixels: at a ratio of 1, one to each logical pixel.
  const QImage& Picture() const { return Image; }
  // The picture as drawn, handed over without a copy; the canvas is left with none.
  QImage TakePicture();
  // The area drawn since the last call; the window repaints it.
  QRegion TakeDirty();
  bool HasDirty() const { return AnyDirty; }

  // Whether texts of digits, signs and points are put together from glyphs drawn once (the
  // same pixels as the font engine's, checked for every pair of those characters when the
  // font is set) rather than laid out anew each time. Off: every text goes through Qt; always
  // off at a ratio other than 1, where the glyphs are the screen's, not the logical pixels'.
  void SetGlyphCache(bool enabled);
  bool GlyphCacheActive();

 private:
  QPainter& Painter();
  void EndPainting();
  void Touch(const QRect& rect);
  void ResetBands();
  void BuildGlyphs();
  bool DrawFromGlyphs(int x, int y, std::string_view text);

  QRect LogicalRect() const { return QRect(QPoint(0, 0), Logical); }

  QImage Image;
  QSize Logical;
  qreal Ratio = 1;
  Lettering Text;
  CanvasPainter Paint;

  // Open between operations; closed only to resize the image. Declared after the image, so
  // it ends before the image goes.
  QPainter Active;

  // Dirty tracking: one bounding rectangle per band of rows, merged into a region only when
  // the window takes it. A region union per operation costs more than the operation.
  static constexpr int BandRows = 32;
  std::vector<QRect> Bands;
  bool AnyDirty = false;
};

}  // namespace quenlith
