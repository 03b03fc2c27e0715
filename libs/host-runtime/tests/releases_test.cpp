/*
 * Checks which release feeds are accepted, which update is offered to a running version, and what
 * can be done with the release that is offered. Small builders produce a valid feed, and a case
 * then alters it to bring one rule into play. Feed cases travel as JSON: the struct is changed,
 * written as compact text, perhaps edited as text, and parsed. The update cases hand structs
 * straight to desktop_update, while release_fixture runs both stages to get a release for the last
 * tests. The builders' artifact order matters, because the accessors rely on the desktop package
 * coming first and the standalone one last.
 */
#include "norvane/host_runtime/update/releases.hpp"

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/domain/json/codec.hpp"

namespace norvane_host_runtime::releases {
namespace {

namespace json_codec = norvane_domain::json::codec;

// 64 lower-case hexadecimal digits, the form a digest must have. Cases that need a bad digest
// alter this one.
constexpr std::string_view feed_digest = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr std::string_view feed_revision = "a1b2c3d4e5f6";
// A size no other number of the fixture shares, so that text edits find it.
constexpr std::uint64_t feed_size = 4242;

// Twelve digits and the closing zero byte fill the 13 bytes exactly. Zero padding keeps the length
// constant: 10 becomes 00000000000a.
std::string twelve_hex(unsigned number) {
  char text[13];
  std::snprintf(text, sizeof text, "%012x", number);
  return text;
}

// Joins the parts in the order the parser expects. The platform's name part brings its own dashes
// and the extension its own dot, so after the leading name the result reads
// 0.6.0-a1b2c3d4e5f6-linux-x86_64-trial.tar.gz. Nothing is checked here, so the cases can also
// build names that must be refused.
std::string desktop_filename(std::string_view version, std::string_view architecture, std::string_view word,
                             const DesktopFeedPlatform& platform, std::string_view revision = feed_revision) {
  std::string name = "Norvane-";
  name.append(version).append("-").append(revision).append(platform.name_platform).append(architecture);
  name.append("-").append(word).append(platform.name_extension);
  return name;
}

// Distribution and file name have to agree: developer-id packages carry that word and others get
// "trial". Because the builder keeps the two in step, a case that wants a mismatch changes one
// field afterwards.
DesktopArtifact desktop_artifact(std::string_view version, const DesktopFeedPlatform& platform,
                                 std::string_view architecture = "x86_64",
                                 std::string_view distribution = "self-signed",
                                 std::string_view revision = feed_revision) {
  std::string_view word = distribution == "developer-id" ? "developer-id" : "trial";
  return DesktopArtifact{
      std::string(platform.platform), std::string(architecture),
      std::string(platform.format),   std::string(platform.minimum_os),
      std::string(distribution),      desktop_filename(version, architecture, word, platform, revision),
      std::string(feed_digest),       feed_size};
}

// The sizes 77 and 5 differ from feed_size, so a text edit that looks for the desktop package's
// size cannot land here. The manifest name is the package name with .json added, a relation the
// parser enforces.
StandaloneArtifact standalone_artifact(std::string_view version) {
  std::string name = "norvane-";
  name.append(version).append("-").append(feed_revision).append("-aarch64-unknown-linux-gnu.tar.gz");
  return StandaloneArtifact{"Linux",
                            "aarch64",
                            "aarch64-unknown-linux-gnu",
                            "tar.gz",
                            "unsigned",
                            name,
                            std::string(feed_digest),
                            77,
                            name + ".json",
                            std::string(feed_digest),
                            5};
}

// Fills in a publication time and notes in both languages, all acceptable, so callers only vary
// the version, the channel and the artifacts.
WebsiteReleaseV2 feed_release(std::string_view version, std::string_view channel,
                              std::vector<ReleaseArtifactV2> artifacts) {
  return WebsiteReleaseV2{std::string(version), std::string(channel), "2026-12-01T10:00:00Z",
                          ReleaseNotes{"\xE4\xBF\xAE\xE5\xA4\x8D", "Fixes"}, std::move(artifacts)};
}

// One stable release with an x86_64 desktop package and a standalone package.
WebsiteReleasesV2 feed_fixture(const DesktopFeedPlatform& platform) {
  return WebsiteReleasesV2{
      std::string(feed_schema),
      {feed_release("0.6.0", "stable", {desktop_artifact("0.6.0", platform), standalone_artifact("0.6.0")})}};
}

// Relies on the first artifact being a desktop package; std::get throws if the variant holds the
// other kind.
DesktopArtifact& first_desktop(WebsiteReleasesV2& feed) {
  return std::get<DesktopArtifact>(feed.releases.front().artifacts.front());
}
// Relies on the last artifact being the standalone package, so a case that appends another
// artifact must not use this afterwards.
StandaloneArtifact& first_standalone(WebsiteReleasesV2& feed) {
  return std::get<StandaloneArtifact>(feed.releases.front().artifacts.back());
}

// Changes the first match only. A missing match is a test failure, which stops an edit from
// silently doing nothing and leaving a valid document behind. ASSERT_NE returns from this function
// alone, and it needs the void return type.
void replace_once(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << text;
  text.replace(at, from.size(), to);
}

// Spelled as the compact writer puts it, without a space after the colon. The opening quote keeps
// it from matching the end of manifest_size.
const std::string size_member = "\"size\":" + std::to_string(feed_size);

// One row of the table. Either function may be empty, which means that step is skipped; a change
// works on the struct, an edit on the text written from it.
struct FeedCase {
  std::string name;
  std::function<void(WebsiteReleasesV2&, const DesktopFeedPlatform&)> change;
  std::function<void(std::string&)> edit_text;  // applied to the compact text after `change`
  bool accepted;
};

std::vector<FeedCase> feed_cases() {
  using Feed = WebsiteReleasesV2;
  using Platform = DesktopFeedPlatform;
  // Versions run from 1.0.0 upwards and are all different, so the 65th release, 1.0.64, can be
  // refused for the count alone and not as a duplicate.
  auto releases_of = [](unsigned count) {
    return [count](Feed& feed, const Platform& platform) {
      feed.releases.clear();
      for (unsigned i = 0; i < count; ++i) {
        std::string version = "1.0." + std::to_string(i);
        feed.releases.push_back(feed_release(version, "stable", {desktop_artifact(version, platform)}));
      }
    };
  };
  // A different revision in each file name keeps the names unique, because a repeated name is
  // refused by itself. The count is then the only thing that varies between 16 and 17.
  auto artifacts_of = [](unsigned count) {
    return [count](Feed& feed, const Platform& platform) {
      auto& artifacts = feed.releases.front().artifacts;
      artifacts.clear();
      for (unsigned i = 0; i < count; ++i) {
        artifacts.push_back(desktop_artifact("0.6.0", platform, "x86_64", "self-signed", twelve_hex(i)));
      }
    };
  };
  // Adds a second release beside 0.6.0, with a file name that matches its version. That leaves the
  // version and the channel as the possible reasons for a refusal. The limits are exact: "1.0.0-"
  // is 6 bytes, so 58 letters give 64 and 59 give 65.
  auto with_version = [](std::string version, std::string channel) {
    return [version, channel](Feed& feed, const Platform& platform) {
      feed.releases.push_back(feed_release(version, channel, {desktop_artifact(version, platform)}));
    };
  };
  // Adapts a change of one artifact to the signature the table wants. The change is captured by
  // value, because these functions outlive the call that builds the table.
  auto desktop_change = [](std::function<void(DesktopArtifact&, const Platform&)> change) {
    return [change](Feed& feed, const Platform& platform) { change(first_desktop(feed), platform); };
  };
  auto standalone_change = [](std::function<void(StandaloneArtifact&)> change) {
    return [change](Feed& feed, const Platform&) { change(first_standalone(feed)); };
  };
  // For documents the structs cannot express, such as a fractional or negative size, a repeated
  // member or a missing one.
  auto text_edit = [](std::string from, std::string to) {
    return [from, to](std::string& text) { replace_once(text, from, to); };
  };
  // Puts other digits in the file name only, since the artifact has no separate field for its
  // revision.
  auto revision = [](std::string digits) {
    return [digits](DesktopArtifact& artifact, const Platform& platform) {
      artifact.filename = desktop_filename("0.6.0", "x86_64", "trial", platform, digits);
    };
  };
  // Sets only the desktop package's size. The accepted range runs from 1 to 2147483648, both
  // included.
  auto size = [](std::uint64_t value) {
    return [value](DesktopArtifact& artifact, const Platform&) { artifact.size = value; };
  };
  // The four white space characters JSON allows. Its row copies the string into the function, as
  // the local is gone when the row runs.
  const std::string white = " \t\r\n";
  return {
      {"the fixture", {}, {}, true},
      {"an empty list of releases", [](Feed& feed, const Platform&) { feed.releases.clear(); }, {}, true},
      {"another schema",
       [](Feed& feed, const Platform&) { feed.schema = "norvane.website.releases/v1"; },
       {},
       false},
      {"64 releases", releases_of(64), {}, true},
      {"65 releases", releases_of(65), {}, false},
      {"two releases 0.6.0", with_version("0.6.0", "preview"), {}, false},
      {"0.6.0 and a preview 0.6.0-rc.1", with_version("0.6.0-rc.1", "preview"), {}, true},
      {"a stable 0.6.0-rc.1", with_version("0.6.0-rc.1", "stable"), {}, false},
      {"a channel other than stable or preview", with_version("0.7.0", "beta"), {}, false},
      {"a version that is not a version", with_version("0.7", "preview"), {}, false},
      {"a version of 64 bytes", with_version("1.0.0-" + std::string(58, 'a'), "preview"), {}, true},
      {"a version of 65 bytes", with_version("1.0.0-" + std::string(59, 'a'), "preview"), {}, false},
      {"a version with build metadata", with_version("1.2.0+5", "stable"), {}, false},
      {"published_at of 0 bytes",
       [](Feed& feed, const Platform&) { feed.releases.front().published_at.clear(); },
       {},
       false},
      {"published_at of 64 bytes",
       [](Feed& feed, const Platform&) { feed.releases.front().published_at = std::string(64, '?'); },
       {},
       true},
      {"published_at of 65 bytes",
       [](Feed& feed, const Platform&) { feed.releases.front().published_at = std::string(65, '?'); },
       {},
       false},
      {"notes of spaces and line feeds",
       [](Feed& feed, const Platform&) { feed.releases.front().notes.en = "  \n \n"; },
       {},
       false},
      {"notes of an ideographic space",
       [](Feed& feed, const Platform&) { feed.releases.front().notes.zh = "\xE3\x80\x80"; },
       {},
       false},
      {"empty notes", [](Feed& feed, const Platform&) { feed.releases.front().notes.zh.clear(); }, {}, false},
      {"notes of 65,536 bytes",
       [](Feed& feed, const Platform&) {
         // Both languages are at the limit together, so the 65,536 bytes count for each one and
         // not for the sum.
         feed.releases.front().notes = {std::string(65536, 'z'), std::string(65536, 'e')};
       },
       {},
       true},
      {"notes of 65,537 bytes",
       [](Feed& feed, const Platform&) { feed.releases.front().notes.en = std::string(65537, 'e'); },
       {},
       false},
      {"no artifact", artifacts_of(0), {}, false},
      {"16 artifacts", artifacts_of(16), {}, true},
      {"17 artifacts", artifacts_of(17), {}, false},
      {"minimum_os 14.0",
       desktop_change([](DesktopArtifact& a, const Platform&) { a.minimum_os = "14.0"; }),
       {},
       false},
      {"format DMG",
       desktop_change([](DesktopArtifact& a, const Platform&) { a.format = "DMG"; }),
       {},
       false},
      {"platform macos",
       desktop_change([](DesktopArtifact& a, const Platform&) { a.platform = "macos"; }),
       {},
       false},
      {"architecture aarch64 on a desktop package",
       desktop_change(
           [](DesktopArtifact& a, const Platform& p) { a = desktop_artifact("0.6.0", p, "aarch64"); }),
       {},
       false},
      {"an arm64 developer-id package",
       desktop_change([](DesktopArtifact& a, const Platform& p) {
         // The builder gives the name the matching word and architecture, so this row shows that
         // arm64 and developer-id are accepted together.
         a = desktop_artifact("0.6.0", p, "arm64", "developer-id");
       }),
       {},
       true},
      {"distribution unsigned on a desktop package",
       desktop_change([](DesktopArtifact& a, const Platform&) { a.distribution = "unsigned"; }),
       {},
       false},
      {"a revision of 11 digits", desktop_change(revision("a1b2c3d4e5f")), {}, false},
      {"a revision of 13 digits", desktop_change(revision("a1b2c3d4e5f60")), {}, false},
      {"a revision with an upper-case digit", desktop_change(revision("a1b2c3d4E5f6")), {}, false},
      {"a revision with a letter past f", desktop_change(revision("a1b2c3d4g5f6")), {}, false},
      {"a self-signed package named developer-id",
       desktop_change([](DesktopArtifact& a, const Platform& p) {
         // The distribution stays self-signed, so the name contradicts the field. The next row has
         // the contradiction the other way round.
         a.filename = desktop_filename("0.6.0", "x86_64", "developer-id", p);
       }),
       {},
       false},
      {"a developer-id package named trial",
       desktop_change([](DesktopArtifact& a, const Platform&) { a.distribution = "developer-id"; }),
       {},
       false},
      {"a file name of another version",
       desktop_change([](DesktopArtifact& a, const Platform& p) {
         // The release remains 0.6.0, so the version inside the name has to be compared with the
         // release that lists it.
         a.filename = desktop_filename("0.6.1", "x86_64", "trial", p);
       }),
       {},
       false},
      {"a file name of another architecture",
       desktop_change([](DesktopArtifact& a, const Platform& p) {
         // The architecture field remains x86_64. The name is well formed and wrong only in
         // relation to that field.
         a.filename = desktop_filename("0.6.0", "arm64", "trial", p);
       }),
       {},
       false},
      {"a digest in upper case",
       desktop_change([](DesktopArtifact& a, const Platform&) { a.sha256[0] = 'A'; }),
       {},
       false},
      {"a standalone manifest name that is not the file name and .json",
       standalone_change([](StandaloneArtifact& a) { a.manifest_filename = a.filename + ".JSON"; }),
       {},
       false},
      {"a standalone target that does not match its architecture",
       standalone_change([](StandaloneArtifact& a) { a.architecture = "x86_64"; }),
       {},
       false},
      {"a standalone package signed",
       standalone_change([](StandaloneArtifact& a) { a.distribution = "self-signed"; }),
       {},
       false},
      {"a standalone manifest of size 0",
       standalone_change([](StandaloneArtifact& a) { a.manifest_size = 0; }),
       {},
       false},
      {"the same file name twice",
       [](Feed& feed, const Platform& platform) {
         // Equal to the artifact already in first place, and therefore valid alone; only the
         // repeated name is wrong.
         feed.releases.front().artifacts.push_back(desktop_artifact("0.6.0", platform));
       },
       {},
       false},
      {"size 0", desktop_change(size(0)), {}, false},
      {"size 2,147,483,648", desktop_change(size(2147483648)), {}, true},
      {"size 2,147,483,649", desktop_change(size(2147483649)), {}, false},
      {"size 12.0", {}, text_edit(size_member, "\"size\":12.0"), false},
      {"size -1", {}, text_edit(size_member, "\"size\":-1"), false},
      {"size as text", {}, text_edit(size_member, "\"size\":\"12\""), false},
      {"a member url beside the artifact's",
       {},
       text_edit(size_member, size_member + ",\"url\":\"https://x\""),
       false},
      {"a member beside the document's", {}, text_edit("{\"schema\"", "{\"extra\":1,\"schema\""), false},
      {"a repeated member", {}, text_edit(size_member, size_member + "," + size_member), false},
      {"a null member",
       {},
       text_edit("\"published_at\":\"2026-12-01T10:00:00Z\"", "\"published_at\":null"),
       false},
      {"a missing kind", {}, text_edit("\"kind\":\"desktop\",", ""), false},
      {"a second kind", {}, text_edit(size_member, size_member + ",\"kind\":\"desktop\""), false},
      {"an unknown kind", {}, text_edit("\"kind\":\"desktop\"", "\"kind\":\"server\""), false},
      {"kind after the other members",
       {},
       [](std::string& text) {
         // Moves the kind behind the size in two steps. In an object the order of members does not
         // matter, so this is accepted, unlike the array form tested further down.
         replace_once(text, "\"kind\":\"desktop\",", "");
         replace_once(text, size_member, size_member + ",\"kind\":\"desktop\"");
       },
       true},
      {"text after the closing brace", {}, [](std::string& text) { text += " {}"; }, false},
      {"white space after the closing brace", {}, [white](std::string& text) { text += white; }, true},
  };
}

// A refusal must carry the one error catalog_invalid, whichever rule was broken, so callers cannot
// learn the rule from it.
TEST(ReleaseFeedTest, AcceptsOnlyDocumentsThatKeepEveryRule) {
  // Every row runs on both platforms, which is why the changes take the platform as an argument
  // and do not spell out names.
  for (const DesktopFeedPlatform* platform : {&linux_desktop_feed, &macos_desktop_feed}) {
    for (const FeedCase& row : feed_cases()) {
      // Made anew for each row, since changes modify the feed in place.
      WebsiteReleasesV2 feed = feed_fixture(*platform);
      // An empty function has to be skipped; calling one throws std::bad_function_call.
      if (row.change) row.change(feed, *platform);
      std::string body = json_codec::to_compact(feed);
      if (row.edit_text) row.edit_text(body);
      auto parsed = WebsiteReleasesV2::parse(body, *platform);
      EXPECT_EQ(parsed.has_value(), row.accepted) << row.name << " (" << platform->platform << ")";
      if (!parsed) {
        EXPECT_EQ(parsed.error(), catalog_invalid) << row.name;
      } else if (!row.edit_text) {
        // Parsing must give back the same feed that was written. After a text edit the struct no
        // longer describes the document, so those rows are judged on acceptance only.
        EXPECT_EQ(*parsed, feed) << row.name;
      }
    }
  }
}

// Each build reads the feed of its own platform: the other platform's desktop packages are refused.
TEST(ReleaseFeedTest, RefusesTheOtherPlatformsDesktopPackages) {
  std::string linux_body = json_codec::to_compact(feed_fixture(linux_desktop_feed));
  std::string macos_body = json_codec::to_compact(feed_fixture(macos_desktop_feed));
  // Confirms that the two bodies really differ in their desktop package names before the refusals
  // below are read as a matter of platform. The Linux standalone package is in both bodies and is
  // accepted with either table.
  EXPECT_NE(linux_body.find("Norvane-0.6.0-a1b2c3d4e5f6-linux-x86_64-trial.tar.gz"), std::string::npos);
  EXPECT_NE(macos_body.find("Norvane-0.6.0-a1b2c3d4e5f6-macos-x86_64-trial.dmg"), std::string::npos);
  EXPECT_TRUE(WebsiteReleasesV2::parse(linux_body, linux_desktop_feed).has_value());
  EXPECT_TRUE(WebsiteReleasesV2::parse(macos_body, macos_desktop_feed).has_value());
  EXPECT_THAT(WebsiteReleasesV2::parse(macos_body, linux_desktop_feed), FailedWith(catalog_invalid));
  EXPECT_THAT(WebsiteReleasesV2::parse(linux_body, macos_desktop_feed), FailedWith(catalog_invalid));
  // The build's own table is the default.
  EXPECT_TRUE(WebsiteReleasesV2::parse(json_codec::to_compact(feed_fixture(build_desktop_feed))).has_value());
}

TEST(ReleaseFeedTest, TestsTheBodyLengthBeforeDecoding) {
  std::string document = json_codec::to_compact(feed_fixture(linux_desktop_feed));
  // Blanks after the document are legal, so padding changes the length and nothing else. At
  // exactly 1048576 bytes the body is accepted, and one more blank makes it too long.
  std::string full = document + std::string(1048576 - document.size(), ' ');
  ASSERT_EQ(full.size(), 1048576u);
  EXPECT_TRUE(WebsiteReleasesV2::parse(full, linux_desktop_feed).has_value());
  EXPECT_THAT(WebsiteReleasesV2::parse(full + " ", linux_desktop_feed), FailedWith(catalog_invalid));
  // An empty body is an ordinary refusal with the same error as a malformed one.
  EXPECT_THAT(WebsiteReleasesV2::parse("", linux_desktop_feed), FailedWith(catalog_invalid));
}

TEST(ReleaseFeedTest, ReadsTheArrayFormWithTheKindFirst) {
  const std::string name = desktop_filename("0.6.0", "x86_64", "trial", linux_desktop_feed);
  // Position replaces the member names here, and the kind leads because it decides how the
  // remaining values are read.
  const std::string artifact =
      "[\"desktop\",\"Linux\",\"x86_64\",\"tar.gz\",\"debian-12\",\"self-signed\",\"" + name + "\",\"" +
      std::string(feed_digest) + "\",1]";
  // The document is an object while the release and its notes are arrays, so the two forms may be
  // mixed at different levels.
  auto document = [&](std::string artifact_text) {
    return "{\"schema\":\"norvane.website.releases/"
           "v2\",\"releases\":[[\"0.6.0\",\"stable\",\"x\",[\"zh\",\"en\"],[" +
           artifact_text + "]]]}";
  };
  auto parsed = WebsiteReleasesV2::parse(document(artifact), linux_desktop_feed);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(std::get<DesktopArtifact>(parsed->releases.front().artifacts.front()).filename, name);
  // The same values with the kind moved to the end. Without names, a kind in last place cannot be
  // recognised, so the document is refused.
  std::string kind_last = artifact;
  replace_once(kind_last, "[\"desktop\",", "[");
  // size() - 1 is the position of the closing bracket, so the text goes in just before it.
  kind_last.insert(kind_last.size() - 1, ",\"desktop\"");
  EXPECT_FALSE(WebsiteReleasesV2::parse(document(kind_last), linux_desktop_feed).has_value());
}

TEST(SizedDigestTest, AppliesTheNameDigestAndSizeRules) {
  const std::string digest(feed_digest);
  // One call of sized_digest and its answer. The function takes a name, a digest and a size, and
  // is true only when all three are acceptable.
  struct Row {
    std::string name;
    std::string sha256;
    std::uint64_t size;
    bool valid;
  };
  // Each refused row breaks a single rule and keeps the other two values valid. A name has 1 to
  // 240 bytes, and a plus sign, a space, a slash or a byte outside ASCII spoils it. A digest of 63
  // or 65 digits fails, as does one with upper-case letters. The size limits are those of the
  // feed.
  const std::vector<Row> rows = {
      {"Norvane-0.6.0_x.dmg", digest, 1, true},
      {std::string(240, 'a'), digest, 2147483648, true},
      {std::string(241, 'a'), digest, 1, false},
      {"", digest, 1, false},
      {"a+b", digest, 1, false},
      {"a b", digest, 1, false},
      {"a/b", digest, 1, false},
      {"\xC3\xA9", digest, 1, false},
      {"a", digest.substr(1), 1, false},
      {"a", digest + "0", 1, false},
      {"a", "0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef", 1, false},
      {"a", digest, 0, false},
      {"a", digest, 2147483649, false},
  };
  for (const Row& row : rows) EXPECT_EQ(sized_digest(row.name, row.sha256, row.size), row.valid) << row.name;
}

// Builds the feed without parsing it, so that desktop_update can also be given a release the
// parser would have refused, such as version 0.7.
WebsiteReleasesV2 update_feed(std::vector<WebsiteReleaseV2> releases) {
  return WebsiteReleasesV2{std::string(feed_schema), std::move(releases)};
}

// Adds one desktop package for each architecture, then a standalone package. The standalone one is
// there in each release to show that it does not count as a desktop update.
WebsiteReleaseV2 stable_with(std::string_view version, std::vector<std::string_view> architectures) {
  std::vector<ReleaseArtifactV2> artifacts;
  for (std::string_view architecture : architectures) {
    artifacts.push_back(desktop_artifact(version, linux_desktop_feed, architecture));
  }
  artifacts.push_back(standalone_artifact(version));
  return feed_release(version, "stable", std::move(artifacts));
}

// A stable release with both a developer-id and a self-signed x86_64 package.
WebsiteReleaseV2 ambiguous_release(std::string_view version) {
  // The two file names differ, in "developer-id" and "trial", so this is no repeated name. What
  // makes it ambiguous is that two packages fit the same architecture.
  return feed_release(version, "stable",
                      {desktop_artifact(version, linux_desktop_feed, "x86_64", "developer-id"),
                       desktop_artifact(version, linux_desktop_feed, "x86_64", "self-signed")});
}

TEST(DesktopUpdateTest, ChoosesTheHighestQualifyingStableRelease) {
  // The expectation has three outcomes: an error, success with nothing to offer, or the version
  // offered.
  struct Row {
    std::string name;
    std::string running;
    std::vector<WebsiteReleaseV2> releases;
    Result<std::optional<std::string>> expected;  // the version offered
  };
  // Releases are taken in list order, and one is examined only if it is above both the running
  // version and the candidate so far. From 0.5.3, the list 0.6.0 then ambiguous 0.7.0 fails,
  // because 0.7.0 beats the candidate 0.6.0. With 0.8.0 in front, 0.7.0 is passed over and its
  // ambiguity does no harm. A newer release without a package for the architecture does not become
  // the candidate, so an older one can still win.
  const std::vector<Row> rows = {
      {"no release", "0.5.3", {}, std::optional<std::string>()},
      {"only a newer preview",
       "0.5.3",
       {feed_release("0.7.0", "preview", {desktop_artifact("0.7.0", linux_desktop_feed)})},
       std::optional<std::string>()},
      {"a newer arm64-only release is skipped for an older qualifying one",
       "0.5.3",
       {stable_with("0.8.0", {"arm64"}), stable_with("0.6.0", {"x86_64", "arm64"})},
       std::optional<std::string>("0.6.0")},
      {"an examined ambiguous release",
       "0.5.3",
       {stable_with("0.6.0", {"x86_64"}), ambiguous_release("0.7.0")},
       std::unexpected(artifact_ambiguous)},
      {"an ambiguous release below a qualifying one before it",
       "0.5.3",
       {stable_with("0.8.0", {"x86_64"}), ambiguous_release("0.7.0")},
       std::optional<std::string>("0.8.0")},
      {"an ambiguous release not above the running version",
       "0.7.0",
       {ambiguous_release("0.7.0")},
       std::optional<std::string>()},
      {"the running version is the highest stable",
       "0.8.0",
       {stable_with("0.6.0", {"x86_64"}), stable_with("0.8.0", {"x86_64"})},
       std::optional<std::string>()},
      {"a later higher release replaces the candidate",
       "0.5.3",
       {stable_with("0.6.0", {"x86_64"}), stable_with("0.8.0", {"x86_64"}), stable_with("0.7.0", {"x86_64"})},
       std::optional<std::string>("0.8.0")},
      {"a pre-release running version is offered its stable release",
       "0.6.0-beta.2",
       {stable_with("0.6.0", {"x86_64"})},
       std::optional<std::string>("0.6.0")},
      {"build metadata of the running version ranks above the bare release",
       "0.6.0+5",
       {stable_with("0.6.0", {"x86_64"})},
       std::optional<std::string>()},
      {"a running version with a v",
       "v0.5.3",
       {stable_with("0.6.0", {"x86_64"})},
       std::unexpected(version_invalid)},
      {"an examined stable release whose version does not parse",
       "0.5.3",
       {feed_release("0.7", "stable", {desktop_artifact("0.7", linux_desktop_feed)})},
       std::unexpected(catalog_invalid)},
  };
  for (const Row& row : rows) {
    auto chosen = update_feed(row.releases).desktop_update(row.running, "x86_64");
    // Both sides must agree on success before either error is read, because error() may be called
    // only on a failed result.
    ASSERT_EQ(chosen.has_value(), row.expected.has_value()) << row.name;
    if (!chosen) {
      EXPECT_EQ(chosen.error(), row.expected.error()) << row.name;
      continue;
    }
    // The second level: an update was found or there is none. Only when both have one can the
    // versions be compared.
    ASSERT_EQ(chosen->has_value(), row.expected->has_value()) << row.name;
    if (*chosen) {
      EXPECT_EQ((*chosen)->version, **row.expected) << row.name;
    }
  }
}

TEST(DesktopUpdateTest, BuildsTheReleaseFromTheReleaseAndItsArtifact) {
  // arm64 comes first, so taking the first desktop package without looking at its architecture
  // would be caught.
  WebsiteReleasesV2 feed = update_feed({stable_with("0.6.0", {"arm64", "x86_64"})});
  // Differs from the builder's default notes, which shows that the text is carried over from this
  // release.
  feed.releases.front().notes = {"\xE4\xB8\xAD", "English"};
  auto chosen = feed.desktop_update("0.5.3", "x86_64");
  ASSERT_TRUE(chosen.has_value() && chosen->has_value());
  // Version and notes come from the release, the other members from the chosen artifact. Its
  // platform, format and minimum system are not carried along.
  const DesktopRelease expected{"0.6.0",
                                {"\xE4\xB8\xAD", "English"},
                                "x86_64",
                                "self-signed",
                                "Norvane-0.6.0-a1b2c3d4e5f6-linux-x86_64-trial.tar.gz",
                                std::string(feed_digest),
                                feed_size};
  EXPECT_EQ(**chosen, expected);
}

// Takes the same road as a real feed, through parse and desktop_update, so the release it returns
// has passed the feed rules. The checks are EXPECT because the ASSERT macros need a function that
// returns void.
DesktopRelease release_fixture(const DesktopFeedPlatform& platform) {
  WebsiteReleasesV2 feed = update_feed({stable_with("0.6.0", {"x86_64"})});
  // stable_with builds Linux packages, so the desktop one is exchanged for the requested
  // platform's before the feed is written.
  first_desktop(feed) = desktop_artifact("0.6.0", platform);
  auto parsed = WebsiteReleasesV2::parse(json_codec::to_compact(feed), platform);
  EXPECT_TRUE(parsed.has_value());
  auto chosen = parsed->desktop_update("0.5.3", "x86_64");
  EXPECT_TRUE(chosen.has_value() && chosen->has_value());
  return **chosen;
}

TEST(DesktopReleaseTest, RevisionPrefixIsTheFileNamesTwelveDigits) {
  for (const DesktopFeedPlatform* platform : {&linux_desktop_feed, &macos_desktop_feed}) {
    // Kept in a named variable because the prefix returned below points into its file name and
    // must not outlive it.
    const DesktopRelease release = release_fixture(*platform);
    auto revision = release.revision_prefix(*platform);
    ASSERT_TRUE(revision.has_value()) << platform->platform;
    EXPECT_EQ(*revision, feed_revision);
    // A view into the release's own file name.
    EXPECT_EQ(revision->data(), release.filename.data() + std::string_view("Norvane-0.6.0-").size());
  }
  EXPECT_TRUE(release_fixture(build_desktop_feed).revision_prefix().has_value());
}

// A DesktopRelease can be filled in without any feed, so revision_prefix checks the fields again
// before it trusts the position of the digits.
TEST(DesktopReleaseTest, RevisionPrefixRefusesWhatNoFeedAccepts) {
  using Change = std::function<void(DesktopRelease&)>;
  // In the last row the expected beginning has 14 characters and the expected end 26, and they
  // share one dash in a name of 39. Testing the beginning and the end separately would accept it,
  // so the total length has to count too.
  const std::vector<std::pair<std::string, Change>> rows = {
      {"distribution unsigned", [](DesktopRelease& r) { r.distribution = "unsigned"; }},
      {"a developer-id release named trial", [](DesktopRelease& r) { r.distribution = "developer-id"; }},
      {"a version that is not a version",
       [](DesktopRelease& r) {
         // Version and name are changed together, so they still agree and only the form of the
         // version can be refused.
         r.version = "v0.6.0";
         r.filename = desktop_filename("v0.6.0", "x86_64", "trial", linux_desktop_feed);
       }},
      {"another version than the file name's", [](DesktopRelease& r) { r.version = "0.6.1"; }},
      {"architecture aarch64",
       [](DesktopRelease& r) {
         // The name follows the field here as well, which leaves the architecture itself as the
         // reason.
         r.architecture = "aarch64";
         r.filename = desktop_filename("0.6.0", "aarch64", "trial", linux_desktop_feed);
       }},
      {"size 0", [](DesktopRelease& r) { r.size = 0; }},
      {"a short digest", [](DesktopRelease& r) { r.sha256.pop_back(); }},
      {"a revision of 13 digits",
       [](DesktopRelease& r) {
         // One digit too many, with the parts before and after it unchanged.
         r.filename = desktop_filename("0.6.0", "x86_64", "trial", linux_desktop_feed, "a1b2c3d4e5f60");
       }},
      {"an upper-case revision",
       [](DesktopRelease& r) {
         // The length is right, so this row depends on the digits having to be lower case.
         r.filename = desktop_filename("0.6.0", "x86_64", "trial", linux_desktop_feed, "A1B2C3D4E5F6");
       }},
      {"the other platform's file name",
       [](DesktopRelease& r) {
         // The release is checked against the Linux table below, whose name part and extension
         // differ from these.
         r.filename = desktop_filename("0.6.0", "x86_64", "trial", macos_desktop_feed);
       }},
      {"a name that is the beginning and the end overlapping",
       [](DesktopRelease& r) { r.filename = "Norvane-0.6.0-linux-x86_64-trial.tar.gz"; }},
  };
  for (const auto& [name, change] : rows) {
    // A new release for each row, so that one change cannot carry over into the next.
    DesktopRelease release = release_fixture(linux_desktop_feed);
    change(release);
    auto revision = release.revision_prefix(linux_desktop_feed);
    ASSERT_FALSE(revision.has_value()) << name;
    EXPECT_EQ(revision.error(), artifact_invalid) << name;
  }
}

// The host goes in as given, port included, after https. The version is a folder of its own in the
// path, although the file name repeats it.
TEST(DesktopReleaseTest, DownloadUrlJoinsHostVersionAndFileName) {
  EXPECT_EQ(release_fixture(linux_desktop_feed).download_url("releases.norvane.test:8443"),
            "https://releases.norvane.test:8443/releases/0.6.0/"
            "Norvane-0.6.0-a1b2c3d4e5f6-linux-x86_64-trial.tar.gz");
}

TEST(DesktopReleaseTest, WritesCompactJsonAndReadsItBack) {
  const DesktopRelease release = release_fixture(macos_desktop_feed);
  const std::string text = json_codec::to_compact(release);
  // Pins the order of the members, the missing blanks and the notes written as plain UTF-8 without
  // escapes. The platform does not appear as a member; here only the file name shows it.
  EXPECT_EQ(text,
            "{\"version\":\"0.6.0\",\"notes\":{\"zh\":\"\xE4\xBF\xAE\xE5\xA4\x8D\",\"en\":\"Fixes\"},"
            "\"architecture\":\"x86_64\",\"distribution\":\"self-signed\","
            "\"filename\":\"Norvane-0.6.0-a1b2c3d4e5f6-macos-x86_64-trial.dmg\",\"sha256\":\"" +
                std::string(feed_digest) + "\",\"size\":4242}");
  // True only when reading succeeded and each member survived the round trip.
  EXPECT_EQ(json_codec::from_text<DesktopRelease>(text), release);

  // Only the reading rules apply: a release no feed would list still reads back.
  std::string unsigned_text = text;
  // "unsigned" is a distribution that revision_prefix refuses, yet reading lets it through.
  // Whoever reads a stored release therefore still has to run the checks.
  replace_once(unsigned_text, "self-signed", "unsigned");
  auto read = json_codec::from_text<DesktopRelease>(unsigned_text);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->distribution, "unsigned");

  // Cutting off the closing brace makes room for one more member: first an unknown one, then a
  // second size. The other two texts lack required members and hold no object at all.
  for (std::string bad :
       {text.substr(0, text.size() - 1) + ",\"extra\":1}", text.substr(0, text.size() - 1) + ",\"size\":1}",
        std::string("{\"version\":\"0.6.0\"}"), std::string("null")}) {
    EXPECT_FALSE(json_codec::from_text<DesktopRelease>(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace norvane_host_runtime::releases
