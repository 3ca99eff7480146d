// The main window's settings, its controls and their handlers.
#include <QFontDatabase>
#include <QFontInfo>
#include <QLocale>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QWheelEvent>
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "Colours.h"
#include "Controls.h"
#include "Format.h"
#include "SliderGeometry.h"
#include "WindowFixture.h"

namespace quenlith::testing {
namespace {

TEST_F(WindowTest, WindowSettings) {
  EXPECT_EQ(Window->windowTitle(), QStringLiteral("FQuenlith"));
  // Placed by the window manager: the window asks for no position of its own.
  EXPECT_FALSE(Window->testAttribute(Qt::WA_Moved));
  EXPECT_EQ(Window->size(), QSize(588, 458));
  EXPECT_EQ(Window->palette().color(QPalette::Window), QColor(Qt::black));

  const QFont Font = Window->font();
  EXPECT_EQ(Font.family(), QStringLiteral("MS Sans Serif"));
  EXPECT_EQ(Font.pixelSize(), 10);
  EXPECT_FALSE(Font.bold());
  EXPECT_FALSE(Font.italic());
  // Where that family is missing an installed sans stands in, still 10 pixels high.
  const QFontInfo Used(Font);
  EXPECT_EQ(Used.pixelSize(), 10);
  EXPECT_TRUE(QFontDatabase::families().contains(Used.family())) << Used.family().toStdString();
}

TEST_F(WindowTest, ControlsFollowTheLayoutTableInCreationAndTabOrder) {
  QList<QWidget*> Created;
  for (QObject* Child : Window->children())
    if (Child->isWidgetType()) Created.append(static_cast<QWidget*>(Child));
  ASSERT_EQ(Created.size(), static_cast<qsizetype>(WindowControls.size()));

  for (std::size_t i = 0; i < WindowControls.size(); ++i) {
    const ControlLayout& Layout = WindowControls[i];
    SCOPED_TRACE(std::string(Layout.Name));
    QWidget* Control = Created[static_cast<qsizetype>(i)];
    EXPECT_EQ(Control->objectName().toStdString(), Layout.Name);
    EXPECT_EQ(Control->geometry(), QRect(Layout.Left, Layout.Top, Layout.Width, Layout.Height));
    if (i + 1 < WindowControls.size()) {
      EXPECT_EQ(Control->nextInFocusChain(), Created[static_cast<qsizetype>(i + 1)]);
    }
    if (Layout.IsSlider) {
      auto* Track = qobject_cast<QSlider*>(Control);
      ASSERT_NE(Track, nullptr);
      EXPECT_EQ(Track, Window->SliderControl(Layout.Id));
      EXPECT_EQ(Track->orientation(), Qt::Horizontal);
      EXPECT_EQ(Track->minimum(), Layout.Min);
      EXPECT_EQ(Track->maximum(), Layout.Max);
      EXPECT_EQ(Track->value(), Layout.Default);
      EXPECT_EQ(Track->tickInterval(), 1);
      EXPECT_EQ(Track->tickPosition(), QSlider::TicksBelow);
      EXPECT_EQ(Window->Panel().Left(Layout.Id), Layout.Left);
      EXPECT_EQ(Window->Panel().Top(Layout.Id), Layout.Top);
      EXPECT_EQ(Window->Panel().Position(Layout.Id), Layout.Default);
      EXPECT_EQ(Window->Panel().Max(Layout.Id), Layout.Max);
    } else {
      auto* Button = qobject_cast<QPushButton*>(Control);
      ASSERT_NE(Button, nullptr);
      EXPECT_EQ(Button, Window->Button1());
      EXPECT_EQ(Button->text(), QStringLiteral("Change to Fast Time"));
    }
  }
}

TEST_F(WindowTest, NothingRunsOrDrawsBeforeTheFirstPaint) {
  Pump(50);
  EXPECT_EQ(Window->Stats().Ticks, 0);
  EXPECT_EQ(Window->Stats().HandlerCalls, 0);
  EXPECT_EQ(Window->Snapshot().Model.PosGain, 0.0);
  EXPECT_TRUE(Window->Snapshot().RunControl.SweepResetPending);
  EXPECT_TRUE(Window->Snapshot().RunControl.RealTimeMode);
  EXPECT_EQ(Window->Snapshot().RunControl.PerfFrequency, 1'000'000'000);
  QImage Black(Picture().size(), QImage::Format_RGB32);
  Black.fill(Qt::black);
  EXPECT_EQ(Picture(), Black);

  // The first tick comes only after the window has been painted once.
  PaintCounter Counter(*Window);
  std::atomic<int> PaintsBeforeFirstTick{-1};
  Window->SetTickObserver([&](TFQuenlith::Clock::time_point, const Simulation&, const RasterCanvas&) {
    if (PaintsBeforeFirstTick < 0) PaintsBeforeFirstTick = Counter.Paints.load();
  });
  ShowAndTick(20);
  Window->SetTickObserver(nullptr);
  EXPECT_GE(PaintsBeforeFirstTick, 1);
  EXPECT_EQ(Window->Stats().HandlerCalls, 0);
}

TEST_F(WindowTest, MaximisedFillsTheAvailableScreen) {
  Window->ShowMaximised();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  ASSERT_TRUE(WaitUntil([&] { return Window->Stats().Ticks >= 1; }));
  EXPECT_EQ(Window->frameGeometry(), Window->screen()->availableGeometry());
  // The first sweep reset already used the full client size.
  EXPECT_EQ(Window->Snapshot().Display.ChartBaseY, Window->height() - 140);
  EXPECT_EQ(CanvasSize().width(), Window->width());
}

// One key press on each slider: its parameter, and its label in the colours then current.
TEST_F(WindowTest, KeyPressOnEachSliderWritesItsParameterAndLabel) {
  ShowAndTick();
  struct Case {
    Slider Id;
    Qt::Key Key;
    int Position;
    double ModelState::*Parameter;
    double Value;
    std::string_view Label;
    Colour Font, Brush;
  };
  using C = Colour;
  constexpr C Black = Colours::Black, White = Colours::White, Grey = Colours::BackgroundGrey;
  const Case Cases[] = {
      // The label rounds, the model keeps the exact value.
      {Slider::pgain, Qt::Key_Home, 125, &ModelState::PosGain, 0.125, "Pos Gain = 0.13", Black, White},
      {Slider::Vgain, Qt::Key_Left, 999, &ModelState::VelGain, 9.99, "VelGain = 9.99", Black, White},
      {Slider::Cmass, Qt::Key_End, 5000, &ModelState::CarMass, 5000.0, "Car Mass = 5000.00", Black, Grey},
      {Slider::SetPos, Qt::Key_Right, 141, &ModelState::PosRef, 141.0, "Ref Pos = 141.00", Black, White},
      {Slider::AGain, Qt::Key_PageDown, 990, &ModelState::AccelGain, 9.9, "Accel Gain = 9.90", Black, White},
      {Slider::SetAcLimGain, Qt::Key_Right, 501, &ModelState::AccelLimitGain, 50.1, "Accel Limit Gain = 50.10", Black,
       White},
      {Slider::SetAccelRef, Qt::Key_End, 100, &ModelState::AccelLimitRef, -10.0, "Accel Limit Ref = -10.00", Black,
       White},
      {Slider::SetAccelRef, Qt::Key_Home, 0, &ModelState::AccelLimitRef, 0.0, "Accel Limit Ref = 0.00", Colours::Red,
       Grey},
      {Slider::InitSpeed, Qt::Key_Up, 101, &ModelState::InitialSpeed, 101.0, "Initial Vel = 101.00", Black, White},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(std::string(c.Label));
    QSlider* Track = Window->SliderControl(c.Id);
    Track->setFocus();
    // The handler sets no colour of its own.
    const long Before = Window->Stats().HandlerCalls;
    WithColours(c.Font, c.Brush, [&] { QTest::keyClick(Track, c.Key); });
    EXPECT_EQ(Window->Stats().HandlerCalls, Before + 1);
    EXPECT_EQ(Track->value(), c.Position);
    EXPECT_DOUBLE_EQ(Window->Snapshot().Model.*c.Parameter, c.Value);
    EXPECT_TRUE(Shows(Rendered(WithRunsPoint(c.Label), c.Font, c.Brush), Track->x(), Track->y() + 20));
  }
}

TEST_F(WindowTest, ShorterHandlerLabelLeavesTheTailOfTheResetLabel) {
  ShowAndTick();
  QSlider* Cmass = Window->SliderControl(Slider::Cmass);
  const QPoint Label(Cmass->x(), Cmass->y() + 20);
  const QImage Reset = Rendered(WithRunsPoint("Car Mass = 2000.00 Kg"), Colours::Black, Colours::BackgroundGrey);
  ASSERT_TRUE(Shows(Reset, Label.x(), Label.y()));

  WithColours(std::nullopt, Colours::White, [&] { QTest::keyClick(Cmass, Qt::Key_End); });
  const QImage New = Rendered(WithRunsPoint("Car Mass = 5000.00"), Colours::Black, Colours::White);
  EXPECT_TRUE(Shows(New, Label.x(), Label.y()));
  const QImage Tail = Reset.copy(New.width(), 0, Reset.width() - New.width(), Reset.height());
  EXPECT_TRUE(Shows(Tail, Label.x() + New.width(), Label.y()));
}

TEST_F(WindowTest, SetPosBandCutsTheRoadViewButNotTheMarker) {
  ShowAndTick();
  QSlider* SetPos = Window->SliderControl(Slider::SetPos);
  WithColours(std::nullopt, Colours::Black, [&] { QTest::keyClick(SetPos, Qt::Key_Right); });

  const QImage& P = Picture();
  for (int y = MidY - 50; y <= MidY - 31; ++y)
    for (int x = 0; x <= ClientW - 2; ++x) ASSERT_EQ(P.pixel(x, y), Rgb(Colours::White)) << x << "," << y;
  EXPECT_EQ(P.pixel(ClientW - 1, MidY - 40), Rgb(Colours::Black));
  EXPECT_EQ(P.pixel(ClientW - 2, MidY - 30), Rgb(Colours::BackgroundGrey));
  EXPECT_EQ(P.pixel(ClientW - 2, MidY - 51), Rgb(Colours::BackgroundGrey));
  // The target marker above the band stays where the sweep reset put it (PosRef 140).
  EXPECT_EQ(P.pixel(581, MidY - 60), Rgb(Colours::Red));
  EXPECT_EQ(P.pixel(585, MidY - 60), Rgb(Colours::BackgroundGrey));
}

// A point along a slider's groove, level with its thumb.
QPoint GroovePoint(QSlider* track, double along) {
  return QPoint(static_cast<int>(track->width() * along), ThumbCentre(track).y());
}

TEST_F(WindowTest, EveryScrollNotificationRunsTheHandler) {
  ShowAndTick();
  QSlider* Track = Window->SliderControl(Slider::pgain);
  struct Case {
    const char* Name;
    std::function<void()> Input;
    long Calls;
  };
  const Case Cases[] = {
      {"Home", [&] { QTest::keyClick(Track, Qt::Key_Home); }, 1},
      {"Home again at the minimum", [&] { QTest::keyClick(Track, Qt::Key_Home); }, 1},
      {"PageUp", [&] { QTest::keyClick(Track, Qt::Key_PageUp); }, 1},
      {"wheel",
       [&] {
         const QPointF At(Track->width() / 2.0, Track->height() / 2.0);
         QWheelEvent Wheel(At, Track->mapToGlobal(At), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
         QApplication::sendEvent(Track, &Wheel);
       },
       1},
      {"drag of three steps and the release",
       [&] {
         Track->setSliderDown(true);
         for (int Position : {500, 600, 700}) Track->setSliderPosition(Position);
         Track->setSliderDown(false);
       },
       4},
      {"End", [&] { QTest::keyClick(Track, Qt::Key_End); }, 1},
      {"click on the track left of the thumb",
       [&] { QTest::mouseClick(Track, Qt::LeftButton, Qt::NoModifier, GroovePoint(Track, 0.1)); }, 1},
      {"mouse drag of the thumb over three steps and the release",
       [&] {
         QTest::mousePress(Track, Qt::LeftButton, Qt::NoModifier, ThumbCentre(Track));
         for (int Step = 1; Step <= 3; ++Step) QTest::mouseMove(Track, ThumbCentre(Track) - QPoint(10, 0));
         QTest::mouseRelease(Track, Qt::LeftButton, Qt::NoModifier, ThumbCentre(Track));
       },
       4},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.Name);
    const long Before = Window->Stats().HandlerCalls;
    c.Input();
    EXPECT_EQ(Window->Stats().HandlerCalls - Before, c.Calls);
    EXPECT_DOUBLE_EQ(Window->Snapshot().Model.PosGain, Track->sliderPosition() / 1000.0);
  }
}

TEST_F(WindowTest, ButtonTogglesTheModeAndNamesTheNextOne) {
  ShowAndTick();
  QPushButton* Button = Window->Button1();
  QTest::mouseClick(Button, Qt::LeftButton);
  EXPECT_FALSE(Window->Snapshot().RunControl.RealTimeMode);
  EXPECT_EQ(Button->text(), QStringLiteral("Change to Real Time"));
  QTest::mouseClick(Button, Qt::LeftButton);
  EXPECT_TRUE(Window->Snapshot().RunControl.RealTimeMode);
  EXPECT_EQ(Button->text(), QStringLiteral("Change to Fast Time"));
}

// Below a screen ratio of 1 each control shows this image shrunk (scale_test): it must be what
// the control draws at ratio 1, in every state the operator can leave it in.
TEST_F(WindowTest, EachControlsWholeImageIsWhatItDrawsOnTheScreen) {
  ShowAndTick();
  const auto Same = [](QWidget* Control) {
    const QImage Own = Control->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // grab() draws the control over its window colour.
    QImage Whole(Control->size(), QImage::Format_ARGB32_Premultiplied);
    Whole.fill(Control->palette().color(QPalette::Window));
    QPainter(&Whole).drawImage(0, 0, dynamic_cast<const DrawnWhole&>(*Control).Whole());
    return Own == Whole;
  };
  for (QWidget* Control : Controls()) EXPECT_TRUE(Same(Control)) << Control->objectName().toStdString();
  // Moved, focused and pressed.
  QSlider* PosGain = Window->SliderControl(Slider::pgain);
  PosGain->setFocus();
  QTest::keyClick(PosGain, Qt::Key_End);
  EXPECT_TRUE(Same(PosGain));
  Window->Button1()->setFocus();
  Window->Button1()->setDown(true);
  EXPECT_TRUE(Same(Window->Button1()));
  Window->Button1()->setDown(false);
}

TEST_F(WindowTest, ATrackBarLooksTheSameWhateverTheStylesCacheHolds) {
  ShowAndTick();
  for (const Slider Id : {Slider::pgain, Slider::SetPos}) {
    QSlider* Track = Window->SliderControl(Id);
    // The style renders its groove afresh after a clear, and takes it from its cache after.
    QPixmapCache::clear();
    const QImage Fresh = Track->grab().toImage();
    const QImage Cached = Track->grab().toImage();
    EXPECT_EQ(Fresh, Cached) << Track->objectName().toStdString();
  }
}

// The frame in the highlight colour follows the focus, from control to control.
TEST_F(WindowTest, TheFocusedControlAndOnlyItIsFramed) {
  ShowAndTick();
  const QRgb Highlight = Window->SliderControl(Slider::pgain)->palette().color(QPalette::Highlight).rgb();
  const auto Framed = [&](QWidget* Control) {
    const QImage Own = Control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int W = Own.width(), H = Own.height();
    for (const QPoint Edge : {QPoint(W / 2, 0), QPoint(W / 2, H - 1), QPoint(0, H / 2), QPoint(W - 1, H / 2)})
      if (Own.pixel(Edge) != Highlight) return false;
    return true;
  };
  for (QWidget* Focused : Controls()) {
    Focused->setFocus();
    for (QWidget* Control : Controls())
      EXPECT_EQ(Framed(Control), Control == Focused)
          << Control->objectName().toStdString() << " with the focus on " << Focused->objectName().toStdString();
  }
}

TEST_F(WindowTest, PictureComesBackAfterHideAndShow) {
  ShowAndTick(30);
  Window->hide();
  Pump(30);
  Window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  Pump(50);  // a repaint period, so the screen has caught up with the picture
  const QImage Screen = Window->screen()->grabWindow(Window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage Expected = Picture();
  ASSERT_EQ(Screen.size(), Expected.size());
  // The rows below the controls down to the road view, and the chart right of the traces:
  // parts the running sweep does not draw over this early.
  for (const QRect& Part : {QRect(0, 120, ClientW, 60), QRect(400, MidY, ClientW - 400, ClientH - MidY)}) {
    SCOPED_TRACE(Part.y());
    EXPECT_EQ(Screen.copy(Part), Expected.copy(Part));
  }
  // And that picture is the frame, not an empty window: the zero line is red.
  EXPECT_EQ(Screen.pixel(600, ClientH - 140), Rgb(Colours::Red));
}

// The sweep under way, as the window holds it at one moment between two ticks.
struct HeldSweep {
  RecordedSweep Sweep;
  QImage Picture;
  RasterCanvas::Lettering Letters;
  qreal Ratio = 1;
  DisplayState Display{};
  char DecimalSeparator = '.';
};

HeldSweep HoldSweep(TFQuenlith& window) {
  HeldSweep Held;
  window.OnTickThread([&Held](Simulation& sim, RasterCanvas& canvas) {
    Held = {sim.Record.Recorded(), canvas.Picture().copy(), canvas.Letters(), canvas.DevicePixelRatio(),
            sim.Display,           sim.DecimalSeparator};
  });
  return Held;
}

// The picture a sweep run from its start at `size` would show after the same rows and handlers:
// a simulation of its own, stepped afresh, with the handlers run where the window ran them.
QImage RunAfreshAt(QSize size, const HeldSweep& held) {
  Simulation Sim(held.DecimalSeparator);
  Sim.RunControl.SweepResetPending = true;
  RasterCanvas Canvas(size, held.Letters, held.Ratio);
  FixedControlPanel Panel;
  for (std::size_t s = 0; s < SliderCount; ++s) Panel.SetPosition(static_cast<Slider>(s), held.Sweep.StartPositions[s]);
  std::size_t Next = 0;
  for (std::size_t Row = 0; Row < held.Sweep.Rows.size(); ++Row) {
    RunTick(Sim, Canvas, Panel);
    for (; Next < held.Sweep.Moves.size() && held.Sweep.Moves[Next].Row == Row + 1; ++Next)
      MoveSlider(Sim, Canvas, Panel, held.Sweep.Moves[Next].Control, held.Sweep.Moves[Next].Position);
  }
  // Stepped afresh, the model gave the rows the window recorded.
  const std::size_t Rows = held.Sweep.Rows.size();
  EXPECT_EQ(Sim.Record.size(), Rows);
  if (Rows > 0 && Sim.Record.size() == Rows) {
    EXPECT_EQ(Sim.Record.Taken()[Rows - 1].Values, held.Sweep.Rows[Rows - 1].Values);
  }
  return Canvas.Picture().copy();
}

TEST_F(WindowTest, ResizedInMidSweepTheSweepIsDrawnAsIfItHadStartedAtTheNewSize) {
  ShowAndTick();
  // A handler's label and band among the rows, drawn again with them.
  QTest::keyClick(Window->SliderControl(Slider::SetPos), Qt::Key_Left);
  ASSERT_TRUE(WaitUntil([this] { return Window->Snapshot().Record.size() >= 200; }));
  const std::uint64_t Reset = Window->Snapshot().Record.Resets();
  const QSize Sizes[] = {{ClientW + 300, ClientH + 200}, {ClientW - 100, ClientH - 120}, {ClientW, ClientH}};
  std::size_t RowsBefore = 0;
  for (const QSize& Size : Sizes) {
    SCOPED_TRACE(::testing::Message() << Size.width() << "x" << Size.height());
    Window->resize(Size);
    ASSERT_TRUE(WaitUntil([&] { return CanvasSize() == Size; }));
    const HeldSweep Held = HoldSweep(*Window);
    // The run went on: the same sweep, more rows, the car further on.
    ASSERT_EQ(Held.Sweep.Reset, Reset);
    EXPECT_GT(Held.Sweep.Rows.size(), RowsBefore);
    RowsBefore = Held.Sweep.Rows.size();
    EXPECT_EQ(Held.Display.TickCount, static_cast<int>(Held.Sweep.Rows.size()));
    EXPECT_EQ(Held.Display.ChartBaseY, Size.height() - 140);
    const QImage Expected = RunAfreshAt(Size, Held);
    ASSERT_EQ(Held.Picture.size(), Expected.size());
    EXPECT_TRUE(Held.Picture == Expected);
    // And the screen shows it whole.
    ASSERT_TRUE(WaitUntil([&] { return ShownSize() == Size; }));
  }

  // In fast time the drawing is made on the ticks' own thread, at once: the same picture.
  Window->Button1Click();
  const QSize Wider(ClientW + 150, ClientH + 50);
  Window->resize(Wider);
  ASSERT_TRUE(WaitUntil([&] { return CanvasSize() == Wider; }));
  const HeldSweep Fast = HoldSweep(*Window);
  EXPECT_TRUE(Fast.Picture == RunAfreshAt(Wider, Fast));
}

TEST(LocaleDecimalSeparator, FollowsTheLocale) {
  struct Case {
    QLocale::Language Language;
    char Expected;
  };
  const Case Cases[] = {{QLocale::English, '.'}, {QLocale::German, ','}, {QLocale::French, ','}};
  const QLocale Previous;
  for (const Case& c : Cases) {
    QLocale::setDefault(QLocale(c.Language));
    EXPECT_EQ(LocaleDecimalSeparator(), c.Expected) << QLocale().name().toStdString();
  }
  QLocale::setDefault(Previous);
}

}  // namespace
}  // namespace quenlith::testing
