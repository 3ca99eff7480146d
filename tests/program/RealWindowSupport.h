#pragma once
// What the real-window suites expect whatever the display server: the pixels of the first
// sweep's frame, the labels as the program draws them, and the test's own application object.
// The servers and the program's run are the harness's, in tests/support.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <QThread>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ChildProcess.h"
#include "PollUntil.h"
#include "ProgramRun.h"
#include "Quenlith.h"
#include "RasterCanvas.h"

namespace quenlith::realwindow {

// The harness: the program run, its processes, the waits.
using namespace quenlith::testing;

inline const QRgb Red = qRgb(255, 0, 0);
inline const QRgb Grey = qRgb(220, 220, 220);
inline const QRgb White = qRgb(255, 255, 255);
inline const QRgb Black = qRgb(0, 0, 0);

struct PixelCheck {
  const char* Name;
  int X, Y;
  QRgb Expected;
};

// The pixels that the first sweep's frame fixes at a client size of W x H, with the defaults.
inline std::vector<PixelCheck> FirstFrameChecks(int W, int H) {
  const int MidY = H / 2, ChartBaseY = H - 140;
  const int RefY = ChartBaseY - 140;  // PosRef 140 m, one pixel per metre
  return {
      {"target marker top", 581, MidY - 70, Red},
      {"target marker middle", 581, MidY - 60, Red},
      {"target marker bottom", 581, MidY - 41, Red},
      {"above the target marker", 581, MidY - 71, Grey},
      {"below the target marker", 581, MidY - 40, Grey},
      {"right of the target marker", 582, MidY - 60, Grey},
      {"zero line", W / 2, ChartBaseY, Red},
      {"zero line, second row", W / 2, ChartBaseY - 1, Red},
      {"below the zero line", W / 2, ChartBaseY + 1, Grey},
      {"zero line's last pixel", W - 2, ChartBaseY, Red},
      {"last column, left black by the clear", W - 1, ChartBaseY, Black},
      {"last row, left black by the clear", W / 2, H - 1, Black},
      {"reference line", W / 2, RefY, Red},
      {"above the reference line", W / 2, RefY - 2, Grey},
      {"road view background", W / 2, MidY + 20, Grey},
  };
}

// The test's own application object, for fonts and D-Bus; made once, offscreen.
inline void NeedApplication() {
  static int Argc = 1;
  static char Name[] = "real_window_test";
  static char* Argv[] = {Name, nullptr};
  static const std::unique_ptr<QGuiApplication> Application = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(Argc, Argv);
  }();
}

// The text as the program's canvas draws it, rendered here with the same font, at `ratio`
// device pixels to the logical one.
inline QImage Rendered(const QString& text, QRgb font, QRgb brush, qreal ratio = 1) {
  NeedApplication();
  const QFont Font = quenlith::WindowFont();
  const QByteArray Latin1 = text.toLatin1();
  quenlith::RasterCanvas Measure(QSize(1, 1), Font);
  const QFontMetrics Metrics(Measure.Font());
  quenlith::RasterCanvas Scratch(QSize(Metrics.horizontalAdvance(text), Metrics.height()), Font, ratio);
  const auto ToColour = [](QRgb c) {
    return quenlith::Colour{static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                            static_cast<std::uint8_t>(qBlue(c))};
  };
  Scratch.SetFontColour(ToColour(font));
  Scratch.SetBrushColour(ToColour(brush));
  Scratch.TextAt(0, 0, std::string_view(Latin1.constData(), static_cast<std::size_t>(Latin1.size())));
  return Scratch.Picture();
}

}  // namespace quenlith::realwindow
