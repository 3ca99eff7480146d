/*
 * Asks the X server whether a live window manager has announced itself, and answers true when
 * there is no X connection to ask or the build has no xcb. The check follows a property from the
 * root window to a second window, which must name itself in turn. Each request waits for its
 * reply, so a call costs up to three round trips.
 */
#include "WindowManager.h"

#include <QGuiApplication>
#include <QtGui/qtguiglobal.h>

#if QT_CONFIG(xcb) && defined(QUENLITH_HAVE_XCB_LIBRARY)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#endif

namespace quenlith {

#if QT_CONFIG(xcb) && defined(QUENLITH_HAVE_XCB_LIBRARY)
namespace {

// Replies from xcb are allocated with malloc and belong to the caller, so they need free, not
// delete.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  // The 1 asks only for an existing atom, so the question creates none. An error is dropped and
  // shows as a null reply.
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> Reply(
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return Reply ? Reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The window named by `window`'s property, if it holds one.
std::optional<xcb_window_t> WindowIn(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
  const std::unique_ptr<xcb_get_property_reply_t, FreeReply> Reply(xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
  // A window without the property still gets a reply, but with type XCB_ATOM_NONE.
  if (!Reply || Reply->type != XCB_ATOM_WINDOW || Reply->format != 32 || xcb_get_property_value_length(Reply.get()) < 4)
    return std::nullopt;
  return *static_cast<const xcb_window_t*>(xcb_get_property_value(Reply.get()));
}

}  // namespace
#endif

bool WindowManagerMayRun() {
#if QT_CONFIG(xcb) && defined(QUENLITH_HAVE_XCB_LIBRARY)
  const auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* Connection = X11 ? X11->connection() : nullptr;
  if (!Connection) return true;
  const xcb_setup_t* Setup = xcb_get_setup(Connection);
  const xcb_screen_iterator_t Screen = xcb_setup_roots_iterator(Setup);
  if (!Screen.rem) return true;
  const xcb_atom_t Check = Atom(Connection, "_NET_SUPPORTING_WM_CHECK");
  if (Check == XCB_ATOM_NONE) return false;  // never interned: no manager ever announced itself
  // A manager that ended can leave the root's property behind; a live one's window names itself.
  const auto Named = WindowIn(Connection, Screen.data->root, Check);
  // If the root names 0x400001 and that window is gone, the second lookup fails and comes back
  // empty, which does not equal 0x400001: false.
  return Named && WindowIn(Connection, *Named, Check) == Named;
#else
  return true;
#endif
}

}  // namespace quenlith
