#pragma once
// The main window: its controls, the tick driver and the control handlers.
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "Display.h"
#include "FirstSweepStart.h"
#include "Keeping.h"
#include "RasterCanvas.h"
#include "Run.h"
#include "TickPacer.h"

class QPushButton;
class QSlider;

namespace quenlith {

// The window's client area as it opens, before the window manager maximises it: the size its
// layout is made for.
inline constexpr QRect NormalGeometry{155, 157, 588, 458};

// What the display reads of the window's sliders.
class SliderPanel final : public ControlPanel {
 public:
  void Attach(Slider slider, const QSlider* control);
  const QSlider* Control(Slider slider) const;

  // The scroll position, which already holds an action's result while its notification runs.
  int Position(Slider slider) const override;
  int Max(Slider slider) const override;
  int Left(Slider slider) const override;
  int Top(Slider slider) const override;

 private:
  std::array<const QSlider*, SliderCount> Controls{};
};

// Counters of the tick driver's contract, read by the tests.
struct DriverStats {
  long Ticks = 0;
  long HandlerCalls = 0;
  long HandlersInsideTick = 0;
  long TicksReentered = 0;
  // How long after the last tick's start the next one may start: its share of time.
  std::chrono::steady_clock::duration LastShare{};
};

class TFQuenlith final : public QWidget {
  Q_OBJECT

 public:
  using Clock = std::chrono::steady_clock;

  // Creates the controls from the layout table, sets their defaults, attaches the handlers and
  // runs StartCar. The client area starts at the normal size; nothing ticks before the first
  // paint.
  explicit TFQuenlith(QWidget* parent = nullptr);
  ~TFQuenlith() override;

  // Program start: maximised, or the screen's available area where nothing maximises windows.
  void ShowMaximised();

  void StartCar();
  void IdleTick();
  void RunTick();

  void pgainChange();
  void VgainChange();
  void CmassChange();
  void SetPosChange();
  void AGainChange();
  void SetAcLimGainChange();
  void SetAccelRefChange();
  void InitSpeedChange();
  void Button1Click();

  QSlider* SliderControl(Slider slider) const;
  QPushButton* Button1() const { return Button1Control; }
  const ControlPanel& Panel() const { return Sliders; }
  RasterCanvas& Surface() { return Picture; }
  const DriverStats& Stats() const { return Counters; }
  // The window's simulation: its model, display record, run control and the record of the
  // sweep running now, tick by tick.
  Simulation& Sim() { return Simulated; }
  const SweepRecord& Record() const { return Simulated.Record; }
  // Copy picture, Save picture, Export sweep data: their actions and the files they write.
  Keeping& Keep() { return *Keeper; }
  // Called after every tick with the instant the tick started; for measurements and tests.
  std::function<void(Clock::time_point)> TickObserver;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void CountHandler();
  void SliderHandler(Slider slider);
  void ScheduleRepaint();
  void FlushRepaint();
  void FirstPainted();
  bool Settled() const;
  void Carry(const FirstSweepStart::Steps& steps);

  SliderPanel Sliders;
  QPushButton* Button1Control = nullptr;
  RasterCanvas Picture;
  Simulation Simulated;
  Keeping* Keeper = nullptr;
  TickPacer Pacer;
  QTimer RepaintTimer;
  Clock::time_point LastRepaint{};
  // Where the track bars cover the picture: their own paint fills it, so a repaint of the
  // picture leaves it out rather than make every track bar over it paint again.
  QRegion UnderTrackBars;
  DriverStats Counters;
  bool TickRunning = false;
  bool SliceRunning = false;
  bool WantMaximised = false;
  // Asked of the display once, as the window is shown.
  bool ManagerMayRun = true;
  // The first paint is taken up from the event loop, not inside the paint: it may resize.
  bool FirstPaintQueued = false;
  FirstSweepStart FirstSweep;
  QTimer SettleTimer;
};

// The window font: "MS Sans Serif" with a 10-pixel character height, or the nearest installed
// sans-serif font.
QFont WindowFont();

// The user's decimal separator as one character; '.' where the locale's is not a single
// ASCII character.
char LocaleDecimalSeparator();

}  // namespace quenlith
