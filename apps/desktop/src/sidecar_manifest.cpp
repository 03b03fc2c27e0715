#include "norvane/desktop/sidecar_manifest.hpp"

#include <algorithm>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/hex.hpp"

namespace norvane_desktop::sidecar_manifest {

namespace {

constexpr char manifest_invalid[] = "BUNDLED_CPA_MANIFEST_INVALID";
constexpr char target_unavailable[] = "BUNDLED_CPA_TARGET_UNAVAILABLE";

// No sidecar is built for any platform yet: the daemon then starts without one.
constexpr std::string_view shipped_manifest =
    "{\n"
    "  \"schema\": \"norvane.desktop.cpa-artifacts/v1\",\n"
    "  \"development_only\": false,\n"
    "  \"artifacts\": []\n"
    "}\n";

bool signature_valid(const Signature& signature) {
  if (signature.kind == "developer-id") return signature.team_identifier && !signature.team_identifier->empty();
  if (signature.kind == "adhoc") return !signature.team_identifier;
  return false;
}

bool artifact_valid(const Artifact& artifact) {
  return !artifact.target.empty() && artifact.binary_name == "cliproxyapi" && !artifact.version.empty() &&
         norvane_domain::text::is_lower_hex_text(artifact.commit, 40) && artifact.built_at.ends_with('Z') && norvane_domain::text::is_lower_hex_text(artifact.sha256, 64) &&
         artifact.size != 0 && !artifact.file_description.empty() && !artifact.dynamic_dependencies.empty() &&
         signature_valid(artifact.signature);
}

}  // namespace

std::string_view embedded_manifest() { return shipped_manifest; }

std::expected<Artifact, std::string> artifact_for(std::string_view manifest_text, std::string_view os,
                                                  std::string_view arch, bool allow_development) {
  auto manifest = codec::from_text<Manifest>(manifest_text, norvane_domain::json::ParseOptions{.max_depth = 8});
  if (!manifest || manifest->schema != manifest_schema) return std::unexpected(manifest_invalid);
  if (manifest->development_only && !allow_development) return std::unexpected(manifest_invalid);
  const Artifact* chosen = nullptr;
  for (const Artifact& artifact : manifest->artifacts) {
    if (artifact.os != os || artifact.arch != arch) continue;
    if (chosen != nullptr) return std::unexpected(target_unavailable);
    chosen = &artifact;
  }
  if (chosen == nullptr) return std::unexpected(target_unavailable);
  if (!artifact_valid(*chosen)) return std::unexpected(manifest_invalid);
  return *chosen;
}

}  // namespace norvane_desktop::sidecar_manifest

namespace norvane_desktop::sidecar_manifest {
NORVANE_JSON_DEFINE(Signature);
NORVANE_JSON_DEFINE(Artifact);
NORVANE_JSON_DEFINE(Manifest);
}  // namespace norvane_desktop::sidecar_manifest
