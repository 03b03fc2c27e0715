// Build-time tool: decodes the application's icon at the window icon's size and writes it as a PNG of that
// size, so that the desktop, which gives every window the icon at its start, decodes a small image instead
// of scaling the full-size one down on its main loop.
//
// usage: window-icon <icon .png> <size> <output .png>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: window-icon <icon .png> <size> <output .png>\n", stderr);
    return 2;
  }
  const int size = std::atoi(argv[2]);
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in || in.bad() || png.empty() || size <= 0) {
    std::fprintf(stderr, "window-icon: cannot read %s\n", argv[1]);
    return 1;
  }
  // The same loader, at the same size, as the desktop used on the full-size image: the pixels stay the same.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return 1;
  gdk_pixbuf_loader_set_size(loader, size, size);
  GError* error = nullptr;
  const bool decoded =
      gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) && gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* icon = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  bool saved = false;
  if (icon != nullptr) saved = gdk_pixbuf_save(icon, argv[3], "png", &error, "compression", "9", nullptr);
  if (!saved) std::fprintf(stderr, "window-icon: %s\n", error != nullptr ? error->message : "the icon did not decode");
  if (error != nullptr) g_error_free(error);
  if (!decoded) gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  return saved ? 0 : 1;
}
