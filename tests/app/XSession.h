#pragma once
// The program on an X server of the test's own, bare or under a window manager, for the
// real-window suites: the server, its tools, and one run of the program with its window.
#include <xcb/xcb.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <string>

#include "ControlPanel.h"
#include "RealWindowSupport.h"

namespace quenlith::realwindow {

// An X server of the test's own, with a window manager on it when one is named.
class XServer {
 public:
  ~XServer() {
    Thaw();
    Stop(Manager);
    Stop(Server);
  }

  // Empty on success, else what failed.
  std::string Start(int width, int height, const char* windowManager = nullptr, int depth = 24) {
    Server.setChildProcessModifier(DieWithParent);
    // -displayfd 1: the server picks a free display and prints its number when ready.
    // -noreset: an X server resets when its last client leaves, and refuses connections while
    // it does; with the test's tools coming and going before the program is up, a program
    // started then was refused ("cannot connect to the X display").
    Server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("%1x%2x%3").arg(width).arg(height).arg(depth), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!Server.waitForStarted(5000)) return "Xvfb did not start";
    const QString Number = FirstLine(Server);
    if (Number.isEmpty()) return "Xvfb gave no display";
    // A client of the test's own gets in before anything else starts.
    const QByteArray Display = (QLatin1Char(':') + Number).toLatin1();
    const bool Answers = PollUntil(
        [&] {
          xcb_connection_t* Probe = xcb_connect(Display.constData(), nullptr);
          const bool In = !xcb_connection_has_error(Probe);
          xcb_disconnect(Probe);
          return In;
        },
        10000);
    if (!Answers) return "Xvfb took display " + Number.toStdString() + " and let no client in within 10 s";
    Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + Number);
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    if (windowManager) {
      const std::string Name = windowManager;
      // A home of its own, so that no one's settings come in; fluxbox's default style would
      // run its wallpaper setter, which puts a message window over ours.
      if (!ManagerHome.isValid() || !QDir(ManagerHome.path()).mkpath(QStringLiteral(".fluxbox")))
        return "no home for " + Name;
      QFile Overlay(ManagerHome.filePath(QStringLiteral(".fluxbox/overlay")));
      if (!Overlay.open(QIODevice::WriteOnly) || Overlay.write("background: none\n") < 0)
        return "no style overlay for " + Name;
      Overlay.close();
      QProcessEnvironment ManagerEnvironment = Environment;
      ManagerEnvironment.insert(QStringLiteral("HOME"), ManagerHome.path());
      Manager.setProcessEnvironment(ManagerEnvironment);
      Manager.setChildProcessModifier(DieWithParent);
      Manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
      Manager.start(QString::fromLatin1(windowManager), {});
      if (!Manager.waitForStarted(5000)) return Name + " did not start";
      // A manager announces itself with _NET_SUPPORTING_WM_CHECK on the root window.
      const auto Ended = [&] { return Manager.state() == QProcess::NotRunning; };
      // Generous: on a loaded machine (a sanitizer build beside it) the manager starts slowly.
      const bool Announced = PollUntil(
          [&] {
            return Ended() || Tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id");
          },
          30000);
      if (Ended()) return Name + " ended before it took the screen, exit code " + std::to_string(Manager.exitCode());
      if (!Announced) return Name + " did not take the screen";
      // Announced is not yet managing: openbox can pass over a window mapped right after it
      // took the screen. Ready is when it manages a window of its own (sets its WM_STATE).
      const bool Managing = PollUntil([&] { return Ended() || ManagesAWindow(); }, 30000, 0);
      if (Ended()) return Name + " ended before it managed a window";
      if (!Managing) return Name + " managed no window";
    }
    return {};
  }

  // Runs an X tool on this display; its standard output, empty on failure or timeout.
  QByteArray Output(const char* name, const QStringList& arguments, int timeoutMs = 5000) const {
    QProcess Run;
    Run.setProcessEnvironment(Environment);
    Run.setChildProcessModifier(DieWithParent);
    Run.start(QString::fromLatin1(name), arguments);
    if (!Run.waitForFinished(timeoutMs)) {
      Run.kill();
      Run.waitForFinished(1000);
      return {};
    }
    return Run.readAllStandardOutput();
  }
  // The same as text.
  QString Tool(const char* name, const QStringList& arguments, int timeoutMs = 5000) const {
    return QString::fromLocal8Bit(Output(name, arguments, timeoutMs)).trimmed();
  }
  QString Tool(const char* name, std::initializer_list<const char*> arguments, int timeoutMs = 5000) const {
    QStringList List;
    for (const char* a : arguments) List << QString::fromLatin1(a);
    return Tool(name, List, timeoutMs);
  }

  // The server stopped as a hung one is: it reads and answers nothing until thawed.
  void Freeze() {
    if (Server.state() == QProcess::Running && ::kill(static_cast<pid_t>(Server.processId()), SIGSTOP) == 0)
      Frozen = true;
  }
  void Thaw() {
    if (Frozen) ::kill(static_cast<pid_t>(Server.processId()), SIGCONT);
    Frozen = false;
  }

  QProcessEnvironment Environment;

 private:
  // Maps a probe window and waits up to five seconds (a loaded machine) for the manager to take it.
  bool ManagesAWindow() {
    QProcess Probe;
    Probe.setProcessEnvironment(Environment);
    Probe.setChildProcessModifier(DieWithParent);
    Probe.start(QStringLiteral("xmessage"),
                {QStringLiteral("-name"), QStringLiteral("quenlith-probe"), QStringLiteral("probe")});
    if (!Probe.waitForStarted(5000)) return false;
    bool Managed = false;
    PollUntil(
        [&] {
          const QString Id =
              Tool("xdotool", {"search", "--classname", "quenlith-probe"}).section(QLatin1Char('\n'), 0, 0);
          Managed =
              !Id.isEmpty() &&
              Tool("xprop", {QStringLiteral("-id"), Id, QStringLiteral("WM_STATE")}).contains(QStringLiteral("Normal"));
          return Managed || Probe.state() != QProcess::Running;
        },
        5000, 20);
    Stop(Probe);
    return Managed;
  }

  QProcess Server, Manager;
  QTemporaryDir ManagerHome;
  bool Frozen = false;
};

// One run of the program on an XServer: its window and the client size it has.
class ProgramRun {
 public:
  ProgramRun(const XServer& x, const QProcessEnvironment& environment) : X(x) {
    Program.setProcessEnvironment(environment);
    Program.setChildProcessModifier(DieWithParent);
    Program.setProcessChannelMode(QProcess::SeparateChannels);
  }
  ~ProgramRun() { Stop(Program); }

  // Empty on success, else what failed.
  std::string Start() {
    Program.start(ProgramPath(), {});
    if (!Program.waitForStarted(5000)) return "the program did not start";
    const QString Pid = QString::number(Program.processId());
    // Asked again until it answers: a search walks every window on the server, and one that
    // goes away beneath it (a frame the manager is taking down, say) ends it with an X error.
    PollUntil(
        [&] {
          WindowId =
              X.Tool("xdotool", {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                 Pid, QStringLiteral("--name"), QStringLiteral("^FQuenlith$")})
                  .section('\n', 0, 0);
          // waitForFinished(0) reaps an ending at once: without an event loop QProcess would
          // not learn of it, and the wait would run its course over a dead program.
          return !WindowId.isEmpty() || Program.waitForFinished(0) || Program.state() != QProcess::Running;
        },
        // A start takes a fraction of a second; a machine loaded ten times over has been seen
        // to take more than ten.
        20000);
    if (WindowId.isEmpty()) {
      std::string Failed =
          "no window titled FQuenlith within 20 s; the program said: " + Program.readAllStandardError().toStdString();
      if (Program.state() != QProcess::Running)
        Failed
            .append(Program.exitStatus() == QProcess::CrashExit ? "\nit was ended by a signal"
                                                                : "\nit ended with exit code ")
            .append(Program.exitStatus() == QProcess::CrashExit ? "" : std::to_string(Program.exitCode()));
      // Where a start hangs, where each thread waits, for whoever reads the failure.
      if (Program.state() == QProcess::Running) {
        QProcess Debugger;
        Debugger.setChildProcessModifier(DieWithParent);
        Debugger.setProcessChannelMode(QProcess::MergedChannels);
        Debugger.start(QStringLiteral("gdb"), {QStringLiteral("-p"), Pid, QStringLiteral("-batch"),
                                               QStringLiteral("-ex"), QStringLiteral("thread apply all bt 30")});
        if (Debugger.waitForFinished(30000))
          Failed.append("\nits threads:\n").append(Debugger.readAllStandardOutput().toStdString());
        else
          Failed.append("\n(no backtrace: gdb ").append(Debugger.errorString().toStdString()).append(")");
      }
      return Failed;
    }
    ReadGeometry();
    return {};
  }

  // The client size now, as the window system has it.
  void ReadGeometry() {
    const QString Shape = X.Tool("xdotool", {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), WindowId});
    for (const QString& Line : Shape.split('\n')) {
      if (Line.startsWith(QStringLiteral("WIDTH="))) W = Line.mid(6).toInt();
      if (Line.startsWith(QStringLiteral("HEIGHT="))) H = Line.mid(7).toInt();
    }
    MidY = H / 2;
    ChartBaseY = H - 140;
  }

  // The window's client area as it is on the screen.
  QImage Screenshot() const {
    const QByteArray Png = X.Output("import", {QStringLiteral("-window"), WindowId, QStringLiteral("png:-")}, 10000);
    if (Png.isEmpty()) return {};
    QImage Shot = QImage::fromData(Png, "PNG").convertToFormat(QImage::Format_RGB32);
    // The file says sRGB; the pixels are the server's own, compared with images that say nothing.
    Shot.setColorSpace(QColorSpace());
    return Shot;
  }

  // Screenshots until `seen` holds for one of them, at most `timeoutMs`; the last screenshot.
  QImage ScreenshotWhen(const std::function<bool(const QImage&)>& seen, int timeoutMs, bool* held = nullptr) const {
    return quenlith::realwindow::ScreenshotWhen([this] { return Screenshot(); }, seen, timeoutMs, held);
  }

  // A click in the middle of the mode button, as the operator's.
  void ClickButton() const {
    const quenlith::ControlLayout& Button = *std::find_if(
        quenlith::WindowControls.begin(), quenlith::WindowControls.end(), [](const auto& c) { return !c.IsSlider; });
    X.Tool("xdotool", {QStringLiteral("mousemove"), QStringLiteral("--window"), WindowId,
                       QString::number(Button.Left + Button.Width / 2), QString::number(Button.Top + Button.Height / 2),
                       QStringLiteral("click"), QStringLiteral("1")});
  }

  // Screenshots until the frame below is drawn, at most 10 s; the last screenshot.
  QImage FirstFrame(bool* drawn) const {
    return ScreenshotWhen([this](const QImage& s) { return FrameDrawn(s); }, 10000, drawn);
  }

  // The frame of a sweep reset drawn at the window's client size: the zero line across the
  // middle and the default target marker.
  bool FrameDrawn(const QImage& shot) const { return quenlith::realwindow::FrameDrawn(shot, W, H); }

  // Waits up to `timeoutMs` for the program to end; whether it ended with exit code 0.
  bool EndedCleanly(int timeoutMs, std::string* how) {
    return quenlith::realwindow::EndedCleanly(Program, timeoutMs, how);
  }

  const XServer& X;
  QProcess Program;
  QString WindowId;
  int W = 0, H = 0, MidY = 0, ChartBaseY = 0;
};

}  // namespace quenlith::realwindow
