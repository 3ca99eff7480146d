#pragma once
// The benchmarks' connection to the X server named by DISPLAY: its first screen, atoms by name,
// window properties and the screen's pixels as they are. XProbe and StartupWatch look at the
// program through it.
#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quenlith::bench {

class XConnection {
 public:
  XConnection() = default;
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  ~XConnection();

  // Connects, and reads the first screen; whether it could.
  bool Open();

  // Whether a window manager announces itself on the root window (_NET_SUPPORTING_WM_CHECK).
  bool HasWindowManager();

  int ScreenW = 0, ScreenH = 0;

 protected:
  xcb_atom_t Atom(const char* name);
  std::string AtomName(xcb_atom_t atom);
  // A property's 32-bit values; empty when it is not set or of another format.
  std::vector<std::uint32_t> Cardinals(xcb_window_t window, xcb_atom_t property);
  // A property's 8-bit text; empty when it is not set or of another format.
  std::string Text(xcb_window_t window, xcb_atom_t property);
  bool Viewable(xcb_window_t window);
  // 0xRRGGBB of `width` pixels of `drawable` from (x, y) rightwards, as the screen holds them;
  // empty when they cannot be read (not mapped, outside it, a depth other than 24).
  std::vector<std::uint32_t> Pixels(xcb_drawable_t drawable, int x, int y, int width);

  xcb_connection_t* Connection = nullptr;
  xcb_window_t Root = 0;
  xcb_atom_t WmCheck = XCB_ATOM_NONE;

 private:
  xcb_get_property_reply_t* Property(xcb_window_t window, xcb_atom_t property);

  bool LsbFirst = true;
};

}  // namespace quenlith::bench
