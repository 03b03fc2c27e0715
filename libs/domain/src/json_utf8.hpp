#pragma once

#include <cstddef>

// UTF-8 as the JSON readers take it. Internal to the domain library.
namespace norvane_domain::json::utf8 {

// The length of the well-formed UTF-8 sequence at p (its first byte 0x80 or above) before `end`, or 0: no
// overlong form, no surrogate, nothing above U+10FFFF, and no sequence cut short.
inline std::size_t sequence(const char* p, const char* end) {
  const auto at = [&](std::size_t i) -> unsigned { return static_cast<unsigned char>(p[i]); };
  const auto follows = [](unsigned byte) { return byte >= 0x80 && byte <= 0xbf; };
  const auto left = static_cast<std::size_t>(end - p);
  const unsigned first = at(0);
  if (first >= 0xc2 && first <= 0xdf) return left >= 2 && follows(at(1)) ? 2 : 0;
  if (first >= 0xe0 && first <= 0xef) {
    if (left < 3) return 0;
    const unsigned low = first == 0xe0 ? 0xa0 : 0x80;
    const unsigned high = first == 0xed ? 0x9f : 0xbf;
    return at(1) >= low && at(1) <= high && follows(at(2)) ? 3 : 0;
  }
  if (first >= 0xf0 && first <= 0xf4) {
    if (left < 4) return 0;
    const unsigned low = first == 0xf0 ? 0x90 : 0x80;
    const unsigned high = first == 0xf4 ? 0x8f : 0xbf;
    return at(1) >= low && at(1) <= high && follows(at(2)) && follows(at(3)) ? 4 : 0;
  }
  return 0;
}

}  // namespace norvane_domain::json::utf8
