/*
 * Works out where the sidecar lies beside a given executable and pairs that path with the hash the
 * manifest lists for this build's system and architecture.
 */
#include "norvane/desktop/development_sidecar.hpp"

#include "norvane/desktop/sidecar_manifest.hpp"
#include "norvane/domain/try.hpp"

namespace norvane_desktop::development_sidecar {

namespace {

std::expected<Sidecar, std::string> place_next_to(const std::filesystem::path& executable,
                                                  std::string_view manifest_text) {
  sidecar_manifest::Artifact artifact = NORVANE_TRY(
      sidecar_manifest::artifact_for(manifest_text, sidecar_manifest::build_os, sidecar_manifest::build_arch, false));
  std::filesystem::path path = executable;
  // Swaps the last path component alone: "/opt/app/desktop" becomes "/opt/app/cliproxyapi". The
  // file is not opened or hashed here, so it may not exist.
  path.replace_filename("cliproxyapi");
  return Sidecar{std::move(path), std::move(artifact.sha256)};
}

}  // namespace

std::expected<Sidecar, std::string> adjacent_to_for_testing(const std::filesystem::path& executable,
                                                            std::string_view manifest_text) {
  return place_next_to(executable, manifest_text);
}

std::expected<Sidecar, std::string> adjacent_to(const std::filesystem::path& executable) {
  return place_next_to(executable, sidecar_manifest::embedded_manifest());
}

}  // namespace norvane_desktop::development_sidecar
