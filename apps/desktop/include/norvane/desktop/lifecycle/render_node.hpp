#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Whether the machine has a GPU the toolkit and the web engine could draw with, asked before the toolkit
// starts. Mesa reaches a GPU only through a DRM render node (/dev/dri/renderD*); with none that opens, every
// OpenGL or EGL display it makes is its software rasteriser, whose LLVM code generator and driver setting
// them up maps into the process (about 10 MiB of the desktop process's private memory, for nothing drawn).
namespace norvane_desktop::lifecycle::render_node {

// What is asked of the machine: the paths of its render nodes, and whether one opens for reading and writing.
struct Probe {
  std::function<std::vector<std::string>()> nodes;
  std::function<bool(const std::string& path)> opens;
};

// The render nodes under /dev/dri, opened as the engine would open them.
Probe system_probe();

// Whether any render node opens.
bool usable(const Probe& probe);

// One environment setting, applied without replacing a value the user set.
struct Setting {
  std::string_view name;
  std::string_view value;
};

// What keeps OpenGL out of the desktop process where no render node opens: the toolkit's own GL support
// (GDK_GL=disable: it would otherwise make a GLX context on opening the display, only to choose its
// visuals), and the engine's search for a render node to hand its web process, which makes an EGL display
// here to ask it (a device file named in advance is taken as it is). /dev/null is no GPU, so the web
// process finds none either, as on this machine. Where a render node opens, nothing: the defaults stay.
std::vector<Setting> settings(bool render_node_usable);

// Applies `settings(usable(probe))` to the environment. Called in main before the toolkit starts and before
// any thread reads the environment. The programs the desktop starts inherit the settings, as they would find
// no GPU here either.
void apply(const Probe& probe);

}  // namespace norvane_desktop::lifecycle::render_node
