#pragma once

#include <span>

namespace norvane_desktop::bridge {

// The application's icon, a 1024 by 1024 RGBA PNG built into the executable; every window shows it.
std::span<const unsigned char> application_icon_png();

}  // namespace norvane_desktop::bridge
