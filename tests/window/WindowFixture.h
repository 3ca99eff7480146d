#pragma once
// A fresh main window per test, shown offscreen at a known client size.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Colours.h"
#include "Display.h"
#include "Model.h"
#include "QStringPrinter.h"
#include "QtEnvironment.h"
#include "Quenlith.h"

namespace quenlith::testing {

inline QRgb Rgb(Colour c) { return qRgb(c.Red, c.Green, c.Blue); }

// The run's decimal point as Qt's locale has it; '?' where it is not one character (window_test
// runs in the C locale and in a comma one).
inline char RunsPoint() {
  const QString Point = QLocale().decimalPoint();
  return Point.size() == 1 ? Point.at(0).toLatin1() : '?';
}

// `text`, written with '.' as its point, in the run's.
inline std::string WithRunsPoint(std::string_view text) {
  std::string Localised(text);
  std::replace(Localised.begin(), Localised.end(), '.', RunsPoint());
  return Localised;
}

inline constexpr int ClientW = 800;
inline constexpr int ClientH = 600;
inline constexpr int MidY = ClientH / 2;

// Counts the paint events a widget receives while it lives; readable on the tick thread too.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget& widget) : Widget(widget) { Widget.installEventFilter(this); }
  ~PaintCounter() override { Widget.removeEventFilter(this); }
  std::atomic<int> Paints{0};

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++Paints;
    return false;
  }

 private:
  QWidget& Widget;
};

// Holds the tick thread between two ticks while it lives: no tick runs and nothing is
// published, so the frame stays as it is while the GUI thread acts on it.
class TickFreeze {
 public:
  explicit TickFreeze(TFQuenlith& window) {
    std::promise<void> Holding;
    std::future<void> Held = Holding.get_future();
    window.PostToTickThread([&Holding, Until = Release.get_future().share()](Simulation&, RasterCanvas&) {
      Holding.set_value();
      Until.wait();
    });
    Held.wait();
  }
  ~TickFreeze() { Release.set_value(); }
  TickFreeze(const TickFreeze&) = delete;
  TickFreeze& operator=(const TickFreeze&) = delete;

 private:
  std::promise<void> Release;
};

class WindowTest : public ::testing::Test {
 protected:
  // Each window owns its simulation: nothing carries from one test to the next.
  void SetUp() override { Window = std::make_unique<TFQuenlith>(); }
  void TearDown() override { Window.reset(); }

  // Shows the window at the known size and waits until `ticks` ticks have run and the picture
  // is the window's size: a sweep begun before the window took it is drawn again first.
  void ShowAndTick(long ticks = 1) {
    Window->setGeometry(0, 0, ClientW, ClientH);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ASSERT_TRUE(WaitUntil([&] { return Window->Stats().Ticks >= ticks; }));
    ASSERT_TRUE(WaitUntil([&] { return CanvasSize() == PictureSize(Window->size()); }));
  }

  // The picture as the ticks have drawn it, after everything handed to them so far.
  QImage Picture() { return Window->DrawnPicture(); }
  // The logical size of the frame the window paints from.
  QSize ShownSize() {
    QSize Size;
    Window->ReadFrame([&Size](const TickThread::Frame& frame) { Size = frame.Logical; });
    return Size;
  }
  // The client size the ticks draw for.
  QSize CanvasSize() {
    QSize Size;
    Window->OnTickThread(
        [&Size](Simulation&, RasterCanvas& canvas) { Size = QSize(canvas.ClientWidth(), canvas.ClientHeight()); });
    return Size;
  }
  // Runs `input` with the canvas's colours set just before it and no tick in between, as an
  // earlier drawing would have left them: the handler the input leads to draws in them. The
  // ticks are held while both are handed, so that the thread takes the two together.
  void WithColours(std::optional<Colour> font, Colour brush, const std::function<void()>& input) {
    const TickFreeze Hold(*Window);
    Window->PostToTickThread([font, brush](Simulation&, RasterCanvas& canvas) {
      if (font) canvas.SetFontColour(*font);
      canvas.SetBrushColour(brush);
    });
    input();
  }

  // The text as the window's canvas draws it, cell only.
  QImage Rendered(std::string_view text, Colour font, Colour brush) {
    const QFont Font = Window->font();
    const QString Text = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    const QFontMetrics Metrics(Font);
    RasterCanvas Scratch(QSize(Metrics.horizontalAdvance(Text), Metrics.height()), Font);
    Scratch.SetFontColour(font);
    Scratch.SetBrushColour(brush);
    Scratch.TextAt(0, 0, text);
    return Scratch.Picture();
  }

  // Whether the window's picture shows `expected` with its top-left corner at (x, y).
  ::testing::AssertionResult Shows(const QImage& expected, int x, int y) {
    const QImage Actual = Picture().copy(x, y, expected.width(), expected.height());
    if (Actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "picture differs at " << x << "," << y << " (" << expected.width() << "x"
                                         << expected.height() << ")";
  }

  // The window's nine controls, in the layout's order.
  std::vector<QWidget*> Controls() const {
    std::vector<QWidget*> Result;
    for (const ControlLayout& Layout : WindowControls)
      Result.push_back(Layout.IsSlider ? static_cast<QWidget*>(Window->SliderControl(Layout.Id)) : Window->Button1());
    return Result;
  }

  std::unique_ptr<TFQuenlith> Window;
};

}  // namespace quenlith::testing
