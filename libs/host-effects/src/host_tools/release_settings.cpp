/*
 * Supplies the release key, origin, signing team and certificate file from configured values. In a
 * build with NORVANE_TEST_OVERRIDES, the environment can replace the key and origin and name a
 * certificate file; the signing team has no override. The environment is read again on each call.
 */
#include "release_settings.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"

namespace norvane_desktop_host_effects::host_tools {

namespace {

// A test build's override from the environment; none when unset or empty, and always none in a build
// without tests.
std::optional<std::string> test_override([[maybe_unused]] const char* name) {
#ifdef NORVANE_TEST_OVERRIDES
  if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0') return std::string(value);
#endif
  return std::nullopt;
}

// "https://" and a non-empty authority, with no path, query or fragment.
bool https_origin(std::string_view text) {
  constexpr std::string_view scheme = "https://";
  if (!text.starts_with(scheme) || text.size() == scheme.size()) return false;
  // A port passes, but even a single trailing slash is refused, as is "@", which would put user
  // information before the host.
  return text.find_first_of("/?#@ ", scheme.size()) == std::string_view::npos;
}

}  // namespace

std::optional<ReleaseKey> built_in_release_key() {
  if (const auto file = test_override("NORVANE_TEST_RELEASE_PUBLIC_KEY_FILE")) {
    // An unreadable file yields empty text for the parser; the configured key is not used in its
    // place.
    std::ifstream in(*file, std::ios::binary);
    return linux_package::public_key_from_pem(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  if (release_key_pem.empty()) return std::nullopt;
  return linux_package::public_key_from_pem(release_key_pem);
}

std::string release_origin() {
  // An override that is not a bare https origin is ignored, and the configured origin is returned.
  if (const auto origin = test_override("NORVANE_TEST_RELEASE_ORIGIN"); origin && https_origin(*origin))
    return *origin;
  return std::string(configured_release_origin);
}

std::optional<std::string> configured_signing_team() {
  if (configured_signing_team_text.empty()) return std::nullopt;
  return std::string(configured_signing_team_text);
}

// Without an override there is no file to name, so the answer is empty in every build without
// tests.
std::optional<std::filesystem::path> release_ca_file() {
  if (const auto file = test_override("NORVANE_TEST_RELEASE_CA_FILE")) return std::filesystem::path(*file);
  return std::nullopt;
}

}  // namespace norvane_desktop_host_effects::host_tools
