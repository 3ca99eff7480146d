#include "Quenlith.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSlider>
#include <QString>
#include <QStyle>
#include <algorithm>

#include "Accessibility.h"
#include "Controls.h"
#include "Platform.h"

namespace quenlith {

namespace {

// How long the first tick waits, after the first paint, for a window manager to maximise the
// window. Managers seen take 10-100 ms; one that never maximises costs this once, and one that
// maximises later still gets the first sweep over the maximised window (FirstSweepStart).
constexpr std::chrono::milliseconds SettleLimit{1000};

using Handler = void (TFQuenlith::*)();
// Indexed by Slider.
constexpr std::array<Handler, SliderCount> SliderHandlers{
    &TFQuenlith::pgainChange,       &TFQuenlith::VgainChange,     &TFQuenlith::CmassChange,
    &TFQuenlith::SetPosChange,      &TFQuenlith::AGainChange,     &TFQuenlith::SetAcLimGainChange,
    &TFQuenlith::SetAccelRefChange, &TFQuenlith::InitSpeedChange,
};

std::size_t IndexOf(Slider slider) { return static_cast<std::size_t>(slider); }

}  // namespace

// ---- SliderPanel

void SliderPanel::Attach(Slider slider, const QSlider* control) { Controls[IndexOf(slider)] = control; }
const QSlider* SliderPanel::Control(Slider slider) const { return Controls[IndexOf(slider)]; }
int SliderPanel::Position(Slider slider) const { return Control(slider)->sliderPosition(); }
int SliderPanel::Max(Slider slider) const { return Control(slider)->maximum(); }
int SliderPanel::Left(Slider slider) const { return Control(slider)->x(); }
int SliderPanel::Top(Slider slider) const { return Control(slider)->y(); }

// ---- Window

QFont WindowFont() {
  QFont Font(QStringLiteral("MS Sans Serif"));
  Font.setStyleHint(QFont::SansSerif);
  Font.setPixelSize(10);
  Font.setWeight(QFont::Normal);
  Font.setStyle(QFont::StyleNormal);
  return Font;
}

char LocaleDecimalSeparator() {
  const QString Point = QLocale().decimalPoint();
  if (Point.size() == 1 && Point.at(0).unicode() > 0x20 && Point.at(0).unicode() < 0x7f)
    return static_cast<char>(Point.at(0).unicode());
  return '.';
}

TFQuenlith::TFQuenlith(QWidget* parent)
    : QWidget(parent),
      // The labels follow the user's locale, read once as the window opens.
      Ticks(NormalSize, 1, WindowFont(), LocaleDecimalSeparator(),
            {.Published = [this] { QMetaObject::invokeMethod(this, &TFQuenlith::TakeFrame, Qt::QueuedConnection); },
             .FirstSweepEnded =
                 [this] {
                   QMetaObject::invokeMethod(
                       this,
                       [this] {
                         Keeper->SweepEnded();
                         Carry(FirstSweep.FirstSweepEnded());
                       },
                       Qt::QueuedConnection);
                 }}) {
  setObjectName(QStringLiteral("FQuenlith"));
  setWindowTitle(QStringLiteral("FQuenlith"));
  MakeAccessibleWindow(this);
  setFont(WindowFont());
  Ticks.SetFont(font());
  QPalette Colours = palette();
  Colours.setColor(QPalette::Window, Qt::black);
  setPalette(Colours);
  // Every pixel comes from the picture, which is black where nothing was drawn.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Qt's size is the client area's; the frame is the window system's business. Where the
  // window opens is the manager's choice (the monitor with the pointer, for most).
  resize(NormalSize);

  QWidget* Previous = nullptr;
  for (const ControlLayout& Layout : WindowControls) {
    QWidget* Control = nullptr;
    if (Layout.IsSlider) {
      auto* Track = new TrackBar(Qt::Horizontal, this);
      Track->setRange(Layout.Min, Layout.Max);
      Track->setValue(Layout.Default);
      Track->setTickInterval(1);
      Track->setTickPosition(QSlider::TicksBelow);
      // In the style's own colours like a native track bar (not the window's black), so its
      // ticks show over any picture beneath.
      Track->setPalette(Track->style()->standardPalette());
      MakeAccessible(Track, Layout.Id, LocaleDecimalSeparator());
      Sliders.Attach(Layout.Id, Track);
      UnderTrackBars += QRect(Layout.Left, Layout.Top, Layout.Width, Layout.Height);
      Control = Track;
    } else {
      Button1Control = new PushButton(QStringLiteral("Change to Fast Time"), this);
      Control = Button1Control;
    }
    Control->setObjectName(ToQString(Layout.Name));
    Control->setGeometry(Layout.Left, Layout.Top, Layout.Width, Layout.Height);
    if (Previous) setTabOrder(Previous, Control);
    Previous = Control;
  }

  // Attached only now, with every default in place, so that no handler runs at start-up.
  for (const ControlLayout& Layout : WindowControls) {
    if (!Layout.IsSlider) continue;
    const Handler OnChange = SliderHandlers[IndexOf(Layout.Id)];
    QSlider* Track = SliderControl(Layout.Id);
    // actionTriggered comes for every key, wheel, track click and drag step, with the
    // position already moved and whether or not it changed; the release ends a drag.
    connect(Track, &QAbstractSlider::actionTriggered, this, [this, OnChange](int) { (this->*OnChange)(); });
    connect(Track, &QAbstractSlider::sliderReleased, this, [this, OnChange] { (this->*OnChange)(); });
    // Any other change of position, a program's say, reaches the next sweep reset.
    connect(Track, &QAbstractSlider::valueChanged, this,
            [this, Id = Layout.Id](int) { Ticks.SliderAt(Id, Sliders.Position(Id)); });
  }
  connect(Button1Control, &QPushButton::clicked, this, &TFQuenlith::Button1Click);
  // Taken between two ticks: the picture and the rows of one moment. The copy it makes there
  // costs the ticks about a millisecond, less than one tick's share.
  Keeper = new Keeping(*this, [this](const Keeping::FrameUse& use) {
    Ticks.RunAndWait([&use](Simulation& sim, RasterCanvas& canvas) { use(sim, canvas); });
  });
  SettleTimer.setSingleShot(true);
  connect(&SettleTimer, &QTimer::timeout, this, [this] { Carry(FirstSweep.TimeLimitReached()); });

  StartCar();
}

TFQuenlith::~TFQuenlith() { Ticks.Stop(); }

void TFQuenlith::SetSliders(const std::array<int, SliderCount>& positions) {
  // As a program's change of position: no handler runs, and the next sweep reset reads them.
  for (std::size_t s = 0; s < SliderCount; ++s) SliderControl(static_cast<Slider>(s))->setValue(positions[s]);
}

QSlider* TFQuenlith::SliderControl(Slider slider) const { return const_cast<QSlider*>(Sliders.Control(slider)); }

void TFQuenlith::ShowMaximised() {
  WantMaximised = true;
  // Where no manager runs, nothing will maximise the window: it opens over the available area
  // at once. Where one does, the maximise is the manager's alone.
  ManagerMayRun = WindowManagerMayRun();
  if (!ManagerMayRun) setGeometry(screen()->availableGeometry());
  showMaximized();
}

// ---- Tick driver

void TFQuenlith::StartCar() {
  // The first tick waits for the first paint (paintEvent) and the state machine's word.
  static_assert(TickThread::Clock::period::num == 1, "whole counts per second");
  Ticks.Post([](Simulation& sim, RasterCanvas&) {
    RunControlState& RunControl = sim.RunControl;
    RunControl.PerfFrequency = TickThread::Clock::period::den;
    RunControl.SweepResetPending = true;
    RunControl.RealTimeMode = true;
  });
}

Simulation TFQuenlith::Snapshot() {
  Simulation Copy;
  Ticks.RunAndWait([&Copy](Simulation& sim, RasterCanvas&) { Copy = sim; });
  return Copy;
}

QImage TFQuenlith::DrawnPicture() {
  QImage Copy;
  Ticks.RunAndWait([&Copy](Simulation&, RasterCanvas& canvas) { Copy = canvas.Picture().copy(); });
  return Copy;
}

bool TFQuenlith::Settled() const {
  // A maximised or tiled window is never the normal size: any other size is the manager's answer.
  return !WantMaximised || size() != NormalSize;
}

void TFQuenlith::Carry(const FirstSweepStart::Steps& steps) {
  if (steps.StopTimeLimit) SettleTimer.stop();
  if (steps.ArmTimeLimit) SettleTimer.start(SettleLimit);
  if (steps.FillAvailableArea) setGeometry(screen()->availableGeometry());
  if (steps.RestartSweep) Ticks.RestartSweep();
  if (steps.StartTicks) Ticks.StartTicks();
}

// ---- Painting

void TFQuenlith::paintEvent(QPaintEvent* event) {
  NoteGeometry();
  {
    QPainter Painter(this);
    // Below a ratio of 1 a painter that maps logical pixels one to one onto device pixels
    // would leave all but a corner of the picture off the window: scale to the screen here.
    if (const qreal Screen = devicePixelRatioF(); Screen < 1 && !PainterScalesBelowRatioOne()) {
      Painter.scale(Screen, Screen);
      // Several picture pixels share a screen pixel: averaged, a line or a letter keeps its
      // thin strokes instead of losing every other one.
      Painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    Ticks.Read([&](const TickThread::Frame& frame) {
      const QRect Held(QPoint(0, 0), frame.Logical);
      // The image's pixels are device pixels; at the screen's ratio one lands on each.
      const qreal Ratio = frame.Ratio;
      for (const QRect& Rect : event->region()) {
        // Each rectangle its own clip: unclipped, the painter takes the drawing for a large one
        // and spreads it over Qt's pool of threads, waking each of them every repaint.
        Painter.setClipRect(Rect);
        const QRect Part = Rect & Held;
        Painter.drawImage(QRectF(Part), frame.Picture,
                          QRectF(Part.x() * Ratio, Part.y() * Ratio, Part.width() * Ratio, Part.height() * Ratio));
        // Beyond the largest picture kept (or where it could not be allocated): black.
        for (const QRect& Beyond : QRegion(Rect).subtracted(Held)) Painter.fillRect(Beyond, Qt::black);
      }
    });
  }
  if (FirstSweep.Now() == FirstSweepStart::Phase::Unpainted) {
    // The first tick may start at once: it runs on its own thread, beside the rest of this
    // paint pass. Only a geometry of our own waits for the event loop: it may not be set
    // inside a paint.
    const FirstSweepStart::Steps Steps = FirstSweep.Painted(Settled(), ManagerMayRun);
    if (Steps.FillAvailableArea)
      QTimer::singleShot(0, this, [this, Steps] { Carry(Steps); });
    else
      Carry(Steps);
  }
}

void TFQuenlith::resizeEvent(QResizeEvent* event) {
  NoteGeometry();
  if (event->oldSize() != size()) Carry(FirstSweep.Resized(Settled()));
  QWidget::resizeEvent(event);
}

void TFQuenlith::contextMenuEvent(QContextMenuEvent* event) { Keeper->ShowMenu(*event); }

void TFQuenlith::NoteGeometry() {
  const qreal Ratio = devicePixelRatioF();
  const QSize LaidOut = PictureSize(size());
  if (LaidOut == HandedSize && Ratio == HandedRatio) return;
  HandedSize = LaidOut;
  HandedRatio = Ratio;
  Ticks.Resize(HandedSize, HandedRatio);
}

void TFQuenlith::TakeFrame() {
  NoteGeometry();
  update(Ticks.TakeDamage() - UnderTrackBars);
}

// ---- Handlers

void TFQuenlith::SliderHandler(Slider slider) { Ticks.SliderMoved(slider, Sliders.Position(slider)); }

void TFQuenlith::pgainChange() { SliderHandler(Slider::pgain); }
void TFQuenlith::VgainChange() { SliderHandler(Slider::Vgain); }
void TFQuenlith::CmassChange() { SliderHandler(Slider::Cmass); }
void TFQuenlith::SetPosChange() { SliderHandler(Slider::SetPos); }
void TFQuenlith::AGainChange() { SliderHandler(Slider::AGain); }
void TFQuenlith::SetAcLimGainChange() { SliderHandler(Slider::SetAcLimGain); }
void TFQuenlith::SetAccelRefChange() { SliderHandler(Slider::SetAccelRef); }
void TFQuenlith::InitSpeedChange() { SliderHandler(Slider::InitSpeed); }

void TFQuenlith::Button1Click() {
  RealTimeMode = !RealTimeMode;
  Ticks.SetRealTime(RealTimeMode);
  // The caption names the mode the next press selects.
  Button1Control->setText(RealTimeMode ? QStringLiteral("Change to Fast Time") : QStringLiteral("Change to Real Time"));
  // The caption is how a blind user learns the mode changed.
  SayNameChanged(Button1Control);
}

}  // namespace quenlith
