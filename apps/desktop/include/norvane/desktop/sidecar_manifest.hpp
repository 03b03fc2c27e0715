#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"

// The sidecar artifact manifest compiled into the desktop: which sidecar build the daemon is to run on
// this machine, and the digest that file must have. The desktop never runs or reads the sidecar itself.
namespace norvane_desktop::sidecar_manifest {

namespace codec = norvane_domain::json::codec;

inline constexpr std::string_view manifest_schema = "norvane.desktop.cpa-artifacts/v1";

// The platform this desktop is built for, in the manifest's names. Fixed at build time, never detected.
#if defined(__linux__)
inline constexpr std::string_view build_os = "linux";
#elif defined(__APPLE__)
inline constexpr std::string_view build_os = "macos";
#else
inline constexpr std::string_view build_os = "unknown";
#endif
#if defined(__x86_64__)
inline constexpr std::string_view build_arch = "x86_64";
#elif defined(__aarch64__)
inline constexpr std::string_view build_arch = "aarch64";
#else
inline constexpr std::string_view build_arch = "unknown";
#endif

// The manifest this build ships with.
std::string_view embedded_manifest();

struct Signature {
  std::string kind;
  std::optional<std::string> team_identifier;
  friend bool operator==(const Signature&, const Signature&) = default;
};
NORVANE_JSON_RECORD(Signature, "Signature", codec::strict, codec::field("kind", &Signature::kind),
                    codec::field("team_identifier", &Signature::team_identifier).write_null());

struct Artifact {
  std::string target;
  std::string os;
  std::string arch;
  std::string binary_name;
  std::string version;
  std::string commit;
  std::string built_at;
  std::uint64_t size = 0;
  std::string sha256;
  std::string file_description;
  std::vector<std::string> dynamic_dependencies;
  Signature signature;
  friend bool operator==(const Artifact&, const Artifact&) = default;
};
NORVANE_JSON_RECORD(Artifact, "Artifact", codec::strict, codec::field("target", &Artifact::target),
                    codec::field("os", &Artifact::os), codec::field("arch", &Artifact::arch),
                    codec::field("binary_name", &Artifact::binary_name), codec::field("version", &Artifact::version),
                    codec::field("commit", &Artifact::commit), codec::field("built_at", &Artifact::built_at),
                    codec::field("size", &Artifact::size), codec::field("sha256", &Artifact::sha256),
                    codec::field("file_description", &Artifact::file_description),
                    codec::field("dynamic_dependencies", &Artifact::dynamic_dependencies),
                    codec::field("signature", &Artifact::signature));

struct Manifest {
  std::string schema;
  bool development_only = false;
  std::vector<Artifact> artifacts;
  friend bool operator==(const Manifest&, const Manifest&) = default;
};
NORVANE_JSON_RECORD(Manifest, "Manifest", codec::strict, codec::field("schema", &Manifest::schema),
                    codec::field("development_only", &Manifest::development_only),
                    codec::field("artifacts", &Manifest::artifacts));

// The one well-formed artifact for `os` and `arch` in the manifest text. "BUNDLED_CPA_TARGET_UNAVAILABLE"
// when none or more than one matches (an ambiguous manifest has no target); "BUNDLED_CPA_MANIFEST_INVALID"
// for a text that does not read, a wrong schema, a development manifest where none is allowed, or a
// matching artifact that fails its checks.
std::expected<Artifact, std::string> artifact_for(std::string_view manifest_text, std::string_view os,
                                                  std::string_view arch, bool allow_development);

}  // namespace norvane_desktop::sidecar_manifest
