#include "gui/platform/uWindowOpacity.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <xcb/xcb.h>

namespace {

xcb_atom_t OpacityAtom(xcb_connection_t* C) {
  static xcb_atom_t Atom = XCB_ATOM_NONE;
  if (Atom != XCB_ATOM_NONE) return Atom;
  const char* Name = "_NET_WM_WINDOW_OPACITY";
  if (xcb_intern_atom_reply_t* R = xcb_intern_atom_reply(C, xcb_intern_atom(C, 0, uint16_t(std::strlen(Name)), Name), nullptr)) {
    Atom = R->atom;
    free(R);
  }
  return Atom;
}

}  // namespace

void SetWindowOpacity(QWidget* Window, double Level) {
  Level = std::clamp(Level, 0.0, 1.0);
  Window->setWindowOpacity(Level);
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !Window->internalWinId()) return;
  auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* C = X11 ? X11->connection() : nullptr;
  if (!C) return;
  const xcb_atom_t Atom = OpacityAtom(C);
  if (Atom == XCB_ATOM_NONE) return;
  const uint32_t Value = uint32_t(Level * 0xFFFFFFFFu + 0.5);
  xcb_change_property(C, XCB_PROP_MODE_REPLACE, xcb_window_t(Window->internalWinId()), Atom, XCB_ATOM_CARDINAL, 32, 1,
                      &Value);
  xcb_flush(C);
}
