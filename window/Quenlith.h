#pragma once
// The main window: its controls, the tick driver and the control handlers.
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <array>
#include <chrono>
#include <functional>

#include "Display.h"
#include "FirstSweepStart.h"
#include "Keeping.h"
#include "RasterCanvas.h"
#include "Run.h"
#include "TickThread.h"

class QPushButton;
class QSlider;

namespace quenlith {

// The window's client area as it opens, before the window manager maximises it: the size its
// layout is made for. Where it opens is the manager's choice.
inline constexpr QSize NormalSize{NormalClientWidth, NormalClientHeight};

// The picture is laid out for the normal size at least: a smaller client area (a small screen's)
// shows its top-left part, never the chart over the controls.
inline QSize PictureSize(QSize client) { return client.expandedTo(NormalSize); }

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

class TFQuenlith final : public QWidget {
  Q_OBJECT

 public:
  using Clock = std::chrono::steady_clock;

  // Creates the controls from the layout table, sets their defaults, attaches the handlers and
  // runs StartCar. The client area starts at the normal size; nothing ticks before the first
  // paint.
  explicit TFQuenlith(QWidget* parent = nullptr);
  // The tick thread stops before anything of the window goes.
  ~TFQuenlith() override;

  // Program start: maximised, or the screen's available area where nothing maximises windows.
  void ShowMaximised();

  void StartCar();
  // The sliders at `positions`, before the first sweep starts: it runs at them.
  void SetSliders(const std::array<int, SliderCount>& positions);

  // Each hands its control's change to the tick thread, which applies it between two ticks.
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
  // The sliders as the window shows them.
  const ControlPanel& Panel() const { return Sliders; }
  DriverStats Stats() const { return Ticks.Stats(); }
  // Copy picture, Save picture, Export sweep data: their actions and the files they write.
  Keeping& Keep() { return *Keeper; }

  // For measurements and tests. The simulation and the picture it draws belong to the tick
  // thread; these reach them between two ticks, after everything handed before.
  // A copy of the window's simulation: its model, display record, run control and the record of
  // the sweep running now.
  Simulation Snapshot();
  // The picture as drawn so far, device pixels.
  QImage DrawnPicture();
  // The frame the window paints from, held still while `read` runs.
  void ReadFrame(const std::function<void(const TickThread::Frame&)>& read) const { Ticks.Read(read); }
  // Runs `work` on the tick thread and returns once it has run; PostToTickThread returns at once.
  void OnTickThread(const TickThread::Work& work) { Ticks.RunAndWait(work); }
  void PostToTickThread(TickThread::Work work) { Ticks.Post(std::move(work)); }
  // Called on the tick thread after every tick with the instant the tick started; returns once
  // in place. Whatever it shares with other threads is its own to guard.
  void SetTickObserver(TickThread::Observer observer) { Ticks.SetObserver(std::move(observer)); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void SliderHandler(Slider slider);
  // The frame has new damage: repaint it (the GUI thread's one wake-up per publish).
  void TakeFrame();
  // Hands the tick thread the client area's size and ratio when either changed: a resize event
  // can come late, carry a size already outdated, or not come at all while the window is being
  // mapped, and a move to another screen changes the ratio with no resize.
  void NoteGeometry();
  bool Settled() const;
  void Carry(const FirstSweepStart::Steps& steps);

  SliderPanel Sliders;
  QPushButton* Button1Control = nullptr;
  // The mode the button last chose, for its caption.
  bool RealTimeMode = true;
  Keeping* Keeper = nullptr;
  // Where the track bars cover the picture: their own paint fills it, so a repaint of the
  // picture leaves it out rather than make every track bar over it paint again.
  QRegion UnderTrackBars;
  QSize HandedSize;
  qreal HandedRatio = 0;
  bool WantMaximised = false;
  // Asked of the display once, as the window is shown.
  bool ManagerMayRun = true;
  FirstSweepStart FirstSweep;
  QTimer SettleTimer;
  // Last: its thread starts once everything above is in place, and it goes first.
  TickThread Ticks;
};

// The window font: "MS Sans Serif" with a 10-pixel character height, or the nearest installed
// sans-serif font.
QFont WindowFont();

// The user's decimal separator as one character; '.' where the locale's is not a single
// ASCII character.
char LocaleDecimalSeparator();

}  // namespace quenlith
