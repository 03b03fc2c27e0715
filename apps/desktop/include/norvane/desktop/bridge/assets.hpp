#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The front end travels inside the executable: each file one Brotli stream under its absolute path,
// decompressed again on every request.
namespace norvane_desktop::bridge {

struct AssetEntry {
  std::string_view path;
  std::span<const unsigned char> compressed;
  std::size_t plain_size = 0;
};

struct ServedAsset {
  std::string key;
  std::string mime_type;
  std::vector<unsigned char> bytes;
  bool is_html = false;
};

class AssetTable {
 public:
  explicit AssetTable(std::span<const AssetEntry> entries);

  std::span<const AssetEntry> entries() const { return entries_; }
  const AssetEntry* find(std::string_view key) const;

  // The plain bytes of one entry; "ASSET_NOT_FOUND" or "ASSET_CORRUPT".
  std::expected<std::vector<unsigned char>, std::string> get(std::string_view key) const;

  // The entry a request path is served from: the path itself, then with ".html", then with
  // "/index.html", and finally "/index.html". None only when the table has no index page.
  const AssetEntry* resolve(std::string_view request_path) const;

  // What the page gets for a request path, decompressed.
  std::expected<ServedAsset, std::string> serve(std::string_view request_path) const;

 private:
  std::span<const AssetEntry> entries_;
};

// The front end built into this executable.
const AssetTable& embedded_assets();

// Percent-decodes a URL path (invalid UTF-8 becomes U+FFFD), drops one trailing "/", maps the empty path
// to "index.html" and makes the result absolute.
std::string asset_key_for_path(std::string_view request_path);

std::string_view mime_type_for(std::string_view key);

// One complete Brotli stream into its plain bytes, refusing output beyond `plain_size`.
std::expected<std::vector<unsigned char>, std::string> decompress(std::span<const unsigned char> compressed,
                                                                  std::size_t plain_size);

}  // namespace norvane_desktop::bridge
