// The built program under openbox while a sweep runs: the window restored and maximised again,
// moved to a larger monitor, and opened on the monitor with the pointer. After each change the
// sweep so far is on the screen at the new client size, and the run goes on where it was.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "QStringPrinter.h"
#include "RealWindowSupport.h"
#include "XServer.h"

namespace {

using namespace quenlith::realwindow;

const QRgb Green = qRgb(0, 128, 0);

// The normal size, to which a restore returns.
constexpr int NormalW = 588, NormalH = 458;

// The car block's width past its left column: five metres at four pixels a metre.
constexpr int CarWidth = 20;

// The first monitor, and a larger one to its right.
const QRect Head1(0, 0, 1280, 1024);
const QRect Head2(1280, 0, 1920, 1080);

// The car block's left column in the road view, which stands still for no size (four pixels a
// metre whatever the width); -1 when no car is drawn.
int CarColumn(const QImage& s) {
  const int Row = s.height() / 2 - 54;  // through the block's middle row
  for (int x = 0; x < s.width(); ++x)
    if (s.pixel(x, Row) == Black) return x;
  return -1;
}

// Where the picture is not laid out at the client's size it leaves black beside or below
// itself. Tiles of 16 x 16 short of the last row and column (which the clear leaves black):
// nothing the sweep draws in black (the car, text) fills one.
bool HasBlackTile(const QImage& s, QPoint* where = nullptr) {
  for (int y = 0; y + 16 < s.height(); y += 16)
    for (int x = 0; x + 16 < s.width(); x += 16) {
      bool All = true;
      for (int dy = 0; dy < 16 && All; ++dy)
        for (int dx = 0; dx < 16 && All; ++dx) All = s.pixel(x + dx, y + dy) == Black;
      if (All) {
        if (where) *where = {x, y};
        return true;
      }
    }
  return false;
}

// The sweep laid out at a client size of W x H: no black tile; the zero line on row H - 140 and
// its second row across the width, under the traces on the left and red up to W - 2 on the
// right (for a change in a sweep's first seconds); the reference line 140 rows above it; the target marker. Empty when
// all hold, else the first that does not.
std::string LaidOutAt(const QImage& s, int W, int H) {
  if (s.size() != QSize(W, H))
    return "screenshot " + std::to_string(s.width()) + "x" + std::to_string(s.height()) + ", client " +
           std::to_string(W) + "x" + std::to_string(H);
  QPoint Tile;
  if (HasBlackTile(s, &Tile)) return "black at " + std::to_string(Tile.x()) + "," + std::to_string(Tile.y());
  const int Base = H - 140, MidY = H / 2;
  // Right of the traces a sweep's first seconds leave, and of the labels at ten seconds, which
  // start at column 230.
  const int RedFrom = std::max(W / 2, 320);
  for (int y : {Base, Base - 1})
    for (int x = 0; x <= W - 2; ++x) {
      const QRgb p = s.pixel(x, y);
      if (p == Black || p == Grey || (x >= RedFrom && p != Red))
        return "zero line row " + std::to_string(y) + " not drawn at column " + std::to_string(x);
    }
  // At the normal size the road view's car runs along the reference line's row.
  const int Car = CarColumn(s);
  for (int x = RedFrom; x <= W - 2; ++x)
    if (s.pixel(x, Base - 140) != Red && !(x >= Car && x <= Car + CarWidth))
      return "reference line not drawn at column " + std::to_string(x);
  if (s.pixel(W - 1, Base) != Black) return "the last column is drawn over";
  for (int y = MidY - 70; y <= MidY - 41; ++y)
    if (s.pixel(581, y) != Red) return "target marker not drawn at row " + std::to_string(y);
  return {};
}

// The position trace's last column, and how many rows above the zero line it reaches there;
// (-1, -1) when there is none.
QPoint PositionTraceEnd(const QImage& s) {
  const int Base = s.height() - 140;
  for (int x = s.width() - 2; x >= 0; --x)
    for (int y = Base - 150; y < Base; ++y)
      if (s.pixel(x, y) == Green) return {x, Base - y};
  return {-1, -1};
}

// Whether the position trace starts at the left edge, where the sweep began.
bool TraceFromTheStart(const QImage& s) {
  const int Base = s.height() - 140;
  for (int x = 0; x < 8; ++x)
    for (int y = Base - 20; y < Base; ++y)
      if (s.pixel(x, y) == Green) return true;
  return false;
}

void Keep(const QImage& shot, const char* name) {
  shot.save(QStringLiteral(QUENLITH_ARTIFACT_DIR "/resize_%1.png").arg(QLatin1String(name)));
}

// openbox on monitors of the test's own, placing a new window on the monitor with the pointer:
// its default config places every one on the first.
class UnderOpenbox : public ::testing::Test {
 protected:
  std::string Start(const std::vector<QRect>& monitors) {
    if (!Folder.isValid()) return "no folder for openbox's config";
    const QString Config = Folder.filePath(QStringLiteral("rc.xml"));
    QFile File(Config);
    if (!File.open(QIODevice::WriteOnly) || File.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                       "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                                                       "  <placement><monitor>Mouse</monitor></placement>\n"
                                                       "</openbox_config>\n") < 0)
      return "openbox's config not written";
    File.close();
    return X.Start(monitors, "openbox", {QStringLiteral("--config-file"), Config});
  }

  // The manager's maximise or restore, as a desktop's title bar or keys ask for it.
  void Maximise(const ProgramRun& p, const char* how) const {
    X.Tool("wmctrl", {QStringLiteral("-i"), QStringLiteral("-r"), p.WindowId, QStringLiteral("-b"),
                      QStringLiteral("%1,maximized_vert,maximized_horz").arg(QLatin1String(how))});
  }

  // The program started with the pointer at `pointer`, once it shows its first sweep over the
  // window the manager maximised. Empty on success.
  std::string Open(ProgramRun& p, QPoint pointer) {
    X.Tool("xdotool", {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(pointer.x()),
                       QString::number(pointer.y())});
    std::string Failed = p.Start();
    if (!Failed.empty()) return Failed;
    bool Drawn = false;
    const QImage Shot = p.ScreenshotWhen(
        [&](const QImage& s) {
          p.ReadGeometry();
          return p.W > NormalW && p.H > NormalH && LaidOutAt(s, p.W, p.H).empty();
        },
        10000, &Drawn);
    if (!Drawn) {
      Keep(Shot, "first_sweep");
      return "no sweep over a maximised window within 10 s: " + LaidOutAt(Shot, p.W, p.H);
    }
    return {};
  }

  // Screenshots until the car has passed `column`, the run some way in; the last one.
  static QImage CarPast(const ProgramRun& p, int column, bool* passed) {
    return p.ScreenshotWhen([&](const QImage& s) { return CarColumn(s) > column; }, 10000, passed);
  }

  QTemporaryDir Folder;  // before X: it goes after the manager that reads from it
  XServer X;
};

// Restored to the normal size and maximised again while the car still runs: each time the
// sweep so far is laid out at the new size, the car where it was or further on, and back at the
// maximised size the traces are what they were there.
TEST_F(UnderOpenbox, RestoredAndMaximisedAgainTheSweepSoFarIsDrawnAtEachSize) {
  std::string Failed = Start({Head1});
  ASSERT_TRUE(Failed.empty()) << Failed;
  ProgramRun P(X, X.Environment);
  Failed = Open(P, Head1.center());
  ASSERT_TRUE(Failed.empty()) << Failed;
  const QSize Maximised(P.W, P.H);

  bool Passed = false;
  const QImage First = CarPast(P, 150, &Passed);
  ASSERT_TRUE(Passed) << "the car never passed column 150";
  Keep(First, "restore_maximise_1_maximised");
  const QPoint TraceEnd = PositionTraceEnd(First);
  ASSERT_GT(TraceEnd.x(), 20) << "too little trace to compare";
  int Car = CarColumn(First);

  struct Step {
    const char* How;
    QSize Size;
    const char* Shot;
  };
  const Step Steps[] = {{"toggle", QSize(NormalW, NormalH), "restore_maximise_2_restored"},
                        {"toggle", Maximised, "restore_maximise_3_maximised_again"}};
  QImage Last;
  for (const Step& Change : Steps) {
    SCOPED_TRACE(Change.Shot);
    Maximise(P, Change.How);
    QElapsedTimer Took;
    Took.start();
    int WentBack = -1;
    bool Drawn = false;
    Last = P.ScreenshotWhen(
        [&](const QImage& s) {
          P.ReadGeometry();
          if (QSize(P.W, P.H) != Change.Size || s.size() != Change.Size) return false;
          if (!LaidOutAt(s, P.W, P.H).empty()) return false;
          // Once laid out at the new size, the car is never behind where it was: the same sweep,
          // not a new one.
          if (CarColumn(s) < Car) {
            WentBack = CarColumn(s);
            Keep(s, "went_back");
          }
          return true;
        },
        10000, &Drawn);
    Keep(Last, Change.Shot);
    std::printf("%s: laid out after %lld ms, car at column %d\n", Change.Shot, static_cast<long long>(Took.elapsed()),
                CarColumn(Last));
    EXPECT_TRUE(Drawn) << "not laid out at " << Change.Size.width() << "x" << Change.Size.height()
                       << " within 10 s: " << LaidOutAt(Last, P.W, P.H);
    EXPECT_EQ(WentBack, -1) << "the car went back to column " << WentBack << " from " << Car;
    EXPECT_TRUE(TraceFromTheStart(Last)) << "the position trace does not start at the left edge";
    Car = std::max(Car, CarColumn(Last));
  }

  // At the size it had, the sweep's early traces are drawn again pixel for pixel: the chart above
  // the zero line's tick marks, up to a little short of where the trace had got.
  const int Base = Maximised.height() - 140;
  const QRect Early(0, Base - 145, TraceEnd.x() - 4, 140);
  EXPECT_TRUE(Last.copy(Early) == First.copy(Early)) << "the early traces differ after the round trip";

  // The run goes on from there.
  const QImage Later = CarPast(P, CarColumn(Last), &Passed);
  EXPECT_TRUE(Passed) << "the car stopped at column " << CarColumn(Last) << " after the round trip";
  EXPECT_EQ(P.Program.state(), QProcess::Running);
}

// Moved from the first monitor to the larger one while the car still runs, and maximised there:
// the sweep so far is laid out over the whole new size, and the car goes on from where it was.
TEST_F(UnderOpenbox, MovedToALargerMonitorTheSweepSoFarIsDrawnOverIt) {
  std::string Failed = Start({Head1, Head2});
  ASSERT_TRUE(Failed.empty()) << Failed;
  ProgramRun P(X, X.Environment);
  Failed = Open(P, Head1.center());
  ASSERT_TRUE(Failed.empty()) << Failed;
  ASSERT_TRUE(Head1.contains(X.Frame(P.WindowId))) << "not opened on the first monitor";

  bool Passed = false;
  Keep(CarPast(P, 150, &Passed), "monitor_move_1_first_monitor");
  ASSERT_TRUE(Passed) << "the car never passed column 150";
  // The car's column the moment before the move: afterwards it is never left of it.
  const int Car = CarColumn(P.Screenshot());
  ASSERT_GE(Car, 150);

  QElapsedTimer Took;
  Took.start();
  Maximise(P, "remove");
  X.Tool("wmctrl", {QStringLiteral("-i"), QStringLiteral("-r"), P.WindowId, QStringLiteral("-e"),
                    QStringLiteral("0,%1,%2,-1,-1").arg(Head2.x() + 100).arg(Head2.y() + 100)});
  Maximise(P, "add");
  int WentBack = -1;
  bool Drawn = false;
  const QImage Moved = P.ScreenshotWhen(
      [&](const QImage& s) {
        P.ReadGeometry();
        if (P.W != Head2.width() || s.size() != QSize(P.W, P.H) || !Head2.contains(X.Frame(P.WindowId))) return false;
        if (!LaidOutAt(s, P.W, P.H).empty()) return false;
        // Once laid out at the new size, the car is never behind where it was: the same sweep,
        // not a new one.
        if (CarColumn(s) < Car) {
          WentBack = CarColumn(s);
          Keep(s, "went_back");
        }
        return true;
      },
      10000, &Drawn);
  Keep(Moved, "monitor_move_2_second_monitor");
  std::printf("moved: laid out after %lld ms, car at column %d from %d\n", static_cast<long long>(Took.elapsed()),
              CarColumn(Moved), Car);
  ASSERT_TRUE(Drawn) << "not laid out at " << P.W << "x" << P.H
                     << " on the second monitor within 10 s: " << LaidOutAt(Moved, P.W, P.H);
  EXPECT_EQ(WentBack, -1) << "the car went back to column " << WentBack << " from " << Car;
  // Drawn again from the sweep's start, up to where the car had got before the move: a new
  // sweep's trace would be low and short.
  EXPECT_TRUE(TraceFromTheStart(Moved)) << "the position trace does not start at the left edge";
  EXPECT_GE(PositionTraceEnd(Moved).y(), Car / 4 - 2)
      << "the position trace ends short of the car's " << Car / 4 << " m";

  const QImage Later = CarPast(P, CarColumn(Moved), &Passed);
  Keep(Later, "monitor_move_3_goes_on");
  EXPECT_TRUE(Passed) << "the car stopped at column " << CarColumn(Moved) << " after the move";
  EXPECT_EQ(P.Program.state(), QProcess::Running);
}

// Started with the pointer on the second monitor: the window opens maximised there.
TEST_F(UnderOpenbox, OpensMaximisedOnTheMonitorWithThePointer) {
  std::string Failed = Start({Head1, Head2});
  ASSERT_TRUE(Failed.empty()) << Failed;
  ProgramRun P(X, X.Environment);
  Failed = Open(P, Head2.center());
  Keep(P.Screenshot(), "pointer_monitor");
  ASSERT_TRUE(Failed.empty()) << Failed;
  const QRect Framed = X.Frame(P.WindowId);
  EXPECT_TRUE(Head2.contains(Framed)) << "frame at " << Framed.x() << "," << Framed.y() << " " << Framed.width() << "x"
                                      << Framed.height();
  EXPECT_EQ(P.W, Head2.width());
  const QString State = X.Tool("xprop", {QStringLiteral("-id"), P.WindowId, QStringLiteral("_NET_WM_STATE")});
  EXPECT_TRUE(State.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")) &&
              State.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")))
      << State.toStdString();
}

}  // namespace
