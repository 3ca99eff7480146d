#pragma once
// One run of the built program on a display server of the caller's own (an XServer, a
// Compositor): its start, its window as the server has it, screenshots and clicks of it, and its
// end. The same run whatever the server; what differs is behind WindowSystem.
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <algorithm>
#include <functional>
#include <string>

#include "ChildProcess.h"
#include "ControlPanel.h"
#include "PollUntil.h"

namespace quenlith::testing {

// The program under test: the build's own (the target defines QUENLITH_PROGRAM as its path), or
// another build or an installed copy named by the variable QUENLITH_PROGRAM.
inline QString ProgramPath() {
  const QString Chosen = qEnvironmentVariable("QUENLITH_PROGRAM");
  return Chosen.isEmpty() ? QStringLiteral(QUENLITH_PROGRAM) : Chosen;
}

// What a run asks of the display server it is on. `place` is the window's client area in the
// screen's logical pixels, as Geometry last gave it.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // The program's window, of process `pid`, once the server shows it; empty until then.
  virtual QString FindWindow(qint64 pid) const = 0;
  // Where the window's client area is now; empty when the server cannot say.
  virtual QRect Geometry(const QString& window) const = 0;
  // The client area as it is on the screen; null when it cannot be read.
  virtual QImage Screenshot(const QString& window, const QRect& place) const = 0;
  // A left click at (x, y) of the client area, as the operator's; whether it was made.
  virtual bool Click(const QString& window, const QRect& place, int x, int y) const = 0;
};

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
// and the default target marker, in red.
inline bool FrameDrawn(const QImage& shot, int W, int H) {
  const QRgb Red = qRgb(255, 0, 0);
  const int MidY = H / 2, ChartBaseY = H - 140;
  return shot.size() == QSize(W, H) && shot.pixel(W / 2, ChartBaseY) == Red && shot.pixel(581, MidY - 60) == Red;
}

class ProgramRun {
 public:
  ProgramRun(const WindowSystem& server, const QProcessEnvironment& environment) : Server(server) {
    Program.setProcessEnvironment(environment);
    Program.setChildProcessModifier(DieWithParent);
    Program.setProcessChannelMode(QProcess::SeparateChannels);
  }
  ~ProgramRun() { Stop(Program); }

  // Starts the program and waits for its window with a size. Empty on success, else what failed.
  std::string Start() {
    Program.start(ProgramPath(), Arguments);
    if (!Program.waitForStarted(5000)) return "the program did not start";
    const qint64 Pid = Program.processId();
    // Asked again until it answers: a server's look through its windows can miss one that is
    // being mapped or reparented beneath it.
    PollUntil(
        [&] {
          WindowId = Server.FindWindow(Pid);
          if (!WindowId.isEmpty()) ReadGeometry();
          // waitForFinished(0) reaps an ending at once: without an event loop QProcess would
          // not learn of it, and the wait would run its course over a dead program.
          return (!WindowId.isEmpty() && W > 0 && H > 0) || Program.waitForFinished(0) ||
                 Program.state() != QProcess::Running;
        },
        // A start takes a fraction of a second; a machine loaded ten times over has been seen
        // to take more than ten.
        20000);
    if (!WindowId.isEmpty() && W > 0 && H > 0) return {};
    std::string Failed =
        "no window of the program's within 20 s; the program said: " + Program.readAllStandardError().toStdString();
    if (Program.state() != QProcess::Running) {
      Failed.append(Program.exitStatus() == QProcess::CrashExit
                        ? "\nit was ended by a signal"
                        : "\nit ended with exit code " + std::to_string(Program.exitCode()));
      return Failed;
    }
    // Where a start hangs, where each thread waits, for whoever reads the failure.
    QProcess Debugger;
    Debugger.setChildProcessModifier(DieWithParent);
    Debugger.setProcessChannelMode(QProcess::MergedChannels);
    Debugger.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(Pid), QStringLiteral("-batch"),
                                           QStringLiteral("-ex"), QStringLiteral("thread apply all bt 30")});
    if (Debugger.waitForFinished(30000))
      Failed.append("\nits threads:\n").append(Debugger.readAllStandardOutput().toStdString());
    else
      Failed.append("\n(no backtrace: gdb ").append(Debugger.errorString().toStdString()).append(")");
    return Failed;
  }

  // The client area now, as the server has it; kept as it was when the server cannot say.
  void ReadGeometry() {
    const QRect Place = Server.Geometry(WindowId);
    if (!Place.isEmpty()) {
      Left = Place.x();
      Top = Place.y();
      W = Place.width();
      H = Place.height();
    }
    MidY = H / 2;
    ChartBaseY = H - 140;
  }

  // Where the client area was last read, in the screen's logical pixels.
  QRect Rect() const { return {Left, Top, W, H}; }

  // The window's client area as it is on the screen.
  QImage Screenshot() const { return Server.Screenshot(WindowId, Rect()); }

  // Screenshots until `seen` holds for one of them, at most `timeoutMs`; the last screenshot.
  QImage ScreenshotWhen(const std::function<bool(const QImage&)>& seen, int timeoutMs, bool* held = nullptr) const {
    return quenlith::testing::ScreenshotWhen([this] { return Screenshot(); }, seen, timeoutMs, held);
  }

  // A click in the middle of the mode button, as the operator's, on a window at `scale` device
  // pixels to one; whether it was made.
  bool ClickButton(int scale = 1) const {
    const quenlith::ControlLayout& Button = *std::find_if(
        quenlith::WindowControls.begin(), quenlith::WindowControls.end(), [](const auto& c) { return !c.IsSlider; });
    return Server.Click(WindowId, Rect(), scale * (Button.Left + Button.Width / 2),
                        scale * (Button.Top + Button.Height / 2));
  }

  // Screenshots until the frame below is drawn, at most 10 s; the last screenshot.
  QImage FirstFrame(bool* drawn) const {
    return ScreenshotWhen([this](const QImage& s) { return FrameDrawn(s); }, 10000, drawn);
  }

  // The frame of a sweep reset drawn at the window's client size.
  bool FrameDrawn(const QImage& shot) const { return quenlith::testing::FrameDrawn(shot, W, H); }

  // Waits up to `timeoutMs` for the program to end; whether it ended with exit code 0.
  bool EndedCleanly(int timeoutMs, std::string* how) {
    return quenlith::testing::EndedCleanly(Program, timeoutMs, how);
  }

  const WindowSystem& Server;
  // The program's arguments, for Start.
  QStringList Arguments;
  QProcess Program;
  QString WindowId;
  int Left = 0, Top = 0, W = 0, H = 0, MidY = 0, ChartBaseY = 0;
};

}  // namespace quenlith::testing
