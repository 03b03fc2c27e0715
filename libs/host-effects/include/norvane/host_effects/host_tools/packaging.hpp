#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "norvane/host_effects/host_tools.hpp"

// Making a Linux release: the installed tree from its four executables, the package from a tree, and the
// installation of a package into an application folder. Failures are short reasons for a person.
namespace norvane_desktop_host_effects::host_tools::packaging {

struct BundleInput {
  // "norvane-desktop", "norvaned", "norvane" and "cliproxyapi", each to the file to carry.
  std::map<std::string, std::filesystem::path> executables;
  std::string version;
  std::string revision;      // 40 lower-case hex digits
  std::string architecture;  // "x86_64" or "arm64"
  std::string distribution;  // "developer-id" or "controlled-trial"
  // An Ed25519 private key in a PEM file; without one the tree has no signature file.
  std::optional<std::filesystem::path> private_key{};
};

// Writes the tree (which must not exist yet): the executables, the metadata, the menu-entry mark, the
// installation record with every file's digest, and the signature file when a key is given.
std::expected<void, std::string> bundle(const BundleInput& input, const std::filesystem::path& tree);

struct Artifact {
  std::string filename{};
  std::string sha256{};
  std::uint64_t size = 0;
};

// Writes the package of a tree into `directory`, named as the release feed names it, and describes it. With
// a private key (an Ed25519 key in a PEM file) the package's detached signature is written beside it, named
// as the package with ".sig": the release host serves it at the package's address with ".sig". The signature
// states the tree's version and architecture and the package's file name, as the feed will list them.
std::expected<Artifact, std::string> archive(const std::filesystem::path& tree,
                                             const std::filesystem::path& directory,
                                             const std::optional<std::filesystem::path>& private_key = std::nullopt);

// Judges an unpacked tree before it is copied into place: nothing, or a short reason.
using TreeCheck = std::function<std::expected<void, std::string>(const std::filesystem::path& tree)>;

// Checks the package's detached signature with `key` (it must name the package by its own file name) and the
// package, unpacks it beside its place, has
// `verify` judge the unpacked tree, copies it into the application folder (its tree must not be there yet)
// and writes the user's menu entry in `data_home`/applications naming the tree's desktop executable, never
// through a link and replacing an old entry at once. Returns the tree.
std::expected<std::filesystem::path, std::string> install(const std::filesystem::path& package,
                                                          const std::filesystem::path& folder,
                                                          const std::filesystem::path& data_home,
                                                          const std::optional<ReleaseKey>& key,
                                                          const TreeCheck& verify);

}  // namespace norvane_desktop_host_effects::host_tools::packaging
