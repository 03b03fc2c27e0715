// A page's bytes as the embedded asset table holds them, for window tests that serve pages of their own.
#pragma once

#include <brotli/encode.h>

#include <string_view>
#include <vector>

namespace norvane_desktop::bridge::window_test {

inline std::vector<unsigned char> compressed(std::string_view plain) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(plain.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                        reinterpret_cast<const unsigned char*>(plain.data()), &size, out.data());
  out.resize(size);
  return out;
}

}  // namespace norvane_desktop::bridge::window_test
