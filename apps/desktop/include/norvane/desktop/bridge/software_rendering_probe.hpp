#pragma once

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

// Written out in this header alone, so that the bench's bare window, which links nothing of the desktop's,
// makes the desktop's rendering choice by the same question.
namespace norvane_desktop::bridge::gtk {

// Whether OpenGL would be drawn by the processor here: an X server without direct rendering (DRI3 or DRI2),
// as a virtual X server is, leaves Mesa only its software rasteriser. The engine's accelerated compositing
// then gains nothing: it costs the web process about 100 MB more and runs it through that rasteriser, in
// which it has crashed. Elsewhere (a Wayland session, an X server with direct rendering) the engine keeps
// its own choice. Asking the server costs nothing, unlike making a GL context, which loads the driver.
// Needs the display open.
inline bool probe_software_rendering() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* server = gdk_x11_display_get_xdisplay(display);
  int opcode = 0;
  int event = 0;
  int error = 0;
  return !XQueryExtension(server, "DRI3", &opcode, &event, &error) &&
         !XQueryExtension(server, "DRI2", &opcode, &event, &error);
}

}  // namespace norvane_desktop::bridge::gtk
