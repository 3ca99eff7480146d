#pragma once
// What the real-window suites share whatever the display server: the program they start, its
// children's lifetimes, the frame a sweep reset draws, the labels as the program draws them,
// and the test's own application object.
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QThread>

#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <sys/prctl.h>

#include "PollUntil.h"
#include "Quenlith.h"
#include "RasterCanvas.h"

namespace quenlith::realwindow {

using quenlith::testing::PollUntil;

inline const QRgb Red = qRgb(255, 0, 0);
inline const QRgb Grey = qRgb(220, 220, 220);
inline const QRgb White = qRgb(255, 255, 255);
inline const QRgb Black = qRgb(0, 0, 0);

// The program under test: the build's own, or another build or an installed copy named by
// QUENLITH_PROGRAM.
inline QString ProgramPath() {
  const QString Chosen = qEnvironmentVariable("QUENLITH_PROGRAM");
  return Chosen.isEmpty() ? QStringLiteral(QUENLITH_PROGRAM) : Chosen;
}

// A child's termination signals at their defaults, whatever the test inherited (a shell's
// background job ignores SIGINT, nohup SIGHUP): the program keeps a signal ignored that it
// inherits so.
inline void DefaultTerminationSignals() {
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  sigemptyset(&Default.sa_mask);
  for (const int Signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(Signal, &Default, nullptr);
}

// Children die with this test, even when it is killed on a timeout, and start as from a
// terminal, with their termination signals at the defaults: a test run in the background (a
// CI script's stage, say) would otherwise hand them SIGINT ignored.
inline void DieWithParent() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  DefaultTerminationSignals();
}

inline void Stop(QProcess& child) {
  if (child.state() == QProcess::NotRunning) return;
  child.terminate();
  if (!child.waitForFinished(3000)) {
    child.kill();
    child.waitForFinished(3000);
  }
}

// The first line a child writes, waiting up to 10 s for it; empty if none came.
inline QString FirstLine(QProcess& child) {
  QElapsedTimer Waited;
  Waited.start();
  while (!child.canReadLine() && Waited.elapsed() < 10000) child.waitForReadyRead(200);
  return QString::fromLatin1(child.readLine()).trimmed();
}

// Waits up to `timeoutMs` for the program to end; whether it ended with exit code 0.
inline bool EndedCleanly(QProcess& program, int timeoutMs, std::string* how) {
  if (!program.waitForFinished(timeoutMs)) {
    *how = "still running";
    return false;
  }
  const QString Errors = QString::fromLocal8Bit(program.readAllStandardError());
  *how = "exit status " + std::to_string(program.exitStatus()) + ", code " + std::to_string(program.exitCode());
  const bool Report = Errors.contains(QStringLiteral("Sanitizer")) || Errors.contains(QStringLiteral("runtime error"));
  if (Report) *how += ", with a sanitizer report:\n" + Errors.toStdString();
  return program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 && !Report;
}

// Screenshots from `take` until `seen` holds for one of them, at most `timeoutMs`; the last
// screenshot.
inline QImage ScreenshotWhen(const std::function<QImage()>& take, const std::function<bool(const QImage&)>& seen,
                             int timeoutMs, bool* held = nullptr) {
  QImage Shot;
  const bool Seen = PollUntil(
      [&] {
        Shot = take();
        return !Shot.isNull() && seen(Shot);
      },
      timeoutMs);
  if (held) *held = Seen;
  return Shot;
}

// The frame of a sweep reset drawn at a client size of W x H: the zero line across the middle
// and the default target marker.
inline bool FrameDrawn(const QImage& shot, int W, int H) {
  const int MidY = H / 2, ChartBaseY = H - 140;
  return shot.size() == QSize(W, H) && shot.pixel(W / 2, ChartBaseY) == Red && shot.pixel(581, MidY - 60) == Red;
}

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
