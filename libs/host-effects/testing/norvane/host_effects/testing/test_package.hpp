#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/packaging.hpp"
#include "norvane/host_effects/testing/fake_tools.hpp"

// Installed trees and release packages made at test time, with key pairs of the test's own.
namespace norvane_desktop_host_effects::testing {

// An Ed25519 key pair written as PEM files into a directory.
struct TestKey {
  std::filesystem::path private_pem;
  std::filesystem::path public_pem;
  host_tools::ReleaseKey raw;
};
TestKey make_test_key(const std::filesystem::path& directory, const std::string& name = "release");

struct TestBundleOptions {
  std::string version = "1.4.0";
  std::string revision = "0123456789abcdef0123456789abcdef01234567";
  std::string architecture = "x86_64";
  std::string distribution = "controlled-trial";
  std::optional<std::filesystem::path> private_key{};
  // Executables by name; a name not given carries a small ELF program of the system's (/bin/true). Pass the
  // built desktop and stand-in daemon where a test runs them.
  std::map<std::string, std::filesystem::path> executables{};
};

// Writes an installed tree at `tree` (a path ending in "norvane"); fails the test on error.
void make_test_bundle(const TestBundleOptions& options, const std::filesystem::path& tree);

// Writes a small macOS application bundle `Norvane.app` into `directory` (version 1.4.0, arm64, revision
// "0123456789abcdef0123456789abcdef01234567") whose installation record lists every file the inventory
// takes; the strict fake tools answer for the rest. Returns the bundle.
std::filesystem::path make_macos_test_bundle(const std::filesystem::path& directory,
                                             std::string_view distribution);
// Has the strict fakes answer as the tools would for such a bundle: its identifier, version 1.4.0, system
// 15.0, arm64 executables and an ad hoc signature.
void answer_for_macos_test_bundle(const FakeTools& fakes);

// Writes the package of a tree into `directory`, with its detached signature by `private_key` when given;
// fails the test on error.
host_tools::packaging::Artifact make_test_package(const std::filesystem::path& tree,
                                                  const std::filesystem::path& directory,
                                                  const std::optional<std::filesystem::path>& private_key = {});
// The same with further members at the package's top level, beside the tree: each name to its contents, a
// name ending in "/" an empty directory.
host_tools::packaging::Artifact make_test_package(const std::filesystem::path& tree,
                                                  const std::filesystem::path& directory,
                                                  const std::map<std::string, std::string>& beside,
                                                  const std::optional<std::filesystem::path>& private_key = {});

// Writes (or writes anew) the detached signature of a package beside it, stating `release` (by default, no
// release at all: such a package is verified as offered as nothing); fails the test on error.
void sign_test_package(const std::filesystem::path& package, const std::filesystem::path& private_key,
                       const host_tools::OfferedPackage& release = {});

}  // namespace norvane_desktop_host_effects::testing
