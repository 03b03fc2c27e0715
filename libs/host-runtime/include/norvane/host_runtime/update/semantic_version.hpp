#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Semantic Versioning 2.0.0 in its strict form, ordered with the build metadata as the last tie-breaker, so
// that two different version texts never rank equal. The update pipeline orders releases with it.
namespace norvane_host_runtime::releases {

class SemanticVersion {
 public:
  // Three dot-separated numbers without leading zeros, each within 64 bits; then optionally "-" and a
  // pre-release, then optionally "+" and build metadata, both of dot-separated non-empty identifiers of ASCII
  // letters, digits and "-" (numeric pre-release identifiers without leading zeros). Nothing else around it.
  static std::optional<SemanticVersion> parse(std::string_view text);

  std::uint64_t major() const { return major_; }
  std::uint64_t minor() const { return minor_; }
  std::uint64_t patch() const { return patch_; }
  // Without their leading "-" and "+"; empty when absent.
  const std::string& pre_release() const { return pre_release_; }
  const std::string& build() const { return build_; }

  // Major, minor, patch; then the pre-release (none above any); then the build metadata (none below any,
  // numeric identifiers by value and, at equal value, fewer leading zeros first).
  friend std::strong_ordering operator<=>(const SemanticVersion& left, const SemanticVersion& right);
  friend bool operator==(const SemanticVersion& left, const SemanticVersion& right) {
    return (left <=> right) == std::strong_ordering::equal;
  }

 private:
  std::uint64_t major_ = 0;
  std::uint64_t minor_ = 0;
  std::uint64_t patch_ = 0;
  std::string pre_release_;
  std::string build_;
};

}  // namespace norvane_host_runtime::releases
