/*
 * Starts a program on an X display and notes when its window becomes viewable, first paints, is
 * maximised and shows its first sweep. Open must succeed first: it gets the atoms and asks for the
 * root's events, by which the window is found. Watch then loops: Drain hands waiting events to
 * Handle, which keeps the client, its frame, their rectangles and the viewable flag up to date,
 * and Look compares pixels of the root window with that state. WaitForManager is a separate probe
 * that tells whether a window manager handles new windows.
 */
#include "StartupWatch.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ControlPanel.h"
#include "Figures.h"

namespace quenlith::bench {

bool StartupWatch::Open() {
  if (!XConnection::Open()) return false;
  WmPid = Atom("_NET_WM_PID");
  WmState = Atom("_NET_WM_STATE");
  MaxV = Atom("_NET_WM_STATE_MAXIMIZED_VERT");
  MaxH = Atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  FrameExtents = Atom("_NET_FRAME_EXTENTS");
  WmStateIcccm = Atom("WM_STATE");
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  // The root's substructure events report top-level windows being created, mapped, moved,
  // reparented and destroyed. Without them Handle would get no creation event and no client would
  // be found.
  xcb_change_window_attributes(Connection, Root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(Connection);
  return true;
}

// Maps a small window of its own until a manager reacts or the time is up. `took` is filled in
// either case; the result tells which it was.
bool StartupWatch::WaitForManager(double timeoutMs, std::string& took) {
  const Clock::time_point start = Clock::now();
  const xcb_window_t window = xcb_generate_id(Connection);
  xcb_create_window(Connection, XCB_COPY_FROM_PARENT, window, Root, 0, 0, 16, 16, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  const std::string name = "startup_bench: is the manager taking windows?";
  xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(name.size()), name.data());
  const auto after = [](double ms) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
  };
  const Clock::time_point giveUp = after(timeoutMs);
  xcb_window_t frame = window;
  bool taken = false;
  int maps = 0;
  while (!taken && Clock::now() < giveUp && !xcb_connection_has_error(Connection)) {
    // Mapping a window that is already mapped does nothing, so it is unmapped first and a manager
    // that has started since gets a fresh request. With a timeout of 1000 ms that makes about four
    // maps, one each 250 ms.
    if (maps > 0) xcb_unmap_window(Connection, window);
    xcb_map_window(Connection, window);
    xcb_flush(Connection);
    ++maps;
    const Clock::time_point again = std::min(giveUp, after(250));
    while (!taken && Clock::now() < again) {
      frame = TopOf(window);
      // A manager that adds frames changes the topmost ancestor; one that does not still sets
      // WM_STATE on the window it manages. Either counts.
      taken = frame != window || !Cardinals(window, WmStateIcccm).empty();
      if (!taken) SleepMs(5);
    }
  }
  took = Format("%.0f ms, %d map%s", Ms(Clock::now() - start), maps, maps == 1 ? "" : "s");
  xcb_destroy_window(Connection, window);
  xcb_flush(Connection);
  Rect ignored;
  const Clock::time_point frameGiveUp = after(5000);
  while (frame != window && Geometry(frame, ignored) && Clock::now() < frameGiveUp) SleepMs(5);
  Drain();
  return taken;
}

// Runs one start from fork to exit. The old state is cleared and Pid set before the first Drain,
// because Identify matches windows against Pid. The clock is read before Spawn, so the cost of
// starting the process is counted.
StartSeen StartupWatch::Watch(const std::string& program, const WatchOptions& options) {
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
  Log("forked, pid " + std::to_string(Pid) + Format(", CLOCK_MONOTONIC %.6f s", Ms(Forked.time_since_epoch()) / 1000));
  double stopAt = options.GiveUpMs;
  Clock::time_point nextLook = Forked;
  int status = 0;
  bool ended = false;
  while (Now() < stopAt) {
    Drain();
    if (Seen.Client && Clock::now() >= nextLook) {
      Look();
      nextLook = Clock::now() + std::chrono::microseconds(1000);
      // Once the sweep is seen, the watch goes on for AfterMs more, but not beyond GiveUpMs. With
      // the picture at 800, AfterMs 500 and GiveUpMs 10000, stopAt drops to 1300; on later rounds
      // 1300 > 1300 is false and it stays there.
      if (Seen.PictureMs >= 0 && stopAt > Seen.PictureMs + options.AfterMs)
        stopAt = std::min(options.GiveUpMs, Seen.PictureMs + options.AfterMs);
    }
    if (Ended(Pid, status)) {
      ended = true;
      Seen.Exit = DescribeExit(status) + " during the watch";
      break;
    }
    if (xcb_connection_has_error(Connection)) {
      Seen.Exit = "lost the X server";
      break;
    }
    pollfd fd{xcb_get_file_descriptor(Connection), POLLIN, 0};
    // Waiting for a reply can move events from the socket into xcb's own queue, where poll does
    // not see them. The 1 ms limit bounds how long they lie there, and also how late an exit is
    // noticed.
    poll(&fd, 1, 1);
  }
  // The final place and state are taken before the follow-up command and Stop, either of which may
  // change the window.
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

// Clears what Handle and Look build up for one start. The atoms from Open stay valid for the
// connection, and Seen is renewed by Watch.
void StartupWatch::Reset() {
  Candidates.clear();
  FrameTop = 0;
  Parent = 0;
  ClientRect = FrameRect = Rect{};
  StateMax = false;
  StateText.clear();
  ClientViewable = false;
}

std::string StartupWatch::Describe(const Rect& r) {
  return std::to_string(r.W) + "x" + std::to_string(r.H) + " at (" + std::to_string(r.X) + "," + std::to_string(r.Y) +
         ")";
}

// Does not block: it ends when no event is waiting. Each event is freed right after Handle, which
// therefore must not keep a pointer into it.
void StartupWatch::Drain() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) {
    Handle(event);
    std::free(event);
  }
}

void StartupWatch::Handle(xcb_generic_event_t* event) {
  // The top bit marks an event sent by another client, as managers do with ConfigureNotify: 150 &
  // 0x7f gives 22, the same type as the server's own.
  switch (event->response_type & 0x7f) {
    case XCB_CREATE_NOTIFY: {
      const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
      if (Seen.Client || e->parent != Root) break;
      // Its properties may be set before this selection takes hold: they are read now too.
      const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
      // Events selected on the window itself keep coming after it is moved into a frame, when it
      // is no longer a child of the root.
      xcb_change_window_attributes(Connection, e->window, XCB_CW_EVENT_MASK, &mask);
      Candidates.push_back(e->window);
      Identify(e->window);
      break;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
      if (!Seen.Client) {
        // The process id and title may arrive one after the other, so each property change on a
        // candidate tries again until one window matches.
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
      // The same move can be reported twice, through the root's selection and the window's own;
      // the second finds Parent already set.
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
      const bool was = ClientViewable;
      // A client is viewable only when its ancestors are mapped too, so a map or unmap of the
      // frame also leads to asking the server.
      ClientViewable = Viewable(Seen.Client);
      if (ClientViewable != was) {
        Log(std::string(ClientViewable ? "viewable" : "no longer viewable") + ", client " + Describe(ClientRect));
        if (ClientViewable && Seen.MappedMs < 0) Seen.MappedMs = Now();
      }
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
      // Moving the frame leaves the client's position within it unchanged, so the frame's events
      // have to refresh the client's root position too.
      if (Seen.Client && (e->window == Seen.Client || e->window == FrameTop)) Place();
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
      // Zero means the frame is gone, which is what WaitForFrameGone waits for.
      if (e->window == FrameTop) FrameTop = 0;
      break;
    }
    default:
      break;
  }
}

// Takes the window as the client only if both process id and title match, since one process can
// own several windows. FrameTop equal to the client means no frame so far. State and place are
// read at once, as events for them may already have passed.
void StartupWatch::Identify(xcb_window_t window) {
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

void StartupWatch::Place() {
  if (!Seen.Client) return;
  Rect client;
  if (!Geometry(Seen.Client, client)) return;
  if (xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
          Connection, xcb_translate_coordinates(Connection, Seen.Client, Root, 0, 0), nullptr)) {
    // Geometry gives a position relative to the parent. A client at (4,24) in a borderless frame
    // at (100,50) becomes (104,74) on the root, which RootRow needs.
    client.X = t->dst_x;
    client.Y = t->dst_y;
    std::free(t);
  }
  if (!(client == ClientRect)) {
    ClientRect = client;
    Log("client " + Describe(client));
  }
  Rect frame = client;
  // If this query fails, `frame` keeps the client's rectangle.
  if (FrameTop && FrameTop != Seen.Client) Geometry(FrameTop, frame);
  if (!(frame == FrameRect)) {
    FrameRect = frame;
    if (FrameTop != Seen.Client) Log("frame " + Describe(frame));
  }
}

void StartupWatch::ReadState() {
  const std::vector<std::uint32_t> atoms = Cardinals(Seen.Client, WmState);
  bool v = false, h = false;
  std::string text;
  for (std::uint32_t atom : atoms) {
    v = v || atom == MaxV;
    h = h || atom == MaxH;
    if (!text.empty()) text += ' ';
    const std::string name = AtomName(atom), prefix = "_NET_WM_STATE_";
    text += name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
  }
  // Differs from the empty text Reset leaves, so the first read is logged even when no state is
  // set.
  if (text.empty()) text = "(none)";
  if (text == StateText) return;
  StateText = text;
  // Maximised in one direction only does not count.
  StateMax = v && h;
  Log("_NET_WM_STATE " + text);
}

// Under a tiling manager, filling the screen exactly is the test. Otherwise the size is checked as
// well as the state, because the property can change before the window has grown.
bool StartupWatch::MaximisedNow() const {
  if (Tiling) return FrameRect == (Rect{0, 0, ScreenW, ScreenH});
  return StateMax && ClientRect.W > NormalW && ClientRect.H > NormalH;
}

// Records each milestone once, on the first look that finds it. An unviewable client is skipped,
// since the root's pixels there would belong to something else.
void StartupWatch::Look() {
  if (!ClientViewable || ClientRect.W <= 0) return;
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
  // The sweep's points depend on the client's size, so they are compared only once the window is
  // maximised.
  if (maximised && Seen.PictureMs < 0 && ShowsFirstSweep()) {
    Seen.PictureMs = Now();
    Log("first sweep seen over the maximised client " + Describe(ClientRect));
  }
}

bool StartupWatch::ShowsFirstSweep() {
  // Stops at the first point that differs, so looks before the sweep is complete stay cheap.
  for (const SweepPoint& p : FirstSweepPoints(ClientRect.W, ClientRect.H))
    if (RootPixel(p.X, p.Y) != static_cast<long>(p.Rgb)) return false;
  return true;
}

long StartupWatch::RootPixel(int x, int y) {
  const std::vector<std::uint32_t> row = RootRow(x, y, 1);
  // -1 keeps a failed read apart from black, which is 0.
  return row.empty() ? -1 : static_cast<long>(row[0]);
}

std::vector<std::uint32_t> StartupWatch::RootRow(int x, int y, int width) {
  const int rx = ClientRect.X + x, ry = ClientRect.Y + y;
  // A row partly off the screen is refused whole: with ScreenW 1280, a row of 300 starting at 1000
  // would end at 1300 and gives an empty result.
  if (rx < 0 || ry < 0 || rx + width > ScreenW || ry >= ScreenH) return {};
  return Pixels(Root, rx, ry, width);
}

void StartupWatch::RunThen(const std::string& command) {
  const std::string window = "0x" + Hex(Seen.Client);
  const std::string pid = std::to_string(Pid);
  setenv("QUENLITH_WINDOW", window.c_str(), 1);
  setenv("QUENLITH_PID", pid.c_str(), 1);
  // Our buffered output goes out first, so the command's own output follows it in order.
  std::fflush(stdout);
  const int status = std::system(command.c_str());
  // This is the raw wait status from system(): on Linux an exit code of 1 is logged as 256.
  if (status != 0) Log("the check command ended with status " + std::to_string(status));
  unsetenv("QUENLITH_WINDOW");
  unsetenv("QUENLITH_PID");
}

void StartupWatch::WaitForFrameGone() {
  if (!FrameTop || FrameTop == Seen.Client) return;
  const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(5);
  // Drain lets Handle clear FrameTop when the destroy event arrives; after five seconds the wait
  // is given up.
  while (FrameTop && Clock::now() < giveUp && !xcb_connection_has_error(Connection)) {
    Drain();
    Rect ignored;
    if (FrameTop && !Geometry(FrameTop, ignored)) break;  // gone before this look
    pollfd fd{xcb_get_file_descriptor(Connection), POLLIN, 0};
    poll(&fd, 1, 10);
  }
}

// Climbs to the ancestor directly below the root: from a client through an inner window to the
// frame, say. An unframed window returns itself, which callers use to tell that there is no frame.
// If a query fails, the last window reached is returned.
xcb_window_t StartupWatch::TopOf(xcb_window_t window) {
  for (int depth = 0; depth < 16; ++depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(Connection, xcb_query_tree(Connection, window), nullptr);
    if (!tree) return window;
    const xcb_window_t parent = tree->parent;
    std::free(tree);
    if (parent == Root || parent == 0) return window;
    window = parent;
  }
  return window;
}

// Returns false and leaves `r` untouched when the window no longer exists, so callers also use it
// to test for that. A width of 1280 with a border of 1 gives 1282.
bool StartupWatch::Geometry(xcb_window_t window, Rect& r) {
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, window), nullptr);
  if (!g) return false;
  // A frame's border is part of what is on the screen.
  r = Rect{g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width};
  std::free(g);
  return true;
}

std::string StartupWatch::Hex(xcb_window_t window) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", window);
  return text;
}

}  // namespace quenlith::bench
