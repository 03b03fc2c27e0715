/*
 * Checks the macOS host tools without running the real system programs: first the builders that
 * turn a request into a program and its arguments, then the judge of codesign's text, then the
 * backend that runs those lines, and last the fakes themselves. A test sets answers on FakeTools
 * by tool name, points macos_backend at the fakes' root or search folder, and reads the
 * tab-separated log from calls(). An answer stays in force until the test replaces it, so the
 * order of answers and checks matters.
 */
#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>

#include <chrono>
#include <functional>
#include <thread>

#include "norvane/host_effects/child_process.hpp"
#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/macos_command_lines.hpp"
#include "norvane/host_effects/testing/fake_tools.hpp"
#include "test_directory.hpp"

namespace norvane_desktop_host_effects::host_tools {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using macos::CommandLine;
using testing::FakeAnswer;
using testing::FakeTools;
using Arguments = std::vector<std::string>;

// Inputs for the command-line table only; the builders just compose text, so none of these paths
// has to exist.
const fs::path bundle = "/Applications/Norvane.app";
const fs::path image = "/data/updates/abc/package.dmg";
const fs::path volume = "/data/updates/abc/volume";

// Pins each builder's program and arguments word for word, order included. An argument with a
// space, such as /h/user data, stays one element with no quoting added. The target opener and the
// defaults reader carry bare names for a search-path lookup, while the other programs have
// absolute paths.
TEST(MacosCommandLines, AreExactlyTheSystemToolsLines) {
  struct Case {
    CommandLine line;
    std::string program;
    Arguments arguments;
  };
  for (const Case& c : std::vector<Case>{
           {macos::open_target("https://example.com/a b"), "open", {"https://example.com/a b"}},
           {macos::title_bar_setting(), "defaults", {"read", "-g", "AppleActionOnDoubleClick"}},
           {macos::codex_launch("/Applications/Codex.app", "/h/codex", "/h/user data"),
            "/usr/bin/open",
            {"-n", "--env", "CODEX_HOME=/h/codex", "--env", "CODEX_SQLITE_HOME=/h/codex", "--env",
             "CODEX_ELECTRON_USER_DATA_PATH=/h/user data", "/Applications/Codex.app", "--args",
             "--user-data-dir=/h/user data"}},
           {macos::relaunch(bundle), "/usr/bin/open", {"-a", "/Applications/Norvane.app"}},
           {macos::image_verify(image), "/usr/bin/hdiutil", {"verify", "/data/updates/abc/package.dmg"}},
           {macos::image_attach(image, volume),
            "/usr/bin/hdiutil",
            {"attach", "-readonly", "-nobrowse", "-mountpoint", "/data/updates/abc/volume",
             "/data/updates/abc/package.dmg"}},
           {macos::image_detach(volume), "/usr/bin/hdiutil", {"detach", "/data/updates/abc/volume"}},
           {macos::bundle_copy("/v/Norvane.app", "/Applications/.Norvane-update-1/Norvane.app"),
            "/usr/bin/ditto",
            {"/v/Norvane.app", "/Applications/.Norvane-update-1/Norvane.app"}},
           {macos::property_read(bundle, "CFBundleShortVersionString"),
            "/usr/bin/plutil",
            {"-extract", "CFBundleShortVersionString", "raw", "-o", "-",
             "/Applications/Norvane.app/Contents/Info.plist"}},
           {macos::seal_check(bundle / "Contents/MacOS/norvaned"),
            "/usr/bin/codesign",
            {"--verify", "--strict", "/Applications/Norvane.app/Contents/MacOS/norvaned"}},
           {macos::architectures(bundle / "Contents/MacOS/norvane"),
            "/usr/bin/lipo",
            {"-archs", "/Applications/Norvane.app/Contents/MacOS/norvane"}},
           {macos::signature_details(bundle),
            "/usr/bin/codesign",
            {"--display", "--verbose=4", "/Applications/Norvane.app"}},
           {macos::execution_assessment(bundle),
            "/usr/sbin/spctl",
            {"--assess", "--type", "execute", "/Applications/Norvane.app"}},
       }) {
    EXPECT_EQ(c.line.program.native(), c.program);
    EXPECT_EQ(c.line.arguments, c.arguments) << c.program;
  }
}

// Feeds codesign's text straight to the judge, with no process involved. For controlled-trial a
// whole line must read Signature=adhoc: a CRLF ending is tolerated, a trailing space or extra
// letter isn't. For developer-id, details with TEAM1 pass against TEAM1, are a mismatch against
// TEAM2, and count as unconfigured when no team is given.
TEST(MacosSignatureDetails, AreJudgedLineByLine) {
  struct Case {
    std::string details;
    std::string distribution;
    std::optional<std::string> team;
    // The expected error code; nullopt means the details must be accepted.
    std::optional<std::string_view> code;
  };
  // The last row keeps only TeamIdentifier=TEAM1 and is refused although the team matches, so the
  // Developer ID authority line is needed too. The Identifier line isn't: the signer check further
  // down passes without one.
  const std::string developer =
      "Identifier=ai.norvane.desktop\nAuthority=Developer ID Application: Norvane (TEAM1)\n"
      "TeamIdentifier=TEAM1\n";
  for (const Case& c : std::vector<Case>{
           {"Executable=x\r\nSignature=adhoc\r\n", "controlled-trial", std::nullopt, std::nullopt},
           {"Signature=adhoc \n", "controlled-trial", std::nullopt, signature_identity_mismatch},
           {"Signature=adhocx\n", "controlled-trial", std::nullopt, signature_identity_mismatch},
           {developer, "developer-id", std::nullopt, signature_identity_unconfigured},
           {developer, "developer-id", "TEAM1", std::nullopt},
           {developer, "developer-id", "TEAM2", signature_identity_mismatch},
           {"TeamIdentifier=TEAM1\n", "developer-id", "TEAM1", signature_identity_mismatch},
       }) {
    const auto judged = macos::judge_signature_details(c.details, c.distribution, c.team);
    if (c.code) {
      // An assertion, so that error() is read only when there is an error to read.
      ASSERT_FALSE(judged) << c.details;
      EXPECT_EQ(judged.error(), *c.code) << c.details;
    } else {
      EXPECT_TRUE(judged) << c.details;
    }
  }
}

// Each operation of the backend runs its tool with exactly its line (logged by the strict fakes).
TEST(MacosBackend, RunsEachToolWithItsExactLine) {
  testing::TestDirectory directory;
  const FakeTools fakes(directory.path());
  // The canned output ends in a newline and the rows below expect it back untrimmed: the backend
  // hands over the raw tool output.
  fakes.answer("plutil", {.standard_output = "1.4.0\n"});
  fakes.answer("lipo", {.standard_output = "x86_64\n"});
  fakes.answer("defaults", {.standard_output = "Minimize\n"});
  // Content of the fake image. Attaching makes this tree appear under the mount point, where the
  // attach and copy rows look for it.
  testing::write_file(fakes.attach_tree() / "Norvane.app/Contents/Info.plist", "plist");
  const auto tools =
      macos_backend({.tool_root = fakes.root(), .search_path = fakes.path_directory().native()});
  const fs::path mount = directory / "volume";
  const fs::path copied = directory / "copy.app";

  struct Case {
    // The log entry the operation must leave: program, then arguments, joined by tabs. System
    // tools appear under their usual absolute path, without the fakes' root.
    std::string expected;
    // Runs the operation and tells whether its result is as wanted, and for attach, copy and
    // detach also its effect on disk.
    std::function<bool()> run;
  };
  const std::string tab = "\t";
  // The order of the rows matters: attach fills the mount folder, the copy reads the bundle from
  // it, and detach must then leave it empty. With detach above the copy, the copy would have no
  // source.
  for (const Case& c : std::vector<Case>{
           {"open\thttps://example.com/", [&] { return tools->open("https://example.com/"); }},
           {"defaults\tread\t-g\tAppleActionOnDoubleClick",
            [&] { return tools->title_bar_setting() == std::string("Minimize\n"); }},
           {"/usr/bin/open\t-n\t--env\tCODEX_HOME=/h\t--env\tCODEX_SQLITE_HOME=/h\t--env\t"
            "CODEX_ELECTRON_USER_DATA_PATH=/u\t/Applications/Codex.app\t--args\t--user-data-dir=/u",
            [&] {
              return tools->launch_codex({"/Applications/Codex.app", "/h", "/u"}).has_value();
            }},
           {"/usr/bin/hdiutil\tverify\t/i.dmg", [&] { return tools->verify_image("/i.dmg", {}, {}).has_value(); }},
           {"/usr/bin/hdiutil\tattach\t-readonly\t-nobrowse\t-mountpoint\t" + mount.native() + "\t/i.dmg",
            [&] {
              return tools->attach_image("/i.dmg", {}, mount, {}).has_value() &&
                     fs::exists(mount / "Norvane.app/Contents/Info.plist");
            }},
           {"/usr/bin/ditto\t" + (mount / "Norvane.app").native() + tab + copied.native(),
            [&] {
              return tools->copy_bundle(mount / "Norvane.app", copied).has_value() &&
                     fs::exists(copied / "Contents/Info.plist");
            }},
           {"/usr/bin/hdiutil\tdetach\t" + mount.native(),
            [&] { return tools->detach_image(mount).has_value() && fs::is_empty(mount); }},
           {"/usr/bin/plutil\t-extract\tLSMinimumSystemVersion\traw\t-o\t-\t/B.app/Contents/Info.plist",
            [&] {
              return tools->read_property("/B.app", "LSMinimumSystemVersion") == std::string("1.4.0\n");
            }},
           {"/usr/bin/codesign\t--verify\t--strict\t/B.app",
            [&] { return tools->check_seal("/B.app").has_value(); }},
           {"/usr/bin/lipo\t-archs\t/B.app/Contents/MacOS/norvaned",
            [&] {
              return tools->architectures("/B.app/Contents/MacOS/norvaned") == std::string("x86_64\n");
            }},
       }) {
    // The log keeps growing through the loop, so each row is measured against the count before its
    // own run.
    const std::size_t before = fakes.calls().size();
    EXPECT_TRUE(c.run()) << c.expected;
    // The opener is started, not waited for: its call may be logged a moment later.
    for (int attempt = 0; attempt < 3000 && fakes.calls().size() == before; ++attempt)
      std::this_thread::sleep_for(10ms);
    // Read again after a wait of at most 3000 rounds of 10 ms, about 30 seconds. The size check is
    // an assertion because back() must not be called on an empty log, and because later rows build
    // on the earlier ones.
    const auto calls = fakes.calls();
    ASSERT_EQ(calls.size(), before + 1) << c.expected;
    EXPECT_EQ(calls.back(), c.expected);
  }
}

TEST(MacosBackend, TheRelaunchStartsOpenWithoutWaiting) {
  testing::TestDirectory directory;
  const FakeTools fakes(directory.path());
  // A backend that waited for this answer would take 20 seconds and miss the 18-second bound
  // below.
  fakes.answer("open-relaunch", {.delay_seconds = 20});
  const auto tools =
      macos_backend({.tool_root = fakes.root(), .search_path = fakes.path_directory().native()});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(tools->relaunch("/Applications/Norvane.app"));
  // Before the fake's answer would come.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 18s);
  // The started process logs in its own time, so the test polls for the entry. The ceiling of
  // about 30 seconds is longer than the fake's delay of 20.
  for (int attempt = 0; attempt < 3000 && fakes.calls().empty(); ++attempt) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(fakes.calls(), std::vector<std::string>{"/usr/bin/open\t-a\t/Applications/Norvane.app"});
}

// The signer check displays the details (standard error appended, as codesign writes them there) and, for
// a developer-id bundle with a team, asks for the execution assessment.
TEST(MacosBackend, ChecksTheSignerFromTheDetailsAndTheAssessment) {
  testing::TestDirectory directory;
  const FakeTools fakes(directory.path());
  // No search path is needed here: codesign and spctl are run by absolute path, which is looked up
  // under the fakes' root.
  const auto tools = macos_backend({.tool_root = fakes.root(), .search_path = std::nullopt});
  fakes.answer("codesign-display", {.standard_error = "Signature=adhoc\n"});
  EXPECT_TRUE(tools->check_signer("/B.app", "controlled-trial", std::nullopt));
  fakes.answer("codesign-display",
               {.standard_error = "TeamIdentifier=T\nAuthority=Developer ID Application: N\n"});
  EXPECT_TRUE(tools->check_signer("/B.app", "developer-id", "T"));
  // With spctl as the last call, the assessment is shown to come after the details were displayed.
  EXPECT_EQ(fakes.calls().back(), "/usr/sbin/spctl\t--assess\t--type\texecute\t/B.app");
  // The codesign answer is unchanged and still good, so the status of spctl alone turns the result
  // into verify_failed.
  fakes.answer("spctl", {.status = 3});
  EXPECT_THAT(tools->check_signer("/B.app", "developer-id", "T"), FailedWith(verify_failed));
  // spctl is still set to fail, yet the missing team is what gets reported: the judgement of the
  // details takes precedence over the assessment.
  EXPECT_THAT(tools->check_signer("/B.app", "developer-id", std::nullopt),
              FailedWith(signature_identity_unconfigured));
  // The standard error is the same text that passed in the first check, so the refusal comes from
  // the standard output: the byte 0xff can't occur in valid UTF-8.
  fakes.answer("codesign-display", {.standard_output = "\xff\n", .standard_error = "Signature=adhoc\n"});
  EXPECT_THAT(tools->check_signer("/B.app", "controlled-trial", std::nullopt), FailedWith(verify_failed));
  // A non-zero exit from codesign is a failure even though the details it printed would pass.
  fakes.answer("codesign-display", {.status = 1, .standard_error = "Signature=adhoc\n"});
  EXPECT_THAT(tools->check_signer("/B.app", "controlled-trial", std::nullopt), FailedWith(verify_failed));
}

// Covers a non-zero exit status, a tool that doesn't answer within its limit, and a program that
// can't be found. Each comes back as a failed result.
TEST(MacosBackend, AToolThatFailsOrHangsIsTheToolFailure) {
  testing::TestDirectory directory;
  const FakeTools fakes(directory.path());
  fakes.answer("hdiutil-verify", {.status = 1});
  fakes.answer("codesign-verify", {.delay_seconds = 30});
  EXPECT_FALSE(macos_backend({.tool_root = fakes.root(), .search_path = std::nullopt})->verify_image("/i.dmg", {}, {}));
  // A short limit only for the fake that never answers.
  ToolLimits limits;
  // With 300 ms allowed, the 30-second fake is given up early. The 25-second bound below leaves
  // wide room for a slow machine and still ends before the fake would.
  limits.update_tool = 300ms;
  limits.poll = 10ms;
  const auto tools =
      macos_backend({.tool_root = fakes.root(), .search_path = std::nullopt, .limits = limits});
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(tools->check_seal("/B.app"));
  // Before the fake's answer would come.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 25s);
  // No such tool on the search path.
  const auto nowhere =
      macos_backend({.tool_root = fakes.root(), .search_path = (directory / "none").native()});
  // Both operations use bare program names, so they fail here although the fakes' root is valid.
  // Opening doesn't wait for its tool, yet a failed start is still reported.
  EXPECT_FALSE(nowhere->title_bar_setting());
  EXPECT_FALSE(nowhere->open("https://example.com/"));
}

// Each fake accepts its exact line and refuses the same line with one argument changed.
TEST(FakeTools, AcceptTheirExactLinesAndRefuseAChangedOne) {
  testing::TestDirectory directory;
  const FakeTools fakes(directory.path());
  // The same builders as in the first table. The backend tests rely on the fakes being strict, so
  // a fake that accepts too much has to show up here.
  const std::vector<CommandLine> lines{
      macos::open_target("x"),
      macos::title_bar_setting(),
      macos::codex_launch("/A.app", "/h", "/u"),
      macos::relaunch("/B.app"),
      macos::image_verify("/i.dmg"),
      macos::image_attach("/i.dmg", (directory / "mount").native()),
      macos::image_detach((directory / "mount").native()),
      macos::bundle_copy((directory / "mount").native(), (directory / "copy").native()),
      macos::property_read("/B.app", "K"),
      macos::seal_check("/B.app"),
      macos::architectures("/B.app/Contents/MacOS/norvane"),
      macos::signature_details("/B.app"),
      macos::execution_assessment("/B.app"),
  };
  const auto run = [&](const CommandLine& line) {
    child_process::Command command;
    // relative_path() drops the leading slash: /usr/bin/open becomes usr/bin/open below the fakes'
    // root. Joining the absolute path directly would discard the root and start the real system
    // tool.
    command.program = line.program.is_absolute() ? fakes.root() / line.program.relative_path()
                                                 : fakes.path_directory() / line.program;
    command.arguments = line.arguments;
    const auto status = child_process::run(command, {.timeout = 5s, .poll = 10ms});
    // A run without an exit status becomes -1, which matches neither the 0 nor the 2 expected
    // below.
    return status.value_or(-1);
  };
  for (const auto& line : lines) {
    // Goes one round past the last argument. For the seal check's three arguments, rounds 0 and 1
    // try x--verify and x--strict, round 2 is the bundle path and is skipped, and round 3 appends
    // extra.
    for (std::size_t changed = 0; changed <= line.arguments.size(); ++changed) {
      CommandLine variant = line;
      // The last round adds an argument instead.
      if (changed == line.arguments.size()) {
        variant.arguments.push_back("extra");
      } else {
        variant.arguments[changed] =
            variant.arguments[changed] == "--args" ? "--arg" : "x" + variant.arguments[changed];
        // A path argument changed is still a path: only the fixed words are checked.
        if (line.arguments[changed].starts_with('/') || line.arguments[changed] == "x" ||
            line.arguments[changed] == "K") {
          continue;
        }
      }
      const std::size_t before = fakes.calls().size();
      // A fake refuses a line with status 2. The refused call is logged as well, which the count
      // confirms.
      EXPECT_EQ(run(variant), 2) << line.program << " argument " << changed;
      EXPECT_EQ(fakes.calls().size(), before + 1);
    }
    // Attach, detach and the copy all name this folder. An existing folder keeps its content, so
    // what attach put there is still present for detach.
    fs::create_directories(directory / "mount");
    EXPECT_EQ(run(line), 0) << line.program;
  }
}

}  // namespace
}  // namespace norvane_desktop_host_effects::host_tools
