// The built program on a real X server of its own: the window it opens, pixels the frame
// fixes at the window's actual client size, and real keyboard and mouse input.
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/prctl.h>

namespace {

constexpr int ScreenW = 1024;
constexpr int ScreenH = 768;

const QRgb Red = qRgb(255, 0, 0);
const QRgb Grey = qRgb(220, 220, 220);
const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);

// Children die with this test, even when it is killed on a timeout.
void DieWithParent() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Server.setChildProcessModifier(DieWithParent);
    // -displayfd 1: the server picks a free display and prints its number when ready.
    Server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                          QStringLiteral("0"), QStringLiteral("%1x%2x24").arg(ScreenW).arg(ScreenH),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(Server.waitForStarted(5000)) << "Xvfb did not start";
    QElapsedTimer Waited;
    Waited.start();
    while (!Server.canReadLine() && Waited.elapsed() < 10000) Server.waitForReadyRead(200);
    const QString Number = QString::fromLatin1(Server.readLine()).trimmed();
    ASSERT_FALSE(Number.isEmpty()) << "Xvfb gave no display";
    Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + Number);
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));

    Program.setProcessEnvironment(Environment);
    Program.setChildProcessModifier(DieWithParent);
    Program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Program.start(QStringLiteral(QUENLITH_PROGRAM), {});
    ASSERT_TRUE(Program.waitForStarted(5000));

    WindowId = Tool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^FQuenlith$"}, 10000).section('\n', 0, 0);
    ASSERT_FALSE(WindowId.isEmpty()) << "no window titled FQuenlith";
    const QString Shape = Tool("xdotool", {"getwindowgeometry", "--shell", WindowId});
    for (const QString& Line : Shape.split('\n')) {
      if (Line.startsWith(QStringLiteral("WIDTH="))) W = Line.mid(6).toInt();
      if (Line.startsWith(QStringLiteral("HEIGHT="))) H = Line.mid(7).toInt();
    }
    ASSERT_GT(W, 600);
    ASSERT_GT(H, 400);
    MidY = H / 2;
    ChartBaseY = H - 140;
  }

  void TearDown() override {
    // A sanitizer report or any fault ends the program early; it must still be running here.
    EXPECT_EQ(Program.state(), QProcess::Running) << "the program ended during the test, exit code "
                                                  << Program.exitCode();
    for (QProcess* Child : {&Program, &Server}) {
      if (Child->state() == QProcess::NotRunning) continue;
      Child->terminate();
      if (!Child->waitForFinished(3000)) {
        Child->kill();
        Child->waitForFinished(3000);
      }
    }
  }

  // Runs an X tool on the test's display; its standard output, empty on failure or timeout.
  QString Tool(const char* name, const QStringList& arguments, int timeoutMs = 5000) {
    QProcess Run;
    Run.setProcessEnvironment(Environment);
    Run.setChildProcessModifier(DieWithParent);
    Run.start(QString::fromLatin1(name), arguments);
    if (!Run.waitForFinished(timeoutMs)) {
      Run.kill();
      Run.waitForFinished(1000);
      return {};
    }
    return QString::fromLocal8Bit(Run.readAllStandardOutput()).trimmed();
  }
  QString Tool(const char* name, std::initializer_list<const char*> arguments, int timeoutMs = 5000) {
    QStringList List;
    for (const char* a : arguments) List << QString::fromLatin1(a);
    return Tool(name, List, timeoutMs);
  }

  // The window's client area as it is on the screen.
  QImage Screenshot() {
    QProcess Grab;
    Grab.setProcessEnvironment(Environment);
    Grab.setChildProcessModifier(DieWithParent);
    Grab.start(QStringLiteral("import"), {QStringLiteral("-window"), WindowId, QStringLiteral("png:-")});
    if (!Grab.waitForFinished(10000)) {
      Grab.kill();
      Grab.waitForFinished(1000);
      return {};
    }
    return QImage::fromData(Grab.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
  }

  // Screenshots until `seen` holds for one of them, at most `timeoutMs`; the last screenshot.
  QImage ScreenshotWhen(const std::function<bool(const QImage&)>& seen, int timeoutMs, bool* held = nullptr) {
    QElapsedTimer Waited;
    Waited.start();
    QImage Shot;
    do {
      Shot = Screenshot();
      if (!Shot.isNull() && seen(Shot)) {
        if (held) *held = true;
        return Shot;
      }
      QThread::msleep(50);
    } while (Waited.elapsed() < timeoutMs);
    if (held) *held = false;
    return Shot;
  }

  bool FrameDrawn(const QImage& shot) const {
    return shot.size() == QSize(W, H) && shot.pixel(W / 2, ChartBaseY) == Red && shot.pixel(581, MidY - 60) == Red;
  }

  QProcess Server, Program;
  QProcessEnvironment Environment;
  QString WindowId;
  int W = 0, H = 0, MidY = 0, ChartBaseY = 0;
};

TEST_F(RealWindow, OpensOverTheScreenWithTheFrameAtItsClientSize) {
  // Nothing maximises windows on a bare X server: the program sizes itself to the screen.
  EXPECT_EQ(QSize(W, H), QSize(ScreenW, ScreenH));
  bool Drawn = false;
  const QImage Shot = ScreenshotWhen([&](const QImage& s) { return FrameDrawn(s); }, 10000, &Drawn);
  ASSERT_TRUE(Drawn) << "no frame within 10 s";
  Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/real_window_default.png"));  // for a look after a failure

  struct Check {
    const char* Name;
    int X, Y;
    QRgb Expected;
  };
  const int RefY = ChartBaseY - 140;  // PosRef 140 m, one pixel per metre
  const Check Checks[] = {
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
  for (const Check& c : Checks) EXPECT_EQ(Shot.pixel(c.X, c.Y), c.Expected) << c.Name << " at " << c.X << "," << c.Y;
}

TEST_F(RealWindow, KeyOnAFocusedSliderThenFastTimeFinishesTheSweep) {
  bool Drawn = false;
  const QImage Before = ScreenshotWhen([&](const QImage& s) { return FrameDrawn(s); }, 10000, &Drawn);
  ASSERT_TRUE(Drawn) << "no frame within 10 s";

  // Tab from the first control to the fourth, SetPos, and move it one step: 141 m.
  const QRect SetPosLabel(272, 28, 150, 12);
  const QPoint Band(W - 10, MidY - 40);
  Tool("xdotool", {"windowfocus", "--sync", WindowId.toLatin1().constData(), "key", "--delay", "50", "Tab", "Tab",
                   "Tab", "Right"});
  bool Changed = false;
  ScreenshotWhen([&](const QImage& s) { return s.copy(SetPosLabel) != Before.copy(SetPosLabel) && s.pixel(Band) == White; },
                 5000, &Changed);
  ASSERT_TRUE(Changed) << "the SetPos label and band did not change";

  // The band stays until the next sweep reset, a minute away in real time.
  Tool("xdotool", {"mousemove", "--window", WindowId.toLatin1().constData(), "512", "16", "click", "1"});
  QElapsedTimer Sweep;
  Sweep.start();
  bool Reset = false;
  // Real time would take a minute; the allowance leaves room for sanitizer builds.
  const QImage After = ScreenshotWhen([&](const QImage& s) { return s.pixel(Band) == Grey; }, 20000, &Reset);
  ASSERT_TRUE(Reset) << "no sweep reset within 20 s of fast time";
  std::printf("fast time: the sweep ended within %.2f s of the press\n", Sweep.elapsed() / 1000.0);
  // The new run's target marker stands at 4 x 141 + 21.
  EXPECT_EQ(After.pixel(585, MidY - 65), Red);
  EXPECT_EQ(After.pixel(581, MidY - 65), Grey);
}

}  // namespace
