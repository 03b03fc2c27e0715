#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// Where the daemon finds its sidecar: next to the daemon executable, with the digest the manifest gives.
namespace norvane_desktop::development_sidecar {

struct Sidecar {
  std::filesystem::path path;
  // 64 lower-case hex digits, as the manifest writes them.
  std::string sha256;
  friend bool operator==(const Sidecar&, const Sidecar&) = default;
};

// The sidecar "cliproxyapi" beside `executable`, chosen from the embedded manifest for this build's
// platform; the code of `sidecar_manifest::artifact_for` when there is none. Nothing is read from disk.
std::expected<Sidecar, std::string> adjacent_to(const std::filesystem::path& executable);

// The same choice from another manifest text.
std::expected<Sidecar, std::string> adjacent_to_for_testing(const std::filesystem::path& executable,
                                                            std::string_view manifest_text);

}  // namespace norvane_desktop::development_sidecar
