/*
 * Runs the packaging tool as a child process and checks what it leaves on disk: a signed tree, an
 * archive with its signature, and an installed copy with a menu entry. The steps depend on each
 * other in that order, since archiving reads the tree that bundling made and installing reads the
 * archive. The results are then checked through the library's own package, layout and desktop
 * entry code, so the tool and the library must agree on names, digests and signatures. Keys are
 * made afresh in each test that needs them, and the installer is told of the public one through
 * its environment.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "../src/desktop_entry.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/host_effects/child_process.hpp"
#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/linux_package.hpp"
#include "norvane/host_effects/host_tools/platform.hpp"
#include "norvane/host_effects/testing/test_package.hpp"
#include "test_directory.hpp"

namespace norvane_desktop_host_effects::host_tools {
namespace {

namespace fs = std::filesystem;
namespace json = norvane_domain::json;
using namespace std::chrono_literals;
using testing::TestDirectory;

// Runs the tool to its end and returns its output, with the error stream appended so that a failed
// assertion can print the reason. `status` becomes the exit status, or -1 when the run yields no
// result, as when the tool cannot be started or exceeds the 60 seconds; -1 matches neither the 0
// nor the 1 the tests expect.
std::string tool_output(std::vector<std::string> arguments, int& status,
                        std::vector<std::pair<std::string, std::string>> environment = {}) {
  const auto finished = child_process::run_to_completion(
      {.program = NORVANE_PACKAGE_TOOL,
       .arguments = std::move(arguments),
       .environment = std::move(environment),
       .detached = false},
      {.output = child_process::OutputMode::collected, .error = child_process::ErrorMode::appended},
      {.timeout = 60s, .poll = 10ms});
  status = finished ? finished->status : -1;
  return finished ? finished->output : std::string();
}

// bundle, archive and install with the tool itself, into a temporary HOME's application folder.
TEST(PackagingTool, BundleArchiveInstallRoundTrip) {
  TestDirectory directory;
  const auto key = testing::make_test_key(directory / "keys");
  const fs::path home = directory / "home";
  int status = -1;
  // System programs stand in for the four executables: the test looks at digests, signatures and
  // places, and does not run them.
  const std::string bundled = tool_output({"bundle",
                                           "--tree",
                                           (directory / "made/norvane").native(),
                                           "--version",
                                           "2.0.1",
                                           "--revision",
                                           "fedcba9876543210fedcba9876543210fedcba98",
                                           "--architecture",
                                           "x86_64",
                                           "--distribution",
                                           "developer-id",
                                           "--desktop",
                                           "/bin/true",
                                           "--daemon",
                                           "/bin/false",
                                           "--cli",
                                           "/bin/true",
                                           "--sidecar",
                                           "/bin/false",
                                           "--private-key",
                                           key.private_pem.native()},
                                          status);
  ASSERT_EQ(status, 0) << bundled;
  fs::create_directories(directory / "out");
  const std::string printed = tool_output({"archive", "--tree", (directory / "made/norvane").native(), "--output",
                                           (directory / "out").native(), "--private-key", key.private_pem.native()},
                                          status);
  ASSERT_EQ(status, 0) << printed;
  // The whole output is parsed as one JSON object, so a successful archive run must print nothing
  // around it.
  const auto fields = json::parse(printed);
  ASSERT_TRUE(fields && fields->is_object()) << printed;
  const std::string filename(fields->as_object().at("filename").as_string());
  // The name is built from the version, the first twelve digits of the revision, the platform, the
  // architecture and the distribution: `fedcba9876543210...` becomes `fedcba987654`.
  EXPECT_EQ(filename, "Norvane-2.0.1-fedcba987654-linux-x86_64-developer-id.tar.gz");
  const fs::path package = directory / "out" / filename;
  EXPECT_EQ(fields->as_object().at("size").as_uint64(), fs::file_size(package));
  EXPECT_EQ(fields->as_object().at("sha256").as_string(), *linux_package::file_sha256(package));
  // The signature states the release as the feed lists it.
  const OfferedPackage release{"2.0.1", "x86_64", filename};
  EXPECT_EQ(linux_package::stated_package(package), release);
  // stated_package is given no key, so it can only read out what the signature claims; this call
  // checks the claim against the public key.
  EXPECT_TRUE(linux_package::check_package_signature(package, release, key.raw));

  // The release key for these runs is a file named in the environment, so the installer accepts
  // what the test's private key signed.
  const std::vector<std::pair<std::string, std::string>> with_key{
      {"NORVANE_TEST_RELEASE_PUBLIC_KEY_FILE", key.public_pem.native()}};
  const std::string installed =
      tool_output({"install", "--package", package.native(), "--folder", (home / ".local/opt").native(),
                   "--data-home", (home / ".local/share").native()},
                  status, with_key);
  ASSERT_EQ(status, 0) << installed;
  // The folder given to the installer is the parent; the tree gets its own `norvane` folder inside
  // it.
  const fs::path tree = home / ".local/opt/norvane";

  // Every file the record lists is there with its digest, and nothing else is.
  const auto record = json::parse(testing::read_file(tree / linux_package::record_file));
  ASSERT_TRUE(record);
  const auto& files = record->as_object().at("files").as_object();
  // Counts just the files compared with the record, so that the total can be held against the
  // record's size after the loop.
  std::size_t seen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(tree)) {
    if (!entry.is_regular_file()) continue;
    // The record's keys are paths relative to the tree with forward slashes, so the path found on
    // disk is brought into that form before the lookup.
    const std::string relative = entry.path().lexically_relative(tree).generic_string();
    // Files the layout keeps out of the inventory have no digest in the record and would fail the
    // lookup below.
    if (linux_layout.left_out_of_inventory(relative)) continue;
    ++seen;
    ASSERT_TRUE(files.contains(relative)) << relative;
    EXPECT_EQ(files.at(relative).as_string(), *linux_package::file_sha256(entry.path())) << relative;
  }
  // The loop catches files the record does not list; equal counts catch the reverse. If the record
  // listed five files and the tree held four of them, each lookup would pass and only this line
  // would fail.
  EXPECT_EQ(seen, files.size());
  EXPECT_EQ(record->as_object().at("target").as_string(), "x86_64-unknown-linux-gnu");

  // The backend gets the raw public key directly, without the environment variable that the tool
  // run needed.
  const auto tools = linux_backend({.release_key = key.raw});
  EXPECT_TRUE(tools->check_signer(tree, "developer-id", std::nullopt));
  EXPECT_TRUE(tools->check_seal(tree));
  // The seal must hold for each executable asked about by its own path, not just for the tree as a
  // whole.
  for (const auto name : linux_package::executables)
    EXPECT_TRUE(tools->check_seal(tree / "bin" / name)) << name;
  EXPECT_EQ(tools->read_property(tree, "CFBundleShortVersionString"), std::string("2.0.1"));
  // The installed copy keeps its owner's write bits, so that an update can replace it.
  EXPECT_TRUE((fs::status(tree / "bin").permissions() & fs::perms::owner_write) != fs::perms::none);

  const auto entry = desktop_entry::read(home / ".local/share/applications/ai.norvane.desktop.desktop");
  ASSERT_TRUE(entry);
  // The Exec value is split by desktop entry rules before comparing, so the check does not depend
  // on quoting. It must come out as one argument, the installed program's path.
  const auto exec = desktop_entry::split_exec(entry->at("Exec"));
  ASSERT_TRUE(exec);
  EXPECT_EQ(*exec, std::vector<std::string>{(tree / "bin/norvane-desktop").native()});
  EXPECT_EQ(
      linux_layout.running_bundle(tree / "bin/norvane-desktop", {.root = directory / "root", .home = home}),
      tree);

  // A second install over the first is refused.
  tool_output({"install", "--package", package.native(), "--folder", (home / ".local/opt").native(),
               "--data-home", (home / ".local/share").native()},
              status, with_key);
  // A status of 1 is the tool's own refusal; -1 would mean that it gave no result at all.
  EXPECT_EQ(status, 1);
}

// The install checks the package's signature and verifies its tree as an update does; a refused package
// leaves nothing in the folder. The menu entry replaces a link planted in its place without writing
// through it.
TEST(PackagingTool, InstallVerifiesThePackageAndWritesTheMenuEntryOnlyInItsPlace) {
  TestDirectory directory;
  const auto key = testing::make_test_key(directory / "keys");
  // A second pair under its own name in the same folder, so the first pair is not overwritten.
  const auto other = testing::make_test_key(directory / "keys", "other");
  const std::vector<std::pair<std::string, std::string>> with_key{
      {"NORVANE_TEST_RELEASE_PUBLIC_KEY_FILE", key.public_pem.native()}};
  struct Case {
    std::string name;
    // The package key signs the archive and the tree key signs the tree inside it. Giving the
    // wrong one in just one place shows that both signatures are checked; no package key leaves
    // the archive unsigned.
    std::optional<fs::path> package_key;
    std::optional<fs::path> tree_key;
    // The package and its signature renamed as another release.
    bool renamed = false;
  };
  for (const Case& c : std::vector<Case>{
           {"an unsigned package", std::nullopt, key.private_pem},
           {"a package signed by another key", other.private_pem, key.private_pem},
           {"a tree signed by another key", key.private_pem, other.private_pem},
           {"a package renamed as another release", key.private_pem, key.private_pem, true},
       }) {
    const fs::path base = directory / "refused";
    // The cases share one path, so what an earlier case left would otherwise decide the checks on
    // empty folders below.
    fs::remove_all(base);
    testing::make_test_bundle({.private_key = c.tree_key}, base / "made/norvane");
    const auto artifact = testing::make_test_package(base / "made/norvane", base / "out", c.package_key);
    std::string filename = artifact.filename;
    if (c.renamed) {
      // Swaps the version inside the name, five characters for five, and the signature file is
      // renamed along with the package. The signed bytes stay intact, so only the name stated in
      // the signature can give the change away.
      filename.replace(filename.find("1.4.0"), 5, "1.5.0");
      fs::rename(base / "out" / artifact.filename, base / "out" / filename);
      fs::rename(base / "out" / (artifact.filename + ".sig"), base / "out" / (filename + ".sig"));
    }
    int status = -1;
    const std::string output = tool_output({"install", "--package", (base / "out" / filename).native(),
                                            "--folder", (base / "opt").native(), "--data-home",
                                            (base / "share").native()},
                                           status, with_key);
    EXPECT_EQ(status, 1) << c.name << output;
    if (c.renamed) {
      // The message is checked as well, because a status of 1 alone could come from another
      // refusal.
      EXPECT_NE(output.find("signature is for another file"), std::string::npos) << output;
    }
    // is_empty throws on a missing path, so the folder must exist after the refusal and hold
    // nothing.
    EXPECT_TRUE(fs::is_empty(base / "opt")) << c.name;
    EXPECT_FALSE(fs::exists(base / "share")) << c.name;
  }

  testing::make_test_bundle({.private_key = key.private_pem}, directory / "made/norvane");
  const auto artifact = testing::make_test_package(directory / "made/norvane", directory / "out", key.private_pem);
  const fs::path entry = directory / "share/applications/ai.norvane.desktop.desktop";
  fs::create_directories(entry.parent_path());
  testing::write_file(directory / "victim", "untouched");
  // If the installer opened this path for writing, the text would land in `victim`.
  fs::create_symlink(directory / "victim", entry);
  int status = -1;
  const std::string output =
      tool_output({"install", "--package", (directory / "out" / artifact.filename).native(), "--folder",
                   (directory / "opt").native(), "--data-home", (directory / "share").native()},
                  status, with_key);
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(testing::read_file(directory / "victim"), "untouched");
  EXPECT_FALSE(fs::is_symlink(entry));
  EXPECT_NE(testing::read_file(entry).find("Exec="), std::string::npos);
  // Exactly one name may remain beside the entry, so a temporary file used for the replacement
  // must be gone.
  EXPECT_EQ(std::distance(fs::directory_iterator(entry.parent_path()), fs::directory_iterator()), 1);
}

TEST(PackagingTool, RefusesAnIncompleteBundleRequest) {
  TestDirectory directory;
  int status = -1;
  // Names a tree and a version but no programs or key; the request must be refused before the tree
  // is created.
  const std::string bundled =
      tool_output({"bundle", "--tree", (directory / "norvane").native(), "--version", "1.0.0"}, status);
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(fs::exists(directory / "norvane"));
  tool_output({"unknown"}, status);
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace norvane_desktop_host_effects::host_tools
