// The built program on native Wayland, under a headless sway of the test's own: the window the
// compositor tiles over its output with the frame drawn over all of it, keys through a virtual
// keyboard, clicks of the compositor's own pointer, the button's caption as a screen reader
// reads it, and the compositor's close.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVersionNumber>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Format.h"
#include "QStringPrinter.h"
#include "Quenlith.h"
#include "RealWindowSupport.h"
#include "ScreenReader.h"
#include "WaylandCompositor.h"

namespace {

using namespace quenlith::realwindow;

// Every label as the window opens (the program runs in C), at its slider's left and top plus
// 20; the idle speed 40 below InitSpeed's top.
struct Label {
  int Left, Top;
  const char* Text;
};
const Label FirstLabels[] = {
    {8, 27, "Pos Gain = 0.40"},
    {8, 66, "Vel Gain = 10.00"},
    {6, 105, "Car Mass = 2000.00 Kg"},
    {272, 28, "Ref Pos = 140.00"},
    {144, 28, "Accel Gain = 10.00"},
    {272, 68, "Initial Vel = 100.00 Km/Hr"},
    {144, 68, "Accel Limit Gain = 50.00"},
    {144, 108, "Accel Limit Ref = -5.00"},
    {272, 88, "Idle speed = 10.00 Km/Hr"},
};

// Each label in `shot` must be the font laid out at `ratio` device pixels to the logical one.
void ExpectLabels(const QImage& shot, int ratio) {
  for (const Label& l : FirstLabels) {
    const QImage Expected = Rendered(QString::fromLatin1(l.Text), Black, Grey, ratio);
    EXPECT_EQ(shot.copy(ratio * l.Left, ratio * l.Top, Expected.width(), Expected.height()), Expected) << l.Text;
  }
}

class NativeWayland : public ::testing::Test {
 protected:
  static constexpr int OutputW = 1024;
  static constexpr int OutputH = 768;

  void SetUp() override {
    const std::string Failed = Sway.Start(OutputW, OutputH);
    ASSERT_TRUE(Failed.empty()) << Failed;
  }

  Compositor Sway;
};

TEST_F(NativeWayland, TheCompositorTilesTheWindowOverItsOutputAndTheFrameCoversAllOfIt) {
  ProgramRun P(Sway, Sway.Environment);
  const std::string Failed = P.Start();
  ASSERT_TRUE(Failed.empty()) << Failed;
  // A native client of the compositor's, not one through an X server.
  const QJsonObject Window = Sway.WindowOf(P.Program.processId());
  EXPECT_EQ(Window.value(QStringLiteral("shell")).toString(), QStringLiteral("xdg_shell"));
  EXPECT_EQ(Window.value(QStringLiteral("name")).toString(), QStringLiteral("FQuenlith"));
  EXPECT_EQ(P.Rect(), QRect(0, 0, OutputW, OutputH)) << "the window does not cover the output";

  bool Drawn = false;
  const QImage Shot = P.FirstFrame(&Drawn);
  Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/wayland_window_default.png"));  // for a look after a failure
  ASSERT_TRUE(Drawn) << "no frame at " << OutputW << "x" << OutputH << " within 10 s";
  // The screenshot is the whole output: the frame's edges are the output's.
  for (const PixelCheck& c : FirstFrameChecks(OutputW, OutputH))
    EXPECT_EQ(Shot.pixel(c.X, c.Y), c.Expected) << c.Name << " at " << c.X << "," << c.Y;
  ExpectLabels(Shot, 1);
  EXPECT_EQ(P.Program.state(), QProcess::Running);
}

TEST_F(NativeWayland, KeysMoveASliderAndTheButtonSwitchesTheModeByClickAndByKey) {
  ScreenReader Reader;
  std::string Failed = Reader.Start(Sway.Environment);
  ASSERT_TRUE(Failed.empty()) << Failed;
  QProcessEnvironment Environment = Reader.Environment;
  // Qt's bridge otherwise waits for the desktop to say a reader is running.
  Environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
  Environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
  ProgramRun P(Sway, Environment);
  Failed = P.Start();
  ASSERT_TRUE(Failed.empty()) << Failed;
  bool Drawn = false;
  const QImage Before = P.FirstFrame(&Drawn);
  ASSERT_TRUE(Drawn) << "no frame within 10 s";
  const int W = P.Rect().width(), MidY = P.Rect().height() / 2;

  // The reader's view: Ref Pos's value and the button's name, as they are now.
  const std::optional<AccessibleRef> App = Reader.Application(QStringLiteral("quenlith"), 10000);
  ASSERT_TRUE(App.has_value()) << "no application named quenlith on the accessibility bus";
  const auto Read = [&](QString& refPos, QString& caption) {
    for (const AccessibleRef& Ref : Reader.Descendants(*App)) {
      const QString Role = Reader.RoleName(Ref);
      const QString Name = Reader.Property(Ref, "Accessible", "Name").toString();
      if (Role == QLatin1String("slider") && Name == QLatin1String("Ref Pos"))
        refPos = QString::fromStdString(
            quenlith::FormatFixed(Reader.Property(Ref, "Value", "CurrentValue").toDouble(), 5, 2, '.'));
      if (Role == QLatin1String("push button")) caption = Name;
    }
  };
  // Waits up to 5 s for the reader to read these.
  const auto ReadsWithin = [&](const QString& refPos, const QString& caption, QString& readRefPos,
                               QString& readCaption) {
    PollUntil(
        [&] {
          Read(readRefPos, readCaption);
          return readRefPos == refPos && readCaption == caption;
        },
        5000, 100);
  };
  QString RefPos, Caption;
  Read(RefPos, Caption);
  ASSERT_EQ(RefPos, QStringLiteral("140.00"));
  ASSERT_EQ(Caption, QStringLiteral("Change to Fast Time"));

  // The first control has the focus as the window opens. Tab to the fourth, SetPos, and move it
  // one step: 141 m, its label redrawn and the band up to the window's right edge white.
  const QRect SetPosLabel(272, 28, 150, 12);
  const QPoint Band(W - 10, MidY - 40);
  const QString Tab = QStringLiteral("Tab");
  ASSERT_TRUE(Sway.Keys({Tab, Tab, Tab, QStringLiteral("Right")}));
  bool Changed = false;
  ScreenshotWhen(
      [&] { return Sway.Screenshot(); },
      [&](const QImage& s) { return s.copy(SetPosLabel) != Before.copy(SetPosLabel) && s.pixel(Band) == White; }, 5000,
      &Changed);
  ASSERT_TRUE(Changed) << "the SetPos label and band did not change";
  ReadsWithin(QStringLiteral("141.00"), QStringLiteral("Change to Fast Time"), RefPos, Caption);
  EXPECT_EQ(RefPos, QStringLiteral("141.00")) << "the keys did not reach Ref Pos";

  // A click: fast time, the button naming the mode the next press selects; the band stays
  // until the next sweep reset, which fast time brings within seconds.
  ASSERT_TRUE(P.ClickButton());
  ReadsWithin(QStringLiteral("141.00"), QStringLiteral("Change to Real Time"), RefPos, Caption);
  EXPECT_EQ(Caption, QStringLiteral("Change to Real Time"));
  bool Reset = false;
  // Real time would take a minute; the allowance leaves room for sanitizer builds.
  const QImage After = ScreenshotWhen([&] { return Sway.Screenshot(); },
                                      [&](const QImage& s) { return s.pixel(Band) == Grey; }, 20000, &Reset);
  ASSERT_TRUE(Reset) << "no sweep reset within 20 s of the click";
  // The new run's target marker stands at 4 x 141 + 21.
  EXPECT_EQ(After.pixel(585, MidY - 65), Red);
  EXPECT_EQ(After.pixel(581, MidY - 65), Grey);

  // The click left the focus on the button: Space presses it again, back to real time.
  ASSERT_TRUE(Sway.Keys({QStringLiteral("space")}));
  ReadsWithin(QStringLiteral("141.00"), QStringLiteral("Change to Fast Time"), RefPos, Caption);
  EXPECT_EQ(Caption, QStringLiteral("Change to Fast Time"));
  EXPECT_EQ(P.Program.state(), QProcess::Running);
}

// At output scale 2 the compositor asks for buffers of twice the window's logical size: the
// picture is held and drawn at that resolution, each logical pixel a block of 2 x 2.
TEST(NativeWaylandAtScaleTwo, ThePictureCoversTheOutputAtDeviceResolution) {
  constexpr int W = 1024, H = 768;
  Compositor Sway;
  std::string Failed = Sway.Start(2 * W, 2 * H, 2);
  ASSERT_TRUE(Failed.empty()) << Failed;
  ProgramRun P(Sway, Sway.Environment);
  Failed = P.Start();
  ASSERT_TRUE(Failed.empty()) << Failed;
  EXPECT_EQ(P.Rect(), QRect(0, 0, W, H)) << "logical pixels";
  const auto Block = [](const QImage& shot, int x, int y, QRgb colour) {
    return shot.pixel(2 * x, 2 * y) == colour && shot.pixel(2 * x + 1, 2 * y) == colour &&
           shot.pixel(2 * x, 2 * y + 1) == colour && shot.pixel(2 * x + 1, 2 * y + 1) == colour;
  };
  bool Drawn = false;
  const QImage Shot = ScreenshotWhen([&] { return Sway.Screenshot(); },
                                     [&](const QImage& s) {
                                       return s.size() == QSize(2 * W, 2 * H) && Block(s, W / 2, H - 140, Red) &&
                                              Block(s, 581, H / 2 - 60, Red);
                                     },
                                     10000, &Drawn);
  Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/wayland_window_scale2.png"));
  ASSERT_TRUE(Drawn) << "no frame at " << 2 * W << "x" << 2 * H << " device pixels within 10 s";
  for (const PixelCheck& c : FirstFrameChecks(W, H)) EXPECT_TRUE(Block(Shot, c.X, c.Y, c.Expected)) << c.Name;
  // The labels are the font laid out at the device resolution, not the small one blown up,
  // which would pass every check above.
  ExpectLabels(Shot, 2);
  const QImage Small = Rendered(QString::fromLatin1(FirstLabels[0].Text), Black, Grey);
  EXPECT_NE(Shot.copy(2 * FirstLabels[0].Left, 2 * FirstLabels[0].Top, 2 * Small.width(), 2 * Small.height()),
            Small.scaled(2 * Small.width(), 2 * Small.height()))
      << "the picture is the one at scale 1, enlarged";
  EXPECT_EQ(P.Program.state(), QProcess::Running);
}

// A screenshot of an output at a whole `Ratio`, read in the window's logical pixels: what shows
// a sweep's frame laid out for W x H and drawn at that ratio.
struct Look {
  QImage Shot;
  int Ratio, W, H;

  QRgb At(int x, int y) const { return Shot.pixel(Ratio * x, Ratio * y); }
  int ChartBaseY() const { return H - 140; }
  int MidY() const { return H / 2; }

  // The left columns of the sweep's one-second marks so far, on the row where they reach
  // below the zero line.
  std::vector<int> Marks() const {
    std::vector<int> Lefts;
    for (int x = 0; x < W; ++x)
      if (At(x, ChartBaseY() + 4) == Red && (x == 0 || At(x - 1, ChartBaseY() + 4) != Red)) Lefts.push_back(x);
    return Lefts;
  }

  // The columns from the first to `end` that the position trace, green, crosses between the
  // reference line and the zero line.
  int TracedColumns(int end) const {
    int Traced = 0;
    for (int x = 0; x < end; ++x)
      for (int y = ChartBaseY() - 142; y <= ChartBaseY(); ++y)
        if (qGreen(At(x, y)) > 100 && qRed(At(x, y)) < 50 && qBlue(At(x, y)) < 50) {
          ++Traced;
          break;
        }
    return Traced;
  }

  // Every run of black at least as wide as most of the car on a row of the road view, as
  // {row, left column}: the car's, and nothing of the texts there.
  std::vector<QPoint> CarRows() const {
    std::vector<QPoint> Runs;
    for (int y = MidY() - 130; y < MidY(); ++y)
      for (int x = 0, Run = 0; x <= W; ++x) {
        if (x < W && At(x, y) == Black) {
          ++Run;
          continue;
        }
        if (Run >= 16) Runs.emplace_back(x - Run, y);
        Run = 0;
      }
    return Runs;
  }

  // Whether the zero line is at its row for this height: red over its two rows, grey below,
  // right of anything the sweep has drawn.
  bool ZeroLineInPlace() const {
    return Shot.size() == QSize(Ratio * W, Ratio * H) && At(W - 10, ChartBaseY()) == Red &&
           At(W - 10, ChartBaseY() - 1) == Red && At(W - 10, ChartBaseY() + 1) == Grey;
  }
};

// The frame of a sweep in progress at this size and ratio, as the sweep so far would look had
// it started there: the chart within the window, the labels as the font draws them at the ratio,
// one car, the traces and marks of the sweep so far. Returns the marks.
std::vector<int> ExpectSweepFrame(const Look& l) {
  SCOPED_TRACE(QStringLiteral("%1x%2 at %3").arg(l.W).arg(l.H).arg(l.Ratio).toStdString());
  const int Base = l.ChartBaseY();
  EXPECT_TRUE(l.ZeroLineInPlace());
  EXPECT_EQ(l.At(l.W / 2, Base - 140), Red) << "reference line";
  EXPECT_EQ(l.At(l.W / 2, Base - 142), Grey) << "above the reference line";
  EXPECT_EQ(l.At(581, l.MidY() - 60), Red) << "target marker";
  EXPECT_EQ(l.At(582, l.MidY() - 60), Grey) << "right of the target marker";
  // Below the chart the clear's grey down to the last row, which the clear leaves black.
  EXPECT_EQ(l.At(l.W - 10, l.H - 2), Grey) << "the chart's bottom";
  EXPECT_EQ(l.At(l.W / 2, l.H - 1), Black) << "last row";
  ExpectLabels(l.Shot, l.Ratio);
  // The axis' name as the font draws it at this ratio, where no trace crosses it (the
  // deceleration's starts there).
  const QImage Seconds = Rendered(QStringLiteral("SECONDS"), Black, Grey, l.Ratio);
  const QImage Axis = l.Shot.copy(l.Ratio * 30, l.Ratio * (Base + 15), Seconds.width(), Seconds.height());
  int Differ = 0, Crossed = 0;
  for (int y = 0; y < Seconds.height(); ++y)
    for (int x = 0; x < Seconds.width(); ++x) {
      const QRgb c = Axis.pixel(x, y);
      if (c != Black && c != Grey)
        ++Crossed;
      else
        Differ += c != Seconds.pixel(x, y);
    }
  EXPECT_EQ(Differ, 0) << "SECONDS";
  EXPECT_LT(Crossed, Seconds.width() * Seconds.height() / 4) << "SECONDS";
  if (l.Ratio == 2) {
    // Not the picture at scale 1 blown up, where every aligned block of 2 x 2 is one colour.
    const Label& First = FirstLabels[0];
    const QImage Small = Rendered(QString::fromLatin1(First.Text), Black, Grey);
    EXPECT_NE(l.Shot.copy(2 * First.Left, 2 * First.Top, 2 * Small.width(), 2 * Small.height()),
              Small.scaled(2 * Small.width(), 2 * Small.height()))
        << "the picture is the one at scale 1, enlarged";
  }
  // One car, standing on the road at this height.
  const std::vector<QPoint> Car = l.CarRows();
  EXPECT_GE(Car.size(), 8u) << "no car";
  for (const QPoint& Row : Car) {
    EXPECT_EQ(Row.x(), Car.front().x()) << "a second car, on row " << Row.y();
    EXPECT_TRUE(Row.y() >= l.MidY() - 60 && Row.y() < l.MidY() - 48) << "a car off the road, on row " << Row.y();
  }
  const std::vector<int> Marks = l.Marks();
  EXPECT_FALSE(Marks.empty()) << "no one-second marks";
  if (!Marks.empty()) {
    EXPECT_GE(l.TracedColumns(Marks.back()), 9 * Marks.back() / 10) << "the position trace";
  }
  return Marks;
}

int CarColumn(const Look& l) {
  const std::vector<QPoint> Car = l.CarRows();
  return Car.empty() ? -1 : Car.front().x();
}

// Moved in mid-sweep from an output at scale 1 to one at scale 2 of another logical size and
// back: at each the sweep so far is drawn again at the new size and scale, and goes on.
TEST(NativeWaylandBetweenScales, AMoveInMidSweepDrawsTheSweepAgainThereAndItGoesOn) {
  constexpr int W1 = 1024, H1 = 768, W2 = 800, H2 = 600;
  Compositor Sway;
  std::string Failed = Sway.Start(W1, H1, 1);
  ASSERT_TRUE(Failed.empty()) << Failed;
  const QString Second = Sway.AddOutput(2 * W2, 2 * H2, 2);
  ASSERT_FALSE(Second.isEmpty()) << "no second output";
  ProgramRun P(Sway, Sway.Environment);
  Failed = P.Start();
  ASSERT_TRUE(Failed.empty()) << Failed;
  ASSERT_EQ(P.Rect(), QRect(0, 0, W1, H1));

  struct Stop {
    QString Output;
    QRect Place;  // logical, in the outputs' layout
    int Ratio;
    const char* Saved;
  };
  const Stop Stops[] = {{Second, QRect(W1, 0, W2, H2), 2, "wayland_moved_to_scale2.png"},
                        {WaylandOutputName, QRect(0, 0, W1, H1), 1, "wayland_moved_back_to_scale1.png"}};

  // Two seconds into the sweep, with the car well on its way.
  bool Going = false;
  QImage Shot = ScreenshotWhen([&] { return Sway.Screenshot(); },
                               [&](const QImage& s) {
                                 return Look{s, 1, W1, H1}.Marks().size() >= 3;
                               },
                               20000, &Going);
  Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/wayland_moving_from_scale1.png"));
  ASSERT_TRUE(Going) << "the sweep did not reach two seconds within 20 s";
  Look Last{Shot, 1, W1, H1};
  std::vector<int> MarksBefore = ExpectSweepFrame(Last);
  int CarBefore = CarColumn(Last);

  for (const Stop& s : Stops) {
    SCOPED_TRACE(s.Saved);
    const QString Move =
        QStringLiteral("[pid=%1] move container to output %2").arg(P.Program.processId()).arg(s.Output);
    QElapsedTimer Moving;
    Moving.start();
    ASSERT_TRUE(Sway.Message({Move}).contains("\"success\": true")) << "swaymsg " << Move.toStdString();
    ASSERT_TRUE(PollUntil([&] { return Sway.Geometry(P.WindowId) == s.Place; }, 10000))
        << "the window is not where it was moved within 10 s";
    // Drawn for its new size at its new ratio: the chart's zero line at its row there, the first
    // label as the font draws it at the ratio. (Qt may first show one frame of the new size at
    // the old ratio, which the compositor enlarges.)
    const QImage FirstLabel = Rendered(QString::fromLatin1(FirstLabels[0].Text), Black, Grey, s.Ratio);
    const auto Drawn = [&](const QImage& i) {
      return Look{i, s.Ratio, s.Place.width(), s.Place.height()}.ZeroLineInPlace() &&
             i.copy(s.Ratio * FirstLabels[0].Left, s.Ratio * FirstLabels[0].Top, FirstLabel.width(),
                    FirstLabel.height()) == FirstLabel;
    };
    bool Settled = false;
    Shot = ScreenshotWhen([&] { return Sway.Screenshot(s.Output); }, Drawn, 10000, &Settled);
    Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/") + QString::fromLatin1(s.Saved));
    ASSERT_TRUE(Settled) << "no frame at " << s.Place.width() << "x" << s.Place.height() << " within 10 s";
    std::printf("moved to %s: drawn there %.2f s after the move\n", qPrintable(s.Output), Moving.elapsed() / 1000.0);
    const Look Here{Shot, s.Ratio, s.Place.width(), s.Place.height()};
    const std::vector<int> Marks = ExpectSweepFrame(Here);
    // The same sweep, not a new one: as far on as before the move at least.
    EXPECT_GE(Marks.size(), MarksBefore.size()) << "the sweep was not drawn again from its start";
    EXPECT_GE(CarColumn(Here), CarBefore) << "the car went back";
    // And it goes on: another second marked.
    bool On = false;
    Shot = ScreenshotWhen([&] { return Sway.Screenshot(s.Output); },
                          [&](const QImage& i) {
                            return Look{i, s.Ratio, s.Place.width(), s.Place.height()}.Marks().size() > Marks.size();
                          },
                          10000, &On);
    EXPECT_TRUE(On) << "the sweep did not go on after the move";
    Last = Look{Shot, s.Ratio, s.Place.width(), s.Place.height()};
    MarksBefore = Last.Marks();
    CarBefore = CarColumn(Last);
  }
  EXPECT_EQ(P.Program.state(), QProcess::Running);
}

// At output scale 1.5 the ratio the window is drawn at is the toolkit's and the compositor's
// choice: Qt from 6.5 on takes the compositor's fractional scale where it offers one
// (wp_fractional_scale_v1, sway from 1.8) and draws at 1.5, shown one to one; before, Qt draws
// at the next whole scale, 2, and the compositor shrinks that to the output. Either way the
// program holds its picture at the ratio it is given, which the buffers it hands show.
TEST(NativeWaylandAtScaleOneAndAHalf, ThePictureIsHeldAtTheRatioQtDrawsAtAndAtOneAndAHalfItIsCrisp) {
  constexpr int W = 1024, H = 768;
  Compositor Sway;
  std::string Failed = Sway.Start(W * 3 / 2, H * 3 / 2, 1.5);
  ASSERT_TRUE(Failed.empty()) << Failed;
  const QJsonObject Version = Sway.Query("get_version").toObject();
  const bool SwayFractional = QVersionNumber(Version.value(QStringLiteral("major")).toInt(),
                                             Version.value(QStringLiteral("minor")).toInt()) >= QVersionNumber(1, 8);
  const bool Fractional = SwayFractional && QLibraryInfo::version() >= QVersionNumber(6, 5);
  const qreal Ratio = Fractional ? 1.5 : 2;
  std::printf("Qt %s, sway %s: expecting the picture at %.1f\n", qVersion(),
              qPrintable(Version.value(QStringLiteral("human_readable")).toString()), Ratio);

  // The client's side of the protocol, where the buffers' sizes are.
  QTemporaryDir Logs;
  ASSERT_TRUE(Logs.isValid());
  const QString Protocol = Logs.filePath(QStringLiteral("wayland.log"));
  QProcessEnvironment Environment = Sway.Environment;
  Environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
  ProgramRun P(Sway, Environment);
  P.Program.setStandardErrorFile(Protocol);
  Failed = P.Start();
  ASSERT_TRUE(Failed.empty()) << Failed;
  EXPECT_EQ(P.Rect(), QRect(0, 0, W, H)) << "logical pixels";

  // The device pixels whose centres lie in a logical rectangle.
  const auto Device = [](const QRect& logical) {
    const auto Edge = [](int v) { return static_cast<int>(std::ceil(v * 1.5 - 0.5)); };
    return QRect(QPoint(Edge(logical.left()), Edge(logical.top())),
                 QPoint(Edge(logical.right() + 1) - 1, Edge(logical.bottom() + 1) - 1));
  };
  const QRect ZeroLine = Device(QRect(W / 2, H - 141, 1, 2));
  bool Drawn = false;
  const QImage Shot = ScreenshotWhen([&] { return Sway.Screenshot(); },
                                     [&](const QImage& s) {
                                       return s.size() == QSize(W * 3 / 2, H * 3 / 2) &&
                                              s.pixel(ZeroLine.center()) == Red &&
                                              s.pixel(Device(QRect(581, H / 2 - 60, 1, 1)).center()) == Red;
                                     },
                                     10000, &Drawn);
  Shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/wayland_window_scale1.5.png"));
  ASSERT_TRUE(Drawn) << "no frame at " << W * 3 / 2 << "x" << H * 3 / 2 << " device pixels within 10 s";

  // The window's buffers, once it has its size: the logical size at the ratio, and where the
  // ratio is fractional, shown at the logical size. A size is the window's when it is not
  // smaller than the window's normal size: the pointer's surface has buffers of its own.
  const auto Requests = [&](const QRegularExpression& request) {
    QFile Log(Protocol);
    QStringList Found;
    if (!Log.open(QIODevice::ReadOnly)) return Found;
    for (const QByteArray& Line : Log.readAll().split('\n')) {
      const QRegularExpressionMatch M = request.match(QString::fromLatin1(Line));
      if (!M.hasMatch()) continue;
      const QStringList Sides = M.captured(1).split(QStringLiteral(", "));
      if (Sides.size() == 2 &&
          (Sides[0].toInt() < quenlith::NormalSize.width() || Sides[1].toInt() < quenlith::NormalSize.height()))
        continue;
      Found << M.captured(1);
    }
    return Found;
  };
  const QStringList Buffers =
      Requests(QRegularExpression(QStringLiteral("create_buffer\\(new id [^,]+, \\d+, (\\d+, \\d+),")));
  ASSERT_FALSE(Buffers.isEmpty()) << "no buffer in the protocol log";
  const QString Size = QStringLiteral("%1, %2").arg(std::lround(W * Ratio)).arg(std::lround(H * Ratio));
  EXPECT_EQ(Buffers.last(), Size) << "the last buffer's size";
  const QStringList Shown =
      Requests(QRegularExpression(QStringLiteral("wp_viewport[@#]\\d+\\.set_destination\\((\\d+, \\d+)\\)")));
  const QStringList Scales =
      Requests(QRegularExpression(QStringLiteral("wl_surface[@#]\\d+\\.set_buffer_scale\\((\\d+)\\)")));
  if (Fractional) {
    ASSERT_FALSE(Shown.isEmpty()) << "no viewport";
    EXPECT_EQ(Shown.last(), QStringLiteral("%1, %2").arg(W).arg(H));
  } else {
    ASSERT_FALSE(Scales.isEmpty()) << "no buffer scale";
    EXPECT_EQ(Scales.last(), QStringLiteral("2"));
  }

  // The labels: at 1.5, the font laid out at 1.5 and shown as it is, device pixel for device
  // pixel (a label's place falls between device pixels there, so it is drawn alone at its
  // place); drawn at 2, the compositor's shrink of that, which drops and doubles columns.
  for (const Label& l : FirstLabels) {
    SCOPED_TRACE(l.Text);
    const QImage Cell = Rendered(QString::fromLatin1(l.Text), Black, Grey);
    const QRect Place = Device(QRect(l.Left, l.Top, Cell.width(), Cell.height())).adjusted(1, 1, -1, -1);
    quenlith::RasterCanvas Alone(QSize(l.Left + Cell.width(), l.Top + Cell.height()), quenlith::WindowFont(), 1.5);
    Alone.SetFontColour(quenlith::Colour{0, 0, 0});
    Alone.SetBrushColour(quenlith::Colour{220, 220, 220});
    Alone.TextAt(l.Left, l.Top, l.Text);
    const QImage AtOneAndAHalf = Alone.Picture().convertToFormat(QImage::Format_RGB32).copy(Place);
    if (Fractional)
      EXPECT_EQ(Shot.copy(Place), AtOneAndAHalf);
    else
      EXPECT_NE(Shot.copy(Place), AtOneAndAHalf) << "the font at 1.5, where Qt draws at 2";
  }
  EXPECT_EQ(P.Program.state(), QProcess::Running);
}

// The compositor's close, in either mode, and a signal: each ends the program with code 0, down
// to the last of its Wayland connection's teardown.
TEST_F(NativeWayland, TheCompositorsCloseAndASignalEndTheProgramWithExitCodeZero) {
  struct Case {
    const char* Name;
    bool FastTime;  // a forgotten process would burn a core there
    int Signal;     // 0: the compositor closes the window
  };
  const Case Cases[] = {
      {"closed in real time", false, 0}, {"closed in fast time", true, 0}, {"SIGTERM", false, SIGTERM}};
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    ProgramRun P(Sway, Sway.Environment);
    const std::string Failed = P.Start();
    ASSERT_TRUE(Failed.empty()) << Failed;
    bool Drawn = false;
    const QImage First = P.FirstFrame(&Drawn);
    ASSERT_TRUE(Drawn) << "no frame within 10 s";
    if (c.FastTime) {
      ASSERT_TRUE(P.ClickButton());
      // Fast time shows as traces over the chart's right half, which real time's first sweep
      // reaches only after half a minute.
      const QRect R = P.Rect();
      const QRect RightHalf(R.width() / 2, R.height() - 340, R.width() / 2 - 1, 330);
      bool Swept = false;
      ScreenshotWhen([&] { return Sway.Screenshot(); },
                     [&](const QImage& s) { return s.copy(RightHalf) != First.copy(RightHalf); }, 20000, &Swept);
      ASSERT_TRUE(Swept) << "no fast-time sweep within 20 s of the click";
    }
    QElapsedTimer Closing;
    Closing.start();
    if (c.Signal) {
      ::kill(static_cast<pid_t>(P.Program.processId()), c.Signal);
    } else {
      // The compositor closes the focused window, which must be the program's.
      ASSERT_TRUE(Sway.WindowOf(P.Program.processId()).value(QStringLiteral("focused")).toBool());
      ASSERT_FALSE(Sway.Message({QStringLiteral("kill")}).isEmpty()) << "swaymsg kill failed";
    }
    // Ending is the condition; the allowance is for a machine loaded well beyond two busy cores.
    std::string How;
    EXPECT_TRUE(EndedCleanly(P.Program, 20000, &How)) << How;
    std::printf("%s: ended %.2f s after\n", c.Name, Closing.elapsed() / 1000.0);
  }
}

}  // namespace
