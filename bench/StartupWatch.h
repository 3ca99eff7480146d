#pragma once
// One start of the built program watched from outside on the X server named by DISPLAY, as a
// user sees it: from the fork to the first picture over the maximised window. The window
// manager's answers (reparenting, the client's size, _NET_WM_STATE, the frame's geometry) are
// read from the X events they cause, stamped when they arrive; the screen's pixels at the
// client's place are read from the root window about every millisecond, so a compositing
// manager's output counts as what is shown. scripts/wm-matrix.sh prints this timeline per start.
#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ControlPanel.h"
#include "Figures.h"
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

class StartupWatch {
 public:
  ~StartupWatch() {
    if (C) xcb_disconnect(C);
  }

  bool Open() {
    C = xcb_connect(nullptr, nullptr);
    if (!C || xcb_connection_has_error(C)) return false;
    const xcb_setup_t* setup = xcb_get_setup(C);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (!screen) return false;
    Root = screen->root;
    ScreenW = screen->width_in_pixels;
    ScreenH = screen->height_in_pixels;
    LsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    WmPid = Atom("_NET_WM_PID");
    WmState = Atom("_NET_WM_STATE");
    MaxV = Atom("_NET_WM_STATE_MAXIMIZED_VERT");
    MaxH = Atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    FrameExtents = Atom("_NET_FRAME_EXTENTS");
    WmCheck = Atom("_NET_SUPPORTING_WM_CHECK");
    WmStateIcccm = Atom("WM_STATE");
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(C, Root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(C);
    return true;
  }

  bool HasWindowManager() {
    const std::vector<std::uint32_t> check = Cardinals(Root, WmCheck);
    return !check.empty() && check[0] != 0;
  }

  // Whether the manager takes new windows yet: one that has just claimed the screen may let a
  // map pass unanswered. A small window of our own is mapped until the manager takes it
  // (reparents it or gives it WM_STATE), mapped again when a map goes unanswered for 250 ms,
  // then destroyed and its frame waited out, so that the first start measured neither meets
  // that nor shares the screen. How long it took and how many maps go into `took`.
  bool WaitForManager(double timeoutMs, std::string& took) {
    const Clock::time_point start = Clock::now();
    const xcb_window_t window = xcb_generate_id(C);
    xcb_create_window(C, XCB_COPY_FROM_PARENT, window, Root, 0, 0, 16, 16, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const std::string name = "startup_bench: is the manager taking windows?";
    xcb_change_property(C, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(name.size()), name.data());
    const auto after = [](double ms) {
      return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
    };
    const Clock::time_point giveUp = after(timeoutMs);
    xcb_window_t frame = window;
    bool taken = false;
    int maps = 0;
    while (!taken && Clock::now() < giveUp && !xcb_connection_has_error(C)) {
      if (maps > 0) xcb_unmap_window(C, window);
      xcb_map_window(C, window);
      xcb_flush(C);
      ++maps;
      const Clock::time_point again = std::min(giveUp, after(250));
      while (!taken && Clock::now() < again) {
        frame = TopOf(window);
        taken = frame != window || !Cardinals(window, WmStateIcccm).empty();
        if (!taken) SleepMs(5);
      }
    }
    took = Format("%.0f ms, %d map%s", Ms(Clock::now() - start), maps, maps == 1 ? "" : "s");
    xcb_destroy_window(C, window);
    xcb_flush(C);
    Rect ignored;
    const Clock::time_point frameGiveUp = after(5000);
    while (frame != window && Geometry(frame, ignored) && Clock::now() < frameGiveUp) SleepMs(5);
    Drain();
    return taken;
  }

  StartSeen Watch(const std::string& program, const WatchOptions& options) {
    Reset();
    Seen = StartSeen{};
    Tiling = options.Tiling;
    Forked = Clock::now();
    Pid = Spawn({program});
    if (Pid < 0) {
      Seen.Exit = "fork failed";
      return Seen;
    }
    // The clock's own reading, to line this timeline up with a protocol trace's.
    Log("forked, pid " + std::to_string(Pid) +
        Format(", CLOCK_MONOTONIC %.6f s", Ms(Forked.time_since_epoch()) / 1000));
    double stopAt = options.GiveUpMs;
    Clock::time_point nextLook = Forked;
    int status = 0;
    bool ended = false;
    while (Now() < stopAt) {
      Drain();
      if (Seen.Client && Clock::now() >= nextLook) {
        Look();
        nextLook = Clock::now() + std::chrono::microseconds(1000);
        if (Seen.PictureMs >= 0 && stopAt > Seen.PictureMs + options.AfterMs)
          stopAt = std::min(options.GiveUpMs, Seen.PictureMs + options.AfterMs);
      }
      if (Ended(Pid, status)) {
        ended = true;
        Seen.Exit = DescribeExit(status) + " during the watch";
        break;
      }
      if (xcb_connection_has_error(C)) {
        Seen.Exit = "lost the X server";
        break;
      }
      pollfd fd{xcb_get_file_descriptor(C), POLLIN, 0};
      poll(&fd, 1, 1);
    }
    if (Seen.Client) {
      Seen.ClientOnRoot = ClientRect;
      Seen.FrameOnRoot = FrameRect;
      Seen.Maximised = MaximisedNow();
    }
    if (!ended) {
      if (!options.Then.empty() && Seen.Client) RunThen(options.Then);
      Seen.Exit = Stop(Pid);
    }
    WaitForFrameGone();
    return Seen;
  }

  int ScreenW = 0, ScreenH = 0;

 private:
  double Now() const { return Ms(Clock::now() - Forked); }
  void Log(std::string what) { Seen.Timeline.push_back({Now(), std::move(what)}); }

  void Reset() {
    Candidates.clear();
    FrameTop = 0;
    Parent = 0;
    ClientRect = FrameRect = Rect{};
    StateMax = false;
    StateText.clear();
    Viewable = false;
  }

  static std::string Describe(const Rect& r) {
    return std::to_string(r.W) + "x" + std::to_string(r.H) + " at (" + std::to_string(r.X) + "," + std::to_string(r.Y) +
           ")";
  }

  void Drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(C)) {
      Handle(event);
      std::free(event);
    }
  }

  void Handle(xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
      case XCB_CREATE_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
        if (Seen.Client || e->parent != Root) break;
        // Its properties may be set before this selection takes hold: they are read now too.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(C, e->window, XCB_CW_EVENT_MASK, &mask);
        Candidates.push_back(e->window);
        Identify(e->window);
        break;
      }
      case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (!Seen.Client) {
          if (std::find(Candidates.begin(), Candidates.end(), e->window) != Candidates.end()) Identify(e->window);
        } else if (e->window == Seen.Client && e->atom == WmState) {
          ReadState();
        } else if (e->window == Seen.Client && e->atom == FrameExtents) {
          const std::vector<std::uint32_t> v = Cardinals(Seen.Client, FrameExtents);
          if (v.size() == 4)
            Log("_NET_FRAME_EXTENTS left " + std::to_string(v[0]) + " right " + std::to_string(v[1]) + " top " +
                std::to_string(v[2]) + " bottom " + std::to_string(v[3]));
        }
        break;
      }
      case XCB_REPARENT_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
        if (e->window != Seen.Client || e->parent == Parent) break;
        Parent = e->parent;
        FrameTop = TopOf(Seen.Client);
        Log("reparented into frame 0x" + Hex(FrameTop));
        Place();
        break;
      }
      case XCB_MAP_NOTIFY:
      case XCB_UNMAP_NOTIFY: {
        const xcb_window_t window = (event->response_type & 0x7f) == XCB_MAP_NOTIFY
                                        ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window
                                        : reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window;
        if (!Seen.Client || (window != Seen.Client && window != FrameTop)) break;
        const bool was = Viewable;
        Viewable = IsViewable(Seen.Client);
        if (Viewable != was) {
          Log(std::string(Viewable ? "viewable" : "no longer viewable") + ", client " + Describe(ClientRect));
          if (Viewable && Seen.MappedMs < 0) Seen.MappedMs = Now();
        }
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        if (Seen.Client && (e->window == Seen.Client || e->window == FrameTop)) Place();
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        if (e->window == FrameTop) FrameTop = 0;
        break;
      }
      default:
        break;
    }
  }

  void Identify(xcb_window_t window) {
    const std::vector<std::uint32_t> owner = Cardinals(window, WmPid);
    if (owner.empty() || owner[0] != static_cast<std::uint32_t>(Pid)) return;
    if (Text(window, XCB_ATOM_WM_NAME) != "FQuenlith") return;
    Seen.Client = window;
    Parent = Root;
    FrameTop = window;
    Log("client window 0x" + Hex(window) + " created");
    ReadState();
    Place();
  }

  // The client's and its frame's places on the root, logged when they change.
  void Place() {
    if (!Seen.Client) return;
    Rect client;
    if (!Geometry(Seen.Client, client)) return;
    if (xcb_translate_coordinates_reply_t* t =
            xcb_translate_coordinates_reply(C, xcb_translate_coordinates(C, Seen.Client, Root, 0, 0), nullptr)) {
      client.X = t->dst_x;
      client.Y = t->dst_y;
      std::free(t);
    }
    if (!(client == ClientRect)) {
      ClientRect = client;
      Log("client " + Describe(client));
    }
    Rect frame = client;
    if (FrameTop && FrameTop != Seen.Client) Geometry(FrameTop, frame);
    if (!(frame == FrameRect)) {
      FrameRect = frame;
      if (FrameTop != Seen.Client) Log("frame " + Describe(frame));
    }
  }

  void ReadState() {
    const std::vector<std::uint32_t> atoms = Cardinals(Seen.Client, WmState);
    bool v = false, h = false;
    std::string text;
    for (std::uint32_t atom : atoms) {
      v = v || atom == MaxV;
      h = h || atom == MaxH;
      if (!text.empty()) text += ' ';
      text += AtomName(atom);
    }
    if (text.empty()) text = "(none)";
    if (text == StateText) return;
    StateText = text;
    StateMax = v && h;
    Log("_NET_WM_STATE " + text);
  }

  // The client sets the maximised state itself before it maps the window: the state counts
  // once the manager has also given the window a size beyond the normal one.
  bool MaximisedNow() const {
    if (Tiling) return FrameRect == (Rect{0, 0, ScreenW, ScreenH});
    return StateMax && ClientRect.W > NormalW && ClientRect.H > NormalH;
  }

  // Reads the screen at the client's place: the first paint (a control drawn, the picture
  // still black or already grey) and the first sweep over the maximised client.
  void Look() {
    if (!Viewable || ClientRect.W <= 0) return;
    if (Seen.FirstPaintMs < 0) {
      const ControlLayout& first = WindowControls[0];
      const std::vector<std::uint32_t> track = RootRow(first.Left, first.Top + first.Height / 2, first.Width);
      const long picture = RootPixel(300, 300);
      // Neither black nor white: not the root's default weave showing through.
      const bool drawnControl =
          std::any_of(track.begin(), track.end(), [](std::uint32_t p) { return p != 0 && p != 0xFFFFFF; });
      if (drawnControl && (picture == 0 || picture == static_cast<long>(ScreenGrey))) {
        Seen.FirstPaintMs = Now();
        Log("first paint seen, client " + Describe(ClientRect) + (picture == 0 ? ", picture black" : ", picture grey"));
      }
    }
    const bool maximised = MaximisedNow();
    if (maximised && Seen.MaximisedMs < 0) {
      Seen.MaximisedMs = Now();
      Log("maximised, client " + Describe(ClientRect));
    }
    if (maximised && Seen.PictureMs < 0 && ShowsFirstSweep()) {
      Seen.PictureMs = Now();
      Log("first sweep seen over the maximised client " + Describe(ClientRect));
    }
  }

  bool ShowsFirstSweep() {
    for (const SweepPoint& p : FirstSweepPoints(ClientRect.W, ClientRect.H))
      if (RootPixel(p.X, p.Y) != static_cast<long>(p.Rgb)) return false;
    return true;
  }

  long RootPixel(int x, int y) {
    const std::vector<std::uint32_t> row = RootRow(x, y, 1);
    return row.empty() ? -1 : static_cast<long>(row[0]);
  }

  // 0xRRGGBB of `width` screen pixels from the client's (x, y) rightwards; empty when off the
  // screen or unreadable.
  std::vector<std::uint32_t> RootRow(int x, int y, int width) {
    std::vector<std::uint32_t> pixels;
    const int rx = ClientRect.X + x, ry = ClientRect.Y + y;
    if (rx < 0 || ry < 0 || rx + width > ScreenW || ry >= ScreenH) return pixels;
    xcb_generic_error_t* error = nullptr;
    xcb_get_image_reply_t* image =
        xcb_get_image_reply(C,
                            xcb_get_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, Root, static_cast<std::int16_t>(rx),
                                          static_cast<std::int16_t>(ry), static_cast<std::uint16_t>(width), 1, ~0u),
                            &error);
    std::free(error);
    if (!image) return pixels;
    if ((image->depth == 24 || image->depth == 32) && xcb_get_image_data_length(image) >= 4 * width) {
      const std::uint8_t* b = xcb_get_image_data(image);
      for (int k = 0; k < width; ++k, b += 4) {
        const std::uint32_t word = LsbFirst ? (b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24)
                                            : (b[3] | b[2] << 8 | b[1] << 16 | static_cast<std::uint32_t>(b[0]) << 24);
        pixels.push_back(word & 0xFFFFFF);
      }
    }
    std::free(image);
    return pixels;
  }

  void RunThen(const std::string& command) {
    const std::string window = "0x" + Hex(Seen.Client);
    const std::string pid = std::to_string(Pid);
    setenv("QUENLITH_WINDOW", window.c_str(), 1);
    setenv("QUENLITH_PID", pid.c_str(), 1);
    std::fflush(stdout);
    const int status = std::system(command.c_str());
    if (status != 0) Log("the check command ended with status " + std::to_string(status));
    unsetenv("QUENLITH_WINDOW");
    unsetenv("QUENLITH_PID");
  }

  // The manager forgets a window in its own time; the next start waits for its frame to go.
  void WaitForFrameGone() {
    if (!FrameTop || FrameTop == Seen.Client) return;
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(5);
    while (FrameTop && Clock::now() < giveUp && !xcb_connection_has_error(C)) {
      Drain();
      Rect ignored;
      if (FrameTop && !Geometry(FrameTop, ignored)) break;  // gone before this look
      pollfd fd{xcb_get_file_descriptor(C), POLLIN, 0};
      poll(&fd, 1, 10);
    }
  }

  xcb_window_t TopOf(xcb_window_t window) {
    for (int depth = 0; depth < 16; ++depth) {
      xcb_query_tree_reply_t* tree = xcb_query_tree_reply(C, xcb_query_tree(C, window), nullptr);
      if (!tree) return window;
      const xcb_window_t parent = tree->parent;
      std::free(tree);
      if (parent == Root || parent == 0) return window;
      window = parent;
    }
    return window;
  }

  bool Geometry(xcb_window_t window, Rect& r) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(C, xcb_get_geometry(C, window), nullptr);
    if (!g) return false;
    // A frame's border is part of what is on the screen.
    r = Rect{g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
    std::free(g);
    return true;
  }

  bool IsViewable(xcb_window_t window) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, window), nullptr);
    if (!a) return false;
    const bool viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return viewable;
  }

  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply) return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
  }

  std::string AtomName(xcb_atom_t atom) {
    std::string name = std::to_string(atom);
    if (xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(C, xcb_get_atom_name(C, atom), nullptr)) {
      name.assign(xcb_get_atom_name_name(reply), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
      std::free(reply);
    }
    const std::string prefix = "_NET_WM_STATE_";
    return name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
  }

  std::vector<std::uint32_t> Cardinals(xcb_window_t window, xcb_atom_t property) {
    std::vector<std::uint32_t> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        C, xcb_get_property(C, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    if (!reply) return values;
    if (reply->format == 32) {
      const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
  }

  std::string Text(xcb_window_t window, xcb_atom_t property) {
    std::string text;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        C, xcb_get_property(C, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    if (!reply) return text;
    if (reply->format == 8)
      text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                  static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return text;
  }

  static std::string Hex(xcb_window_t window) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", window);
    return text;
  }

  xcb_connection_t* C = nullptr;
  xcb_window_t Root = 0;
  bool LsbFirst = true;
  xcb_atom_t WmPid = 0, WmState = 0, MaxV = 0, MaxH = 0, FrameExtents = 0, WmCheck = 0, WmStateIcccm = 0;

  Clock::time_point Forked;
  pid_t Pid = -1;
  bool Tiling = false;
  StartSeen Seen;
  std::vector<xcb_window_t> Candidates;
  xcb_window_t Parent = 0, FrameTop = 0;
  Rect ClientRect, FrameRect;
  bool StateMax = false, Viewable = false;
  std::string StateText;
};

}  // namespace quenlith::bench
