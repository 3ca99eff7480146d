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

// Ticks draw far more often than a screen can show; the screen catches up at this pace.
constexpr std::chrono::milliseconds RepaintPeriod{16};

// Fast time: ticks run back to back this long before input and repaints get their turn; a key
// waits at most this long plus one tick.
constexpr std::chrono::microseconds FastTimeSlice{1000};

// Real time: at most this many ticks start per second.
constexpr std::int64_t RealTimeTicksPerSecond = 340;

// How long the first tick waits, after the first paint, for a window manager to maximise the
// window. Managers seen take 10-100 ms; one that never maximises costs this once, and one that
// maximises later still gets the first sweep over the maximised window (FirstSweepStart).
constexpr std::chrono::milliseconds SettleLimit{1000};

using Handler = void (TFQuenlith::*)();
// Indexed by Slider.
constexpr std::array<Handler, SliderCount> SliderHandlers{
    &TFQuenlith::pgainChange,  &TFQuenlith::VgainChange,        &TFQuenlith::CmassChange,
    &TFQuenlith::SetPosChange, &TFQuenlith::AGainChange,        &TFQuenlith::SetAcLimGainChange,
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
      Picture(NormalGeometry.size(), WindowFont()),
      // The labels follow the user's locale, read once as the window opens.
      Simulated(LocaleDecimalSeparator()),
      Pacer([this] { IdleTick(); }) {
  setObjectName(QStringLiteral("FQuenlith"));
  setWindowTitle(QStringLiteral("FQuenlith"));
  MakeAccessibleWindow(this);
  setFont(WindowFont());
  Picture.SetFont(font());
  QPalette Colours = palette();
  Colours.setColor(QPalette::Window, Qt::black);
  setPalette(Colours);
  // Every pixel comes from the picture, which is black where nothing was drawn.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Qt's size is the client area's; the frame is the window system's business.
  move(NormalGeometry.topLeft());
  resize(NormalGeometry.size());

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
      MakeAccessible(Track, Layout.Id, Simulated.DecimalSeparator);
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
  }
  connect(Button1Control, &QPushButton::clicked, this, &TFQuenlith::Button1Click);
  Keeper = new Keeping(*this, [this] { return Picture.Picture(); }, Simulated.Record);

  RepaintTimer.setSingleShot(true);
  connect(&RepaintTimer, &QTimer::timeout, this, &TFQuenlith::FlushRepaint);
  SettleTimer.setSingleShot(true);
  connect(&SettleTimer, &QTimer::timeout, this, [this] { Carry(FirstSweep.TimeLimitReached()); });

  StartCar();
}

TFQuenlith::~TFQuenlith() {
  Pacer.Stop();
}

QSlider* TFQuenlith::SliderControl(Slider slider) const {
  return const_cast<QSlider*>(Sliders.Control(slider));
}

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
  // The first tick waits for the first paint (paintEvent); from then on the pacer calls IdleTick.
  static_assert(Clock::period::num == 1, "whole counts per second");
  RunControlState& RunControl = Simulated.RunControl;
  RunControl.PerfFrequency = Clock::period::den;
  RunControl.SweepResetPending = true;
  RunControl.RealTimeMode = true;
}

void TFQuenlith::IdleTick() {
  if (TickRunning || SliceRunning) {
    ++Counters.TicksReentered;
    return;
  }
  // Fast time runs ticks back to back for a slice, then lets the event loop dispatch input and
  // repaints: a pass through the loop after every tick would cost more than the tick. No
  // handler can run inside the slice, so each tick still reads the mode the last press left.
  const Clock::time_point SliceStart = Clock::now();
  // A tick of the slice after the first starts when the one before it ended.
  Clock::time_point Start = SliceStart;
  // Between two ticks of one slice nothing may run either: a handler there is counted too.
  SliceRunning = true;
  // The size is the window's own, read before every slice: a resize event can come late, carry
  // a size already outdated, or not come at all while the window is being mapped. The ratio
  // too: the picture is kept at the screen's resolution. Nothing can resize the window within
  // a slice, so once a slice is every tick.
  Picture.Resize(size(), devicePixelRatioF());
  const RunControlState& RunControl = Simulated.RunControl;
  for (;;) {
    TickRunning = true;
    // The mode is read here, once: a press during the wait does not change this tick's share.
    const std::int64_t Divisor = RunControl.RealTimeMode ? RealTimeTicksPerSecond : RunControl.PerfFrequency;
    RunTick();
    ++Counters.Ticks;
    TickRunning = false;
    if (Simulated.Display.TickCount == 0) FirstSweep.FirstSweepEnded();

    // PerfFrequency is a compile-time constant set by StartCar; the guard only protects a
    // record reset without it.
    const std::int64_t Wait = RunControl.PerfFrequency / std::max<std::int64_t>(Divisor, 1);
    Counters.LastShare = Clock::duration(Wait);
    if (TickObserver) TickObserver(Start);
    const Clock::time_point Due = Start + Clock::duration(Wait);
    const Clock::time_point Now = Clock::now();
    Start = Now;
    if (Due > Now || Now - SliceStart >= FastTimeSlice) {
      SliceRunning = false;
      ScheduleRepaint();
      Pacer.WakeAt(Due);
      return;
    }
  }
}

void TFQuenlith::RunTick() { quenlith::RunTick(Simulated, Picture, Sliders); }

void TFQuenlith::FirstPainted() {
  FirstPaintQueued = false;
  Carry(FirstSweep.Painted(Settled(), ManagerMayRun));
}

bool TFQuenlith::Settled() const {
  // A maximised or tiled window is never the normal size: any other size is the manager's answer.
  return !WantMaximised || size() != NormalGeometry.size();
}

void TFQuenlith::Carry(const FirstSweepStart::Steps& steps) {
  if (steps.StopTimeLimit) SettleTimer.stop();
  if (steps.ArmTimeLimit) SettleTimer.start(SettleLimit);
  if (steps.FillAvailableArea) setGeometry(screen()->availableGeometry());
  if (steps.RestartSweep) Simulated.RunControl.SweepResetPending = true;
  if (steps.StartTicks) Pacer.WakeSoon();
}

// ---- Painting

void TFQuenlith::paintEvent(QPaintEvent* event) {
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
    const QRect Held(0, 0, Picture.ClientWidth(), Picture.ClientHeight());
    // The image's pixels are device pixels; at the screen's ratio one lands on each.
    const qreal Ratio = Picture.DevicePixelRatio();
    for (const QRect& Rect : event->region()) {
      const QRect Part = Rect & Held;
      Painter.drawImage(QRectF(Part), Picture.Picture(),
                        QRectF(Part.x() * Ratio, Part.y() * Ratio, Part.width() * Ratio, Part.height() * Ratio));
      // Beyond the largest picture kept (or where it could not be allocated): black.
      for (const QRect& Beyond : QRegion(Rect).subtracted(Held)) Painter.fillRect(Beyond, Qt::black);
    }
  }
  if (FirstSweep.Now() == FirstSweepStart::Phase::Unpainted && !FirstPaintQueued) {
    FirstPaintQueued = true;
    QTimer::singleShot(0, this, &TFQuenlith::FirstPainted);
  }
}

void TFQuenlith::resizeEvent(QResizeEvent* event) {
  Picture.Resize(size(), devicePixelRatioF());
  if (event->oldSize() != size()) Carry(FirstSweep.Resized(Settled()));
  QWidget::resizeEvent(event);
}

void TFQuenlith::contextMenuEvent(QContextMenuEvent* event) { Keeper->ShowMenu(*event); }

void TFQuenlith::ScheduleRepaint() {
  if (!Picture.HasDirty()) return;
  const Clock::duration Since = Clock::now() - LastRepaint;
  // Asked for right after a tick, the paint runs in the pass that follows, well before the
  // next tick is due; a timer of its own could fire just as a tick falls due and delay it.
  if (Since >= RepaintPeriod) {
    RepaintTimer.stop();
    FlushRepaint();
    return;
  }
  // With no ticks running yet, a handler's drawing still reaches the screen.
  if (!FirstSweep.Ticking() && !RepaintTimer.isActive()) {
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(RepaintPeriod - Since);
    RepaintTimer.start(static_cast<int>(Left.count()));
  }
}

void TFQuenlith::FlushRepaint() {
  LastRepaint = Clock::now();
  update(Picture.TakeDirty() - UnderTrackBars);
}

// ---- Handlers

void TFQuenlith::CountHandler() {
  ++Counters.HandlerCalls;
  if (TickRunning || SliceRunning) ++Counters.HandlersInsideTick;
}

void TFQuenlith::SliderHandler(Slider slider) {
  CountHandler();
  SliderChange(slider, Simulated.Drawing(), Picture, Sliders);
  ScheduleRepaint();
}

void TFQuenlith::pgainChange() { SliderHandler(Slider::pgain); }
void TFQuenlith::VgainChange() { SliderHandler(Slider::Vgain); }
void TFQuenlith::CmassChange() { SliderHandler(Slider::Cmass); }
void TFQuenlith::SetPosChange() { SliderHandler(Slider::SetPos); }
void TFQuenlith::AGainChange() { SliderHandler(Slider::AGain); }
void TFQuenlith::SetAcLimGainChange() { SliderHandler(Slider::SetAcLimGain); }
void TFQuenlith::SetAccelRefChange() { SliderHandler(Slider::SetAccelRef); }
void TFQuenlith::InitSpeedChange() { SliderHandler(Slider::InitSpeed); }

void TFQuenlith::Button1Click() {
  CountHandler();
  RunControlState& RunControl = Simulated.RunControl;
  RunControl.RealTimeMode = !RunControl.RealTimeMode;
  // The caption names the mode the next press selects.
  Button1Control->setText(RunControl.RealTimeMode ? QStringLiteral("Change to Fast Time")
                                                  : QStringLiteral("Change to Real Time"));
  // The caption is how a blind user learns the mode changed.
  SayNameChanged(Button1Control);
}

}  // namespace quenlith
