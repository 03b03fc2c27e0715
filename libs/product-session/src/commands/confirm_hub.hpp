#pragma once

// What the confirm hub's source files (confirm.cpp and its continuations) share.
#include <expected>
#include <string_view>

#include "norvane/product_session/failure.hpp"

namespace norvane_product_session::commands::confirm_hub {

template <class T>
using Result = std::expected<T, failure::DesktopFailure>;

// A failure the desktop itself names, by its code.
inline failure::DesktopFailure native(std::string_view code) { return failure::DesktopFailure::from(code); }

}  // namespace norvane_product_session::commands::confirm_hub
