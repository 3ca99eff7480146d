// The built program on a real X server of its own, bare or under a window manager: the window
// it opens, pixels the frame fixes at the window's actual client size, real keyboard and mouse
// input, the routes by which it ends, a start with no display at all, and what a screen reader
// reads of it over AT-SPI.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QColorSpace>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FakeBus.h"
#include "Format.h"
#include "QStringPrinter.h"
#include "Quenlith.h"
#include "RealWindowSupport.h"
#include "ScreenReader.h"
#include "Sweep.h"
#include "TerminationSignals.h"
#include "UnservedDisplay.h"
#include "XServer.h"

namespace {

using namespace quenlith::realwindow;

// Says that a window manager runs, as managers announce themselves (_NET_SUPPORTING_WM_CHECK
// on the root window and on a window of its own), and manages nothing: a manager that is slow
// to maximise, or never does.
class AnnouncedManager {
 public:
  ~AnnouncedManager() {
    if (Connection) xcb_disconnect(Connection);
  }

  // Empty on success, else what failed. The announcement lasts while this lives.
  std::string Announce(const QProcessEnvironment& display) {
    Connection = xcb_connect(display.value(QStringLiteral("DISPLAY")).toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(Connection)) return "no connection to the X server";
    const xcb_screen_t* Screen = xcb_setup_roots_iterator(xcb_get_setup(Connection)).data;
    const xcb_window_t Check = xcb_generate_id(Connection);
    xcb_create_window(Connection, XCB_COPY_FROM_PARENT, Check, Screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char Name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* Atom =
        xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, sizeof Name - 1, Name), nullptr);
    if (!Atom) return "no atom " + std::string(Name);
    for (const xcb_window_t On : {Screen->root, Check})
      xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, On, Atom->atom, XCB_ATOM_WINDOW, 32, 1, &Check);
    std::free(Atom);
    // A round trip: the properties are set before the program can look.
    std::free(xcb_get_input_focus_reply(Connection, xcb_get_input_focus(Connection), nullptr));
    return xcb_connection_has_error(Connection) ? "the X server closed the connection" : std::string();
  }

 private:
  xcb_connection_t* Connection = nullptr;
};

// One run of the program on a bare X server of the test's own.
class RealWindow : public ::testing::Test {
 protected:
  static constexpr int ScreenW = 1024;
  static constexpr int ScreenH = 768;

  void SetUp() override {
    const std::string Failed = X.Start(ScreenW * Scale(), ScreenH * Scale());
    ASSERT_TRUE(Failed.empty()) << Failed;
    StartProgram(Environment());
  }

  // Device pixels to one logical pixel: the screen is that many times the usual size, so that
  // the window's logical size stays the usual one.
  virtual int Scale() const { return 1; }
  QProcessEnvironment Environment() const {
    QProcessEnvironment Environment = X.Environment;
    if (Scale() != 1) Environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(Scale()));
    return Environment;
  }

  void StartProgram(const QProcessEnvironment& environment, const QStringList& arguments = {}) {
    Program = std::make_unique<ProgramRun>(X, environment);
    Program->Arguments = arguments;
    const std::string Failed = Program->Start();
    ASSERT_TRUE(Failed.empty()) << Failed;
    // With no window manager the window takes the screen itself, by the time it is mapped or
    // right after its first paint.
    PollUntil(
        [&] {
          Program->ReadGeometry();
          return Program->W > 600 && Program->H > 400;
        },
        10000, 20);
    ASSERT_GT(Program->W, 600);
    ASSERT_GT(Program->H, 400);
  }

  // The program started again with a home folder of the test's own, where the dialogs start
  // and keep their history.
  void StartInOwnHome(const QStringList& arguments = {}) {
    Stop(Program->Program);
    ASSERT_TRUE(Home.isValid());
    QProcessEnvironment Own = Environment();
    Own.insert(QStringLiteral("HOME"), Home.path());
    Own.remove(QStringLiteral("XDG_CONFIG_HOME"));
    StartProgram(Own, arguments);
  }

  // `keys` pressed as the operator presses them until a dialog titled `title` shows, and `name`
  // typed into it, in the home folder: the file's path once it is there, else empty.
  QString Keep(const char* keys, const char* title, const char* name) {
    const QByteArray Id = Program->WindowId.toLatin1();
    // With no window manager, a key that comes right after the focus can reach the program
    // before it has taken the window as active, and so before its shortcuts apply: the key is
    // pressed again while no dialog shows, as the operator would.
    QString Dialog;
    for (int Press = 0; Press < 5 && Dialog.isEmpty(); ++Press) {
      X.Tool("xdotool", {"windowfocus", "--sync", Id.constData(), "key", keys});
      PollUntil(
          [&] {
            Dialog = X.Tool("xdotool", {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--name"), QString::fromLatin1(title)})
                         .section('\n', 0, 0);
            return !Dialog.isEmpty();
          },
          3000);
    }
    EXPECT_FALSE(Dialog.isEmpty()) << "no dialog titled " << title;
    if (Dialog.isEmpty()) return {};
    // The proposed name is selected: what is typed replaces it.
    const QString Path = Home.filePath(QString::fromLatin1(name));
    QFile::remove(Path);
    X.Tool("xdotool", {QStringLiteral("windowfocus"), QStringLiteral("--sync"), Dialog, QStringLiteral("type"),
                       QStringLiteral("--delay"), QStringLiteral("20"), Path});
    X.Tool("xdotool", {QStringLiteral("key"), QStringLiteral("Return")});
    // Whole once the dialog has gone and the file has its name: it is written beside and renamed.
    const bool Written = PollUntil(
        [&] {
          return QFileInfo::exists(Path) &&
                 X.Tool("xdotool", {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                    QString::fromLatin1(title)})
                     .isEmpty();
        },
        10000);
    EXPECT_TRUE(Written) << "no file " << Path.toStdString();
    return Written ? Path : QString();
  }

  void TearDown() override {
    // A sanitizer report or any fault ends the program early; it must still be running here.
    if (Program) {
      EXPECT_EQ(Program->Program.state(), QProcess::Running)
          << "the program ended during the test, exit code " << Program->Program.exitCode();
    }
  }

  XServer X;
  std::unique_ptr<ProgramRun> Program;
  QTemporaryDir Home;
};

TEST_F(RealWindow, OpensOverTheScreenWithTheFrameAtItsClientSize) {
  const ProgramRun& P = *Program;
  // Nothing maximises windows on a bare X server: the program sizes itself to the screen.
  EXPECT_EQ(QSize(P.W, P.H), QSize(ScreenW, ScreenH));
  bool Drawn = false;
  const QImage Shot = P.FirstFrame(&Drawn);
  ASSERT_TRUE(Drawn) << "no frame within 10 s";
  Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/real_window_default.png"));  // for a look after a failure

  for (const PixelCheck& c : FirstFrameChecks(P.W, P.H))
    EXPECT_EQ(Shot.pixel(c.X, c.Y), c.Expected) << c.Name << " at " << c.X << "," << c.Y;
}

TEST_F(RealWindow, KeyOnAFocusedSliderThenFastTimeFinishesTheSweep) {
  const ProgramRun& P = *Program;
  bool Drawn = false;
  const QImage Before = P.FirstFrame(&Drawn);
  ASSERT_TRUE(Drawn) << "no frame within 10 s";

  // Tab from the first control to the fourth, SetPos, and move it one step: 141 m.
  const QRect SetPosLabel(272, 28, 150, 12);
  const QPoint Band(P.W - 10, P.MidY - 40);
  const QByteArray Id = P.WindowId.toLatin1();
  X.Tool("xdotool", {"windowfocus", "--sync", Id.constData(), "key", "--delay", "50", "Tab", "Tab", "Tab", "Right"});
  bool Changed = false;
  P.ScreenshotWhen(
      [&](const QImage& s) { return s.copy(SetPosLabel) != Before.copy(SetPosLabel) && s.pixel(Band) == White; }, 5000,
      &Changed);
  ASSERT_TRUE(Changed) << "the SetPos label and band did not change";

  // The band stays until the next sweep reset, a minute away in real time.
  P.ClickButton();
  QElapsedTimer Sweep;
  Sweep.start();
  bool Reset = false;
  // Real time would take a minute; the allowance leaves room for sanitizer builds.
  const QImage After = P.ScreenshotWhen([&](const QImage& s) { return s.pixel(Band) == Grey; }, 20000, &Reset);
  ASSERT_TRUE(Reset) << "no sweep reset within 20 s of fast time";
  std::printf("fast time: the sweep ended within %.2f s of the press\n", Sweep.elapsed() / 1000.0);
  // The new run's target marker stands at 4 x 141 + 21.
  EXPECT_EQ(After.pixel(585, P.MidY - 65), Red);
  EXPECT_EQ(After.pixel(581, P.MidY - 65), Grey);
}

TEST_F(RealWindow, LabelsInACommaLocaleUseTheComma) {
  Stop(Program->Program);
  QProcessEnvironment Comma = X.Environment;
  // scripts/install-deps.sh generates this locale; without it the program would run in C.
  Comma.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
  StartProgram(Comma);
  const ProgramRun& P = *Program;
  bool Drawn = false;
  const QImage Shot = P.FirstFrame(&Drawn);
  ASSERT_TRUE(Drawn) << "no frame within 10 s";
  Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/real_window_comma.png"));

  struct Label {
    int Left, Top;
    const char* Text;
  };
  // Slider tops plus 20, and the idle speed 40 below InitSpeed's top.
  const Label Labels[] = {
      {8, 27, "Pos Gain = 0,40"},
      {8, 66, "Vel Gain = 10,00"},
      {6, 105, "Car Mass = 2000,00 Kg"},
      {272, 28, "Ref Pos = 140,00"},
      {144, 28, "Accel Gain = 10,00"},
      {272, 68, "Initial Vel = 100,00 Km/Hr"},
      {144, 68, "Accel Limit Gain = 50,00"},
      {144, 108, "Accel Limit Ref = -5,00"},
      {272, 88, "Idle speed = 10,00 Km/Hr"},
  };
  for (const Label& l : Labels) {
    const QImage Expected = Rendered(QString::fromLatin1(l.Text), Black, Grey);
    EXPECT_EQ(Shot.copy(l.Left, l.Top, Expected.width(), Expected.height()), Expected) << l.Text;
  }
}

// Ctrl+S and Ctrl+E as the operator presses them, each dialog answered by typing a name: the
// picture as drawn, and the sweep so far as the sweep without a window writes it.
TEST_F(RealWindow, CtrlSAndCtrlEKeepThePictureAndTheSweepThroughTheirDialogs) {
  StartInOwnHome();
  const ProgramRun& P = *Program;
  bool Drawn = false;
  P.FirstFrame(&Drawn);
  ASSERT_TRUE(Drawn) << "no frame within 10 s";
  ASSERT_FALSE(Keep("ctrl+s", "^Save picture", "picture.png").isEmpty());
  ASSERT_FALSE(Keep("ctrl+e", "^Export sweep data", "sweep.csv").isEmpty());

  const QImage Saved(Home.filePath(QStringLiteral("picture.png")), "png");
  ASSERT_FALSE(Saved.isNull());
  EXPECT_TRUE(FrameDrawn(Saved.convertToFormat(QImage::Format_RGB32), P.W, P.H))
      << "saved " << Saved.width() << " x " << Saved.height();

  QFile Csv(Home.filePath(QStringLiteral("sweep.csv")));
  ASSERT_TRUE(Csv.open(QIODevice::ReadOnly));
  const QByteArray Written = Csv.readAll();
  QByteArray Headless;
  quenlith::SweepRunSettings Settings;
  Settings.Width = P.W;
  quenlith::RunSweeps(Settings, [&Headless](std::string_view part) {
    Headless.append(part.data(), static_cast<qsizetype>(part.size()));
    return true;
  });
  EXPECT_GT(Written.count('\n'), 100) << "the header and the ticks so far";
  EXPECT_TRUE(Written.endsWith('\n'));
  EXPECT_TRUE(Headless.startsWith(Written)) << Written.left(400).toStdString();
  EXPECT_EQ(QDir(Home.path()).entryList(QDir::Files),
            (QStringList{QStringLiteral("picture.png"), QStringLiteral("sweep.csv")}));
}

class RealWindowScaled : public RealWindow, public ::testing::WithParamInterface<int> {
 protected:
  int Scale() const override { return GetParam(); }
};

// The last whole sweep saved from the window is, pixel for pixel, the picture the command line
// draws of the same sweep with no display, at the window's size and scale; the window opened at
// the command line's setting.
TEST_P(RealWindowScaled, TheLastSweepSavedIsThePictureTheCommandLineDrawsWithoutADisplay) {
  StartInOwnHome({QStringLiteral("--pos-gain"), QStringLiteral("0.300")});
  const ProgramRun& P = *Program;
  bool Drawn = false;
  // The frame in logical pixels: one device pixel of each block.
  P.ScreenshotWhen(
      [&](const QImage& s) {
        return FrameDrawn(s.scaled(s.size() / Scale(), Qt::IgnoreAspectRatio, Qt::FastTransformation), P.W / Scale(),
                          P.H / Scale());
      },
      10000, &Drawn);
  ASSERT_TRUE(Drawn) << "no frame within 10 s";
  // In fast time until a sweep has ended: only then is there a last whole sweep to save.
  ASSERT_TRUE(P.ClickButton(Scale()));
  ASSERT_FALSE(Keep("ctrl+shift+s", "^Save last sweep", "first.png").isEmpty());
  // Back in real time, the next sweep takes most of a minute: the last whole one stays.
  ASSERT_TRUE(P.ClickButton(Scale()));
  const auto SweepOf = [](const QString& csv) {
    QFile File(csv);
    if (!File.open(QIODevice::ReadOnly)) return 0;
    File.readLine();
    return File.readLine().split(',').front().toInt();
  };
  // The export before and after the picture names the sweep it was; a sweep that ended in
  // between (the one running as the mode changed) is taken again.
  int Sweep = 0;
  QString Picture;
  for (int Try = 0; Try < 3 && Sweep == 0; ++Try) {
    const int Before = SweepOf(Keep("ctrl+shift+e", "^Export last sweep", "before.csv"));
    Picture = Keep("ctrl+shift+s", "^Save last sweep", "last.png");
    const int After = SweepOf(Keep("ctrl+shift+e", "^Export last sweep", "after.csv"));
    if (Before > 0 && Before == After) Sweep = Before;
  }
  ASSERT_GT(Sweep, 0) << "no sweep held still for the two exports";
  const QImage Saved(Picture, "png");
  // The server's geometry is in device pixels; the command takes logical ones and the scale.
  ASSERT_EQ(Saved.size(), QSize(P.W, P.H));
  const int W = P.W / Scale(), H = P.H / Scale();

  const QString Drawn2 = Home.filePath(QStringLiteral("command.png"));
  QProcess Command;
  QProcessEnvironment Headless = X.Environment;
  // No display at all: the command needs none.
  Headless.remove(QStringLiteral("DISPLAY"));
  Headless.remove(QStringLiteral("WAYLAND_DISPLAY"));
  Command.setProcessEnvironment(Headless);
  Command.start(QStringLiteral(QUENLITH_PROGRAM),
                {QStringLiteral("--sweep"), QStringLiteral("--sweeps"), QString::number(Sweep),
                 QStringLiteral("--width"), QString::number(W), QStringLiteral("--height"), QString::number(H),
                 QStringLiteral("--scale"), QString::number(Scale()), QStringLiteral("--picture"), Drawn2,
                 QStringLiteral("--pos-gain"), QStringLiteral("0.300")});
  ASSERT_TRUE(Command.waitForFinished(60000));
  ASSERT_EQ(Command.exitCode(), 0) << Command.readAllStandardError().toStdString();
  EXPECT_TRUE(Command.readAllStandardOutput().isEmpty()) << "standard output stays empty with --picture";
  const QImage FromCommand(Drawn2, "png");
  ASSERT_EQ(FromCommand.size(), Saved.size());
  const QImage A = Saved.convertToFormat(QImage::Format_RGB32), B = FromCommand.convertToFormat(QImage::Format_RGB32);
  if (A != B) {
    A.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/last_sweep_window.png"));
    B.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/last_sweep_command.png"));
  }
  EXPECT_TRUE(A == B) << "sweep " << Sweep << ": the pictures differ (both kept in " QUENLITH_ARTIFACT_DIR ")";
}

INSTANTIATE_TEST_SUITE_P(AtScale, RealWindowScaled, ::testing::Values(1, 2));

TEST_F(RealWindow, AtScaleFactorTwoThePictureAndTheFocusAreAtDeviceResolution) {
  Program.reset();  // this test's program runs on a screen of its own
  // A screen twice the usual size, so that the logical window is the usual one.
  XServer Large;
  std::string Failed = Large.Start(2 * ScreenW, 2 * ScreenH);
  ASSERT_TRUE(Failed.empty()) << Failed;
  QProcessEnvironment Scaled = Large.Environment;
  Scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
  ProgramRun P(Large, Scaled);
  Failed = P.Start();
  ASSERT_TRUE(Failed.empty()) << Failed;
  ASSERT_EQ(QSize(P.W, P.H), QSize(2 * ScreenW, 2 * ScreenH)) << "device pixels";
  // In logical pixels, where the display computes everything.
  const int W = ScreenW, H = ScreenH, MidY = H / 2, ChartBaseY = H - 140;
  // Each logical pixel is a block of 2 x 2 device pixels.
  const auto Block = [](const QImage& shot, int x, int y, QRgb colour) {
    return shot.pixel(2 * x, 2 * y) == colour && shot.pixel(2 * x + 1, 2 * y) == colour &&
           shot.pixel(2 * x, 2 * y + 1) == colour && shot.pixel(2 * x + 1, 2 * y + 1) == colour;
  };
  bool Drawn = false;
  const QByteArray Id = P.WindowId.toLatin1();
  // The window focused, so the first control shows that it has the focus.
  Large.Tool("xdotool", {"windowfocus", "--sync", Id.constData()});
  const QImage Shot = P.ScreenshotWhen(
      [&](const QImage& s) {
        return s.size() == QSize(2 * W, 2 * H) && Block(s, W / 2, ChartBaseY, Red) && Block(s, 581, MidY - 60, Red);
      },
      10000, &Drawn);
  ASSERT_TRUE(Drawn) << "no frame within 10 s";
  Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/real_window_scale2.png"));

  struct Check {
    const char* Name;
    int X, Y;  // logical
    QRgb Expected;
  };
  const Check Checks[] = {
      {"target marker top", 581, MidY - 70, Red},
      {"target marker bottom", 581, MidY - 41, Red},
      {"above the target marker", 581, MidY - 71, Grey},
      {"right of the target marker", 582, MidY - 60, Grey},
      {"zero line", W / 2, ChartBaseY, Red},
      {"zero line, second row", W / 2, ChartBaseY - 1, Red},
      {"below the zero line", W / 2, ChartBaseY + 1, Grey},
      {"last column, left black by the clear", W - 1, ChartBaseY, Black},
  };
  for (const Check& c : Checks) EXPECT_TRUE(Block(Shot, c.X, c.Y, c.Expected)) << c.Name;

  // The labels are the font laid out at the device resolution, not the small one blown up.
  struct Label {
    int Left, Top;
    const char* Text;
  };
  const Label Labels[] = {
      {8, 27, "Pos Gain = 0.40"}, {6, 105, "Car Mass = 2000.00 Kg"}, {272, 88, "Idle speed = 10.00 Km/Hr"}};
  for (const Label& l : Labels) {
    const QImage Expected = Rendered(QString::fromLatin1(l.Text), Black, Grey, 2);
    EXPECT_EQ(Shot.copy(2 * l.Left, 2 * l.Top, Expected.width(), Expected.height()), Expected) << l.Text;
    EXPECT_NE(Expected, Rendered(QString::fromLatin1(l.Text), Black, Grey).scaled(Expected.size())) << l.Text;
  }

  // The focused control, Pos Gain at (8, 7) and 122 x 20, is framed in the style's highlight,
  // one logical pixel wide; the next slider down is not.
  const QRgb Highlight = qRgb(48, 140, 198);
  bool Framed = false;
  const QImage Focused = P.ScreenshotWhen(
      [&](const QImage& s) { return Block(s, 8 + 61, 7, Highlight) && Block(s, 8, 7 + 10, Highlight); }, 5000, &Framed);
  EXPECT_TRUE(Framed) << "no focus frame around Pos Gain";
  EXPECT_FALSE(Block(Focused, 8 + 61, 46, Highlight)) << "a frame around Vel Gain too";
  EXPECT_EQ(P.Program.state(), QProcess::Running);
}

// A manager that maximises only after the first sweep has begun at the normal size: the sweep
// starts again over the maximised window rather than go on in its corner.
TEST(LateMaximise, StartsTheFirstSweepAgainOverTheMaximisedWindow) {
  constexpr int ScreenW = 1024, ScreenH = 768;
  XServer X;
  std::string Failed = X.Start(ScreenW, ScreenH);
  ASSERT_TRUE(Failed.empty()) << Failed;
  AnnouncedManager Manager;
  Failed = Manager.Announce(X.Environment);
  ASSERT_TRUE(Failed.empty()) << Failed;
  ProgramRun P(X, X.Environment);
  Failed = P.Start();
  ASSERT_TRUE(Failed.empty()) << Failed;
  // Nothing maximises it: the window keeps its normal size and, after waiting for the
  // maximise, runs the first sweep there.
  EXPECT_EQ(QSize(P.W, P.H), QSize(588, 458));
  bool Drawn = false;
  P.ScreenshotWhen([&](const QImage& s) { return P.FrameDrawn(s); }, 10000, &Drawn);
  ASSERT_TRUE(Drawn) << "no first sweep at the normal size within 10 s";

  const QByteArray Id = P.WindowId.toLatin1();
  X.Tool("xdotool", {"windowmove", Id.constData(), "0", "0", "windowsize", Id.constData(),
                     QByteArray::number(ScreenW).constData(), QByteArray::number(ScreenH).constData()});
  bool Restarted = false;
  const QImage Shot = P.ScreenshotWhen(
      [&](const QImage& s) {
        P.ReadGeometry();
        return P.W == ScreenW && P.H == ScreenH && P.FrameDrawn(s);
      },
      10000, &Restarted);
  Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/real_window_late_maximise.png"));  // for a look after a failure
  EXPECT_TRUE(Restarted) << "no sweep laid out over " << ScreenW << " x " << ScreenH << " within 10 s; the window is "
                         << P.W << " x " << P.H;
  EXPECT_EQ(P.Program.state(), QProcess::Running);
}

// A session bus that takes connections and never answers, or answers the greeting and never
// the Hello after it, costs the start a bounded wait and one warning, not the window: it
// opens, and a termination signal ends the program cleanly. One that is not there costs
// nothing and says nothing. (Qt itself waits about 25 s on such a bus before it gives up.)
TEST(DeafSessionBus, CostsABoundedWaitAndAWarningNotTheWindow) {
  XServer X;
  std::string Failed = X.Start(1024, 768);
  ASSERT_TRUE(Failed.empty()) << Failed;
  // The server answers a client before the program comes: only the bus may keep the window away.
  ASSERT_TRUE(PollUntil([&] { return !X.Tool("xdotool", {"getdisplaygeometry"}).isEmpty(); }, 10000))
      << "the X server does not answer";
  QTemporaryDir Dir;
  ASSERT_TRUE(Dir.isValid());
  using quenlith::testing::FakeBus;
  FakeBus Silent(Dir.filePath(QStringLiteral("silent")).toStdString(), FakeBus::Manner::Silent);
  FakeBus GreetOnly(Dir.filePath(QStringLiteral("greet-only")).toStdString(), FakeBus::Manner::GreetOnly);
  ASSERT_TRUE(Silent.Listening && GreetOnly.Listening);
  struct Case {
    const char* Name;
    QString Socket;
    bool Warns;
  };
  const Case Cases[] = {
      {"takes connections, never answers", QStringLiteral("silent"), true},
      {"answers the greeting, never the Hello", QStringLiteral("greet-only"), true},
      {"nothing at the address", QStringLiteral("nothing"), false},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    const QString Address = QStringLiteral("unix:path=") + Dir.filePath(c.Socket);
    QProcessEnvironment Environment = X.Environment;
    Environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), Address);
    Environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    auto Run = std::make_unique<ProgramRun>(X, Environment);
    QElapsedTimer Took;
    Took.start();
    // The window within the suite's wait.
    Failed = Run->Start();
    ASSERT_TRUE(Failed.empty()) << Failed;
    ProgramRun& P = *Run;
    std::printf("%-40s window after %lld ms\n", c.Name, static_cast<long long>(Took.elapsed()));
    ASSERT_EQ(::kill(static_cast<pid_t>(P.Program.processId()), SIGTERM), 0);
    const bool Ended = P.Program.waitForFinished(10000);
    ASSERT_TRUE(Ended) << "still running 10 s after SIGTERM";
    const QString Errors = QString::fromLocal8Bit(P.Program.readAllStandardError());
    EXPECT_EQ(P.Program.exitStatus(), QProcess::NormalExit) << Errors.toStdString();
    EXPECT_EQ(P.Program.exitCode(), 0) << Errors.toStdString();
    const QString Warning = QStringLiteral("quenlith: the session bus at \"%1\" does not answer").arg(Address);
    EXPECT_EQ(Errors.count(Warning), c.Warns ? 1 : 0) << Errors.toStdString();
  }
  EXPECT_GT(Silent.Taken.load(), 0);
  EXPECT_GT(GreetOnly.Taken.load(), 0);
}

// What D-Bus introspection data says each interface has: "Method(in-signature)" for each
// method and "Property type access" for each property.
std::map<QString, std::set<QString>> IntrospectedMembers(const QString& xml) {
  std::map<QString, std::set<QString>> Members;
  QXmlStreamReader Reader(xml);
  QString Interface, Method, In;
  while (!Reader.atEnd()) {
    Reader.readNext();
    const QXmlStreamAttributes A = Reader.attributes();
    if (Reader.isStartElement() && Reader.name() == QLatin1String("interface")) {
      Interface = A.value(QLatin1String("name")).toString();
      Members[Interface];
    } else if (Reader.isStartElement() && Reader.name() == QLatin1String("method")) {
      Method = A.value(QLatin1String("name")).toString();
      In.clear();
    } else if (Reader.isStartElement() && Reader.name() == QLatin1String("arg") && !Method.isEmpty() &&
               A.value(QLatin1String("direction")) != QLatin1String("out")) {
      In += A.value(QLatin1String("type"));
    } else if (Reader.isEndElement() && Reader.name() == QLatin1String("method")) {
      Members[Interface].insert(Method + QLatin1Char('(') + In + QLatin1Char(')'));
      Method.clear();
    } else if (Reader.isStartElement() && Reader.name() == QLatin1String("property")) {
      Members[Interface].insert(QStringList{A.value(QLatin1String("name")).toString(),
                                            A.value(QLatin1String("type")).toString(),
                                            A.value(QLatin1String("access")).toString()}
                                    .join(QLatin1Char(' ')));
    }
  }
  return Members;
}

// The program on its own X server and session bus, with the accessibility bridge on, read by
// the test as a screen reader reads it.
class UnderAScreenReader : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string Failed = X.Start(1024, 768);
    ASSERT_TRUE(Failed.empty()) << Failed;
    Failed = Reader.Start(X.Environment);
    ASSERT_TRUE(Failed.empty()) << Failed;
    // The value changes a reader hears: applications send only the events someone listens for,
    // and one that starts after the listener asks the registry for them before it sends any.
    // (One already running learns of a new listener at a time nothing can see.)
    for (const char* Event : {"object:property-change:accessible-value", "object:property-change:accessible-name"}) {
      Failed = Reader.Listen(QString::fromLatin1(Event));
      ASSERT_TRUE(Failed.empty()) << "the registry took no listener for " << Event << ": " << Failed;
    }
    QProcessEnvironment Environment = Reader.Environment;
    // Qt's bridge otherwise waits for the desktop to say a reader is running.
    Environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    Environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    Program = std::make_unique<ProgramRun>(X, Environment);
    Failed = Program->Start();
    ASSERT_TRUE(Failed.empty()) << Failed;
    bool Drawn = false;
    Program->FirstFrame(&Drawn);
    ASSERT_TRUE(Drawn) << "no frame within 10 s";
  }

  void TearDown() override {
    if (Program) {
      EXPECT_EQ(Program->Program.state(), QProcess::Running) << "the program ended during the test";
    }
  }

  // The program's controls as the reader finds them: role, name, description, value.
  struct Control {
    AccessibleRef Ref;
    QString Role, Name, Description;
    QVariant Value;
  };
  std::vector<Control> Controls() {
    std::vector<Control> Result;
    const std::optional<AccessibleRef> App = Reader.Application(QStringLiteral("quenlith"), 10000);
    EXPECT_TRUE(App.has_value()) << "no application named quenlith on the accessibility bus";
    if (!App) return Result;
    for (const AccessibleRef& Ref : Reader.Descendants(*App)) {
      Control C{Ref,
                Reader.RoleName(Ref),
                Reader.Property(Ref, "Accessible", "Name").toString(),
                Reader.Property(Ref, "Accessible", "Description").toString(),
                {}};
      if (C.Role == QLatin1String("slider")) C.Value = Reader.Property(Ref, "Value", "CurrentValue");
      if (C.Role == QLatin1String("slider") || C.Role == QLatin1String("push button")) Result.push_back(C);
    }
    return Result;
  }

  // The value a reader speaks, written as the label writes it (the program runs in C).
  static QString Spoken(const QVariant& value) {
    return QString::fromStdString(quenlith::FormatFixed(value.toDouble(), 5, 2, '.'));
  }

  XServer X;
  ScreenReader Reader;
  std::unique_ptr<ProgramRun> Program;
};

TEST_F(UnderAScreenReader, FindsEverySliderNamedAndDescribedWithItsLabelledValue) {
  struct Expected {
    const char* Name;
    const char* Value;      // as the label shows it at the start
    const char* ValueText;  // what a reader speaks for it
  };
  // In the layout's order, the button between Accel Limit Ref and Initial Vel.
  const Expected Sliders[] = {{"Pos Gain", "0.40", "0.40 per second"},
                              {"Vel Gain", "10.00", "10.00 per second"},
                              {"Car Mass", "2000.00", "2000.00 kilograms"},
                              {"Ref Pos", "140.00", "140.00 metres"},
                              {"Accel Gain", "10.00", "10.00 pedal units per metre per second squared"},
                              {"Accel Limit Gain", "50.00", "50.00"},
                              {"Accel Limit Ref", "-5.00", "-5.00 metres per second squared"},
                              {"Initial Vel", "100.00", "100.00 kilometres per hour"}};
  const std::vector<Control> Found = Controls();
  std::vector<const Control*> Tracks;
  const Control* Button = nullptr;
  for (const Control& C : Found) {
    std::printf("%-12s %-18s %-9s %s\n", qPrintable(C.Role), qPrintable(C.Name),
                C.Value.isValid() ? qPrintable(Spoken(C.Value)) : "", qPrintable(C.Description));
    if (C.Role == QLatin1String("slider"))
      Tracks.push_back(&C);
    else
      Button = &C;
  }
  ASSERT_EQ(Tracks.size(), std::size(Sliders));
  for (std::size_t i = 0; i < Tracks.size(); ++i) {
    SCOPED_TRACE(Sliders[i].Name);
    EXPECT_EQ(Tracks[i]->Name, QString::fromLatin1(Sliders[i].Name));
    // What it sets and over which range.
    EXPECT_TRUE(Tracks[i]->Description.contains(QStringLiteral(" to "))) << qPrintable(Tracks[i]->Description);
    ASSERT_TRUE(Tracks[i]->Value.isValid()) << "no value";
    EXPECT_EQ(Spoken(Tracks[i]->Value), QString::fromLatin1(Sliders[i].Value));
    // The text a reader speaks instead of formatting the number itself.
    const QDBusMessage Attributes =
        Reader.Request(Tracks[i]->Ref, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetAttributes"));
    ASSERT_EQ(Attributes.type(), QDBusMessage::ReplyMessage) << qPrintable(Attributes.errorMessage());
    ASSERT_EQ(Attributes.signature(), QStringLiteral("a{ss}"));
    QMap<QString, QString> Set;
    Attributes.arguments().at(0).value<QDBusArgument>() >> Set;
    EXPECT_EQ(Set, (QMap<QString, QString>{{QStringLiteral("valuetext"), QString::fromLatin1(Sliders[i].ValueText)}}));
  }
  ASSERT_NE(Button, nullptr);
  EXPECT_EQ(Button->Name, QStringLiteral("Change to Fast Time"));

  // All of it inside one window, announced as the application's frame by its title.
  const std::optional<AccessibleRef> App = Reader.Application(QStringLiteral("quenlith"), 10000);
  ASSERT_TRUE(App.has_value());
  const std::vector<AccessibleRef> Windows = Reader.Children(*App);
  ASSERT_EQ(Windows.size(), 1u);
  EXPECT_EQ(Reader.RoleName(Windows[0]), QStringLiteral("frame"));
  EXPECT_EQ(Reader.Property(Windows[0], "Accessible", "Name").toString(), QStringLiteral("FQuenlith"));
}

// A request of any shape, as inspection tools and careless clients send them, gets an error
// reply when it does not fit the method it names, and the program goes on answering: no
// argument, too few, too many, of the wrong type, to a method, property or interface the object
// does not have, on the application's root and on a slider.
TEST_F(UnderAScreenReader, MalformedRequestsGetAnErrorAndLeaveItRunning) {
  const std::optional<AccessibleRef> Root = Reader.Application(QStringLiteral("quenlith"), 10000);
  ASSERT_TRUE(Root.has_value());
  std::optional<AccessibleRef> Slider;
  for (const Control& C : Controls())
    if (C.Name == QLatin1String("Pos Gain")) Slider = C.Ref;
  ASSERT_TRUE(Slider.has_value());

  const QString Atspi = QStringLiteral("org.a11y.atspi.");
  const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");
  const QString Introspectable = QStringLiteral("org.freedesktop.DBus.Introspectable");
  const QString Accessible = Atspi + QStringLiteral("Accessible"), Application = Atspi + QStringLiteral("Application"),
                Component = Atspi + QStringLiteral("Component"), Action = Atspi + QStringLiteral("Action"),
                Value = Atspi + QStringLiteral("Value"), Text = Atspi + QStringLiteral("Text"),
                EditableText = Atspi + QStringLiteral("EditableText");
  const QVariant AString = QVariant::fromValue(QDBusVariant(QStringLiteral("x")));
  const QVariant ADouble = QVariant::fromValue(QDBusVariant(0.5));
  const QString InvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                UnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                UnknownInterface = QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                UnknownProperty = QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
                ReadOnly = QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly");
  struct Request {
    bool ToSlider;  // else to the root
    QString Interface;
    const char* Method;
    QVariantList Arguments;
    QString Error;
  };
  const Request Requests[] = {
      // Methods of each interface with no argument, too few, too many, of the wrong type.
      {false, Accessible, "GetChildAtIndex", {}, InvalidArgs},
      {false, Accessible, "GetChildAtIndex", {QStringLiteral("0")}, InvalidArgs},
      {false, Accessible, "GetChildAtIndex", {0, 1}, InvalidArgs},
      {true, Accessible, "GetChildren", {1}, InvalidArgs},
      {false, Accessible, "GetNothing", {}, UnknownMethod},
      {false, Application, "GetLocale", {}, InvalidArgs},
      {false, Application, "GetLocale", {-1}, InvalidArgs},
      {true, Component, "Contains", {1, 2}, InvalidArgs},
      {true, Component, "GetExtents", {}, InvalidArgs},
      {true, Component, "GetAccessibleAtPoint", {0, 0, 0u, 0}, InvalidArgs},
      {true, Action, "DoAction", {}, InvalidArgs},
      {true, Action, "GetName", {QStringLiteral("0")}, InvalidArgs},
      // The bridge takes this for the property's setter and reads a third argument.
      {true, Value, "SetCurrentValue", {1.0}, UnknownMethod},
      // Interfaces the object does not have, whatever the arguments.
      {true, Text, "GetText", {0, -1}, UnknownInterface},
      {true, EditableText, "InsertText", {0x7fffffff, QStringLiteral("x"), 1}, UnknownInterface},
      {false, Component, "GetExtents", {0u}, UnknownInterface},
      {true, QStringLiteral("org.example.Nothing"), "Nothing", {}, UnknownInterface},
      // Properties, each method with every wrong count and type.
      {false, Properties, "Get", {}, InvalidArgs},
      {false, Properties, "Get", {Accessible}, InvalidArgs},
      {true, Properties, "Get", {Accessible, QStringLiteral("Name"), QStringLiteral("x")}, InvalidArgs},
      {true, Properties, "Get", {1, 2}, InvalidArgs},
      {true, Properties, "Get", {Text, QStringLiteral("CharacterCount")}, UnknownInterface},
      // Methods posing as properties: the bridge would call them short of their arguments.
      {false, Properties, "Get", {Accessible, QStringLiteral("ChildAtIndex")}, UnknownProperty},
      {true, Properties, "Get", {Component, QStringLiteral("AccessibleAtPoint")}, UnknownProperty},
      {false, Properties, "GetAll", {}, InvalidArgs},
      {false, Properties, "GetAll", {Accessible, QStringLiteral("Name")}, InvalidArgs},
      {true, Properties, "GetAll", {1}, InvalidArgs},
      {true, Properties, "GetAll", {Text}, UnknownInterface},
      {false, Properties, "Set", {}, InvalidArgs},
      {false, Properties, "Set", {Application, QStringLiteral("Id")}, InvalidArgs},
      {true, Properties, "Set", {Value, QStringLiteral("CurrentValue")}, InvalidArgs},
      {true, Properties, "Set", {Value, QStringLiteral("CurrentValue"), 0.5}, InvalidArgs},
      {true, Properties, "Set", {Value, QStringLiteral("CurrentValue"), AString}, InvalidArgs},
      {true, Properties, "Set", {Value, QStringLiteral("CurrentValue"), ADouble, 1}, InvalidArgs},
      {true, Properties, "Set", {Value, QStringLiteral("MaximumValue"), ADouble}, ReadOnly},
      {true, Properties, "Set", {Value, QStringLiteral("Nothing"), ADouble}, UnknownProperty},
      {true, Properties, "Nothing", {}, UnknownMethod},
      {false, Introspectable, "Introspect", {QStringLiteral("x")}, InvalidArgs},
      {true, Introspectable, "Nothing", {}, UnknownMethod},
  };
  for (const Request& r : Requests) {
    const AccessibleRef& Object = r.ToSlider ? *Slider : *Root;
    const std::string Shown = r.Interface.toStdString() + "." + r.Method + " with " +
                              std::to_string(r.Arguments.size()) + " arguments on " + Object.Path.toStdString();
    const QDBusMessage Reply = Reader.Request(Object, r.Interface, QString::fromLatin1(r.Method), r.Arguments);
    EXPECT_EQ(Reply.type(), QDBusMessage::ErrorMessage) << Shown;
    EXPECT_EQ(Reply.errorName(), r.Error) << Shown << ": " << Reply.errorMessage().toStdString();
    // Still there, and still answering a well-formed request.
    ASSERT_EQ(Reader.Property(Object, "Accessible", "Name").toString(),
              r.ToSlider ? QStringLiteral("Pos Gain") : QStringLiteral("quenlith"))
        << "no answer after " << Shown << "; the program "
        << (Program->Program.waitForFinished(3000) ? "has ended" : "still runs");
  }

  // The well-formed requests among those shapes are answered: every property at once, the same
  // as one at a time.
  struct Everything {
    bool ToSlider;
    QString Interface;
    std::vector<const char*> Names;  // at least these
  };
  const Everything Alls[] = {
      {false, Accessible, {"Name", "Description", "Parent", "ChildCount"}},
      {false, Application, {"ToolkitName", "Version"}},
      {true, Accessible, {"Name", "Description", "Parent", "ChildCount"}},
      {true, Value, {"MinimumValue", "MaximumValue", "MinimumIncrement", "CurrentValue"}},
      {true, Action, {"NActions"}},
  };
  for (const Everything& e : Alls) {
    const AccessibleRef& Object = e.ToSlider ? *Slider : *Root;
    SCOPED_TRACE("GetAll " + e.Interface.toStdString() + " on " + Object.Path.toStdString());
    const QDBusMessage Reply = Reader.Request(Object, Properties, QStringLiteral("GetAll"), {e.Interface});
    ASSERT_EQ(Reply.type(), QDBusMessage::ReplyMessage) << Reply.errorMessage().toStdString();
    ASSERT_EQ(Reply.signature(), QStringLiteral("a{sv}"));
    const QVariantMap All = qdbus_cast<QVariantMap>(Reply.arguments().at(0));
    for (const char* Name : e.Names) {
      ASSERT_TRUE(All.contains(QLatin1String(Name))) << Name;
      const QVariant One = Reader.Request(Object, Properties, QStringLiteral("Get"), {e.Interface, QLatin1String(Name)})
                               .arguments()
                               .value(0)
                               .value<QDBusVariant>()
                               .variant();
      // Object references are structures; the rest compare as they are.
      if (One.metaType() != QMetaType::fromType<QDBusArgument>()) {
        EXPECT_EQ(All.value(QLatin1String(Name)), One) << Name;
      }
    }
  }
  EXPECT_EQ(Reader.Property(*Slider, "Accessible", "Name").toString(), QStringLiteral("Pos Gain"));

  // Introspection describes what each object has, and the arguments its methods take.
  struct Described {
    bool ToSlider;
    std::vector<std::pair<QString, QString>> Says;  // interface, and "Method(in)" or "Property type access"
    std::vector<QString> Without;                   // interfaces
  };
  const Described Descriptions[] = {
      {false,
       {{Accessible, QStringLiteral("GetChildAtIndex(i)")},
        {Accessible, QStringLiteral("GetChildren()")},
        {Accessible, QStringLiteral("Name s read")},
        {Application, QStringLiteral("GetLocale(u)")},
        {Properties, QStringLiteral("GetAll(s)")},
        {Properties, QStringLiteral("Set(ssv)")},
        {Introspectable, QStringLiteral("Introspect()")}},
       {Value, Component}},
      {true,
       {{Component, QStringLiteral("GetExtents(u)")},
        {Action, QStringLiteral("DoAction(i)")},
        {Value, QStringLiteral("CurrentValue d readwrite")}},
       {Application, Text, EditableText}},
  };
  for (const Described& d : Descriptions) {
    const AccessibleRef& Object = d.ToSlider ? *Slider : *Root;
    SCOPED_TRACE("Introspect on " + Object.Path.toStdString());
    const QDBusMessage Reply = Reader.Request(Object, Introspectable, QStringLiteral("Introspect"));
    ASSERT_EQ(Reply.type(), QDBusMessage::ReplyMessage) << Reply.errorMessage().toStdString();
    const QString Xml = Reply.arguments().value(0).toString();
    const std::map<QString, std::set<QString>> Members = IntrospectedMembers(Xml);
    for (const auto& [Interface, Member] : d.Says) {
      const auto Found = Members.find(Interface);
      EXPECT_TRUE(Found != Members.end() && Found->second.count(Member))
          << "no " << Member.toStdString() << " in " << Interface.toStdString() << " in:\n"
          << Xml.toStdString();
    }
    for (const QString& Interface : d.Without)
      EXPECT_EQ(Members.count(Interface), 0u) << Interface.toStdString() << " in:\n" << Xml.toStdString();
  }

  // And the whole tree still reads.
  const std::vector<Control> After = Controls();
  EXPECT_EQ(After.size(), 9u) << "eight sliders and the button";
}

TEST_F(UnderAScreenReader, ValuesAndTheButtonsNameFollowRealInput) {
  const QByteArray Id = Program->WindowId.toLatin1();
  // The value changes as the accessibility bus carries them.
  QProcess Monitor;
  Monitor.setChildProcessModifier(DieWithParent);
  Monitor.start(QStringLiteral("dbus-monitor"),
                {QStringLiteral("--address"), Reader.Address,
                 QStringLiteral("type='signal',interface='org.a11y.atspi.Event.Object',member='PropertyChange'")});
  ASSERT_TRUE(Monitor.waitForStarted(5000));
  QByteArray Heard;
  const auto Listen = [&] {
    Monitor.waitForReadyRead(50);
    Heard += Monitor.readAllStandardOutput();
  };
  // dbus-monitor says it has become a monitor (its own name lost) before it shows anything.
  const bool Monitoring = PollUntil(
      [&] {
        Listen();
        return Heard.contains("member=NameLost");
      },
      10000, 0);
  ASSERT_TRUE(Monitoring) << "dbus-monitor did not start monitoring; it printed:\n" << Heard.toStdString();
  std::optional<AccessibleRef> PosGainRef, ButtonRef;
  for (const Control& C : Controls()) {
    if (C.Name == QLatin1String("Pos Gain")) PosGainRef = C.Ref;
    if (C.Role == QLatin1String("push button")) ButtonRef = C.Ref;
  }
  ASSERT_TRUE(PosGainRef.has_value());
  ASSERT_TRUE(ButtonRef.has_value());

  // With no window manager the window has the keyboard once it is given the focus, and the
  // first control has it within the window.
  X.Tool("xdotool", {"windowfocus", "--sync", Id.constData()});
  ASSERT_TRUE(PollUntil([&] { return Reader.Focused(*PosGainRef); }, 10000, 20)) << "Pos Gain never had the focus";

  // Home takes Pos Gain to its least, 0.125, shown as 0.13. With a reader on, Qt's bridge holds
  // each key until the registry says no reader took it, while a click goes straight through:
  // the click waits for the key's effect, or the key would reach the button it focused.
  X.Tool("xdotool", {"key", "Home"});
  const auto Read = [&](QString* posGain, QString* caption) {
    for (const Control& C : Controls()) {
      if (C.Name == QLatin1String("Pos Gain")) *posGain = Spoken(C.Value);
      if (C.Role == QLatin1String("push button")) *caption = C.Name;
    }
  };
  QString PosGain, Caption;
  PollUntil(
      [&] {
        Read(&PosGain, &Caption);
        return PosGain == QLatin1String("0.13");
      },
      10000, 50);
  EXPECT_EQ(PosGain, QStringLiteral("0.13"));
  Program->ClickButton();
  PollUntil(
      [&] {
        Read(&PosGain, &Caption);
        return Caption == QLatin1String("Change to Real Time");
      },
      10000, 50);
  EXPECT_EQ(Caption, QStringLiteral("Change to Real Time"));

  // The key's one move came as one value change of that slider: a reader speaks each. The
  // application's signals keep their order, and the caption's change came after the key's.
  struct Change {
    QByteArray Path, Property, Datum;
  };
  const auto Changes = [&] {
    std::vector<Change> Result;
    // One signal per "signal time=" line; the first string below it names the property.
    const QList<QByteArray> Lines = Heard.split('\n');
    for (qsizetype i = 0; i < Lines.size(); ++i) {
      const QByteArray& Line = Lines[i];
      if (!Line.startsWith("signal ") || !Line.contains("member=PropertyChange")) continue;
      const qsizetype PathAt = Line.indexOf("path=") + 5;
      Change C{Line.mid(PathAt, Line.indexOf(';', PathAt) - PathAt), {}, {}};
      // The kind, two details, then the datum.
      if (i + 1 < Lines.size()) C.Property = Lines[i + 1].trimmed();
      if (i + 4 < Lines.size()) C.Datum = Lines[i + 4].simplified();
      Result.push_back(C);
    }
    return Result;
  };
  const QByteArray PosGainPath = PosGainRef->Path.toLatin1(), ButtonPath = ButtonRef->Path.toLatin1();
  // With the new name, as a reader can speak it (Qt's bridge before 6.8 sends the object too).
  const auto CaptionChangeHeard = [&] {
    for (const Change& C : Changes())
      if (C.Path == ButtonPath && C.Property == "string \"accessible-name\"" &&
          C.Datum == "variant string \"Change to Real Time\"")
        return true;
    return false;
  };
  PollUntil(
      [&] {
        Listen();
        return CaptionChangeHeard();
      },
      10000, 0);
  Stop(Monitor);
  ASSERT_TRUE(CaptionChangeHeard()) << "no accessible-name change to the new caption from the button; heard:\n"
                                    << Heard.left(4000).toStdString();
  int ValueChanges = 0;
  for (const Change& C : Changes()) {
    if (C.Path == ButtonPath && C.Property == "string \"accessible-name\"") break;
    if (C.Path == PosGainPath && C.Property == "string \"accessible-value\"") ++ValueChanges;
  }
  EXPECT_EQ(ValueChanges, 1) << "value changes from Pos Gain for one key; heard:\n" << Heard.left(4000).toStdString();
}

// Under a window manager, as on a desktop: the maximise arrives in its own time, and it is the
// manager's own, with the window's frame on the screen.
class UnderAWindowManager : public ::testing::TestWithParam<const char*> {
 protected:
  static constexpr int ScreenW = 1280, ScreenH = 1024;
  void SetUp() override {
    const std::string Failed = X.Start(ScreenW, ScreenH, GetParam());
    ASSERT_TRUE(Failed.empty()) << Failed;
  }

  XServer X;
};
INSTANTIATE_TEST_SUITE_P(Managers, UnderAWindowManager, ::testing::Values("openbox", "fluxbox"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(UnderAWindowManager, EveryStartDrawsTheFirstSweepOverTheMaximisedWindow) {
  constexpr int Starts = 20;
  int Cornered = 0;
  for (int i = 0; i < Starts; ++i) {
    SCOPED_TRACE("start " + std::to_string(i + 1));
    ProgramRun P(X, X.Environment);
    const std::string Failed = P.Start();
    ASSERT_TRUE(Failed.empty()) << Failed;
    bool Drawn = false;
    // The first paint may come before the manager's maximise; what counts is the size it has.
    QImage Shot = P.ScreenshotWhen(
        [&](const QImage& s) {
          P.ReadGeometry();
          return P.W > 1000 && P.FrameDrawn(s);
        },
        10000, &Drawn);
    EXPECT_TRUE(Drawn) << "no frame over the maximised window within 10 s, client " << P.W << "x" << P.H;
    // Maximised as the manager understands it, not merely the size of the screen.
    const QString State = X.Tool("xprop", {QStringLiteral("-id"), P.WindowId, QStringLiteral("_NET_WM_STATE")});
    EXPECT_TRUE(State.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")) &&
                State.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")))
        << State.toStdString();
    const QRect Framed = X.Frame(P.WindowId);
    EXPECT_TRUE(QRect(0, 0, ScreenW, ScreenH).contains(Framed))
        << "frame at " << Framed.x() << "," << Framed.y() << " " << Framed.width() << "x" << Framed.height();
    // Far outside the normal 588 x 458 corner: the first sweep's background, not black.
    QThread::msleep(500);
    Shot = P.Screenshot();
    const QPoint Far(P.W - 50, P.MidY + 60);
    if (Shot.isNull() || Shot.pixel(Far) != Grey) {
      ++Cornered;
      Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/real_window_cornered_%1.png").arg(i + 1));
    }
    ::kill(static_cast<pid_t>(P.Program.processId()), SIGTERM);
    std::string How;
    EXPECT_TRUE(P.EndedCleanly(5000, &How)) << How;
  }
  EXPECT_EQ(Cornered, 0) << "of " << Starts << " starts, the first sweep missed the maximised window";
}

TEST_P(UnderAWindowManager, EveryRouteThatTakesTheWindowAwayEndsTheProgramCleanly) {
  struct Route {
    const char* Name;
    std::function<void(const ProgramRun&)> Close;
    bool ByInput = false;  // a key or a click through the window manager
  };
  const auto Signal = [](int number) {
    return [number](const ProgramRun& p) { ::kill(static_cast<pid_t>(p.Program.processId()), number); };
  };
  const Route Routes[] = {
      {"destroyed by another client",
       [&](const ProgramRun& p) {
         X.Tool("xdotool", {QStringLiteral("windowclose"), p.WindowId});
       }},
      {"Alt+F4 to the window manager",
       [&](const ProgramRun& p) {
         X.Tool("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), p.WindowId,
                            QStringLiteral("key"), QStringLiteral("alt+F4")});
       },
       true},
      {"the title bar's close button",
       [&](const ProgramRun& p) {
         // openbox's and fluxbox's default layouts end the title bar with the close button, at
         // the top right.
         X.Tool("xdotool", {QStringLiteral("windowactivate"), QStringLiteral("--sync"), p.WindowId});
         X.Tool("xdotool", {"mousemove", "--sync", "1270", "8", "click", "1"});
       },
       true},
      {"SIGTERM", Signal(SIGTERM)},
      {"SIGINT", Signal(SIGINT)},
      {"SIGHUP", Signal(SIGHUP)},
  };
  for (const Route& r : Routes) {
    SCOPED_TRACE(r.Name);
    ProgramRun P(X, X.Environment);
    const std::string Failed = P.Start();
    ASSERT_TRUE(Failed.empty()) << Failed;
    bool Drawn = false;
    P.FirstFrame(&Drawn);
    ASSERT_TRUE(Drawn) << "no frame within 10 s";
    // In fast time a forgotten process would burn a core; end it from there.
    P.ClickButton();
    QThread::msleep(200);
    r.Close(P);
    std::string How;
    bool Ended = P.EndedCleanly(3000, &How);
    // On a loaded machine the manager can miss a key or a click sent to a window it has just
    // activated; then the window is still there, and the route is taken again. A window gone
    // with the program still running is the program's fault, and fails.
    for (int Again = 0;
         !Ended && Again < 2 && r.ByInput && !X.Tool("xwininfo", {QStringLiteral("-id"), P.WindowId}).isEmpty();
         ++Again) {
      r.Close(P);
      Ended = P.EndedCleanly(3000, &How);
    }
    EXPECT_TRUE(Ended) << How;
  }
}

TEST(NoDisplay, EndsWithAHintInsteadOfAnAbort) {
  struct Case {
    const char* Name;
    QString Display;  // null: not set
  };
  // Held while the cases run, whatever servers start beside them.
  const quenlith::testing::UnservedDisplay NoServer;
  ASSERT_FALSE(NoServer.Name().isEmpty()) << "no display number could be held";
  const Case Cases[] = {{"DISPLAY not set", QString()}, {"DISPLAY of no server", NoServer.Name()}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.remove(QStringLiteral("DISPLAY"));
    Environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!c.Display.isNull()) Environment.insert(QStringLiteral("DISPLAY"), c.Display);
    QProcess Program;
    Program.setProcessEnvironment(Environment);
    Program.setChildProcessModifier(DieWithParent);
    Program.start(ProgramPath(), {});
    ASSERT_TRUE(Program.waitForFinished(10000)) << "still running without a display";
    const QString Errors = QString::fromLocal8Bit(Program.readAllStandardError());
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit) << "ended by a signal: " << Errors.toStdString();
    EXPECT_EQ(Program.exitCode(), 1);
    EXPECT_TRUE(Errors.contains(QStringLiteral("xvfb-run"))) << Errors.toStdString();
  }
}

// Whether the program's main thread has run since the last call: a window in real time wakes
// hundreds of times a second, one blocked on a server that does not answer never.
class Wakes {
 public:
  explicit Wakes(qint64 pid) : Pid(pid) {}
  bool operator()() {
    QFile Status(QStringLiteral("/proc/%1/task/%1/status").arg(Pid));
    long long Now = -1;
    if (Status.open(QIODevice::ReadOnly)) {
      Now = 0;
      for (const QByteArray& Line : Status.readAll().split('\n'))
        if (Line.contains("ctxt_switches:")) Now += Line.mid(Line.indexOf(':') + 1).trimmed().toLongLong();
    }
    const bool Woke = Now != Last;
    Last = Now;
    return Woke;
  }

 private:
  qint64 Pid;
  long long Last = -2;
};

// Whether `signal` waits, sent to the process and not yet taken by a thread's handler.
bool Pending(qint64 pid, int signal) {
  QFile Status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!Status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& Line : Status.readAll().split('\n'))
    if (Line.startsWith("ShdPnd:")) return (Line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

using quenlith::testing::GraceAtLeastMs;
using quenlith::testing::GraceAtMostMs;

// A termination signal that the message loop never takes up, its thread blocked on an X server
// that has stopped answering: the process ends by that signal once the grace has passed, or by
// a second signal at once, as if it had never been caught.
TEST(FrozenDisplay, ATerminationSignalEndsTheProgramAllTheSame) {
  for (const quenlith::testing::TerminationCase& c : quenlith::testing::TerminationCases) {
    SCOPED_TRACE(c.Name);
    XServer X;
    std::string Failed = X.Start(640, 480);
    ASSERT_TRUE(Failed.empty()) << Failed;
    ProgramRun P(X, X.Environment);
    Failed = P.Start();
    ASSERT_TRUE(Failed.empty()) << Failed;
    X.Freeze();
    const qint64 Pid = P.Program.processId();
    // The window repaints many times a second: its next request that needs an answer blocks it.
    // Still for 3 s, not only for one look: a loaded machine can leave it unscheduled a while,
    // and Qt waits for some events of the server with a time limit, after which it goes on.
    Wakes Woke(Pid);
    int Still = 0;
    ASSERT_TRUE(PollUntil([&] { return (Still = Woke() ? 0 : Still + 1) >= 10; }, 20000, 300))
        << "never blocked on the frozen server";
    QElapsedTimer Since;
    Since.start();
    ASSERT_EQ(::kill(static_cast<pid_t>(Pid), c.First), 0);
    if (c.Second) {
      // Once the first has reached a handler. Even then the two can meet in two threads'
      // handlers at once, and either be the one that ends it.
      ASSERT_TRUE(PollUntil([&] { return !Pending(Pid, c.First); }, 10000, 1)) << "the first signal never arrived";
      ASSERT_EQ(::kill(static_cast<pid_t>(Pid), c.Second), 0);
    }
    if (!P.Program.waitForFinished(20000)) {
      ADD_FAILURE() << "still running 20 s after the signal";
      continue;
    }
    const qint64 Took = Since.elapsed();
    std::printf("%s: ended after %lld ms\n", c.Name, static_cast<long long>(Took));
    const std::string Errors = P.Program.readAllStandardError().toStdString();
    EXPECT_EQ(P.Program.exitStatus(), QProcess::CrashExit) << Errors;
    if (!c.Second) {
      EXPECT_EQ(P.Program.exitCode(), c.First) << "ended by another signal, or with that exit code\n" << Errors;
      // Alone, the signal first gives the loop its chance to end the program cleanly; then the
      // grace ends it, which is 2 s and not more.
      EXPECT_GE(Took, GraceAtLeastMs) << "ended before the grace had passed";
      EXPECT_LE(Took, GraceAtMostMs) << "ended long after the grace";
    } else {
      EXPECT_TRUE(P.Program.exitCode() == c.First || P.Program.exitCode() == c.Second)
          << "ended by another signal, or with exit code " << P.Program.exitCode() << "\n"
          << Errors;
      // The second ends it at once: one that went unheeded would leave it to the grace.
      EXPECT_LT(Took, GraceAtLeastMs) << "the second signal did not end it";
    }
  }
}

// A screen of too few colours for the picture: one line that says so, exit code 1, instead of
// a black window and a stream of Qt's warnings.
TEST(EightBitScreen, IsRefusedWithAHint) {
  XServer X;
  std::string Failed = X.Start(1024, 768, nullptr, 8);
  ASSERT_TRUE(Failed.empty()) << Failed;
  QProcess Program;
  Program.setProcessEnvironment(X.Environment);
  Program.setChildProcessModifier(DieWithParent);
  Program.start(ProgramPath(), {});
  const bool Ended = Program.waitForFinished(20000);
  if (!Ended) Stop(Program);
  const QString Errors = QString::fromLocal8Bit(Program.readAllStandardError());
  ASSERT_TRUE(Ended) << "still running on an 8-bit screen:\n" << Errors.left(2000).toStdString();
  EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(Program.exitCode(), 1);
  EXPECT_TRUE(Errors.contains(QStringLiteral(
      "quenlith: the screen has 8 bits per pixel, too few for the window's colours, which need 15 or more; run it on a "
      "screen of 24 bits per pixel")))
      << Errors.toStdString();
  EXPECT_FALSE(Errors.contains(QStringLiteral("QPainter"))) << Errors.toStdString();
}

TEST(CommandLine, AnswersOrRefusesWithoutADisplay) {
  struct Case {
    QStringList Arguments;
    int ExitCode;
    const char* StandardOutputHas;  // nullptr: nothing on standard output
    const char* StandardErrorHas;
  };
  const Case Cases[] = {
      {{QStringLiteral("--help")}, 0, "Usage: quenlith [options]", nullptr},
      {{QStringLiteral("-h")}, 0, "--version", nullptr},
      {{QStringLiteral("--version")}, 0, "quenlith " QUENLITH_VERSION "\n", nullptr},
      {{QStringLiteral("-v")}, 0, "quenlith " QUENLITH_VERSION "\n", nullptr},
      {{QStringLiteral("--fast")}, 2, nullptr, "Unknown option 'fast'"},
      {{QStringLiteral("-platform"), QStringLiteral("xcb")}, 2, nullptr, "Unknown option 'platform'"},
      {{QStringLiteral("settings.ini")}, 2, nullptr, "unexpected argument 'settings.ini'"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Arguments.join(' ').toStdString());
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    // No display at all: an answer that opened a window, or refused late, would show here.
    Environment.remove(QStringLiteral("DISPLAY"));
    Environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    QProcess Program;
    Program.setProcessEnvironment(Environment);
    Program.setChildProcessModifier(DieWithParent);
    Program.start(ProgramPath(), c.Arguments);
    ASSERT_TRUE(Program.waitForFinished(10000));
    const QString Out = QString::fromLocal8Bit(Program.readAllStandardOutput());
    const QString Errors = QString::fromLocal8Bit(Program.readAllStandardError());
    EXPECT_EQ(Program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Program.exitCode(), c.ExitCode) << Errors.toStdString();
    if (c.StandardOutputHas) {
      EXPECT_TRUE(Out.contains(QString::fromLatin1(c.StandardOutputHas))) << Out.toStdString();
    } else {
      EXPECT_TRUE(Out.isEmpty()) << Out.toStdString();
    }
    if (c.StandardErrorHas) {
      EXPECT_TRUE(Errors.contains(QString::fromLatin1(c.StandardErrorHas))) << Errors.toStdString();
    }
  }
}

}  // namespace
