/*
 * Asks the X server for the few things the benchmarks need through blocking xcb round trips: a
 * request is sent, its reply awaited, the useful part copied out and the reply freed. Open comes
 * first, as it sets the connection, the root window and the byte order that the other methods
 * read. A failed request gives an empty or zero value, or the bare number for an atom's name, so
 * callers cannot tell a failure from something absent.
 */
#include "XConnection.h"

#include <cstdlib>
#include <cstring>

namespace quenlith::bench {

XConnection::~XConnection() {
  // xcb_connect hands back an object even when connecting failed, so a failed Open still leaves
  // something to release here.
  if (Connection) xcb_disconnect(Connection);
}

bool XConnection::Open() {
  Connection = xcb_connect(nullptr, nullptr);
  if (!Connection || xcb_connection_has_error(Connection)) return false;
  const xcb_setup_t* setup = xcb_get_setup(Connection);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  if (!screen) return false;
  Root = screen->root;
  ScreenW = screen->width_in_pixels;
  ScreenH = screen->height_in_pixels;
  LsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  WmCheck = Atom("_NET_SUPPORTING_WM_CHECK");
  return true;
}

bool XConnection::HasWindowManager() {
  const std::vector<std::uint32_t> check = Cardinals(Root, WmCheck);
  return !check.empty() && check[0] != 0;
}

xcb_atom_t XConnection::Atom(const char* name) {
  // The 0 is only_if_exists: the server creates a missing atom, so XCB_ATOM_NONE here means the
  // request failed, not that the name is unknown.
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      Connection, xcb_intern_atom(Connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

std::string XConnection::AtomName(xcb_atom_t atom) {
  std::string name = std::to_string(atom);
  if (xcb_get_atom_name_reply_t* reply =
          xcb_get_atom_name_reply(Connection, xcb_get_atom_name(Connection, atom), nullptr)) {
    name.assign(xcb_get_atom_name_name(reply), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
    std::free(reply);
  }
  return name;
}

xcb_get_property_reply_t* XConnection::Property(xcb_window_t window, xcb_atom_t property) {
  // The length counts 32-bit units, so at most 4096 * 4 = 16384 bytes come back and a longer
  // property is cut there.
  return xcb_get_property_reply(
      Connection, xcb_get_property(Connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
}

std::vector<std::uint32_t> XConnection::Cardinals(xcb_window_t window, xcb_atom_t property) {
  std::vector<std::uint32_t> values;
  if (xcb_get_property_reply_t* reply = Property(window, property)) {
    if (reply->format == 32) {
      const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
      // The length is in bytes: 12 bytes make 3 values.
      values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
  }
  return values;
}

std::string XConnection::Text(xcb_window_t window, xcb_atom_t property) {
  std::string text;
  if (xcb_get_property_reply_t* reply = Property(window, property)) {
    if (reply->format == 8)
      text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                  static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
  }
  return text;
}

bool XConnection::Viewable(xcb_window_t window) {
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(Connection, xcb_get_window_attributes(Connection, window), nullptr);
  if (!attributes) return false;
  const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  return viewable;
}

std::vector<std::uint32_t> XConnection::Pixels(xcb_drawable_t drawable, int x, int y, int width) {
  const xcb_get_image_cookie_t cookie =
      xcb_get_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width), 1, ~0u);
  xcb_generic_error_t* error = nullptr;
  xcb_get_image_reply_t* image = xcb_get_image_reply(Connection, cookie, &error);
  std::free(error);
  std::vector<std::uint32_t> pixels;
  if (!image) return pixels;
  // 24-bit pixels come 32 bits each.
  if ((image->depth == 24 || image->depth == 32) && xcb_get_image_data_length(image) >= 4 * width) {
    const std::uint8_t* b = xcb_get_image_data(image);
    for (int k = 0; k < width; ++k, b += 4) {
      // Both orders give the same word: bytes 33 22 11 00 from an LSB-first server and 00 11 22 33
      // from an MSB-first one are 0x00112233.
      const std::uint32_t word = LsbFirst ? (b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24)
                                          : (b[3] | b[2] << 8 | b[1] << 16 | static_cast<std::uint32_t>(b[0]) << 24);
      // Drops the top byte, which is padding at depth 24 and usually alpha at 32.
      pixels.push_back(word & 0xFFFFFF);
    }
  }
  std::free(image);
  return pixels;
}

}  // namespace quenlith::bench
