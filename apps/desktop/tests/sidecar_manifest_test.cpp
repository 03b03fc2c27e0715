#include "norvane/desktop/sidecar_manifest.hpp"

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>

#include <string>

#include "norvane/desktop/development_sidecar.hpp"
#include "norvane/domain/json/codec.hpp"

namespace norvane_desktop::sidecar_manifest {
namespace {

constexpr char commit[] = "0123456789abcdef0123456789abcdef01234567";
constexpr char digest[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// One artifact in the document's member order, with `replace` applied to its text.
std::string artifact_text(const std::string& os, const std::string& arch,
                          const std::pair<std::string, std::string>& replace = {}) {
  std::string text = std::string(R"({
      "target": "x86_64-unknown-linux-gnu",
      "os": ")") + os + R"(",
      "arch": ")" + arch + R"(",
      "binary_name": "cliproxyapi",
      "version": "8.0.48-norvane.1",
      "commit": ")" + commit + R"(",
      "built_at": "2026-10-31T00:00:00Z",
      "sha256": ")" + digest + R"(",
      "size": 103673984,
      "file_description": "ELF 64-bit LSB executable, x86-64",
      "dynamic_dependencies": ["libc.so.6"],
      "signature": {"kind": "adhoc", "team_identifier": null}
    })";
  if (!replace.first.empty()) {
    std::size_t at = text.find(replace.first);
    if (at != std::string::npos) text.replace(at, replace.first.size(), replace.second);
  }
  return text;
}

std::string manifest_text(const std::string& artifacts, bool development_only = false) {
  return std::string("{\n  \"schema\": \"norvane.desktop.cpa-artifacts/v1\",\n  \"development_only\": ") +
         (development_only ? "true" : "false") + ",\n  \"artifacts\": [" + artifacts + "]\n}\n";
}

std::string one_linux(const std::pair<std::string, std::string>& replace) {
  return manifest_text(artifact_text("linux", "x86_64", replace));
}

TEST(ArtifactForTest, ChoosesTheOneArtifactOfThePlatform) {
  const std::string text = manifest_text(artifact_text("macos", "x86_64") + "," + artifact_text("linux", "x86_64") +
                                         "," + artifact_text("linux", "aarch64"));
  auto artifact = artifact_for(text, "linux", "x86_64", false);
  ASSERT_TRUE(artifact.has_value()) << artifact.error();
  EXPECT_EQ(artifact->os, "linux");
  EXPECT_EQ(artifact->arch, "x86_64");
  EXPECT_EQ(artifact->sha256, digest);
  EXPECT_EQ(artifact->size, 103673984u);
  EXPECT_EQ(artifact->signature, (Signature{"adhoc", std::nullopt}));
}

TEST(ArtifactForTest, Table) {
  struct Case {
    const char* name;
    std::string text;
    bool allow_development;
    const char* code;  // null: accepted
  };
  const Case cases[] = {
      {"two matches, both valid",
       manifest_text(artifact_text("linux", "x86_64") + "," + artifact_text("linux", "x86_64")), false,
       "BUNDLED_CPA_TARGET_UNAVAILABLE"},
      {"two matches, the second invalid",
       manifest_text(artifact_text("linux", "x86_64") + "," +
                     artifact_text("linux", "x86_64", {"\"size\": 103673984", "\"size\": 0"})),
       false, "BUNDLED_CPA_TARGET_UNAVAILABLE"},
      {"another architecture only", manifest_text(artifact_text("linux", "aarch64")), false,
       "BUNDLED_CPA_TARGET_UNAVAILABLE"},
      {"os compared byte for byte", manifest_text(artifact_text("Linux", "x86_64")), false,
       "BUNDLED_CPA_TARGET_UNAVAILABLE"},
      {"no artifacts", manifest_text(""), false, "BUNDLED_CPA_TARGET_UNAVAILABLE"},
      {"upper-case digest", one_linux({"00112233", "00112233AABB"}), false, "BUNDLED_CPA_MANIFEST_INVALID"},
      {"short digest", one_linux({"00112233", "0011223"}), false, "BUNDLED_CPA_MANIFEST_INVALID"},
      {"upper-case commit", one_linux({"0123456789abcdef01", "0123456789ABCDEF01"}), false,
       "BUNDLED_CPA_MANIFEST_INVALID"},
      {"long commit", one_linux({"0123456789abcdef01", "0123456789abcdef012"}), false,
       "BUNDLED_CPA_MANIFEST_INVALID"},
      {"offset time", one_linux({"00:00:00Z", "00:00:00+00:00"}), false, "BUNDLED_CPA_MANIFEST_INVALID"},
      {"other binary name", one_linux({"\"cliproxyapi\"", "\"cliproxy\""}), false, "BUNDLED_CPA_MANIFEST_INVALID"},
      {"empty target", one_linux({"\"x86_64-unknown-linux-gnu\"", "\"\""}), false, "BUNDLED_CPA_MANIFEST_INVALID"},
      {"any target text", one_linux({"x86_64-unknown-linux-gnu", "anything"}), false, nullptr},
      {"no dependencies", one_linux({"[\"libc.so.6\"]", "[]"}), false, "BUNDLED_CPA_MANIFEST_INVALID"},
      {"adhoc without team member", one_linux({", \"team_identifier\": null", ""}), false, nullptr},
      {"adhoc with a team", one_linux({"null", "\"TEAM\""}), false, "BUNDLED_CPA_MANIFEST_INVALID"},
      {"developer-id with a team", one_linux({"\"adhoc\", \"team_identifier\": null", "\"developer-id\", \"team_identifier\": \"T1\""}),
       false, nullptr},
      {"developer-id with an empty team", one_linux({"\"adhoc\", \"team_identifier\": null", "\"developer-id\", \"team_identifier\": \"\""}),
       false, "BUNDLED_CPA_MANIFEST_INVALID"},
      {"other signature kind", one_linux({"\"adhoc\"", "\"none\""}), false, "BUNDLED_CPA_MANIFEST_INVALID"},
      {"development only", manifest_text(artifact_text("linux", "x86_64"), true), false,
       "BUNDLED_CPA_MANIFEST_INVALID"},
      {"development only, allowed", manifest_text(artifact_text("linux", "x86_64"), true), true, nullptr},
      {"unknown artifact member", one_linux({"\"os\":", "\"extra\": 1, \"os\":"}), false,
       "BUNDLED_CPA_MANIFEST_INVALID"},
      {"unknown signature member", one_linux({"\"kind\":", "\"extra\": 1, \"kind\":"}), false,
       "BUNDLED_CPA_MANIFEST_INVALID"},
      {"unknown manifest member", manifest_text(artifact_text("linux", "x86_64")).insert(1, "\"extra\": 1,"), false,
       "BUNDLED_CPA_MANIFEST_INVALID"},
      {"repeated member", one_linux({"\"version\":", "\"version\": \"1\", \"version\":"}), false,
       "BUNDLED_CPA_MANIFEST_INVALID"},
      {"trailing text", manifest_text(artifact_text("linux", "x86_64")) + "x", false, "BUNDLED_CPA_MANIFEST_INVALID"},
      {"trailing white space", manifest_text(artifact_text("linux", "x86_64")) + " \t\r\n", false, nullptr},
      {"other schema", std::string(R"({"schema":"norvane.desktop.cpa-artifacts/v2","development_only":false,)"
                                   R"("artifacts":[]})"),
       false, "BUNDLED_CPA_MANIFEST_INVALID"},
      {"positional form",
       std::string(R"(["norvane.desktop.cpa-artifacts/v1",false,[["t","linux","x86_64","cliproxyapi","1",")") +
           commit + R"(","2026-01-01T00:00:00Z",1,")" + digest + R"(","ELF",["libc.so.6"],["adhoc",null]]]])",
       false, nullptr},
      {"not json", "manifest", false, "BUNDLED_CPA_MANIFEST_INVALID"},
  };
  for (const Case& entry : cases) {
    auto artifact = artifact_for(entry.text, "linux", "x86_64", entry.allow_development);
    if (entry.code == nullptr) {
      EXPECT_TRUE(artifact.has_value()) << entry.name << ": " << artifact.error();
    } else {
      ASSERT_FALSE(artifact.has_value()) << entry.name;
      EXPECT_EQ(artifact.error(), entry.code) << entry.name;
    }
  }
}

TEST(EmbeddedManifestTest, ReadsAndHasNoSidecarForThisBuild) {
  auto manifest = codec::from_text<Manifest>(embedded_manifest());
  ASSERT_TRUE(manifest.has_value());
  EXPECT_EQ(manifest->schema, manifest_schema);
  EXPECT_FALSE(manifest->development_only);
  EXPECT_TRUE(embedded_manifest().ends_with("}\n"));
  EXPECT_THAT(artifact_for(embedded_manifest(), build_os, build_arch, false),
              FailedWith("BUNDLED_CPA_TARGET_UNAVAILABLE"));
  EXPECT_THAT(development_sidecar::adjacent_to("/opt/norvane/bin/norvaned"),
              FailedWith("BUNDLED_CPA_TARGET_UNAVAILABLE"));
}

TEST(AdjacentToTest, PlacesTheSidecarBesideTheExecutable) {
  const std::string text = manifest_text(artifact_text(std::string(build_os), std::string(build_arch)));
  auto sidecar = development_sidecar::adjacent_to_for_testing("/opt/norvane/bin/norvaned", text);
  ASSERT_TRUE(sidecar.has_value()) << sidecar.error();
  EXPECT_EQ(sidecar->path, std::filesystem::path("/opt/norvane/bin/cliproxyapi"));
  EXPECT_EQ(sidecar->sha256, digest);
}

}  // namespace
}  // namespace norvane_desktop::sidecar_manifest
