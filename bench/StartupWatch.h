#pragma once
// One start of the built program watched from outside on the X server named by DISPLAY, as a
// user sees it: from the fork to the first picture over the maximised window. The window
// manager's answers (reparenting, the client's size, _NET_WM_STATE, the frame's geometry) are
// read from the X events they cause, stamped when they arrive; the screen's pixels at the
// client's place are read from the root window about every millisecond, so a compositing
// manager's output counts as what is shown. scripts/wm-matrix.sh prints this timeline per start.
#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "XConnection.h"
#include "XProbe.h"

namespace quenlith::bench {

// Where the first sweep over a W x H client shows itself, far outside the normal 588 x 458
// corner (scripts/wm-matrix.sh reads the same points from a screenshot): the background grey
// in the road view and in the chart near the right edge, and the zero line's last pixel.
struct SweepPoint {
  int X, Y;
  std::uint32_t Rgb;
};
inline std::vector<SweepPoint> FirstSweepPoints(int w, int h) {
  const int chartBaseY = h - 140;
  return {{w - 50, h / 2 + 60, ScreenGrey}, {w - 50, chartBaseY - 70, ScreenGrey}, {w - 2, chartBaseY, ScreenRed}};
}

struct Rect {
  int X = 0, Y = 0, W = 0, H = 0;
  bool operator==(const Rect&) const = default;
};

struct StartSeen {
  struct Event {
    double Ms;
    std::string What;
  };
  std::vector<Event> Timeline;
  xcb_window_t Client = 0;
  double MappedMs = -1;            // the client first viewable
  double FirstPaintMs = -1;        // its controls first seen on the screen
  double MaximisedMs = -1;         // first seen maximised as the manager has it
  double PictureMs = -1;           // the first sweep first seen over the maximised window
  Rect ClientOnRoot, FrameOnRoot;  // when the watch ended
  bool Maximised = false;          // when the watch ended
  std::string Exit;                // how the program ended (or why the watch did)
};

struct WatchOptions {
  // A tiling manager keeps no maximised state: the window counts as maximised when its frame
  // fills the screen.
  bool Tiling = false;
  double GiveUpMs = 10000;
  // Kept watching this long after the picture, to see whether the window stays maximised and
  // to log what the manager does later.
  double AfterMs = 1000;
  // Run with QUENLITH_WINDOW and QUENLITH_PID set once the watch ends, before the program is
  // stopped; empty for none.
  std::string Then;
};

class StartupWatch : public XConnection {
 public:
  // Connects to the X server named by DISPLAY and watches its root window; whether it could.
  bool Open();

  // Whether the manager takes new windows yet: one that has just claimed the screen may let a
  // map pass unanswered. A small window of our own is mapped until the manager takes it
  // (reparents it or gives it WM_STATE), mapped again when a map goes unanswered for 250 ms,
  // then destroyed and its frame waited out, so that the first start measured neither meets
  // that nor shares the screen. How long it took and how many maps go into `took`.
  bool WaitForManager(double timeoutMs, std::string& took);

  StartSeen Watch(const std::string& program, const WatchOptions& options);

 private:
  double Now() const { return Ms(Clock::now() - Forked); }
  void Log(std::string what) { Seen.Timeline.push_back({Now(), std::move(what)}); }

  void Reset();

  static std::string Describe(const Rect& r);

  void Drain();

  void Handle(xcb_generic_event_t* event);

  void Identify(xcb_window_t window);

  // The client's and its frame's places on the root, logged when they change.
  void Place();

  void ReadState();

  // The client sets the maximised state itself before it maps the window: the state counts
  // once the manager has also given the window a size beyond the normal one.
  bool MaximisedNow() const;

  // Reads the screen at the client's place: the first paint (a control drawn, the picture
  // still black or already grey) and the first sweep over the maximised client.
  void Look();

  bool ShowsFirstSweep();

  long RootPixel(int x, int y);

  // 0xRRGGBB of `width` screen pixels from the client's (x, y) rightwards; empty when off the
  // screen or unreadable.
  std::vector<std::uint32_t> RootRow(int x, int y, int width);

  void RunThen(const std::string& command);

  // The manager forgets a window in its own time; the next start waits for its frame to go.
  void WaitForFrameGone();

  xcb_window_t TopOf(xcb_window_t window);

  bool Geometry(xcb_window_t window, Rect& r);

  static std::string Hex(xcb_window_t window);

  xcb_atom_t WmPid = 0, WmState = 0, MaxV = 0, MaxH = 0, FrameExtents = 0, WmStateIcccm = 0;

  Clock::time_point Forked;
  pid_t Pid = -1;
  bool Tiling = false;
  StartSeen Seen;
  std::vector<xcb_window_t> Candidates;
  xcb_window_t Parent = 0, FrameTop = 0;
  Rect ClientRect, FrameRect;
  bool StateMax = false, ClientViewable = false;
  std::string StateText;
};

}  // namespace quenlith::bench
