/*
 * Tests how an installed desktop package is read and verified, from its inventory record and seal
 * to its signer, its match with a release and the JSON form of the resulting identity. The macOS
 * tests drive fake command-line tools with prepared answers and compare the recorded calls; the
 * Linux tests build trees on disk and sign them with test keys. read_desktop_package_identity is
 * given no tools and judges the tree and record alone, while verify_desktop_app also judges
 * metadata, seal and signer. The larger tests are tables: each row gets a fresh package, changes
 * it, and names the expected refusal code, with an empty code meaning acceptance.
 */
#include "norvane/host_runtime/update/desktop_package.hpp"

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"
#include "norvane/host_effects/testing/fake_tools.hpp"
#include "norvane/host_effects/testing/test_package.hpp"
#include "norvane/platform/sha256.hpp"

namespace norvane_host_runtime::desktop_package {
namespace {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;
namespace testing_support = norvane_desktop_host_effects::testing;
using namespace std::chrono_literals;
using host_tools::linux_layout;
using host_tools::macos_layout;

constexpr std::string_view revision = "0123456789abcdef0123456789abcdef01234567";

// A failed result to initialize variables with, so that one which is not assigned later fails its
// test with a recognizable code.
Result<DesktopPackageIdentity> not_run() {
  return std::unexpected(std::string_view("NOT_RUN"));
}

class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/norvane-package-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  // Removes everything the test put beneath the directory, including bundles, fakes, keys and
  // trees.
  ~TemporaryDirectory() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, so callers that depend on content check
// for it.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the caller reads or hashes it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Reports a bad document without stopping: fatal assertions need a function returning void, so an
// empty object is returned and the calling test goes on.
json::Object read_object(const fs::path& path) {
  auto value = json::parse(read_text(path));
  EXPECT_TRUE(value && value->is_object()) << path;
  return value && value->is_object() ? value->as_object() : json::Object{};
}

std::string digest_of_text(std::string_view text) {
  return norvane_platform::sha256_hex(text);
}

// Changes one byte of a file in place (its last one).
void change_last_byte(const fs::path& path) {
  std::string bytes = read_text(path);
  ASSERT_FALSE(bytes.empty());
  // Flipping a single bit guarantees a different byte and keeps the file size, so a size
  // comparison alone would not notice the change.
  bytes.back() = static_cast<char>(bytes.back() ^ 0x20);
  // The file may have been made read-only, in which case opening it for writing could fail.
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  write_text(path, bytes);
}

// A release of the Linux feed for the test package, as the update check would have chosen it.
releases::DesktopRelease linux_release(std::string_view distribution,
                                       std::string_view revision12 = "0123456789ab") {
  // The digest and size belong to no real archive. The table row with a matching release is
  // accepted all the same, so verification of an installed tree does not compare them with it.
  releases::DesktopRelease release;
  release.version = "1.4.0";
  release.notes = {"说明", "notes"};
  release.architecture = "x86_64";
  release.distribution = distribution;
  // By default this gives "Norvane-1.4.0-0123456789ab-linux-x86_64-trial.tar.gz" for a self-signed
  // release. The twelve characters are the start of `revision`, which is how a release and a tree
  // are matched; passing others produces a release of another revision.
  release.filename = "Norvane-1.4.0-" + std::string(revision12) + "-linux-x86_64-" +
                     (distribution == "self-signed" ? "trial" : "developer-id") + ".tar.gz";
  release.sha256 = std::string(64, 'a');
  release.size = 1000;
  return release;
}

// A self-signed release of another version or file name.
releases::DesktopRelease self_signed_release(std::string version, std::string filename) {
  // The file name is not derived from the version here, so the caller has to keep the two
  // consistent.
  auto release = linux_release("self-signed");
  release.version = std::move(version);
  release.filename = std::move(filename);
  return release;
}

// ----- macOS application bundles against the strict fake tools -----

fs::path make_macos_bundle(const fs::path& directory, std::string_view distribution) {
  return testing_support::make_macos_test_bundle(directory, distribution);
}

// Prepares the answers with which a controlled-trial bundle is accepted. A test calls answer()
// again for the calls it wants to behave differently.
struct MacosFakes {
  explicit MacosFakes(const fs::path& directory) : fakes(directory / "fakes") {
    fakes.answer("plutil-CFBundleIdentifier", {.standard_output = "ai.norvane.desktop\n"});
    fakes.answer("plutil-CFBundleShortVersionString", {.standard_output = "1.4.0\n"});
    fakes.answer("plutil-LSMinimumSystemVersion", {.standard_output = "15.0\n"});
    fakes.answer("lipo", {.standard_output = "arm64\n"});
    // The details arrive on standard error, and the ad-hoc line ends in CR LF while the others end
    // in LF. Since this default must be accepted, a carriage return before the line feed is
    // tolerated; a trailing space is not, as a row further down shows.
    fakes.answer("codesign-display",
                 {.standard_error = "Executable=x\nSignature=adhoc\r\nTeamIdentifier=not set\n"});
  }
  std::unique_ptr<host_tools::HostTools> backend() const {
    host_tools::ToolLimits limits;
    // Long enough for a fake tool to start on a loaded machine, short enough for the one that hangs.
    limits.update_tool = 3s;
    limits.poll = 10ms;
    // The tools are run from the fakes' directory, so the temporary directory must outlive the
    // backend's use.
    return host_tools::macos_backend(
        {.tool_root = fakes.root(), .search_path = std::nullopt, .limits = limits});
  }
  testing_support::FakeTools fakes;
};

// Pins the exact sequence of tool calls for an accepted trial bundle, arguments included, so an
// added, dropped or reordered call fails here.
TEST(MacosPackage, RunsThePackageToolsInOrder) {
  TemporaryDirectory directory;
  const fs::path bundle = make_macos_bundle(directory.path(), host_tools::controlled_trial);
  const MacosFakes fakes(directory.path());
  const auto tools = fakes.backend();
  // Neither a release nor a team is given; a controlled-trial bundle is accepted without them.
  const auto identity = verify_desktop_app(bundle, desktop_bundle_identifier, std::nullopt, std::nullopt,
                                           {*tools, macos_layout});
  ASSERT_TRUE(identity) << identity.error();
  EXPECT_EQ(identity->architecture, "arm64");
  EXPECT_EQ(identity->binaries.size(), 4u);

  // The tools receive the resolved path, which differs from the one passed in when the temporary
  // directory lies behind a link.
  const std::string app = fs::canonical(bundle).native();
  std::vector<std::string> expected;
  for (const auto key : {"CFBundleIdentifier", "CFBundleShortVersionString", "LSMinimumSystemVersion"}) {
    expected.push_back("/usr/bin/plutil\t-extract\t" + std::string(key) + "\traw\t-o\t-\t" + app +
                       "/Contents/Info.plist");
  }
  // Each executable has its seal checked before its architecture is read, and all four come before
  // the bundle as a whole. With the three property reads and the two final calls that makes 3 + 4
  // * 2 + 2 = 13 calls.
  for (const auto name : {"norvane-desktop", "norvaned", "norvane", "cliproxyapi"}) {
    expected.push_back("/usr/bin/codesign\t--verify\t--strict\t" + app + "/Contents/MacOS/" + name);
    expected.push_back("/usr/bin/lipo\t-archs\t" + app + "/Contents/MacOS/" + name);
  }
  // The list ends with the display call: a controlled-trial bundle gets no spctl assessment.
  expected.push_back("/usr/bin/codesign\t--verify\t--strict\t" + app);
  expected.push_back("/usr/bin/codesign\t--display\t--verbose=4\t" + app);
  EXPECT_EQ(fakes.fakes.calls(), expected);
}

TEST(MacosPackage, JudgesTheToolsAnswers) {
  using testing_support::FakeAnswer;
  // The defaults describe an accepted trial bundle without a team, so a row states just what
  // differs from that.
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, FakeAnswer>> answers{};
    std::string_view distribution = host_tools::controlled_trial;
    std::optional<std::string> team{};
    std::string_view code{};
  };
  // Authority and team identifier name the same team, so one answer serves the accepted row, the
  // refused assessment and, with another expected team, the mismatch.
  const FakeAnswer developer_details{
      .standard_error =
          "Authority=Developer ID Application: Norvane (TEAM123456)\nTeamIdentifier=TEAM123456\n"};
  // The minimum system must be 15.0 once surrounding white space is ignored: " 15.0" passes and
  // "15.1" does not. A tool that fails, hangs or prints bytes that are not UTF-8 on either stream
  // gives verify_failed. The hanging fake sleeps 30 seconds against the backend's limit of 3, so
  // it is the limit that ends it.
  const std::vector<Case> cases{
      {.name = "a minimum system of 15.1",
       .answers = {{"plutil-LSMinimumSystemVersion", {.standard_output = "15.1\n"}}},
       .code = bundle_identity_mismatch},
      {.name = "a minimum system with white space",
       .answers = {{"plutil-LSMinimumSystemVersion", {.standard_output = " 15.0\n"}}}},
      {.name = "a universal executable",
       .answers = {{"lipo", {.standard_output = "x86_64 arm64\n"}}},
       .code = platform_invalid},
      {.name = "a failing seal check",
       .answers = {{"codesign-verify", {.status = 1}}},
       .code = verify_failed},
      {.name = "a seal check that hangs",
       .answers = {{"codesign-verify", {.delay_seconds = 30}}},
       .code = verify_failed},
      {.name = "architectures that are not UTF-8",
       .answers = {{"lipo", {.standard_output = "arm64\xff\n"}}},
       .code = verify_failed},
      {.name = "a seal check printing what is not UTF-8",
       .answers = {{"codesign-verify", {.standard_error = "\xc3(\n"}}},
       .code = verify_failed},
      {.name = "a developer-id package and no team",
       .distribution = host_tools::developer_id,
       .code = signature_identity_unconfigured},
      {.name = "the ad-hoc line with a trailing space",
       .answers = {{"codesign-display", {.standard_error = "Signature=adhoc \n"}}},
       .code = signature_identity_mismatch},
      {.name = "the team and authority, then the assessment",
       .answers = {{"codesign-display", developer_details}},
       .distribution = host_tools::developer_id,
       .team = "TEAM123456"},
      {.name = "another team",
       .answers = {{"codesign-display", developer_details}},
       .distribution = host_tools::developer_id,
       .team = "OTHER12345",
       .code = signature_identity_mismatch},
      {.name = "the assessment refuses",
       .answers = {{"codesign-display", developer_details}, {"spctl", {.status = 3}}},
       .distribution = host_tools::developer_id,
       .team = "TEAM123456",
       .code = verify_failed},
  };
  for (const Case& c : cases) {
    TemporaryDirectory directory;
    const fs::path bundle = make_macos_bundle(directory.path(), c.distribution);
    const MacosFakes fakes(directory.path());
    // Must follow the construction of MacosFakes, whose default answers these replace.
    for (const auto& [call, answer] : c.answers) fakes.fakes.answer(call, answer);
    const auto tools = fakes.backend();
    const auto started = std::chrono::steady_clock::now();
    const auto identity =
        verify_desktop_app(bundle, desktop_bundle_identifier, std::nullopt, c.team, {*tools, macos_layout});
    // Well within the tools' own five-minute limit, which an answered call never waits for; a busy machine
    // may still take seconds for the fakes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 120s) << c.name;
    if (c.code.empty()) {
      EXPECT_TRUE(identity) << c.name << ": " << identity.error();
    } else {
      // Acceptance is turned into a word so that a row which wrongly passes shows up readably next
      // to the expected code.
      EXPECT_EQ(identity ? "accepted" : identity.error(), c.code) << c.name;
    }
    const auto calls = fakes.fakes.calls();
    // What follows concerns the accepted rows with a team, where the system assessment has to be
    // the last call, made after the signer's details have been read.
    if (!c.team || !c.code.empty()) continue;
    // Stops the test before back() is called on an empty vector.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "/usr/sbin/spctl\t--assess\t--type\texecute\t" + fs::canonical(bundle).native())
        << c.name;
  }
}

// An additional regular file in the seal directory does not count against the inventory, but being
// left out of the inventory does not exempt the directory from the ban on links.
TEST(MacosPackage, LeavesTheSealFilesOutButRefusesALinkAmongThem) {
  TemporaryDirectory directory;
  const fs::path bundle = make_macos_bundle(directory.path(), host_tools::controlled_trial);
  write_text(bundle / "Contents/_CodeSignature/Other", "other seal");
  EXPECT_TRUE(read_desktop_package_identity(bundle, macos_layout));
  // The link points to a neighbour within the same directory, so it is refused for being a link
  // and not for leading outside the bundle.
  fs::create_symlink("CodeResources", bundle / "Contents/_CodeSignature/Link");
  EXPECT_THAT(read_desktop_package_identity(bundle, macos_layout), FailedWith(symlink_denied));
}

// ----- Linux installed trees -----

class LinuxPackage : public ::testing::Test {
 protected:
  // Both are usable keys from the same generator. The second one signs no tree, so it serves as a
  // valid key that is not the signer's.
  void SetUp() override {
    key_ = testing_support::make_test_key(directory_.path() / "keys");
    other_key_ = testing_support::make_test_key(directory_.path() / "keys", "other");
  }

  // Each name gives the tree a parent directory of its own, so one test can hold several trees and
  // remove them separately. With `sign` false no private key is handed to the bundle maker.
  fs::path make_tree(std::string_view distribution = host_tools::controlled_trial, bool sign = true,
                     const std::string& name = "apps") {
    const fs::path tree = directory_.path() / name / "norvane";
    testing_support::make_test_bundle({.revision = std::string(revision),
                                       .distribution = std::string(distribution),
                                       .private_key = sign ? std::optional(key_.private_pem) : std::nullopt},
                                      tree);
    return tree;
  }

  // An empty key models a program with no release key built in.
  std::unique_ptr<host_tools::HostTools> backend(std::optional<host_tools::ReleaseKey> key) const {
    return host_tools::linux_backend({.release_key = std::move(key), .limits = {}});
  }

  // The expected team is left empty: on Linux the signer is judged by the backend's release key.
  Result<DesktopPackageIdentity> verify(
      const fs::path& tree, host_tools::HostTools& tools,
      const std::optional<releases::DesktopRelease>& release = std::nullopt) {
    return verify_desktop_app(tree, desktop_bundle_identifier, release, std::nullopt, {tools, linux_layout});
  }

  TemporaryDirectory directory_;
  testing_support::TestKey key_;
  testing_support::TestKey other_key_;
};

fs::path record_of(const fs::path& tree) {
  return tree / linux_layout.installation_record();
}

// Generally changes the record's bytes, after which the tree's signature no longer covers them. It
// therefore suits tests of the plain reader, or refusals that come before the seal check.
void rewrite_record(const fs::path& tree, const json::Object& record) {
  write_text(record_of(tree), json::to_pretty(json::Value(record)) + "\n");
}

// Returns a reference into `record`, so edits made through it appear when that object is written
// back.
json::Object& files_of(json::Object& record) {
  return record["files"].as_object();
}

// Adds `count` empty files beneath share/many to the tree and to the record.
void add_files(const fs::path& tree, json::Object& record, int count, bool on_disk = true) {
  // On top of the five entries a test tree already has, a count of 10000 - 5 = 9995 gives a record
  // of exactly 10,000 files. With `on_disk` false just the record grows; that is enough for the
  // row over the limit, because its inventory_invalid shows the count is refused before any
  // comparison with the tree.
  for (int i = 0; i < count; ++i) {
    const std::string key = "share/many/" + std::to_string(i);
    if (on_disk) write_text(tree / key, "");
    // The digest of an empty text matches the empty file written above.
    files_of(record)[key] = digest_of_text("");
  }
}

// Rows receive both the tree and its parsed record and may change either. In the "files" rows,
// inventory_mismatch stands for a well-formed list that disagrees with the tree, and
// inventory_invalid for a list that is itself unacceptable.
TEST_F(LinuxPackage, ReadsTheIdentityOrRefusesTheRecord) {
  // Files of the tree besides the left-out ones: three executables, the metadata and the menu-entry mark.
  constexpr int tree_files = 5;
  struct Case {
    std::string name;
    std::function<void(const fs::path& tree, json::Object& record)> change;
    std::string_view code;  // empty: accepted
  };
  // Well-formed as a digest, so rows using it get past the format check and are judged on the key
  // or on the comparison.
  const std::string some_digest(64, 'b');
  const std::vector<Case> cases{
      {"unchanged", [](const fs::path&, json::Object&) {}, {}},
      {"files omits a file",
       [](const fs::path&, json::Object& r) { files_of(r).erase("share/norvane/info.json"); },
       inventory_mismatch},
      {"files lists an extra file",
       [&](const fs::path&, json::Object& r) { files_of(r)["share/norvane/extra"] = some_digest; },
       inventory_mismatch},
      {"files lists the signature file",
       [&](const fs::path& t, json::Object& r) {
         // The digest is the right one, so the refusal comes from the file being listed at all.
         // The same holds for the desktop executable in the next row.
         files_of(r)["share/norvane/signature.json"] =
             digest_of_text(read_text(t / "share/norvane/signature.json"));
       },
       inventory_mismatch},
      {"files lists the desktop executable",
       [&](const fs::path& t, json::Object& r) {
         files_of(r)["bin/norvane-desktop"] = digest_of_text(read_text(t / "bin/norvane-desktop"));
       },
       inventory_mismatch},
      {"files lists the record",
       [&](const fs::path&, json::Object& r) {
         // A record cannot contain its own digest, so an arbitrary well-formed one is used.
         files_of(r)[linux_layout.installation_record()] = some_digest;
       },
       inventory_mismatch},
      {"a changed file",
       [](const fs::path& t, json::Object&) { write_text(t / "share/norvane/info.json", "{}"); },
       inventory_mismatch},
      {"a link inside the tree",
       [](const fs::path& t, json::Object&) { fs::create_symlink("info.json", t / "share/norvane/link"); },
       symlink_denied},
      {"a link in the signature file's place",
       [](const fs::path& t, json::Object&) {
         // The signature file is outside the inventory, yet a link in its place is still refused
         // as a link.
         fs::remove(t / "share/norvane/signature.json");
         fs::create_symlink("info.json", t / "share/norvane/signature.json");
       },
       symlink_denied},
      {"a fifo inside the tree",
       [](const fs::path& t, json::Object&) { ASSERT_EQ(::mkfifo((t / "share/fifo").c_str(), 0600), 0); },
       file_invalid},
      {"files of 10,000",
       [](const fs::path& t, json::Object& r) { add_files(t, r, 10000 - tree_files); },
       {}},
      {"files of 10,001",
       [](const fs::path& t, json::Object& r) { add_files(t, r, 10001 - tree_files, false); },
       inventory_invalid},
      {"files empty", [](const fs::path&, json::Object& r) { files_of(r).clear(); }, inventory_invalid},
      {"a key outside the prefixes",
       [&](const fs::path&, json::Object& r) { files_of(r)["etc/norvane"] = some_digest; },
       inventory_invalid},
      {"a key with ..",
       [&](const fs::path&, json::Object& r) { files_of(r)["share/../bin/x"] = some_digest; },
       inventory_invalid},
      {"a key with an empty component",
       [&](const fs::path&, json::Object& r) { files_of(r)["share//x"] = some_digest; }, inventory_invalid},
      {"a digest in upper case",
       [](const fs::path&, json::Object& r) {
         // Upper-case A is a hexadecimal digit too, so it is the letter case that makes the record
         // invalid; the digest is not compared with the file.
         auto& digest = files_of(r)["share/norvane/info.json"];
         digest = std::string(64, 'A');
       },
       inventory_invalid},
      {"version no semantic version", [](const fs::path&, json::Object& r) { r["version"] = "1.4"; },
       version_invalid},
      {"version missing", [](const fs::path&, json::Object& r) { r.erase("version"); }, inventory_invalid},
      {"revision in upper case",
       [](const fs::path&, json::Object& r) { r["revision"] = "0123456789ABCDEF0123456789ABCDEF01234567"; },
       revision_invalid},
      {"revision empty", [](const fs::path&, json::Object& r) { r["revision"] = ""; }, inventory_invalid},
      {"architecture arm64 with the x86-64 target",
       [](const fs::path&, json::Object& r) { r["architecture"] = "arm64"; }, platform_invalid},
      {"architecture not a string", [](const fs::path&, json::Object& r) { r["architecture"] = 64; },
       inventory_invalid},
      {"the macOS target", [](const fs::path&, json::Object& r) { r["target"] = "x86_64-apple-darwin"; },
       platform_invalid},
      {"distribution unknown", [](const fs::path&, json::Object& r) { r["distribution"] = "self-signed"; },
       platform_invalid},
      {"three binaries", [](const fs::path&, json::Object& r) { r["binaries"].as_object().erase("norvane"); },
       component_invalid},
      {"norvaned's size written as a float",
       [](const fs::path& t, json::Object& r) {
         // The value is numerically right, which shows that the size must be written as an
         // integer.
         r["binaries"].as_object()["norvaned"].as_object()["size"] =
             static_cast<double>(fs::file_size(t / "bin/norvaned"));
       },
       component_mismatch},
      {"norvaned's size wrong",
       [](const fs::path& t, json::Object& r) {
         r["binaries"].as_object()["norvaned"].as_object()["size"] = fs::file_size(t / "bin/norvaned") + 1;
       },
       component_mismatch},
      {"norvane's digest wrong",
       [&](const fs::path&, json::Object& r) {
         r["binaries"].as_object()["norvane"].as_object()["sha256"] = some_digest;
       },
       component_mismatch},
      {"norvane-desktop by its architecture alone",
       [](const fs::path&, json::Object& r) {
         // The desktop executable may be recorded without digest and size, and the record is still
         // accepted. Its architecture is checked nevertheless, as the next row shows.
         auto& desktop = r["binaries"].as_object()["norvane-desktop"].as_object();
         desktop.erase("sha256");
         desktop.erase("size");
       },
       {}},
      {"norvane-desktop of another architecture",
       [](const fs::path&, json::Object& r) {
         r["binaries"].as_object()["norvane-desktop"].as_object()["architecture"] = "arm64";
       },
       component_mismatch},
      {"two sidecar artifacts",
       [](const fs::path&, json::Object& r) {
         // The second entry is a copy of the first, so the refusal is about the number of
         // artifacts and not their content.
         auto& artifacts = r["cpa"].as_object()["artifacts"].as_array();
         artifacts.push_back(artifacts.front());
       },
       component_mismatch},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The row number keeps the directories apart.
    const fs::path tree = make_tree(host_tools::controlled_trial, true, "case" + std::to_string(i));
    json::Object record = read_object(record_of(tree));
    c.change(tree, record);
    // Written after the row's change, so edits to the parsed record reach the disk. This happens
    // for rows that touch the tree alone as well, which is harmless to them because the reader is
    // given no key to check a signature with.
    rewrite_record(tree, record);
    const auto identity = read_desktop_package_identity(tree, linux_layout);
    if (c.code.empty()) {
      ASSERT_TRUE(identity) << c.name << ": " << identity.error();
      // The identity carries the resolved path and not the one passed in.
      EXPECT_EQ(identity->app_path, fs::canonical(tree).native()) << c.name;
    } else {
      EXPECT_EQ(identity ? "accepted" : identity.error(), c.code) << c.name;
    }
    // Frees each row's files before the next begins; one of the trees holds 10,000 of them.
    fs::remove_all(tree.parent_path());
  }
}

TEST_F(LinuxPackage, ReadsARecordOfAtMostOneMebibyte) {
  const fs::path tree = make_tree();
  // The compact form leaves the most room for padding. Trailing spaces are white space in JSON, so
  // the padded record keeps its meaning and size is the one thing that varies.
  const std::string compact = json::to_compact(json::Value(read_object(record_of(tree))));
  // Without this the unsigned subtraction used for the padding could wrap to a huge length.
  ASSERT_LT(compact.size(), record_limit);
  // The limit is inclusive: exactly record_limit bytes are read, one more is refused.
  for (const auto& [size, code] : std::vector<std::pair<std::uint64_t, std::string_view>>{
           {record_limit, {}}, {record_limit + 1, inventory_invalid}}) {
    write_text(record_of(tree), compact + std::string(size - compact.size(), ' '));
    ASSERT_EQ(fs::file_size(record_of(tree)), size);
    const auto identity = read_desktop_package_identity(tree, linux_layout);
    EXPECT_EQ(identity ? std::string_view() : identity.error(), code) << size;
  }
  // Well under the limit, but followed by something that is not white space, so the whole text is
  // not one JSON document.
  write_text(record_of(tree), compact + " x");
  EXPECT_THAT(read_desktop_package_identity(tree, linux_layout), FailedWith(inventory_invalid));
  // From here on the record itself is absent or of the wrong kind: a missing one is a read
  // failure, a directory in its place an invalid file.
  fs::remove(record_of(tree));
  EXPECT_THAT(read_desktop_package_identity(tree, linux_layout), FailedWith(read_failed));
  fs::create_directory(record_of(tree));
  EXPECT_THAT(read_desktop_package_identity(tree, linux_layout), FailedWith(file_invalid));
}

TEST_F(LinuxPackage, JudgesTheTreePathItself) {
  const fs::path tree = make_tree();
  const fs::path linked_ancestor = directory_.path() / "linked";
  // A link above the tree is resolved and accepted, and the reported path is that of the real
  // tree. A link as the last component, below, is refused even though it leads to the same tree.
  fs::create_directory_symlink(tree.parent_path(), linked_ancestor);
  const auto through_ancestor = read_desktop_package_identity(linked_ancestor / "norvane", linux_layout);
  ASSERT_TRUE(through_ancestor) << through_ancestor.error();
  EXPECT_EQ(through_ancestor->app_path, fs::canonical(tree).native());

  const fs::path linked_tree = directory_.path() / "linked-tree";
  fs::create_directory_symlink(tree, linked_tree);
  EXPECT_THAT(read_desktop_package_identity(linked_tree, linux_layout), FailedWith(path_invalid));
  // A relative path is refused as a path, whereas an absolute one that does not exist fails on
  // reading.
  EXPECT_THAT(read_desktop_package_identity("apps/norvane", linux_layout), FailedWith(path_invalid));
  EXPECT_THAT(read_desktop_package_identity(directory_.path() / "missing", linux_layout),
              FailedWith(read_failed));
}

TEST_F(LinuxPackage, FileOperationsKeepTheirCodes) {
  const fs::path tree = make_tree();
  const fs::path info = tree / "share/norvane/info.json";
  EXPECT_EQ(file_sha256(info), digest_of_text(read_text(info)));
  EXPECT_THAT(file_sha256(tree / "share"), FailedWith(file_invalid));
  EXPECT_THAT(file_sha256(tree / "missing"), FailedWith(read_failed));
  // The target is a readable regular file, so the failure shows that the final link is not
  // followed.
  fs::create_symlink(info, directory_.path() / "link");
  EXPECT_THAT(regular_file(directory_.path() / "link"), FailedWith(read_failed));
  // A fifo without a writer is opened without waiting for one.
  ASSERT_EQ(::mkfifo((directory_.path() / "fifo").c_str(), 0600), 0);
  EXPECT_THAT(regular_file(directory_.path() / "fifo"), FailedWith(file_invalid));
}

TEST_F(LinuxPackage, VerifiesASignedTreeOfEachDistribution) {
  // One backend serves both distributions; nothing about the distribution is fixed when it is
  // created.
  const auto tools = backend(key_.raw);
  for (const auto distribution : {host_tools::controlled_trial, host_tools::developer_id}) {
    const fs::path tree = make_tree(distribution, true, std::string(distribution));
    const auto identity = verify(tree, *tools);
    ASSERT_TRUE(identity) << distribution << ": " << identity.error();
    EXPECT_EQ(identity->app_path, fs::canonical(tree).native());
    EXPECT_EQ(identity->version, "1.4.0");
    EXPECT_EQ(identity->revision, revision);
    EXPECT_EQ(identity->architecture, "x86_64");
    EXPECT_EQ(identity->distribution, distribution);
    // The inventory digest covers the record's bytes as they lie on disk, so reformatting the
    // record would change it even with equal content.
    EXPECT_EQ(identity->inventory_sha256, digest_of_text(read_text(record_of(tree))));
    std::vector<std::string> names;
    for (const auto& [name, digest] : identity->binaries) {
      names.push_back(name);
      EXPECT_EQ(digest, digest_of_text(read_text(tree / "bin" / name))) << name;
    }
    // The binaries come out sorted by name, whatever order the record lists them in.
    EXPECT_EQ(names, (std::vector<std::string>{"cliproxyapi", "norvane", "norvane-desktop", "norvaned"}));
    const std::string written = json::codec::to_compact(*identity);
    // The quotes are part of the search: without the closing one, the name norvane would also be
    // found within norvane-desktop and norvaned. Together the two checks show that the sorted
    // order survives into the JSON text.
    EXPECT_LT(written.find("\"cliproxyapi\""), written.find("\"norvane\""));
    EXPECT_LT(written.find("\"norvane-desktop\""), written.find("\"norvaned\""));
  }
}

// Both calls share one backend object and one tree, so verification must keep no state there that
// a parallel call could disturb.
TEST_F(LinuxPackage, TwoVerificationsRunAtOnce) {
  const fs::path tree = make_tree();
  const auto tools = backend(key_.raw);
  Result<DesktopPackageIdentity> first = not_run();
  std::thread other([&] { first = verify(tree, *tools); });
  const auto second = verify(tree, *tools);
  // Joined before any assertion: `first` is written by the other thread, and returning early with
  // the thread still joinable would terminate the program.
  other.join();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
}

TEST_F(LinuxPackage, RefusesWhatTheMetadataSealOrSignerDoNotConfirm) {
  // Rows start from a tree signed for their distribution. Without a key in the row the backend has
  // none, which by itself is a refusal, so the accepted rows have to name one.
  struct Case {
    std::string name;
    std::string_view distribution = host_tools::controlled_trial;
    std::function<void(const fs::path& tree)> change = [](const fs::path&) {};
    std::optional<host_tools::ReleaseKey> key{};
    std::optional<releases::DesktopRelease> release{};
    std::string_view code{};
  };
  // Changes one metadata value and brings the record's digest for that file up to date, so the
  // inventory still agrees and the metadata check is what objects. The signature is not renewed;
  // that these rows expect bundle_identity_mismatch shows the metadata is judged before the seal.
  const auto change_info = [](std::string key, std::string value) {
    return [key, value](const fs::path& tree) {
      const fs::path info = tree / "share/norvane/info.json";
      json::Object metadata = read_object(info);
      metadata[key] = value;
      const std::string text = json::to_compact(json::Value(metadata));
      fs::permissions(info, fs::perms::owner_write, fs::perm_options::add);
      write_text(info, text);
      json::Object record = read_object(record_of(tree));
      // Has to be the digest of exactly the text written above, or the tree would be refused
      // earlier with an inventory mismatch.
      files_of(record)["share/norvane/info.json"] = digest_of_text(text);
      rewrite_record(tree, record);
    };
  };
  // A release that disagrees in distribution, revision or version gives package_identity_mismatch,
  // while a file name of the wrong platform makes the release itself invalid. Changed bytes in the
  // desktop executable or the record are reported as verify_failed, and a sound signature by an
  // unexpected key as signature_identity_mismatch.
  const std::vector<Case> cases{
      {.name = "a matching release", .key = key_.raw, .release = linux_release("self-signed")},
      {.name = "a developer-id release",
       .distribution = host_tools::developer_id,
       .key = key_.raw,
       .release = linux_release("developer-id")},
      {.name = "a self-signed release against a developer-id package",
       .distribution = host_tools::developer_id,
       .key = key_.raw,
       .release = linux_release("self-signed"),
       .code = package_identity_mismatch},
      {.name = "another revision",
       .key = key_.raw,
       .release = linux_release("self-signed", "123456789abc"),
       .code = package_identity_mismatch},
      {.name = "another version",
       .key = key_.raw,
       .release = self_signed_release("1.4.1", "Norvane-1.4.1-0123456789ab-linux-x86_64-trial.tar.gz"),
       .code = package_identity_mismatch},
      {.name = "a release of another platform's file name",
       .key = key_.raw,
       .release = self_signed_release("1.4.0", "Norvane-1.4.0-0123456789ab-macos-x86_64-trial.dmg"),
       .code = releases::artifact_invalid},
      {.name = "a minimum system other than debian-12",
       .change = change_info("LSMinimumSystemVersion", "debian-13"),
       .key = key_.raw,
       .code = bundle_identity_mismatch},
      {.name = "another bundle identifier",
       .change = change_info("CFBundleIdentifier", "ai.norvane.other"),
       .key = key_.raw,
       .code = bundle_identity_mismatch},
      {.name = "one byte of the desktop executable changed",
       .change = [](const fs::path& t) { change_last_byte(t / "bin/norvane-desktop"); },
       .key = key_.raw,
       .code = verify_failed},
      {.name = "one byte of the record changed",
       .change =
           [](const fs::path& t) {
             // Its final line feed becomes a space: still the same document, no longer the signed file.
             std::string text = read_text(record_of(t));
             text.back() = ' ';
             write_text(record_of(t), text);
           },
       .key = key_.raw,
       .code = verify_failed},
      {.name = "no key built in", .code = signature_identity_unconfigured},
      {.name = "no key built in, developer-id",
       .distribution = host_tools::developer_id,
       .code = signature_identity_unconfigured},
      {.name = "another key", .key = other_key_.raw, .code = signature_identity_mismatch},
      {.name = "a signature naming the other distribution",
       .change =
           [&](const fs::path& t) {
             // The old signature is removed and the tree signed again with the right key, so the
             // distribution named in the signature is all that disagrees. A failed assertion in
             // here leaves the lambda, not the test.
             fs::remove(t / "share/norvane/signature.json");
             ASSERT_TRUE(host_tools::linux_package::sign_tree(t, key_.private_pem, host_tools::developer_id));
           },
       .key = key_.raw,
       .code = signature_identity_mismatch},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const fs::path tree = make_tree(c.distribution, true, "case" + std::to_string(i));
    c.change(tree);
    // Created per row because the release key is fixed when the backend is built.
    const auto tools = backend(c.key);
    const auto identity = verify(tree, *tools, c.release);
    if (c.code.empty()) {
      EXPECT_TRUE(identity) << c.name << ": " << identity.error();
    } else {
      EXPECT_EQ(identity ? "accepted" : identity.error(), c.code) << c.name;
    }
    fs::remove_all(tree.parent_path());
  }
}

// ----- The identity as JSON -----

TEST(DesktopPackageIdentityJson, RoundTripsInObjectAndArrayForm) {
  // The binaries are given out of order on purpose of the comparison below, which expects them
  // sorted by name in the text.
  const DesktopPackageIdentity identity{
      .app_path = "/opt/norvane",
      .version = "1.4.0",
      .revision = std::string(revision),
      .architecture = "x86_64",
      .distribution = "controlled-trial",
      .inventory_sha256 = std::string(64, 'c'),
      .binaries = {{"norvaned", "d"}, {"cliproxyapi", "a"}, {"norvane", "b"}, {"norvane-desktop", "c"}}};
  const std::string text = json::codec::to_compact(identity);
  EXPECT_EQ(
      text,
      "{\"app_path\":\"/opt/norvane\",\"version\":\"1.4.0\",\"revision\":\"" + std::string(revision) +
          "\",\"architecture\":\"x86_64\",\"distribution\":\"controlled-trial\",\"inventory_sha256\":\"" +
          std::string(64, 'c') +
          "\",\"binaries\":{\"cliproxyapi\":\"a\",\"norvane\":\"b\",\"norvane-desktop\":\"c\","
          "\"norvaned\":\"d\"}}");
  EXPECT_EQ(json::codec::from_text<DesktopPackageIdentity>(text), identity);
  // In array form the fields are taken by position, in the order the object form writes them. The
  // binaries remain an object, and their order there does not matter.
  const std::string array =
      "[\"/opt/norvane\",\"1.4.0\",\"" + std::string(revision) + "\",\"x86_64\",\"controlled-trial\",\"" +
      std::string(64, 'c') +
      "\",{\"norvane\":\"b\",\"cliproxyapi\":\"a\",\"norvane-desktop\":\"c\",\"norvaned\":\"d\"}]";
  EXPECT_EQ(json::codec::from_text<DesktopPackageIdentity>(array), identity);

  std::string extra = text;
  // Goes in just before the closing brace, so the text stays valid JSON and the unknown member is
  // the sole reason to refuse it.
  extra.insert(extra.size() - 1, ",\"extra\":1");
  EXPECT_FALSE(json::codec::from_text<DesktopPackageIdentity>(extra));
  std::string repeated = text;
  // Goes in right after the opening brace. The repeated member has the same value as the first, so
  // repetition alone is enough for a refusal.
  repeated.insert(1, "\"version\":\"1.4.0\",");
  EXPECT_FALSE(json::codec::from_text<DesktopPackageIdentity>(repeated));
  std::string missing = text;
  // Cuts the first member together with its comma, leaving valid JSON that lacks a required field.
  missing.erase(1, std::string("\"app_path\":\"/opt/norvane\",").size());
  EXPECT_FALSE(json::codec::from_text<DesktopPackageIdentity>(missing));
}

// Releases and packages name the distributions differently: a self-signed release is expected to
// hold a controlled-trial package, while developer-id corresponds to developer-id.
TEST(DesktopPackage, ExpectsTheDistributionOfTheRelease) {
  EXPECT_EQ(expected_distribution(linux_release("self-signed")), host_tools::controlled_trial);
  EXPECT_EQ(expected_distribution(linux_release("developer-id")), host_tools::developer_id);
}

}  // namespace
}  // namespace norvane_host_runtime::desktop_package
