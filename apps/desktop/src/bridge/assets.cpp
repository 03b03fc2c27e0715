/*
 * Serves Brotli-compressed assets from a table held in memory: a request path becomes a key, the
 * key selects an entry, and the entry is decompressed and returned with its MIME type. Lookup by
 * path falls back to HTML variants of the key and at last to the index page, so a page route
 * without a file of its own still gets the application's page. The table only views its entries,
 * which must outlive it. Failures are reported as short code texts.
 */
#include "norvane/desktop/bridge/assets.hpp"

#include <brotli/decode.h>

#include <array>

#include "norvane/domain/text/hex.hpp"

namespace norvane_desktop::bridge {
namespace {

constexpr std::string_view index_key = "/index.html";

// A `%` without two hex digits after it is kept as it stands: `%41` becomes `A`, while `%4` and
// `%zz` pass unchanged. Decoding happens once, so `%2541` gives `%41`. The result may hold
// arbitrary bytes, which is why asset_key_for_path repairs the UTF-8 afterwards.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = norvane_domain::text::hex_digit_value(text[i + 1]);
      const int low = norvane_domain::text::hex_digit_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Length of the valid UTF-8 sequence at `at`, or 0.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // Only the second byte's range depends on the lead. The narrower limits below exclude overlong
  // forms after E0 and F0, surrogates after ED, and values above U+10FFFF after F4.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Must come before the reads below, or a sequence cut off at the end would be read past the
  // view.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

std::string replace_invalid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8_sequence(text, at);
    if (length == 0) {
      // One replacement character, U+FFFD, stands for one bad byte, and the scan resumes at the
      // next byte. A cut-off `E2 82` therefore gives two of them.
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

}  // namespace

AssetTable::AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

const AssetEntry* AssetTable::find(std::string_view key) const {
  for (const AssetEntry& entry : entries_) {
    if (entry.path == key) {
      return &entry;
    }
  }
  return nullptr;
}

// Takes an exact key and has none of the fallbacks that serve gets through resolve.
std::expected<std::vector<unsigned char>, std::string> AssetTable::get(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (entry == nullptr) {
    return std::unexpected(std::string("ASSET_NOT_FOUND"));
  }
  return decompress(entry->compressed, entry->plain_size);
}

const AssetEntry* AssetTable::resolve(std::string_view request_path) const {
  const std::string key = asset_key_for_path(request_path);
  // For `/settings` the tries are `/settings`, `/settings.html` and `/settings/index.html`, then
  // the index page below. Null comes back only when the index page is absent too.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
    if (const AssetEntry* entry = find(candidate)) {
      return entry;
    }
  }
  return find(index_key);
}

std::expected<ServedAsset, std::string> AssetTable::serve(std::string_view request_path) const {
  const AssetEntry* entry = resolve(request_path);
  if (entry == nullptr) {
    return std::unexpected(std::string("ASSET_NOT_FOUND"));
  }
  auto bytes = decompress(entry->compressed, entry->plain_size);
  if (!bytes) {
    return std::unexpected(std::move(bytes).error());
  }
  ServedAsset served;
  // Key and type come from the entry found, not from the path asked for, because the bytes may be
  // those of a fallback page.
  served.key = std::string(entry->path);
  served.mime_type = std::string(mime_type_for(entry->path));
  served.bytes = std::move(*bytes);
  served.is_html = entry->path.ends_with(".html");
  return served;
}

// The key starts with a slash and loses one trailing slash: an empty path and `/` both give
// `/index.html`, and `/docs/` gives `/docs`. Decoding comes first, so an escaped slash is treated
// like a plain one.
std::string asset_key_for_path(std::string_view request_path) {
  std::string path = replace_invalid_utf8(percent_decode(request_path));
  if (path.ends_with('/')) {
    path.pop_back();
  }
  if (path.empty()) {
    path = "index.html";
  }
  if (!path.starts_with('/')) {
    path.insert(path.begin(), '/');
  }
  return path;
}

std::string_view mime_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> types{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".json", "application/json"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
  }};
  // The match is on the suffix and its case. `/data.json` does not end in `.js`, so the order of
  // the rows does not affect the result.
  for (const auto& [extension, type] : types) {
    if (key.ends_with(extension)) {
      return type;
    }
  }
  return "application/octet-stream";
}

std::expected<std::vector<unsigned char>, std::string> decompress(std::span<const unsigned char> compressed,
                                                                  std::size_t plain_size) {
  std::vector<unsigned char> plain(plain_size);
  // Goes in as the buffer's capacity and comes back as the number of bytes produced. A stream that
  // is too short still decodes with success, and only the comparison with plain_size catches it.
  std::size_t written = plain_size;
  // The buffer holds exactly the recorded size: a longer stream fails as needing more output.
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(compressed.size(), compressed.data(), &written, plain.data());
  if (result != BROTLI_DECODER_RESULT_SUCCESS || written != plain_size) {
    return std::unexpected(std::string("ASSET_CORRUPT"));
  }
  return plain;
}

}  // namespace norvane_desktop::bridge
