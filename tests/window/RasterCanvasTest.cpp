/*
 * Draws shapes and texts on small canvases and checks the resulting picture pixel by pixel. Most
 * tests set the pen, brush or font colour, draw, then turn Picture() into a set of coordinates of
 * one colour with PixelsOf and compare it with a set built by Block, enlarged by AtRatio for
 * scaled canvases. Where the font decides the pixels, the expected picture comes from a second
 * canvas with the glyph shortcut off, or from a QPainter on a plain image. TakeDirty hands over
 * the changed region and empties it, so the order of calls to it matters. No canvas is shared
 * between tests.
 */
#include "RasterCanvas.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "Colours.h"
#include "Display.h"
#include "Model.h"
#include "PlainControlPanel.h"
#include "Quenlith.h"

namespace quenlith {
namespace {

// qRgb sets alpha to 255, as QImage::pixel returns for an opaque image, so a plain == on the whole
// value compares the colours.
QRgb Rgb(Colour c) { return qRgb(c.Red, c.Green, c.Blue); }

// Pixels of `image` equal to `colour`, as (x, y) pairs.
std::set<std::pair<int, int>> PixelsOf(const QImage& image, Colour colour) {
  std::set<std::pair<int, int>> Result;
  // Width and height of a QImage count device pixels, so for a canvas at ratio 2 the coordinates
  // run to twice the client size.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == Rgb(colour)) Result.insert({x, y});
  return Result;
}

// Both ends are included, unlike the right and bottom passed to Fill: Fill(2, 3, 6, 5) is Block(2,
// 5, 3, 4), 4 x 2 = 8 pixels. The x range comes first, then the y range; a last below its first
// gives an empty set.
std::set<std::pair<int, int>> Block(int firstX, int lastX, int firstY, int lastY) {
  std::set<std::pair<int, int>> Result;
  for (int y = firstY; y <= lastY; ++y)
    for (int x = firstX; x <= lastX; ++x) Result.insert({x, y});
  return Result;
}

TEST(RasterCanvas, StartsBlackAtItsSize) {
  RasterCanvas Canvas(QSize(30, 20), WindowFont());
  EXPECT_EQ(Canvas.ClientWidth(), 30);
  EXPECT_EQ(Canvas.ClientHeight(), 20);
  // 30 x 20 = 600, so this holds only if every pixel is black.
  EXPECT_EQ(PixelsOf(Canvas.Picture(), Colours::Black).size(), 600u);
}

TEST(RasterCanvas, FillCoversExactlyTheFillAreaInTheExactBrushColour) {
  struct Case {
    const char* Name;
    int Left, Top, Right, Bottom;
    std::set<std::pair<int, int>> Expected;
  };
  // The left and top edges are drawn, the right and bottom are not. With the bottom above the top
  // the same rule runs upwards: from top 8 to bottom 4, row 8 is filled and row 4 is not, leaving
  // rows 5 to 8. Coordinates outside the 20 x 15 client area are cut off, and an equal left and
  // right draw nothing.
  const Case Cases[] = {
      {"plain", 2, 3, 6, 5, Block(2, 5, 3, 4)},
      {"bottom above top", 2, 8, 5, 4, Block(2, 4, 5, 8)},
      {"clipped at the edges", -3, -2, 40, 2, Block(0, 19, 0, 1)},
      {"empty width", 4, 4, 4, 9, {}},
      {"whole client but the last column and row", 0, 0, 19, 14, Block(0, 18, 0, 13)},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    RasterCanvas Canvas(QSize(20, 15), WindowFont());
    Canvas.SetBrushColour(Colours::PedalBlue);
    Canvas.Fill(c.Left, c.Top, c.Right, c.Bottom);
    EXPECT_EQ(PixelsOf(Canvas.Picture(), Colours::PedalBlue), c.Expected);
    // The canvas has 20 x 15 = 300 pixels. Blue and black together must account for all of them,
    // so a pixel of a third, blended colour fails here: the plain case needs 8 blue and 292 black.
    EXPECT_EQ(PixelsOf(Canvas.Picture(), Colours::Black).size(), 300u - c.Expected.size());
  }
}

TEST(RasterCanvas, WideLinesCoverTheirStartButNotTheirFarEnd) {
  // The end left out is the one with the greater coordinate, whichever way the line is drawn: 0 to
  // 39 covers columns 0 to 38, and 30 to 5 covers 5 to 29. Code that joins lines end to end
  // depends on which pixel is missing.
  struct Case {
    const char* Name;
    int FromX, FromY, ToX, ToY;
    std::set<std::pair<int, int>> Expected;
  };
  // A two-pixel pen covers the row (column) of the line and the one above (left of) it.
  const Case Cases[] = {
      {"horizontal to the last column", 0, 10, 39, 10, Block(0, 38, 9, 10)},
      {"horizontal leftwards", 30, 10, 5, 10, Block(5, 29, 9, 10)},
      {"vertical upwards", 21, 25, 21, 5, Block(20, 21, 5, 24)},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    RasterCanvas Canvas(QSize(40, 30), WindowFont());
    Canvas.SetPenColour(Colours::Red);
    Canvas.SetPenWidth(2);
    Canvas.MoveTo(c.FromX, c.FromY);
    Canvas.LineTo(c.ToX, c.ToY);
    const QImage& Picture = Canvas.Picture();
    EXPECT_EQ(PixelsOf(Picture, Colours::Red), c.Expected);
    // Aliased: nothing but the pen colour and the untouched black.
    EXPECT_EQ(PixelsOf(Picture, Colours::Black).size() + c.Expected.size(), 1200u);
  }
}

TEST(RasterCanvas, LineToMovesThePenForTheNextSegment) {
  RasterCanvas Canvas(QSize(40, 30), WindowFont());
  Canvas.SetPenColour(Colours::Green);
  Canvas.SetPenWidth(2);
  Canvas.MoveTo(5, 20);
  Canvas.LineTo(15, 20);
  // There is no MoveTo before this segment, so it must start at (15, 20). Had the pen stayed at
  // (5, 20), the line would slant and cross row 10 near column 12, missing the pixel checked at
  // (15, 10).
  Canvas.LineTo(15, 5);
  EXPECT_EQ(Canvas.Picture().pixel(10, 20), Rgb(Colours::Green));
  EXPECT_EQ(Canvas.Picture().pixel(15, 10), Rgb(Colours::Green));
}

TEST(RasterCanvas, TextIsOpaqueOnItsCellInExactlyTwoColours) {
  RasterCanvas Canvas(QSize(200, 40), WindowFont());
  Canvas.SetFontColour(Colours::DecelerationPurple);
  Canvas.SetBrushColour(Colours::White);
  Canvas.TextAt(7, 9, "Accel Limit Ref = -10.00");

  const QFontMetrics Metrics(Canvas.Font());
  const int Width = Metrics.horizontalAdvance(QStringLiteral("Accel Limit Ref = -10.00"));
  const int Height = Metrics.height();
  // An empty or tiny cell would let the loop below pass with hardly a text pixel looked at.
  ASSERT_GT(Width, 60);
  ASSERT_GE(Height, 10);
  int Ink = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      // TextAt takes the top left corner of the cell, not the baseline. The cell is as wide as the
      // text's advance and as high as the font, with its right and bottom edges outside.
      const bool InCell = x >= 7 && x < 7 + Width && y >= 9 && y < 9 + Height;
      const QRgb Pixel = Canvas.Picture().pixel(x, y);
      if (!InCell) {
        ASSERT_EQ(Pixel, Rgb(Colours::Black)) << x << "," << y;
      } else if (Pixel == Rgb(Colours::DecelerationPurple)) {
        ++Ink;
      } else {
        // Whatever is not ink must be the pure brush colour, so an antialiased edge fails.
        ASSERT_EQ(Pixel, Rgb(Colours::White)) << x << "," << y;
      }
    }
  EXPECT_GT(Ink, 50);
}

TEST(RasterCanvas, ResizeKeepsTheSharedPixelsAndBlackensNewArea) {
  RasterCanvas Canvas(QSize(20, 10), WindowFont());
  Canvas.SetBrushColour(Colours::BackgroundGrey);
  Canvas.Fill(0, 0, 20, 10);

  Canvas.Resize(QSize(30, 25));
  EXPECT_EQ(Canvas.ClientWidth(), 30);
  EXPECT_EQ(Canvas.ClientHeight(), 25);
  // The old 20 x 10 area stays at the top left; nothing is stretched to the new size.
  EXPECT_EQ(PixelsOf(Canvas.Picture(), Colours::BackgroundGrey), Block(0, 19, 0, 9));

  // Shrinking discards columns 10 to 19 for good: growing again brings back only the 10 x 10
  // pixels that survived.
  Canvas.Resize(QSize(10, 10));
  Canvas.Resize(QSize(30, 25));
  EXPECT_EQ(PixelsOf(Canvas.Picture(), Colours::BackgroundGrey), Block(0, 9, 0, 9));
}

TEST(RasterCanvas, DirtyRegionCoversWhatWasDrawnUntilTaken) {
  RasterCanvas Canvas(QSize(100, 100), WindowFont());
  EXPECT_FALSE(Canvas.HasDirty());
  Canvas.Fill(10, 10, 20, 20);
  Canvas.MoveTo(50, 80);
  Canvas.SetPenWidth(2);
  Canvas.LineTo(90, 80);
  Canvas.TextAt(0, 40, "SECONDS");
  const QRegion Dirty = Canvas.TakeDirty();
  EXPECT_TRUE(Dirty.contains(QRect(10, 10, 10, 10)));
  // A two-pixel line at y = 80 also covers row 79, so the region has to reach one row above the
  // coordinates given to LineTo.
  EXPECT_TRUE(Dirty.contains(QRect(50, 79, 40, 2)));
  EXPECT_TRUE(Dirty.contains(QPoint(1, 45)));
  // This point lies between the shapes but inside the rectangle around them all, so the region
  // must keep the drawn areas apart rather than grow into one bounding box.
  EXPECT_FALSE(Dirty.contains(QPoint(70, 20)));
  EXPECT_FALSE(Canvas.HasDirty());
}

TEST(RasterCanvas, NumberTextsFromGlyphsAreTheFontEnginesPixels) {
  struct Case {
    const char* Text;
    int X, Y;
  };
  // Readouts, marker distances, time labels and the scientific form, at the left and right
  // edges too, where part of a text falls outside.
  const Case Cases[] = {
      {"    0.00    ", 10, 10},      {"    139.87    ", 37, 21}, {"-0.05", 3, 4},     {"59.76", 120, 30},
      {"10,0", 11, 44},              {"1.2346E+08", 50, 50},     {"-9.99E+99", 0, 0}, {"    1,234.5  ", -7, 60},
      {"0123456789", 150, 75},       {"+-.,E", 185, 75},         {"  ", 5, 90},       {"", 9, 9},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Text);
    RasterCanvas Glyphs(QSize(200, 100), WindowFont());
    RasterCanvas Engine(QSize(200, 100), WindowFont());
    Engine.SetGlyphCache(false);
    // If the shortcut were off here too, both canvases would draw the same way and the comparison
    // would prove nothing.
    ASSERT_TRUE(Glyphs.GlyphCacheActive()) << "the window font draws numbers through the shortcut";
    for (RasterCanvas* Canvas : {&Glyphs, &Engine}) {
      Canvas->SetFontColour(Colours::PedalBlue);
      Canvas->SetBrushColour(Colours::BackgroundGrey);
      Canvas->TextAt(c.X, c.Y, c.Text);
    }
    EXPECT_EQ(Glyphs.Picture(), Engine.Picture());
    // The regions must agree as well as the pixels, since a region that is too small would leave
    // part of a text unpainted in the window.
    EXPECT_EQ(Glyphs.TakeDirty(), Engine.TakeDirty());
  }
}

TEST(RasterCanvas, WholeSweepIsTheSameWithAndWithoutTheGlyphShortcut) {
  testing::PlainControlPanel Panel;
  RasterCanvas Glyphs(QSize(640, 480), WindowFont());
  RasterCanvas Engine(QSize(640, 480), WindowFont());
  Engine.SetGlyphCache(false);
  QImage Middle[2];
  for (int i = 0; i < 2; ++i) {
    RasterCanvas& Canvas = i == 0 ? Glyphs : Engine;
    // Each canvas gets a simulation of its own, started from the same state and fed by the same
    // panel, so the drawing path is the only difference between the two runs.
    Simulation Sweep;
    SweepReset(Sweep.Drawing(), Canvas, Panel);
    long Ticks = 0;
    // The test comes after the tick because the count is 0 at the start of a sweep as well as when
    // a tick has ended one; tested first, the loop would not run.
    do {
      SimulationStep(Sweep.Model);
      PlotTick(Sweep.Drawing(), Canvas, Panel);
      // Mid-sweep, while the car still moves and its readout changes every plotted tick.
      if (++Ticks == 2000) Middle[i] = Canvas.Picture().copy();
    } while (Sweep.Display.TickCount != 0);
    // A sweep that ended sooner would leave both middle pictures null, and two null images compare
    // equal.
    ASSERT_GT(Ticks, 2000);
  }
  EXPECT_EQ(Middle[0], Middle[1]) << "the pictures part while the car moves";
  EXPECT_EQ(Glyphs.Picture(), Engine.Picture()) << "the pictures part by the end of the sweep";
}

TEST(RasterCanvas, PictureTakenStaysAsItWasWhileDrawingGoesOn) {
  RasterCanvas Canvas(QSize(20, 20), WindowFont());
  Canvas.SetBrushColour(Colours::White);
  Canvas.Fill(0, 0, 5, 5);
  const QImage Taken = Canvas.Picture();  // a shallow copy, as the paint handler might keep
  // Taken shares its pixels with the canvas until one of them detaches. This fill covers columns
  // and rows 10 to 14, so writing into the shared pixels would turn (12, 12) white in Taken too.
  Canvas.Fill(10, 10, 15, 15);
  Canvas.TextAt(0, 8, "12");
  EXPECT_EQ(Taken.pixel(12, 12), Rgb(Colours::Black));
  EXPECT_EQ(Canvas.Picture().pixel(12, 12), Rgb(Colours::White));
}

// Each logical pixel of `pixels` as the ratio x ratio device pixels it stands for.
std::set<std::pair<int, int>> AtRatio(const std::set<std::pair<int, int>>& pixels, int ratio) {
  // At ratio 2 the logical pixel (2, 3) becomes (4, 6), (5, 6), (4, 7) and (5, 7), so the set
  // grows by the square of the ratio.
  std::set<std::pair<int, int>> Result;
  for (const auto& [x, y] : pixels)
    for (int dy = 0; dy < ratio; ++dy)
      for (int dx = 0; dx < ratio; ++dx) Result.insert({x * ratio + dx, y * ratio + dy});
  return Result;
}

TEST(RasterCanvas, AtAWholeRatioEveryLogicalPixelIsItsBlockOfDevicePixels) {
  for (const int Ratio : {2, 3}) {
    SCOPED_TRACE(Ratio);
    struct Case {
      const char* Name;
      std::function<void(RasterCanvas&)> Draw;
      std::set<std::pair<int, int>> Logical;
    };
    const Case Cases[] = {
        {"fill", [](RasterCanvas& c) { c.Fill(2, 3, 6, 5); }, Block(2, 5, 3, 4)},
        {"fill bottom above top", [](RasterCanvas& c) { c.Fill(2, 8, 5, 4); }, Block(2, 4, 5, 8)},
        {"two-pixel line to the last column",
         [](RasterCanvas& c) {
           c.SetPenWidth(2);
           c.MoveTo(0, 10);
           c.LineTo(39, 10);
         },
         Block(0, 38, 9, 10)},
        {"vertical two-pixel line upwards",
         [](RasterCanvas& c) {
           c.SetPenWidth(2);
           c.MoveTo(21, 25);
           c.LineTo(21, 5);
         },
         Block(20, 21, 5, 24)},
    };
    for (const Case& c : Cases) {
      SCOPED_TRACE(c.Name);
      RasterCanvas Canvas(QSize(40, 30), WindowFont(), Ratio);
      EXPECT_EQ(Canvas.ClientWidth(), 40);
      EXPECT_EQ(Canvas.ClientHeight(), 30);
      EXPECT_EQ(Canvas.Picture().size(), QSize(40 * Ratio, 30 * Ratio));
      EXPECT_EQ(Canvas.Picture().devicePixelRatio(), Ratio);
      // Pen and brush are both red because a case may draw a line or a fill, and both are looked
      // for by the same colour.
      Canvas.SetPenColour(Colours::Red);
      Canvas.SetBrushColour(Colours::Red);
      c.Draw(Canvas);
      // The pen width scales too: at ratio 3 the line on logical rows 9 and 10 fills device rows
      // 27 to 32.
      EXPECT_EQ(PixelsOf(Canvas.Picture(), Colours::Red), AtRatio(c.Logical, Ratio));
      // The window repaints in logical pixels.
      const QRegion Dirty = Canvas.TakeDirty();
      for (const auto& [x, y] : c.Logical) ASSERT_TRUE(Dirty.contains(QPoint(x, y))) << x << "," << y;
    }
  }
}

TEST(RasterCanvas, AtAFractionalRatioAFillCoversItsDevicePixelsAndNoMore) {
  for (const qreal Ratio : {1.25, 1.5, 2.5}) {
    SCOPED_TRACE(Ratio);
    RasterCanvas Canvas(QSize(41, 31), WindowFont(), Ratio);
    // The device pixels whose centres are inside the client area.
    const QSize Device(static_cast<int>(std::ceil(41 * Ratio - 0.5)), static_cast<int>(std::ceil(31 * Ratio - 0.5)));
    // At 1.25 the client area measures 51.25 x 38.75 device pixels. Column 51 has its centre at
    // 51.5, outside, while row 38 has its centre at 38.5, inside, so the image is 51 x 39.
    EXPECT_EQ(Canvas.Picture().size(), Device);
    Canvas.SetBrushColour(Colours::PedalBlue);
    Canvas.Fill(3, 5, 17, 11);
    // Device pixels wholly inside the logical area are blue, those wholly outside are not.
    for (int y = 0; y < Device.height(); ++y)
      for (int x = 0; x < Device.width(); ++x) {
        // Pixels cut by an edge are neither inside nor outside and may have either colour. At 1.25
        // the fill spans 3.75 to 21.25 across: columns 4 to 20 must be blue, columns up to 2 and
        // from 22 must not, and 3 and 21 are left open.
        const bool Inside = x >= std::ceil(3 * Ratio) && x + 1 <= std::floor(17 * Ratio) && y >= std::ceil(5 * Ratio) &&
                            y + 1 <= std::floor(11 * Ratio);
        const bool Outside = x + 1 <= std::floor(3 * Ratio) || x >= std::ceil(17 * Ratio) ||
                             y + 1 <= std::floor(5 * Ratio) || y >= std::ceil(11 * Ratio);
        const bool Blue = Canvas.Picture().pixel(x, y) == Rgb(Colours::PedalBlue);
        if (Inside) {
          ASSERT_TRUE(Blue) << x << "," << y;
        }
        if (Outside) {
          ASSERT_FALSE(Blue) << x << "," << y;
        }
      }
    // A fill of the whole client area leaves no device pixel out.
    Canvas.Fill(0, 0, 42, 32);
    // The fill reaches one logical pixel past the 41 x 31 client area, so device pixels only
    // partly inside it are covered whole. At 1.25 the client area ends at 38.75, within row 38,
    // but the fill goes on to 40.
    EXPECT_EQ(PixelsOf(Canvas.Picture(), Colours::PedalBlue).size(),
              static_cast<std::size_t>(Device.width() * Device.height()));
  }
}

// At ratio 2 a text is the font drawn at twice its size, not the one-to-one text blown up,
// and the glyph shortcut, which writes one-to-one pixels, stays out of it.
TEST(RasterCanvas, TextAtARatioIsLaidOutAtTheDeviceResolution) {
  for (const qreal Ratio : {2.0, 1.5}) {
    SCOPED_TRACE(Ratio);
    for (const char* Text : {"Accel Limit Ref = -10.00", "  139.87  "}) {
      SCOPED_TRACE(Text);
      RasterCanvas Canvas(QSize(200, 40), WindowFont(), Ratio);
      EXPECT_FALSE(Canvas.GlyphCacheActive());
      Canvas.SetFontColour(Colours::DecelerationPurple);
      Canvas.SetBrushColour(Colours::White);
      Canvas.TextAt(7, 9, Text);

      // What Qt's painter draws for that text at that ratio, by itself.
      QImage Expected(Canvas.Picture().size(), QImage::Format_RGB32);
      // Set before the painter opens, so that the painter takes logical coordinates as the canvas
      // does.
      Expected.setDevicePixelRatio(Ratio);
      Expected.fill(Qt::black);
      {
        // The inner block ends the painter before the image is compared.
        QPainter Painter(&Expected);
        const QFontMetrics Metrics(Canvas.Font(), &Expected);
        const QString Q = QString::fromLatin1(Text);
        // The background goes down first, as it would otherwise hide the text.
        Painter.fillRect(QRect(7, 9, Metrics.horizontalAdvance(Q), Metrics.height()), QColor(255, 255, 255));
        Painter.setFont(Canvas.Font());
        Painter.setPen(QColor(Rgb(Colours::DecelerationPurple)));
        // drawText places the baseline while TextAt places the top of the cell, hence the ascent.
        Painter.drawText(QPoint(7, 9 + Metrics.ascent()), Q);
      }
      EXPECT_EQ(Canvas.Picture(), Expected);

      // Blown up, every aligned block of 2 x 2 would be one colour; the font's strokes are not.
      int Mixed = 0, Ink = 0;
      const QImage& P = Canvas.Picture();
      for (int y = 0; y + 1 < P.height(); y += 2)
        for (int x = 0; x + 1 < P.width(); x += 2) {
          const QRgb c = P.pixel(x, y);
          if (P.pixel(x + 1, y) != c || P.pixel(x, y + 1) != c || P.pixel(x + 1, y + 1) != c) ++Mixed;
        }
      for (int y = 0; y < P.height(); ++y)
        for (int x = 0; x < P.width(); ++x) Ink += P.pixel(x, y) == Rgb(Colours::DecelerationPurple);
      // Only at 2 would a blown-up text fall into aligned 2 x 2 blocks of one colour. At 1.5 mixed
      // blocks would appear either way and tell nothing.
      if (Ratio == 2.0) {
        EXPECT_GT(Mixed, 20);
      }
      EXPECT_GT(Ink, 20);
    }
  }
}

TEST(RasterCanvas, ANewRatioKeepsThePictureScaledToIt) {
  RasterCanvas Canvas(QSize(20, 10), WindowFont());
  ASSERT_EQ(Canvas.DevicePixelRatio(), 1);
  Canvas.SetBrushColour(Colours::BackgroundGrey);
  Canvas.Fill(2, 3, 6, 5);
  // Drops the region of the fill, so that the next TakeDirty shows what the change of ratio alone
  // marks.
  Canvas.TakeDirty();
  Canvas.Resize(QSize(20, 10), 2);
  EXPECT_EQ(Canvas.DevicePixelRatio(), 2);
  // The whole client area has to be repainted, given in logical pixels: 20 x 10, not the 40 x 20
  // of the image.
  EXPECT_EQ(Canvas.TakeDirty(), QRegion(0, 0, 20, 10));
  EXPECT_EQ(Canvas.ClientWidth(), 20);
  EXPECT_EQ(PixelsOf(Canvas.Picture(), Colours::BackgroundGrey), AtRatio(Block(2, 5, 3, 4), 2));
  // Growing at the new ratio: new area black, the rest kept.
  Canvas.Resize(QSize(30, 10));
  // Resize without a ratio keeps the current one, so 30 x 10 at ratio 2 is 60 x 20 device pixels.
  EXPECT_EQ(Canvas.Picture().size(), QSize(60, 20));
  EXPECT_EQ(PixelsOf(Canvas.Picture(), Colours::BackgroundGrey), AtRatio(Block(2, 5, 3, 4), 2));
  // Back at one to one the glyph shortcut is allowed again.
  Canvas.Resize(QSize(30, 10), 1);
  // Each 2 x 2 block has a single colour, so scaling down restores the original pixels exactly.
  EXPECT_EQ(PixelsOf(Canvas.Picture(), Colours::BackgroundGrey), Block(2, 5, 3, 4));
  EXPECT_TRUE(Canvas.GlyphCacheActive());
}

// Below one, Qt's painter still draws one logical pixel to a device pixel: the image does too.
TEST(RasterCanvas, ARatioBelowOneIsHeldAtOne) {
  for (const qreal Ratio : {0.5, 0.75, 0.0, -1.0}) {
    SCOPED_TRACE(Ratio);
    RasterCanvas Canvas(QSize(20, 10), WindowFont(), Ratio);
    // Zero and negative ratios are held at one too; multiplied through, they would leave an image
    // without any pixels.
    EXPECT_EQ(Canvas.DevicePixelRatio(), 1);
    EXPECT_EQ(Canvas.Picture().size(), QSize(20, 10));
  }
}

}  // namespace
}  // namespace quenlith
