#pragma once
// An X server of the caller's own, bare or under a window manager: Xvfb on a display it picks
// (within QUENLITH_DISPLAYS when that is set), the manager waited for until it manages windows,
// and the X tools run on that display. scripts/display-server.sh starts the same for the scripts.
#include <xcb/xcb.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DisplayNumbers.h"
#include "PollUntil.h"
#include "ProgramRun.h"

namespace quenlith::testing {

class XServer : public WindowSystem {
 public:
  ~XServer() override {
    Thaw();
    Stop(Manager);
    Stop(Server);
  }

  // A screen of width x height at `depth`, with that window manager on it when one is named.
  // Empty on success, else what failed.
  std::string Start(int width, int height, const char* windowManager = nullptr, int depth = 24,
                    const QStringList& managerArguments = {}) {
    const std::string Failed = StartServer(QStringLiteral("%1x%2x%3").arg(width).arg(height).arg(depth));
    if (!Failed.empty()) return Failed;
    Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("DISPLAY"), Display);
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return windowManager ? StartManager(windowManager, managerArguments) : std::string();
  }

  // One screen that spans `monitors`, each a RandR monitor of its own, which the server's
  // Xinerama reports as its heads too: a desk of two monitors of different sizes, as openbox
  // and Qt see one. They are set before the manager starts, which reads its heads only then.
  std::string Start(const std::vector<QRect>& monitors, const char* windowManager = nullptr,
                    const QStringList& managerArguments = {}) {
    QRect Spans;
    for (const QRect& m : monitors) Spans |= m;
    std::string Failed = Start(Spans.right() + 1, Spans.bottom() + 1);
    if (!Failed.empty()) return Failed;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
      const QRect& m = monitors[i];
      // At 96 dots an inch; the first takes the server's one output, the others none.
      const auto Mm = [](int pixels) { return QString::number(pixels * 254 / 960); };
      const QString Shape = QStringLiteral("%1/%2x%3/%4+%5+%6")
                                .arg(m.width())
                                .arg(Mm(m.width()))
                                .arg(m.height())
                                .arg(Mm(m.height()))
                                .arg(m.x())
                                .arg(m.y());
      bool Set = false;
      Output("xrandr",
             {QStringLiteral("--setmonitor"), QStringLiteral("head%1").arg(i + 1), Shape,
              i == 0 ? QStringLiteral("screen") : QStringLiteral("none")},
             5000, &Set);
      if (!Set) return "xrandr could not set monitor " + Shape.toStdString();
    }
    const QString Listed = Tool("xrandr", {"--listmonitors"});
    if (!Listed.startsWith(QStringLiteral("Monitors: %1").arg(monitors.size())))
      return "the server lists other monitors than those set: " + Listed.toStdString();
    return windowManager ? StartManager(windowManager, managerArguments) : std::string();
  }

  // Runs an X tool on this display; its standard output, empty on failure or timeout. Whether
  // it ended with exit code 0 goes into `succeeded`.
  QByteArray Output(const char* name, const QStringList& arguments, int timeoutMs = 5000,
                    bool* succeeded = nullptr) const {
    QProcess Run;
    Run.setProcessEnvironment(Environment);
    Run.setChildProcessModifier(DieWithParent);
    Run.start(QString::fromLatin1(name), arguments);
    if (succeeded) *succeeded = false;
    if (!Run.waitForFinished(timeoutMs)) {
      Run.kill();
      Run.waitForFinished(1000);
      return {};
    }
    if (succeeded) *succeeded = Run.exitStatus() == QProcess::NormalExit && Run.exitCode() == 0;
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

  // The program's window: the visible one titled FQuenlith of its process.
  QString FindWindow(qint64 pid) const override {
    return Tool("xdotool", {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                            QString::number(pid), QStringLiteral("--name"), QStringLiteral("^FQuenlith$")})
        .section(QLatin1Char('\n'), 0, 0);
  }

  QRect Geometry(const QString& window) const override {
    const QString Shape = Tool("xdotool", {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QRect Place;
    for (const QString& Line : Shape.split(QLatin1Char('\n'))) {
      const QString Value = Line.section(QLatin1Char('='), 1);
      if (Line.startsWith(QStringLiteral("X="))) Place.moveLeft(Value.toInt());
      if (Line.startsWith(QStringLiteral("Y="))) Place.moveTop(Value.toInt());
      if (Line.startsWith(QStringLiteral("WIDTH="))) Place.setWidth(Value.toInt());
      if (Line.startsWith(QStringLiteral("HEIGHT="))) Place.setHeight(Value.toInt());
    }
    return Place;
  }

  // The window the manager put around the client (the client itself where there is none), as
  // x, y, width and height on the screen.
  QRect Frame(const QString& client) const {
    QString Window = client;
    for (int Depth = 0; Depth < 10; ++Depth) {
      const QString Tree = Tool("xwininfo", {QStringLiteral("-tree"), QStringLiteral("-id"), Window});
      const qsizetype At = Tree.indexOf(QStringLiteral("Parent window id: "));
      if (At < 0) return {};
      const QString Parent = Tree.mid(At + 18).section(QLatin1Char(' '), 0, 0);
      if (Tree.mid(At).section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral("(the root window)"))) break;
      Window = Parent;
    }
    const QString Info = Tool("xwininfo", {QStringLiteral("-id"), Window});
    const auto Field = [&](const char* name) {
      const qsizetype At = Info.indexOf(QLatin1String(name));
      return At < 0 ? -1
                    : Info.mid(At + qsizetype(std::strlen(name))).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
    };
    return {Field("Absolute upper-left X:"), Field("Absolute upper-left Y:"), Field("Width:"), Field("Height:")};
  }

  QImage Screenshot(const QString& window, const QRect&) const override {
    const QByteArray Png = Output("import", {QStringLiteral("-window"), window, QStringLiteral("png:-")}, 10000);
    if (Png.isEmpty()) return {};
    QImage Shot = QImage::fromData(Png, "PNG").convertToFormat(QImage::Format_RGB32);
    // The file says sRGB; the pixels are the server's own, compared with images that say nothing.
    Shot.setColorSpace(QColorSpace());
    return Shot;
  }

  bool Click(const QString& window, const QRect&, int x, int y) const override {
    bool Made = false;
    Output("xdotool",
           {QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y),
            QStringLiteral("click"), QStringLiteral("1")},
           5000, &Made);
    return Made;
  }

  QProcessEnvironment Environment;
  QString Display;  // ":N"

 private:
  // Xvfb on a free display: one it finds itself, or the first in QUENLITH_DISPLAYS that no one
  // holds. Waits until a client of the caller's own gets in. Empty on success, else what failed.
  std::string StartServer(const QString& screen) {
    const DisplayRange Range = ChosenDisplays();
    if (!Range.Error.empty()) return Range.Error;
    if (!Range.Given) return Launch(QString(), screen);
    for (int n = Range.First; n <= Range.Last; ++n) {
      if (DisplayTaken(n)) continue;
      const std::string Failed = Launch(QStringLiteral(":%1").arg(n), screen);
      // Ended without a display: another server took the number first; the next one, then.
      if (Failed.empty() || Server.state() != QProcess::NotRunning) return Failed;
    }
    return "no free display in QUENLITH_DISPLAYS=" + qEnvironmentVariable("QUENLITH_DISPLAYS").toStdString();
  }

  // One Xvfb, on `number` (":N") or, if empty, on the first display it finds free.
  std::string Launch(const QString& number, const QString& screen) {
    Server.setChildProcessModifier(DieWithParent);
    // -displayfd 1: the server prints its number once it takes connections, whether it picked
    // the number or was given it.
    // -noreset: an X server resets when its last client leaves, and refuses connections while
    // it does; with the caller's tools coming and going before the program is up, a program
    // started then was refused ("cannot connect to the X display").
    QStringList Arguments{
        QStringLiteral("-displayfd"), QStringLiteral("1"),   QStringLiteral("-screen"), QStringLiteral("0"), screen,
        QStringLiteral("-nolisten"),  QStringLiteral("tcp"), QStringLiteral("-noreset")};
    if (!number.isEmpty()) Arguments.prepend(number);
    Server.start(QStringLiteral("Xvfb"), Arguments);
    if (!Server.waitForStarted(5000)) return "Xvfb did not start";
    const QString Number = FirstLine(Server);
    if (Number.isEmpty()) {
      if (Server.state() == QProcess::NotRunning) return "Xvfb ended without a display";
      return "Xvfb gave no display";
    }
    Display = QLatin1Char(':') + Number;
    // A client of the caller's own gets in before anything else starts.
    const QByteArray Name = Display.toLatin1();
    const bool Answers = PollUntil(
        [&] {
          xcb_connection_t* Probe = xcb_connect(Name.constData(), nullptr);
          const bool In = !xcb_connection_has_error(Probe);
          xcb_disconnect(Probe);
          return In;
        },
        10000);
    if (!Answers) return "Xvfb took display " + Number.toStdString() + " and let no client in within 10 s";
    return {};
  }

  std::string StartManager(const char* windowManager, const QStringList& arguments) {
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
    Manager.start(QString::fromLatin1(windowManager), arguments);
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
    return {};
  }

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

}  // namespace quenlith::testing
