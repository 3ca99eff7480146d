// The window at a scale factor other than one (QT_SCALE_FACTOR, set by the test's
// registration): the display still draws in logical pixels, the picture is held and shown at
// the screen's resolution (one to one below 1, where Qt's painter is), its texts laid out there
// rather than blown up, and the screen shows the whole of it.
#include <QBackingStore>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSlider>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Colours.h"
#include "Controls.h"
#include "Format.h"
#include "QtBehaviour.h"
#include "WindowFixture.h"

namespace quenlith::testing {
namespace {

// The factor this run was registered with.
qreal ScaleFactor() { return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(); }

class ScaledWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    ASSERT_GT(ScaleFactor(), 0);
    ASSERT_NE(ScaleFactor(), 1) << "registered to run with QT_SCALE_FACTOR other than 1";
    ShowAndTick(20);
    Window->OnTickThread([this](Simulation&, RasterCanvas& canvas) {
      Ratio = canvas.DevicePixelRatio();
      Logical = QSize(canvas.ClientWidth(), canvas.ClientHeight());
      GlyphCacheActive = canvas.GlyphCacheActive();
    });
  }

  // The picture's device pixel whose centre is nearest the centre of logical pixel (x, y).
  QRgb At(int x, int y) {
    return Picture().pixel(static_cast<int>((x + 0.5) * Ratio), static_cast<int>((y + 0.5) * Ratio));
  }

  // The device pixels of a logical rectangle, those whose centres lie inside it.
  QRect Device(const QRect& logical) const {
    const auto Edge = [this](int v) { return static_cast<int>(std::ceil(v * Ratio - 0.5)); };
    return QRect(QPoint(Edge(logical.left()), Edge(logical.top())),
                 QPoint(Edge(logical.right() + 1) - 1, Edge(logical.bottom() + 1) - 1));
  }

  // The picture's, as the tick thread holds it.
  qreal Ratio = 1;
  QSize Logical;
  bool GlyphCacheActive = false;
};

TEST_F(ScaledWindow, ThePictureIsHeldAtTheScreensRatioAndDrawnInLogicalPixels) {
  EXPECT_DOUBLE_EQ(Window->devicePixelRatioF(), ScaleFactor());
  EXPECT_DOUBLE_EQ(Ratio, std::max<qreal>(ScaleFactor(), 1));
  EXPECT_EQ(Window->size(), QSize(ClientW, ClientH));
  EXPECT_EQ(Logical, QSize(ClientW, ClientH));
  EXPECT_EQ(Picture().size(), QSize(static_cast<int>(std::ceil(ClientW * Ratio - 0.5)),
                                    static_cast<int>(std::ceil(ClientH * Ratio - 0.5))));
  // Every coordinate the display works out is the one it has at scale 1.
  EXPECT_EQ(Window->Snapshot().Display.ChartBaseY, ClientH - 140);
  EXPECT_EQ(GlyphCacheActive, Ratio == 1);
}

TEST_F(ScaledWindow, TheFrameIsAtItsLogicalPlaceInDevicePixels) {
  struct Check {
    const char* Name;
    int X, Y;  // logical
    Colour Expected;
  };
  const int ChartBaseY = ClientH - 140;
  const Check Checks[] = {
      {"target marker top", 581, MidY - 70, Colours::Red},
      {"target marker middle", 581, MidY - 60, Colours::Red},
      {"target marker bottom", 581, MidY - 41, Colours::Red},
      {"above the target marker", 581, MidY - 71, Colours::BackgroundGrey},
      {"below the target marker", 581, MidY - 40, Colours::BackgroundGrey},
      {"right of the target marker", 582, MidY - 60, Colours::BackgroundGrey},
      {"zero line", 600, ChartBaseY, Colours::Red},
      {"zero line, second row", 600, ChartBaseY - 1, Colours::Red},
      {"below the zero line", 600, ChartBaseY + 1, Colours::BackgroundGrey},
      {"last column, left black by the clear", ClientW - 1, ChartBaseY, Colours::Black},
  };
  for (const Check& c : Checks) EXPECT_EQ(At(c.X, c.Y), Rgb(c.Expected)) << c.Name;

  // The marker is one logical pixel wide: every device column of it is red, none beside it.
  const QRect Marker = Device(QRect(581, MidY - 70, 1, 30));
  const QImage Shot = Picture();
  for (int y = Marker.top(); y <= Marker.bottom(); ++y) {
    for (int x = Marker.left(); x <= Marker.right(); ++x)
      ASSERT_EQ(Shot.pixel(x, y), Rgb(Colours::Red)) << x << "," << y;
    ASSERT_EQ(Shot.pixel(Marker.right() + 1, y), Rgb(Colours::BackgroundGrey)) << y;
  }
}

TEST_F(ScaledWindow, LabelsAreTheFontAtTheDeviceResolution) {
  QSlider* PosGain = Window->SliderControl(Slider::pgain);
  const QPoint Label(PosGain->x(), PosGain->y() + 20);
  const std::string Text = "Pos Gain = " + FormatFixed(0.4, 5, 2, Window->Snapshot().DecimalSeparator);
  // The same label drawn alone by a canvas at this ratio, at the same place: device pixels
  // depend on where a text falls at a fractional ratio.
  const QFont Font = Window->font();
  const QFontMetrics Metrics(Font);
  const QSize Cell(Metrics.horizontalAdvance(QString::fromStdString(Text)), Metrics.height());
  RasterCanvas Alone(QSize(Label.x() + Cell.width(), Label.y() + Cell.height()), Font, Ratio);
  Alone.SetFontColour(Colours::Black);
  Alone.SetBrushColour(Colours::BackgroundGrey);
  Alone.TextAt(Label.x(), Label.y(), Text);
  // Inside the cell's edges, which at a fractional ratio split device pixels with what is
  // beside the label.
  const QRect Area = Device(QRect(Label, Cell)).adjusted(1, 1, -1, -1) & Alone.Picture().rect();
  ASSERT_FALSE(Area.isEmpty());
  EXPECT_EQ(Picture().copy(Area), Alone.Picture().copy(Area));

  // Not the scale-1 text blown up: that has every aligned block of 2 x 2 device pixels in one
  // colour, and the font's own strokes at twice the size do not.
  int Ink = 0, Mixed = 0;
  const QImage& P = Picture();
  for (int y = Area.top(); y <= Area.bottom(); ++y)
    for (int x = Area.left(); x <= Area.right(); ++x) Ink += P.pixel(x, y) == Rgb(Colours::Black);
  for (int y = Area.top() & ~1; y + 1 <= Area.bottom(); y += 2)
    for (int x = Area.left() & ~1; x + 1 <= Area.right(); x += 2) {
      const QRgb c = P.pixel(x, y);
      Mixed += P.pixel(x + 1, y) != c || P.pixel(x, y + 1) != c || P.pixel(x + 1, y + 1) != c;
    }
  EXPECT_GT(Ink, 30);
  if (Ratio == 2) {
    EXPECT_GT(Mixed, 10);
  }
}

TEST_F(ScaledWindow, TheScreenShowsTheWholePictureAtDeviceResolution) {
  Pump(50);  // a repaint period, so the screen has caught up with the picture
  // Through the window's own paint, at the screen's ratio.
  QImage Screen = Window->grab().toImage().convertToFormat(QImage::Format_RGB32);
  Screen.setDevicePixelRatio(1);
  const qreal Factor = ScaleFactor();
  ASSERT_EQ(Screen.size(),
            QSize(static_cast<int>(std::lround(ClientW * Factor)), static_cast<int>(std::lround(ClientH * Factor))));
  if (Factor > 1) {
    QImage Expected = Picture().convertToFormat(QImage::Format_RGB32);
    Expected.setDevicePixelRatio(1);
    // The rows below the controls down to the road view, and the chart right of the traces.
    for (const QRect& Part :
         {Device(QRect(0, 120, ClientW, 60)), Device(QRect(400, MidY, ClientW - 400, ClientH - MidY))}) {
      SCOPED_TRACE(Part.y());
      EXPECT_EQ(Screen.copy(Part), Expected.copy(Part));
    }
  }
  // Whatever the factor, the frame's far parts are on the screen where they belong: the zero
  // line near the bottom right and the target marker, each within a device pixel.
  // Below 1 a screen pixel averages the picture pixels it covers: red blended with grey.
  const auto IsRed = [&](QRgb c) {
    return Factor >= 1 ? c == Rgb(Colours::Red) : qRed(c) >= qGreen(c) + 64 && qGreen(c) == qBlue(c);
  };
  const auto RedNear = [&](int x, int y) {
    const int Dx = static_cast<int>((x + 0.5) * Factor), Dy = static_cast<int>((y + 0.5) * Factor);
    for (int v = Dy - 1; v <= Dy + 1; ++v)
      for (int u = Dx - 1; u <= Dx + 1; ++u)
        if (Screen.rect().contains(u, v) && IsRed(Screen.pixel(u, v))) return true;
    return false;
  };
  EXPECT_TRUE(RedNear(ClientW - 10, ClientH - 140)) << "zero line";
  EXPECT_TRUE(RedNear(581, MidY - 60)) << "target marker";
  EXPECT_FALSE(RedNear(ClientW - 10, ClientH - 100)) << "below the zero line";
}

TEST_F(ScaledWindow, EveryControlIsDrawnWholeInItsPlaceOnTheScreen) {
  Window->SliderControl(Slider::SetPos)->setFocus();
  Pump(50);

  // What the screen holds: the window's backing store, in device pixels. (The offscreen
  // screen's grab of a window is cut at the window's logical size.)
  const auto* Stored = dynamic_cast<const QImage*>(Window->backingStore()->paintDevice());
  ASSERT_NE(Stored, nullptr);
  QImage Screen = Stored->convertToFormat(QImage::Format_RGB32);
  Screen.setDevicePixelRatio(1);
  const qreal Factor = ScaleFactor();
  for (QWidget* Control : Controls()) {
    SCOPED_TRACE(Control->objectName().toStdString());
    const QRectF Place(QPointF(Control->pos()) * Factor, QSizeF(Control->size()) * Factor);
    // Device pixels wholly inside the control's place.
    const QRect Inside(
        QPoint(static_cast<int>(std::ceil(Place.left())), static_cast<int>(std::ceil(Place.top()))),
        QPoint(static_cast<int>(std::floor(Place.right())) - 1, static_cast<int>(std::floor(Place.bottom())) - 1));
    ASSERT_FALSE(Inside.isEmpty());
    ASSERT_TRUE(Screen.rect().contains(Inside))
        << "the screen grab, " << Screen.width() << "x" << Screen.height() << ", cuts the control off";
    // The style never paints a track bar black: black there is the screen left unpainted.
    if (qobject_cast<QSlider*>(Control)) {
      int Black = 0;
      for (int y = Inside.top(); y <= Inside.bottom(); ++y)
        for (int x = Inside.left(); x <= Inside.right(); ++x) Black += Screen.pixel(x, y) == qRgb(0, 0, 0);
      EXPECT_EQ(Black, 0);
    }
    // Where the painter scales down by itself the style draws at the screen's ratio; where it
    // does not, the control shrinks its own ratio-1 drawing.
    if (Factor < 1 && !PainterScalesBelowRatioOne()) {
      // The control as it draws itself at ratio 1, shrunk onto its place.
      QImage Expected = Screen.copy();
      {
        QPainter Painter(&Expected);
        Painter.setRenderHint(QPainter::SmoothPixmapTransform);
        Painter.scale(Factor, Factor);
        Painter.drawImage(Control->pos(), dynamic_cast<const DrawnWhole&>(*Control).Whole());
      }
      // Inside its edges: there a translucent edge of the button falls on the picture twice.
      const QRect Core = Inside.adjusted(1, 1, -1, -1);
      EXPECT_EQ(Screen.copy(Core), Expected.copy(Core));
    }
  }
}

}  // namespace
}  // namespace quenlith::testing
