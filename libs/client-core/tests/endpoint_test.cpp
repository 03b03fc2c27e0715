/*
 * Checks which socket paths LocalEndpoint::validate_path() accepts and which failure code it gives
 * for the others. The fixture builds a small directory tree with two symbolic links in a fresh
 * temporary directory for each test, and the tests pass absolute and relative paths into it.
 * Nothing here connects, so the socket file needs no listener.
 */
#include "norvane/client_core/endpoint.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "standin_process.hpp"

namespace norvane_client_core {
namespace {

namespace fs = std::filesystem;

// A directory holding a socket file, a regular file, and links that reach the socket's directory.
class EndpointPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root() / "real" / "run");
    testing::bind_without_listening(root() / "real" / "run" / "control.sock");
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before a test looks at it.
    std::ofstream(root() / "real" / "run" / "plain.sock") << "not a socket";
    fs::create_directory_symlink(root() / "real", root() / "via-link");
    fs::create_directory_symlink(root() / "real" / "run", root() / "run-link");
  }
  const fs::path& root() const { return directory_.path(); }

  testing::TemporaryDirectory directory_;
};

TEST_F(EndpointPaths, ChecksTheSocketAndEveryDirectoryAbove) {
  struct Case {
    fs::path path;
    // An empty initializer holds the void value, so {} in the table means the path is accepted.
    std::expected<void, FailureCode> result;
  };
  const Case cases[] = {
      {root() / "real" / "run" / "control.sock", {}},
      {root() / "real" / "run" / "control.sock/", {}},
      {root() / "real" / "run" / "missing.sock", std::unexpected(FailureCode::locator_unavailable)},
      {root() / "real" / "gone" / "control.sock", std::unexpected(FailureCode::locator_unavailable)},
      {root() / "real" / "run" / "plain.sock", std::unexpected(FailureCode::peer_rejected)},
      // A link among the ancestors, and the parent itself a link.
      {root() / "via-link" / "run" / "control.sock", std::unexpected(FailureCode::peer_rejected)},
      {root() / "run-link" / "control.sock", std::unexpected(FailureCode::peer_rejected)},
      {"control.sock", std::unexpected(FailureCode::locator_unavailable)},
      {"/", std::unexpected(FailureCode::locator_unavailable)},
      {"", std::unexpected(FailureCode::locator_unavailable)},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(LocalEndpoint(each.path).validate_path(), each.result) << each.path;
  }
}

TEST_F(EndpointPaths, RelativePathIsCheckedFromTheWorkingDirectory) {
  fs::path previous = fs::current_path();
  // The working directory belongs to the whole process. The checks below are EXPECT, not ASSERT,
  // so a failed one still reaches the line that restores it.
  fs::current_path(root());
  EXPECT_TRUE(LocalEndpoint("real/run/control.sock").validate_path());
  EXPECT_EQ(LocalEndpoint("via-link/run/control.sock").validate_path(), std::unexpected(FailureCode::peer_rejected));
  // ".." is not resolved either: the walk still passes the link.
  EXPECT_EQ(LocalEndpoint("via-link/../real/run/control.sock").validate_path(),
            std::unexpected(FailureCode::peer_rejected));
  fs::current_path(previous);
}

}  // namespace
}  // namespace norvane_client_core
