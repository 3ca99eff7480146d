#include "VectorPicture.h"

#include <QBuffer>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRect>
#include <QSvgGenerator>
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Keeping.h"
#include "PainterCanvas.h"
#include "Platform.h"
#include "RasterCanvas.h"

namespace quenlith {

namespace {

// One drawing operation of the sweep with the state it was drawn in, and what of the picture it
// reaches and what it covers opaquely, whatever was there before.
struct Element {
  enum class Kind : std::uint8_t { Line, Fill, Text };
  Kind What = Kind::Line;
  int PenWidth = 1;
  Colour Pen{}, Brush{}, Ink{};
  // A line's start and end; a fill's edges; a text's top-left corner.
  int A = 0, B = 0, C = 0, D = 0;
  std::string Text;
  QRect Reach;
  QRect Cover;

  void DrawOn(Canvas& canvas) const {
    canvas.SetPenColour(Pen);
    canvas.SetPenWidth(PenWidth);
    canvas.SetBrushColour(Brush);
    canvas.SetFontColour(Ink);
    switch (What) {
      case Kind::Line:
        canvas.MoveTo(A, B);
        canvas.LineTo(C, D);
        break;
      case Kind::Fill:
        canvas.Fill(A, B, C, D);
        break;
      case Kind::Text:
        canvas.TextAt(A, B, Text);
        break;
    }
  }
};

// A canvas that keeps the drawing as a list of elements, to be drawn later on another.
class ElementList final : public Canvas {
 public:
  ElementList(QSize size, const QFontMetrics& metrics) : Size(size), Metrics(metrics), Shape(size) {}

  void SetPenColour(Colour colour) override { Pen = colour; }
  void SetPenWidth(int width) override { PenWidth = width; }
  void SetBrushColour(Colour colour) override { Brush = colour; }
  void SetFontColour(Colour colour) override { Ink = colour; }
  void MoveTo(int x, int y) override { Position = QPoint(x, y); }
  void LineTo(int x, int y) override {
    Element& E = Add(Element::Kind::Line, Position.x(), Position.y(), x, y);
    // The stroke lies within half its width of the segment, whichever way it runs: the pixels
    // that box touches are all a renderer may paint. A pen of width 0 is one pixel wide.
    const QRect Segment = QRect(Position, QPoint(x, y)).normalized();
    const int Before = std::max(PenWidth, 1) / 2 + std::max(PenWidth, 1) % 2;  // ceil of the half
    const int After = Before - 1;
    E.Reach = QRect(QPoint(Segment.left() - Before, Segment.top() - Before),
                    QPoint(Segment.right() + After, Segment.bottom() + After)) &
              Picture();
    // Level or upright and of an even width, its edges lie on pixels' edges: it covers its pixels
    // wholly, in any renderer, as a fill does. Flat caps: it ends at its far end.
    if (PenWidth > 0 && PenWidth % 2 == 0 && (Segment.width() == 1 || Segment.height() == 1)) {
      const int Half = PenWidth / 2;
      E.Cover = (Segment.height() == 1 ? QRect(Segment.left(), Segment.top() - Half, Segment.width() - 1, PenWidth)
                                       : QRect(Segment.left() - Half, Segment.top(), PenWidth, Segment.height() - 1)) &
                Picture();
    }
    MoveTo(x, y);
  }
  void Fill(int left, int top, int right, int bottom) override {
    Element& E = Add(Element::Kind::Fill, left, top, right, bottom);
    E.Reach = E.Cover = Shape.FillRect(left, top, right, bottom);
  }
  void TextAt(int x, int y, std::string_view text) override {
    Element& E = Add(Element::Kind::Text, x, y, 0, 0);
    E.Text = text;
    const QString Written = ToQString(text);
    const QRect Cell = CanvasPainter::TextCell(Metrics, x, y, Written);
    // The font's bounds hold every pixel the text sets when drawn at its origin. A viewer that
    // lays an SVG's text out anew with its own advances gets it longer or shorter: room for an
    // eighth more on each side.
    const int Slack = 1 + Cell.width() / 8;
    const QRect Strokes =
        Metrics.boundingRect(Written).translated(x, y + Metrics.ascent()).adjusted(-Slack, 0, Slack, 0);
    E.Cover = Cell & Picture();
    E.Reach = (Cell | Strokes) & Picture();
  }
  int ClientWidth() const override { return Size.width(); }
  int ClientHeight() const override { return Size.height(); }

  std::vector<Element> Elements;

 private:
  Element& Add(Element::Kind kind, int a, int b, int c, int d) {
    Element& E = Elements.emplace_back();
    E.What = kind;
    E.PenWidth = PenWidth;
    E.Pen = Pen;
    E.Brush = Brush;
    E.Ink = Ink;
    E.A = a, E.B = b, E.C = c, E.D = d;
    return E;
  }
  QRect Picture() const { return QRect(QPoint(0, 0), Size); }

  QSize Size;
  QFontMetrics Metrics;
  CanvasPainter Shape;  // for a fill's pixels: nothing is painted with it
  Colour Pen = Colours::Black, Brush = Colours::White, Ink = Colours::Black;
  int PenWidth = 1;
  QPoint Position;
};

// A set of pixels, as spans of columns row by row: a sweep's shapes are few, drawn many times
// over, so each row holds a handful of spans.
class PixelSet {
 public:
  explicit PixelSet(int rows) : Rows(static_cast<std::size_t>(std::max(rows, 0))) {}

  bool Holds(const QRect& rect) const {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      const std::vector<Span>& Row = Rows[static_cast<std::size_t>(y)];
      // The last span starting at or before the rect's left edge must reach past its right one.
      const auto After =
          std::upper_bound(Row.begin(), Row.end(), rect.left(), [](int x, const Span& s) { return x < s.First; });
      if (After == Row.begin() || std::prev(After)->End <= rect.right()) return false;
    }
    return true;
  }

  bool Meets(const QRect& rect) const {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      const std::vector<Span>& Row = Rows[static_cast<std::size_t>(y)];
      // The first span ending past the rect's left edge, if it starts before its right one.
      const auto First =
          std::lower_bound(Row.begin(), Row.end(), rect.left(), [](const Span& s, int x) { return s.End <= x; });
      if (First != Row.end() && First->First <= rect.right()) return true;
    }
    return false;
  }

  void Add(const QRect& rect) {
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      std::vector<Span>& Row = Rows[static_cast<std::size_t>(y)];
      Span New{rect.left(), rect.right() + 1};
      // The spans it overlaps or meets are merged into it.
      const auto First =
          std::lower_bound(Row.begin(), Row.end(), New.First, [](const Span& s, int x) { return s.End < x; });
      auto Last = First;
      while (Last != Row.end() && Last->First <= New.End) {
        New.First = std::min(New.First, Last->First);
        New.End = std::max(New.End, Last->End);
        ++Last;
      }
      if (Row.empty()) Touched.push_back(y);
      Row.insert(Row.erase(First, Last), New);
    }
  }

  // Empty again, its rows kept for what comes next.
  void Clear() {
    for (const int y : Touched) Rows[static_cast<std::size_t>(y)].clear();
    Touched.clear();
  }

 private:
  struct Span {
    int First, End;  // columns First .. End - 1
  };
  std::vector<std::vector<Span>> Rows;
  std::vector<int> Touched;
};

// Leaves out every element that nothing of shows in the end: all it reaches is covered by the
// opaque elements after it, or it reaches nothing of the picture.
void DropCovered(std::vector<Element>& elements, QSize size) {
  PixelSet Covered(size.height());
  std::vector<bool> Shows(elements.size());
  for (std::size_t i = elements.size(); i-- > 0;) {
    const Element& E = elements[i];
    Shows[i] = !E.Reach.isEmpty() && !Covered.Holds(E.Reach);
    if (Shows[i] && !E.Cover.isEmpty()) Covered.Add(E.Cover);
  }
  std::size_t Kept = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (!Shows[i]) continue;
    if (Kept != i) elements[Kept] = std::move(elements[i]);
    ++Kept;
  }
  elements.resize(Kept);
}

// What an element is drawn with: elements of one style in a row share one group of a file.
std::uint64_t StyleOf(const Element& e) {
  const auto Rgb = [](Colour c) { return std::uint64_t{c.Red} << 16 | std::uint64_t{c.Green} << 8 | c.Blue; };
  switch (e.What) {
    case Element::Kind::Line:
      return 1 | Rgb(e.Pen) << 8 | std::uint64_t(static_cast<std::uint16_t>(e.PenWidth)) << 32;
    case Element::Kind::Fill:
      return 2 | Rgb(e.Brush) << 8;
    case Element::Kind::Text:
      return 3 | Rgb(e.Brush) << 8 | Rgb(e.Ink) << 32;
  }
  return 0;
}

// Draws each element together with the last of its style where it may: two elements that reach
// no pixel in common can be drawn in either order, so an element moves back past every one that
// it shares nothing with. The traces, drawn by turns a segment each, become one run each between
// the places they cross.
void GatherByStyle(std::vector<Element>& elements, QSize size) {
  struct Latest {
    std::uint64_t Style;
    std::size_t Run;
    PixelSet After;  // what the elements drawn after that run reach
  };
  std::vector<std::vector<Element>> Runs;
  std::vector<Latest> Styles;
  for (Element& E : elements) {
    const std::uint64_t Style = StyleOf(E);
    auto Own = std::find_if(Styles.begin(), Styles.end(), [Style](const Latest& s) { return s.Style == Style; });
    std::size_t Run = Runs.size();
    if (Own != Styles.end() && !Own->After.Meets(E.Reach)) Run = Own->Run;
    // Whatever run of another style lies before this one has this element after it now.
    for (Latest& Other : Styles)
      if (Other.Style != Style && Other.Run < Run) Other.After.Add(E.Reach);
    if (Run == Runs.size()) {
      Runs.emplace_back();
      if (Own == Styles.end()) {
        Styles.push_back({Style, Run, PixelSet(size.height())});
      } else {
        Own->Run = Run;
        Own->After.Clear();
      }
    }
    Runs[Run].push_back(std::move(E));
  }
  elements.clear();
  for (std::vector<Element>& R : Runs)
    for (Element& E : R) elements.push_back(std::move(E));
}

// The font as the canvases draw it, named by the face it resolves to here: a viewer of the file
// finds that face, where the window's own name may mean nothing to it.
QFont NamedFont(const QFont& font) {
  QFont Named = AliasedFont(font);
  Named.setFamily(QFontInfo(Named).family());
  return Named;
}

bool Stopped(const std::atomic<bool>* stop) { return stop && stop->load(std::memory_order_relaxed); }

const QString NotEncoded = QStringLiteral("the picture could not be encoded");

// QSvgGenerator gives the size in millimetres at its resolution; the picture's size is in
// pixels, which an SVG's unitless lengths are.
void SizeInPixels(QByteArray& svg, QSize size) {
  const qsizetype Start = svg.indexOf("<svg");
  const qsizetype End = Start < 0 ? -1 : svg.indexOf('>', Start);
  if (End < 0) return;
  const auto Set = [&](const char* name, int pixels) {
    const QByteArray Key = QByteArray(" ") + name + "=\"";
    const qsizetype At = svg.indexOf(Key, Start);
    if (At < 0 || At > End) return;
    const qsizetype ValueAt = At + Key.size();
    const qsizetype Quote = svg.indexOf('"', ValueAt);
    if (Quote < 0 || Quote > End) return;
    svg.replace(ValueAt, Quote - ValueAt, QByteArray::number(pixels));
  };
  Set("width", size.width());
  Set("height", size.height());
}

}  // namespace

bool PaintSweep(const RecordedSweep& sweep, QSize size, const QFont& font, char decimalSeparator, QPainter& painter,
                const std::atomic<bool>* stop, VectorDrawing drawing) {
  const QFont Font = NamedFont(font);
  ElementList List(size, QFontMetrics(Font, painter.device()));
  // Black where the sweep draws nothing (its last column and row), as the raster picture begins;
  // a page or a viewer's background would be white there.
  List.SetBrushColour(Colours::Black);
  List.Fill(0, 0, size.width(), size.height());
  List.SetBrushColour(Colours::White);
  SweepReplay Replay(sweep, List, decimalSeparator);
  if (Replay.DrawTo(sweep.Rows, sweep.Moves, List, [stop] { return Stopped(stop); }) == SweepReplay::Outcome::Cancelled)
    return false;
  if (drawing == VectorDrawing::Compact) {
    DropCovered(List.Elements, size);
    GatherByStyle(List.Elements, size);
  }
  PainterCanvas Canvas(painter, size, Font);
  for (const Element& E : List.Elements) E.DrawOn(Canvas);
  return !Stopped(stop);
}

EncodedPicture EncodeVectorPicture(const RecordedSweep& sweep, QSize size, const QFont& font, char decimalSeparator,
                                   PictureType type, const std::atomic<bool>* stop, VectorDrawing drawing) {
  constexpr int Largest = RasterCanvas::LargestSide;
  if (type == PictureType::Png) return {{}, QStringLiteral("a PNG is not a vector picture")};
  if (size.width() < 1 || size.height() < 1 || size.width() > Largest || size.height() > Largest)
    return {{},
            QStringLiteral("a picture is 1 to %1 pixels on each side, not %2 x %3")
                .arg(Largest)
                .arg(size.width())
                .arg(size.height())};
  EncodedPicture Encoded;
  QBuffer Buffer(&Encoded.Bytes);
  if (!Buffer.open(QIODevice::WriteOnly)) return {{}, NotEncoded};
  bool Painted = false, Ended = false;
  const auto Paint = [&](QPaintDevice& device) {
    QPainter Painter;
    if (!Painter.begin(&device)) return;
    Painted = PaintSweep(sweep, size, font, decimalSeparator, Painter, stop, drawing);
    Ended = Painter.end();
  };
  const QString Title = QStringLiteral("Quenlith sweep");
  if (type == PictureType::Svg) {
    QSvgGenerator Svg;
    Svg.setOutputDevice(&Buffer);
    Svg.setSize(size);
    Svg.setViewBox(QRect(QPoint(0, 0), size));
    // A CSS pixel's: where the size is read in millimetres, they are the picture's pixels.
    Svg.setResolution(96);
    Svg.setTitle(Title);
    Svg.setDescription(QStringLiteral("A sweep of the braking simulation"));
    Paint(Svg);
  } else {
    QPdfWriter Pdf(&Buffer);
    Pdf.setTitle(Title);
    Pdf.setCreator(QStringLiteral("Quenlith"));
    // One point to a pixel, on a page the picture's size.
    Pdf.setResolution(72);
    if (!Pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                       QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point)))
      return {{}, NotEncoded};
    Paint(Pdf);
  }
  Buffer.close();
  if (Stopped(stop)) return {{}, QStringLiteral("the drawing was stopped")};
  if (!Painted || !Ended || Encoded.Bytes.isEmpty()) return {{}, NotEncoded};
  if (type == PictureType::Svg) SizeInPixels(Encoded.Bytes, size);
  return Encoded;
}

QString WriteVectorPicture(const RecordedSweep& sweep, QSize size, const QFont& font, char decimalSeparator,
                           PictureType type, const QString& path, const std::atomic<bool>* stop) {
  // Encoded whole first: a failure half-way through leaves the old file, not half a picture.
  const EncodedPicture Encoded = EncodeVectorPicture(sweep, size, font, decimalSeparator, type, stop);
  if (!Encoded.Failure.isEmpty()) return Encoded.Failure;
  return QString::fromStdString(WriteBytes(Encoded.Bytes, QFile::encodeName(path).toStdString(), stop));
}

}  // namespace quenlith
