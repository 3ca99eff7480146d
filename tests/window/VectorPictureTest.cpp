// A sweep's picture as SVG and PDF: valid files of the picture's size, lines as lines and text as
// text, and, rasterised again, the picture the raster canvas draws of the same sweep.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Colours.h"
#include "PipeReader.h"
#include "Quenlith.h"
#include "RecordingCanvas.h"
#include "Run.h"
#include "WholeSweep.h"
#include "Window.h"

namespace quenlith::testing {
namespace {

QRgb Rgb(Colour c) { return qRgb(c.Red, c.Green, c.Blue); }

// A slider moved this many ticks into the sweep, its handler drawing among the rows.
struct Move {
  int AfterTicks;
  Slider Control;
  int Position;
};

RecordedSweep WholeSweep(QSize size, std::optional<Move> move = std::nullopt) {
  return testing::WholeSweep(size.width(), size.height(),
                             [move](Simulation& run, Canvas& canvas, FixedControlPanel& panel, int ticks) {
                               if (move && ticks == move->AfterTicks)
                                 MoveSlider(run, canvas, panel, move->Control, move->Position);
                             });
}

// The window's own picture of the sweep: the raster canvas's replay at `size`.
QImage RasterPicture(const RecordedSweep& sweep, QSize size, char point) {
  RasterCanvas Canvas(size, WindowFont());
  SweepReplay Replay(sweep, Canvas, point);
  Replay.DrawTo(sweep.Rows, sweep.Moves, Canvas);
  return Canvas.Picture().copy();
}

// What the drawing of the sweep did, operation by operation.
std::vector<CanvasOp> Operations(const RecordedSweep& sweep, QSize size, char point) {
  RecordingCanvas Canvas(size.width(), size.height());
  SweepReplay Replay(sweep, Canvas, point);
  Replay.DrawTo(sweep.Rows, sweep.Moves, Canvas);
  return Canvas.Ops;
}

QImage Black(QSize size) {
  QImage Image(size, QImage::Format_RGB32);
  Image.fill(Qt::black);
  return Image;
}

QImage SweepPainted(const RecordedSweep& sweep, QSize size, char point, VectorDrawing drawing) {
  QImage Image = Black(size);
  QPainter Painter(&Image);
  EXPECT_TRUE(PaintSweep(sweep, size, WindowFont(), point, Painter, nullptr, drawing));
  Painter.end();
  return Image;
}

// Where two pictures differ, for a failure's message: how many pixels and the first few.
std::string Differences(const QImage& expected, const QImage& actual) {
  if (expected.size() != actual.size()) return "sizes differ";
  int Count = 0;
  std::string Shown;
  for (int y = 0; y < expected.height(); ++y)
    for (int x = 0; x < expected.width(); ++x)
      if (expected.pixel(x, y) != actual.pixel(x, y) && ++Count <= 5)
        Shown += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
  return std::to_string(Count) + " pixels differ:" + Shown;
}

// The SVG drawn by Qt's renderer onto a black image of `size`; it antialiases, whatever the
// painter's hints.
QImage SvgRendered(const QByteArray& svg, QSize size) {
  QSvgRenderer Renderer(svg);
  QImage Image = Black(size);
  if (!Renderer.isValid()) return QImage();
  QPainter Painter(&Image);
  Renderer.render(&Painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return Image;
}

// A poppler tool's output for `args`, or why it gave none.
struct ToolRun {
  bool Ran = false;
  QByteArray Output;
  QString Why;
};
ToolRun Poppler(const QString& tool, const QStringList& args) {
  ToolRun Run;
  if (QStandardPaths::findExecutable(tool).isEmpty()) {
    Run.Why = tool + QStringLiteral(" is not installed (poppler-utils, scripts/install-deps.sh)");
    return Run;
  }
  QProcess Process;
  Process.start(tool, args);
  if (!Process.waitForFinished(60000) || Process.exitStatus() != QProcess::NormalExit || Process.exitCode() != 0) {
    Run.Why = tool + QStringLiteral(" failed: ") + QString::fromLocal8Bit(Process.readAllStandardError());
    return Run;
  }
  Run.Ran = true;
  Run.Output = Process.readAllStandardOutput();
  return Run;
}

// The PDF drawn by poppler at one pixel to a point, antialiased as a viewer draws it.
QImage PdfRendered(const QByteArray& pdf, const QTemporaryDir& folder) {
  const QString Path = folder.filePath(QStringLiteral("picture.pdf"));
  QFile File(Path);
  if (!File.open(QIODevice::WriteOnly) || File.write(pdf) != pdf.size()) return QImage();
  File.close();
  const QString Out = folder.filePath(QStringLiteral("rendered"));
  const ToolRun Run = Poppler(
      QStringLiteral("pdftoppm"),
      {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), QStringLiteral("-singlefile"), Path, Out});
  EXPECT_TRUE(Run.Ran) << Run.Why.toStdString();
  return QImage(Out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// The largest difference of one channel between two colours.
int Distance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// How far a picture rendered from a vector file is from the raster one. Renderers antialias:
// where a shape's edge lies on pixels' edges (every fill, every level or upright line) its pixels
// are whole, but a sloping line's edge pixels are blends, and text is the renderer's own (its
// rasteriser, and for an SVG its own layout). So the picture is taken in three zones:
// - around each text (its cell and font bounds, an eighth of its width more on each side for an
//   SVG's own layout): the ink there is about as much, over about the same box, near its colour,
//   and at least half as much of it is the text's background colour (a small text's antialiased
//   strokes take a third of its box);
// - around each sloping segment (its pixels and one more on each side): every rendered pixel is
//   a blend of the colours about it in the raster picture (each channel within their range, give
//   or take Blend: where two strokes cross, the exact shapes leave slivers the raster's pixel
//   centres do not), and every pixel the raster gives a stroke has a rendered pixel about it at
//   least half way from the colours beside it to the stroke's (not the other way round: the
//   raster leaves a pixel or two at the joint of two strokes that their exact shapes cover most
//   of);
// - everywhere else, every pixel is the raster picture's, give or take Slight, the faint bleed
//   a supersampling renderer leaves beside an edge.
// A coordinate off by one pixel, a line's end one pixel long or short, a missing element or a
// wrong colour each change a whole pixel by far more than Slight (TheComparisonCatchesAWrongPicture).
constexpr int Slight = 24;
constexpr int Blend = 48;

struct Agreement {
  int Elsewhere = 0;               // pixels off by more than Slight outside the zones
  int ForeignBlend = 0;            // pixels near a sloping segment that no blend of the raster's gives
  int SegmentMissing = 0;          // pixels of a sloping segment with nothing like its colour about them
  std::vector<std::string> Texts;  // what is wrong with the texts
  std::string First;               // the first pixel found wrong, to look at
};

// The box a text's ink lies in, whichever renderer lays it out.
QRect TextBox(const CanvasOp& op) {
  const QFontMetrics Metrics(AliasedFont(WindowFont()));
  const QString Text = QString::fromStdString(op.Text);
  const QRect Cell = CanvasPainter::TextCell(Metrics, op.X, op.Y, Text);
  const int Slack = 1 + Cell.width() / 8;
  return (Cell | Metrics.boundingRect(Text).translated(op.X, op.Y + Metrics.ascent())).adjusted(-Slack, -1, Slack, 1);
}

// The ink of a text in `image`: the pixels of its box at least half way from its background to
// its ink colour, their bounds, and how close the closest comes to the ink colour; and the
// pixels of its background colour, give or take Slight.
struct Ink {
  int Pixels = 0;
  QRect Bounds;
  int Closest = 255;
  int Background = 0;
};
Ink InkIn(const QImage& image, const QRect& box, QRgb background, QRgb ink) {
  Ink Found;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) {
      const QRgb P = image.pixel(x, y);
      if (Distance(P, background) <= Slight) ++Found.Background;
      if (Distance(P, ink) * 2 > Distance(background, ink)) continue;
      ++Found.Pixels;
      Found.Bounds |= QRect(x, y, 1, 1);
      Found.Closest = std::min(Found.Closest, Distance(P, ink));
    }
  return Found;
}

Agreement Compare(const QImage& raster, const QImage& rendered, const std::vector<CanvasOp>& ops) {
  Agreement A;
  const QSize Size = raster.size();
  const QRect All(QPoint(0, 0), Size);
  QImage Sloping = Black(Size), Lettered = Black(Size);
  std::vector<QRgb> Pens;
  {
    QPainter Marking(&Sloping), Lettering(&Lettered);
    for (const CanvasOp& Op : ops) {
      if (Op.Kind == OpKind::LineTo && Op.X != Op.FromX && Op.Y != Op.FromY) {
        Marking.fillRect(QRect(QPoint(Op.FromX, Op.FromY), QPoint(Op.X, Op.Y)).normalized().adjusted(-2, -2, 1, 1),
                         Qt::white);
        if (std::find(Pens.begin(), Pens.end(), Rgb(Op.Pen)) == Pens.end()) Pens.push_back(Rgb(Op.Pen));
      }
      if (Op.Kind == OpKind::TextAt) Lettering.fillRect(TextBox(Op), Qt::white);
    }
  }
  const auto Note = [&](int x, int y, const char* what) {
    if (A.First.empty()) A.First = std::string(what) + " at " + std::to_string(x) + "," + std::to_string(y);
  };
  for (int y = 0; y < Size.height(); ++y)
    for (int x = 0; x < Size.width(); ++x) {
      const QRgb R = raster.pixel(x, y), V = rendered.pixel(x, y);
      if (qRed(Lettered.pixel(x, y)) != 0) continue;
      if (qRed(Sloping.pixel(x, y)) == 0) {
        if (Distance(R, V) > Slight) ++A.Elsewhere, Note(x, y, "elsewhere");
        continue;
      }
      int Low[3] = {255, 255, 255}, High[3] = {0, 0, 0};
      int Farthest = 0, Nearest = 255;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          if (!All.contains(x + dx, y + dy)) continue;
          const QRgb Near = raster.pixel(x + dx, y + dy);
          const int C[3] = {qRed(Near), qGreen(Near), qBlue(Near)};
          for (int k = 0; k < 3; ++k) Low[k] = std::min(Low[k], C[k]), High[k] = std::max(High[k], C[k]);
          Farthest = std::max(Farthest, Distance(Near, R));
          Nearest = std::min(Nearest, Distance(rendered.pixel(x + dx, y + dy), R));
        }
      const int C[3] = {qRed(V), qGreen(V), qBlue(V)};
      bool Between = true;
      for (int k = 0; k < 3; ++k) Between = Between && C[k] >= Low[k] - Blend && C[k] <= High[k] + Blend;
      if (!Between) ++A.ForeignBlend, Note(x, y, "foreign blend");
      const bool OfAStroke = std::find(Pens.begin(), Pens.end(), R) != Pens.end();
      if (OfAStroke && Nearest * 2 > Farthest) ++A.SegmentMissing, Note(x, y, "segment missing");
    }
  // Each text's box, once: where a later text was written over an earlier one, both pictures
  // show the later one there.
  std::vector<QRect> Checked;
  for (const CanvasOp& Op : ops) {
    if (Op.Kind != OpKind::TextAt) continue;
    const QRect Box = TextBox(Op) & All;
    if (Box.isEmpty() || std::find(Checked.begin(), Checked.end(), Box) != Checked.end()) continue;
    Checked.push_back(Box);
    const Ink Expected = InkIn(raster, Box, Rgb(Op.Brush), Rgb(Op.Font));
    const Ink Got = InkIn(rendered, Box, Rgb(Op.Brush), Rgb(Op.Font));
    std::string Wrong;
    if (Got.Background * 2 < Expected.Background) {
      Wrong = std::to_string(Got.Background) + " pixels of its background, not about " +
              std::to_string(Expected.Background);
    } else if (Got.Pixels * 3 < Expected.Pixels * 2 || Got.Pixels * 2 > Expected.Pixels * 3) {
      Wrong = std::to_string(Got.Pixels) + " pixels of ink, not about " + std::to_string(Expected.Pixels);
    } else if (Expected.Pixels > 0) {
      const int Off = std::max({std::abs(Got.Bounds.left() - Expected.Bounds.left()),
                                std::abs(Got.Bounds.right() - Expected.Bounds.right()),
                                std::abs(Got.Bounds.top() - Expected.Bounds.top()),
                                std::abs(Got.Bounds.bottom() - Expected.Bounds.bottom())});
      if (Off > 1 + Box.width() / 32) Wrong = "its ink's bounds off by " + std::to_string(Off);
      // Strokes a pixel wide or less are blends in an antialiased rendering.
      if (Got.Closest > Blend) Wrong += " its ink's colour off by " + std::to_string(Got.Closest);
    }
    if (!Wrong.empty()) A.Texts.push_back("\"" + Op.Text + "\": " + Wrong);
  }
  return A;
}

struct SweepCase {
  const char* Name;
  QSize RunAt, DrawnAt;
  char Point;
  std::optional<Move> Moved;
};
// Drawn at the size it ran at; at a narrower one, where the chart is full early; at a wider one,
// where it stops at the last row; with a slider's handler among the rows; with a comma.
const SweepCase Sweeps[] = {
    {"as run", {800, 600}, {800, 600}, '.', std::nullopt},
    {"narrower and lower", {800, 600}, {640, 480}, '.', std::nullopt},
    {"wider", {640, 480}, {1024, 640}, '.', std::nullopt},
    {"a slider moved", {800, 600}, {800, 600}, '.', Move{4000, Slider::SetPos, 130}},
    {"comma", {800, 600}, {700, 560}, ',', std::nullopt},
};

TEST(VectorPicture, PaintedOnAnImageIsTheRasterCanvasPictureWithAndWithoutTheCoveredElements) {
  for (const SweepCase& c : Sweeps) {
    SCOPED_TRACE(c.Name);
    const RecordedSweep Sweep = WholeSweep(c.RunAt, c.Moved);
    const QImage Expected = RasterPicture(Sweep, c.DrawnAt, c.Point);
    const QImage Dropped = SweepPainted(Sweep, c.DrawnAt, c.Point, VectorDrawing::Compact);
    const QImage Kept = SweepPainted(Sweep, c.DrawnAt, c.Point, VectorDrawing::AsDrawn);
    EXPECT_TRUE(Dropped == Expected) << Differences(Expected, Dropped);
    EXPECT_TRUE(Kept == Expected) << Differences(Expected, Kept);
  }
}

// The texts of an SVG's <text> elements, in order.
std::vector<std::string> SvgTexts(const QByteArray& svg) {
  std::vector<std::string> Texts;
  const QRegularExpression Element(QStringLiteral("<text[^>]*>([^<]*)</text>"));
  for (const QRegularExpressionMatch& m : Element.globalMatch(QString::fromUtf8(svg)))
    Texts.push_back(m.captured(1).toStdString());
  return Texts;
}

int Occurrences(const QByteArray& bytes, const char* what) { return static_cast<int>(bytes.count(what)); }

bool AnyStartsWith(const std::vector<std::string>& texts, const std::string& start) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(start, 0) == 0; });
}

// What every picture of the default sweep shows in words, whatever its size.
const char* const ShownTexts[] = {"BRAKE START at ", "CREEP START at ", "DECELERATION",    "VELOCITY",     "SECONDS",
                                  "POSITION REF = ", "Pos Gain = 0",    "Car Mass = 2000", "Idle speed = "};

TEST(VectorPicture, SvgIsOfThePicturesSizeWithItsTextAsTextAndItsLinesAsLines) {
  const QSize Size(800, 600);
  const RecordedSweep Sweep = WholeSweep(Size);
  const EncodedPicture Svg = EncodeVectorPicture(Sweep, Size, WindowFont(), '.', PictureType::Svg);
  ASSERT_EQ(Svg.Failure, QString());
  const QSvgRenderer Renderer(Svg.Bytes);
  ASSERT_TRUE(Renderer.isValid());
  EXPECT_EQ(Renderer.defaultSize(), Size);
  EXPECT_EQ(Renderer.viewBox(), QRect(QPoint(0, 0), Size));
  EXPECT_TRUE(Svg.Bytes.contains("width=\"800\" height=\"600\"")) << "the size is not given in pixels";

  const std::vector<std::string> Texts = SvgTexts(Svg.Bytes);
  for (const char* Shown : ShownTexts) EXPECT_TRUE(AnyStartsWith(Texts, Shown)) << "no <text> \"" << Shown << "\"";
  // The traces, the zero and reference lines and the ticks, each segment a line; nothing drawn as
  // an image.
  EXPECT_GT(Occurrences(Svg.Bytes, "<polyline"), 1000);
  EXPECT_EQ(Occurrences(Svg.Bytes, "<image"), 0);
  EXPECT_EQ(Occurrences(Svg.Bytes, "<path"), 0) << "a line or a text drawn as a shape";

  // The position readout is written anew at every plotted point over its erased field: only the
  // last one shows, and only it is kept. Drawn as it went, every one of them is there.
  const auto Readouts = [](const std::vector<std::string>& texts) {
    return std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("    ", 0) == 0; });
  };
  EXPECT_EQ(Readouts(Texts), 1);
  const EncodedPicture AsDrawn =
      EncodeVectorPicture(Sweep, Size, WindowFont(), '.', PictureType::Svg, nullptr, VectorDrawing::AsDrawn);
  EXPECT_GT(Readouts(SvgTexts(AsDrawn.Bytes)), 100);
}

// The table of sweeps, rendered from each kind of file and compared with the raster picture.
TEST(VectorPicture, SvgAndPdfRenderedAreTheRasterPicture) {
  const QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  for (const SweepCase& c : Sweeps) {
    const RecordedSweep Sweep = WholeSweep(c.RunAt, c.Moved);
    const QImage Raster = RasterPicture(Sweep, c.DrawnAt, c.Point);
    const std::vector<CanvasOp> Ops = Operations(Sweep, c.DrawnAt, c.Point);
    for (const PictureType Type : {PictureType::Svg, PictureType::Pdf}) {
      for (const VectorDrawing Drawing : {VectorDrawing::Compact, VectorDrawing::AsDrawn}) {
        SCOPED_TRACE(std::string(c.Name) + (Type == PictureType::Svg ? ", SVG" : ", PDF") +
                     (Drawing == VectorDrawing::Compact ? "" : ", as drawn"));
        const EncodedPicture File =
            EncodeVectorPicture(Sweep, c.DrawnAt, WindowFont(), c.Point, Type, nullptr, Drawing);
        ASSERT_EQ(File.Failure, QString());
        const QImage Rendered =
            Type == PictureType::Svg ? SvgRendered(File.Bytes, c.DrawnAt) : PdfRendered(File.Bytes, Folder);
        ASSERT_EQ(Rendered.size(), c.DrawnAt);
        const Agreement A = Compare(Raster, Rendered, Ops);
        EXPECT_EQ(A.Elsewhere, 0) << A.First;
        EXPECT_EQ(A.ForeignBlend, 0) << A.First;
        EXPECT_EQ(A.SegmentMissing, 0) << A.First;
        for (const std::string& Wrong : A.Texts) ADD_FAILURE() << Wrong;
      }
    }
  }
}

// The comparison above catches the faults a vector picture can have: each change to a right SVG
// makes it fail.
TEST(VectorPicture, TheComparisonCatchesAWrongPicture) {
  const QSize Size(800, 600);
  const RecordedSweep Sweep = WholeSweep(Size);
  const QImage Raster = RasterPicture(Sweep, Size, '.');
  const std::vector<CanvasOp> Ops = Operations(Sweep, Size, '.');
  const QByteArray Right = EncodeVectorPicture(Sweep, Size, WindowFont(), '.', PictureType::Svg).Bytes;
  ASSERT_FALSE(Right.isEmpty());
  // Each change: the first match of a pattern, its one group replaced.
  struct Case {
    const char* Name;
    const char* Pattern;
    const char* Replacement;
  };
  // The target marker runs up from 40 to 70 pixels above the middle row, the zero line from 0 to
  // W - 1 on row H - 140; the background fill is the first grey one.
  const Case Cases[] = {
      {"a line one pixel short", R"re(points="\d+,260 \d+,(230) ")re", "231"},
      {"a line one pixel lower", R"re(points="(0,460 799,460) ")re", "0,461 799,461"},
      {"a fill one pixel to the right", R"re(<rect[^>]*\bx="(0)"[^>]*\bwidth="799")re", "1"},
      {"a text left out", R"re(<text[^>]*>(DECELERATION)</text>)re", ""},
      {"a text in another colour", R"re(<text[^>]*\bfill="(#b46496)")re", "#000000"},
      {"a text on another background", R"re(<g fill="(#ffffff)"[^>]*>\s*<rect)re", "#dcdcdc"},
      {"a trace in another colour", R"re(stroke="(#008000)")re", "#ff0000"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    QString Wrong = QString::fromUtf8(Right);
    const QRegularExpressionMatch Found = QRegularExpression(QString::fromUtf8(c.Pattern)).match(Wrong);
    ASSERT_TRUE(Found.hasMatch()) << "not in the SVG: " << c.Pattern;
    Wrong.replace(Found.capturedStart(1), Found.capturedLength(1), QString::fromUtf8(c.Replacement));
    const Agreement A = Compare(Raster, SvgRendered(Wrong.toUtf8(), Size), Ops);
    EXPECT_GT(A.Elsewhere + A.ForeignBlend + A.SegmentMissing + static_cast<int>(A.Texts.size()), 0);
  }
}

TEST(VectorPicture, PdfIsOnePageOfThePicturesSizeWithItsTextAsText) {
  const QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QSize Size(1024, 640);
  const RecordedSweep Sweep = WholeSweep(Size);
  const QString Path = Folder.filePath(QStringLiteral("sweep.pdf"));
  ASSERT_EQ(WriteVectorPicture(Sweep, Size, WindowFont(), '.', PictureType::Pdf, Path), QString());

  const ToolRun Info = Poppler(QStringLiteral("pdfinfo"), {Path});
  ASSERT_TRUE(Info.Ran) << Info.Why.toStdString();
  const QString Described = QString::fromUtf8(Info.Output);
  EXPECT_TRUE(Described.contains(QRegularExpression(QStringLiteral("Pages: +1\n")))) << Described.toStdString();
  EXPECT_TRUE(Described.contains(QRegularExpression(QStringLiteral("Page size: +1024 x 640 pts"))))
      << Described.toStdString();

  const ToolRun Words = Poppler(QStringLiteral("pdftotext"), {Path, QStringLiteral("-")});
  ASSERT_TRUE(Words.Ran) << Words.Why.toStdString();
  for (const char* Shown : ShownTexts) EXPECT_TRUE(Words.Output.contains(Shown)) << "no text \"" << Shown << "\"";
  // Nothing of it an image.
  const ToolRun Images = Poppler(QStringLiteral("pdfimages"), {QStringLiteral("-list"), Path});
  ASSERT_TRUE(Images.Ran) << Images.Why.toStdString();
  EXPECT_EQ(Images.Output.count('\n'), 2) << Images.Output.toStdString();
}

TEST(VectorPicture, WrittenToAFileOrAPipeAndNotAtAllWhenItCannotBe) {
  const QTemporaryDir Folder;
  ASSERT_TRUE(Folder.isValid());
  const QSize Size(640, 480);
  const RecordedSweep Sweep = WholeSweep(Size);
  const EncodedPicture Svg = EncodeVectorPicture(Sweep, Size, WindowFont(), '.', PictureType::Svg);
  ASSERT_EQ(Svg.Failure, QString());
  const auto Read = [](const QString& path) {
    QFile File(path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<none>");
  };

  const QString Path = Folder.filePath(QStringLiteral("sweep.svg"));
  ASSERT_EQ(WriteVectorPicture(Sweep, Size, WindowFont(), '.', PictureType::Svg, Path), QString());
  EXPECT_EQ(Read(Path), Svg.Bytes);

  // A named pipe, written in place to its reader.
  const QString Fifo = Folder.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
  {
    PipeReader Reader(Fifo.toStdString());
    ASSERT_TRUE(Reader.Opened());
    ASSERT_EQ(WriteVectorPicture(Sweep, Size, WindowFont(), '.', PictureType::Svg, Fifo), QString());
    EXPECT_EQ(QByteArray::fromStdString(Reader.Finish()), Svg.Bytes);
  }

  // What cannot be made says why, and leaves the file that was there.
  const std::atomic<bool> Stopped{true};
  struct Case {
    const char* Name;
    QSize At;
    PictureType Type;
    const std::atomic<bool>* Stop;
    const char* Failure;
  };
  const Case Cases[] = {
      {"stopped", Size, PictureType::Pdf, &Stopped, "the drawing was stopped"},
      {"a PNG", Size, PictureType::Png, nullptr, "a PNG is not a vector picture"},
      {"no width", QSize(0, 480), PictureType::Svg, nullptr,
       "a picture is 1 to 16384 pixels on each side, not 0 x 480"},
      {"too tall", QSize(640, 16385), PictureType::Pdf, nullptr,
       "a picture is 1 to 16384 pixels on each side, not 640 x 16385"},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(WriteVectorPicture(Sweep, c.At, WindowFont(), '.', c.Type, Path, c.Stop), QString::fromUtf8(c.Failure));
    EXPECT_EQ(Read(Path), Svg.Bytes);
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2)
        << "something left beside the file";
  }
  EXPECT_NE(WriteVectorPicture(Sweep, Size, WindowFont(), '.', PictureType::Svg,
                               Folder.filePath(QStringLiteral("no-folder/sweep.svg"))),
            QString());
}

// Saving runs beside the ticks and the window: pictures made on other threads at once are each
// whole and the same as one made alone.
TEST(VectorPicture, PicturesMadeOnThreadsAtOnceAreEachTheSame) {
  const QSize Size(640, 480);
  const RecordedSweep Sweep = WholeSweep(Size);
  const QByteArray Alone = EncodeVectorPicture(Sweep, Size, WindowFont(), '.', PictureType::Svg).Bytes;
  ASSERT_FALSE(Alone.isEmpty());
  std::vector<EncodedPicture> Made(4);
  std::vector<std::thread> Threads;
  for (std::size_t i = 0; i < Made.size(); ++i)
    Threads.emplace_back([&, i] {
      Made[i] = EncodeVectorPicture(Sweep, Size, WindowFont(), '.', i % 2 ? PictureType::Pdf : PictureType::Svg);
    });
  for (std::thread& T : Threads) T.join();
  for (std::size_t i = 0; i < Made.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Made[i].Failure, QString());
    if (i % 2)
      EXPECT_TRUE(Made[i].Bytes.startsWith("%PDF-") && Made[i].Bytes.trimmed().endsWith("%%EOF"));
    else
      EXPECT_EQ(Made[i].Bytes, Alone);
  }
}

}  // namespace
}  // namespace quenlith::testing
