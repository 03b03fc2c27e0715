#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <optional>

// The web context every window's view shows its page in. It keeps what pages store, and its cache, in private
// folders under the storage folder it is given (made owner-only, as is whatever the engine left in them), or
// nothing on disk without one; it runs the engine's process sandbox where the sandbox can run here, probed
// once per process on a thread of its own; and it sends every connection the engine would open for the page
// to a proxy where nothing listens. Where OpenGL is drawn by the processor, the engine's accelerated
// renderers are switched off.
namespace norvane_desktop::bridge::gtk {

// Whether OpenGL would be drawn by the processor here (asked once per process); views then draw without
// hardware acceleration.
bool software_rendering();

// Starts what the first web context waits for (the sandbox's probe) and sets the engine's switches, as early
// as the display is open: the probe then runs while the toolkit and the shell set themselves up. Once per
// process; `new_web_context` does it too when it was not done.
void prepare_web_engine();

// A new web context with its own data manager; the caller owns the reference.
WebKitWebContext* new_web_context(const std::optional<std::filesystem::path>& storage);

}  // namespace norvane_desktop::bridge::gtk
