/*
 * Generates the fake tools as shell scripts that share one body and differ only in the command
 * lines they accept. The scripts and the test meet only in files: answer writes what a script
 * reads at its next call, and each script appends to the log that calls reads back. Answers can
 * therefore change between calls without writing the scripts again.
 */
#include "norvane/host_effects/testing/fake_tools.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace norvane_desktop_host_effects::testing {

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path& path, const std::string& text, mode_t mode) {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of this statement, so the text is complete before the
  // mode is set and before a script can be run.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  ::chmod(path.c_str(), mode);
}

// The common part of every fake: log the call, match it against the accepted lines (each case branch
// sets `call`, the answer's name, and may name an action), answer.
std::string fake_script(const std::string& name, const fs::path& answers, const fs::path& log,
                        const std::string& cases) {
  // The call is logged before it is matched, so refused ones show up too. An answer file that
  // doesn't exist means no delay, no output or status 0. A status other than 0 exits before the
  // action, so a failed attach copies nothing. The actions use the tool's own argument positions:
  // for attach "$5" is the mount point, and for detach "$2" is, which itself stays in place.
  return "#!/bin/sh\n"
         "answers='" +
         answers.native() +
         "'\n"
         "line='" +
         name +
         "'\n"
         "for argument in \"$@\"; do line=\"$line$(printf '\\t')$argument\"; done\n"
         "printf '%s\\n' \"$line\" >> '" +
         log.native() +
         "'\n"
         "call=''\n"
         "action=''\n" +
         cases + "[ -n \"$call\" ] || { echo \"" + name +
         ": refused\" >&2; exit 2; }\n"
         "[ -f \"$answers/$call.delay\" ] && sleep \"$(cat \"$answers/$call.delay\")\"\n"
         "[ -f \"$answers/$call.stdout\" ] && cat \"$answers/$call.stdout\"\n"
         "[ -f \"$answers/$call.stderr\" ] && cat \"$answers/$call.stderr\" >&2\n"
         "status=0\n"
         "[ -f \"$answers/$call.status\" ] && status=\"$(cat \"$answers/$call.status\")\"\n"
         "[ \"$status\" = 0 ] || exit \"$status\"\n"
         "case \"$action\" in\n"
         "  attach) mkdir -p \"$5\" && cp -a \"$answers/attach-tree/.\" \"$5/\" || exit 1 ;;\n"
         "  detach) find \"$2\" -mindepth 1 -delete || exit 1 ;;\n"
         "  copy) cp -a \"$1\" \"$2\" || exit 1 ;;\n"
         "esac\n"
         "exit 0\n";
}

}  // namespace

FakeTools::FakeTools(const fs::path& directory)
    : root_(directory / "root"),
      path_directory_(directory / "path"),
      answers_(directory / "answers"),
      log_(directory / "calls.log") {
  // The tree must exist even when a test puts nothing in it, since attach copies from it and would
  // otherwise fail.
  fs::create_directories(answers_ / "attach-tree");
  // Starts the log empty. Answers already in the directory are left as they are.
  write_text(log_, "", 0644);
  const auto install = [&](const fs::path& path, const std::string& name, const std::string& cases) {
    write_text(path, fake_script(name, answers_, log_, cases), 0755);
  };
  // Conditions check the argument count as well as the options, so an extra or missing argument
  // leaves `call` empty and the script refuses.
  install(root_ / "usr/bin/hdiutil", "/usr/bin/hdiutil",
          "if [ $# -eq 2 ] && [ \"$1\" = verify ]; then call=hdiutil-verify; fi\n"
          "if [ $# -eq 6 ] && [ \"$1\" = attach ] && [ \"$2\" = -readonly ] && [ \"$3\" = -nobrowse ] && "
          "[ \"$4\" = -mountpoint ]; then call=hdiutil-attach; action=attach; fi\n"
          "if [ $# -eq 2 ] && [ \"$1\" = detach ]; then call=hdiutil-detach; action=detach; fi\n");
  install(root_ / "usr/bin/ditto", "/usr/bin/ditto", "if [ $# -eq 2 ]; then call=ditto; action=copy; fi\n");
  // The key is the second argument. Its own answer is chosen when its status file exists, which
  // answer always writes: after an answer for "plutil-CFBundleVersion", that key uses it and other
  // keys fall back to "plutil".
  install(root_ / "usr/bin/plutil", "/usr/bin/plutil",
          "if [ $# -eq 6 ] && [ \"$1\" = -extract ] && [ \"$3\" = raw ] && [ \"$4\" = -o ] && [ \"$5\" = - "
          "]; then\n"
          "  case \"$6\" in */Contents/Info.plist) call=plutil ;; esac\n"
          "  [ -n \"$call\" ] && [ -f \"$answers/plutil-$2.status\" ] && call=\"plutil-$2\"\n"
          "fi\n");
  install(root_ / "usr/bin/codesign", "/usr/bin/codesign",
          "if [ $# -eq 3 ] && [ \"$1\" = --verify ] && [ \"$2\" = --strict ]; then call=codesign-verify; fi\n"
          "if [ $# -eq 3 ] && [ \"$1\" = --display ] && [ \"$2\" = --verbose=4 ]; then "
          "call=codesign-display; fi\n");
  install(root_ / "usr/bin/lipo", "/usr/bin/lipo",
          "if [ $# -eq 2 ] && [ \"$1\" = -archs ]; then call=lipo; fi\n");
  install(root_ / "usr/sbin/spctl", "/usr/sbin/spctl",
          "if [ $# -eq 4 ] && [ \"$1\" = --assess ] && [ \"$2\" = --type ] && [ \"$3\" = execute ]; then "
          "call=spctl; fi\n");
  // Ten arguments in fixed order: the three settings are the third, fifth and seventh, and the
  // data directory option is the tenth. They are joined with "|" so that one pattern checks them
  // all; the eighth may be anything.
  install(root_ / "usr/bin/open", "/usr/bin/open",
          "if [ $# -eq 2 ] && [ \"$1\" = -a ]; then call=open-relaunch; fi\n"
          "if [ $# -eq 10 ] && [ \"$1\" = -n ] && [ \"$2\" = --env ] && [ \"$4\" = --env ] && [ \"$6\" = "
          "--env ] && "
          "[ \"$9\" = --args ]; then\n"
          "  case \"$3|$5|$7|${10}\" in\n"
          "    CODEX_HOME=*\\|CODEX_SQLITE_HOME=*\\|CODEX_ELECTRON_USER_DATA_PATH=*\\|--user-data-dir=*) "
          "call=open-codex ;;\n"
          "  esac\n"
          "fi\n");
  install(path_directory_ / "open", "open", "if [ $# -eq 1 ]; then call=open; fi\n");
  install(path_directory_ / "defaults", "defaults",
          "if [ $# -eq 3 ] && [ \"$1\" = read ] && [ \"$2\" = -g ] && [ \"$3\" = AppleActionOnDoubleClick ]; "
          "then "
          "call=defaults; fi\n");
}

// Replaces all four files, so nothing of an earlier answer remains, and holds for every later call
// until replaced. The name must be one a script sets as `call`; files under another name are never
// read.
void FakeTools::answer(const std::string& call, const FakeAnswer& answer) const {
  write_text(answers_ / (call + ".status"), std::to_string(answer.status), 0644);
  write_text(answers_ / (call + ".stdout"), answer.standard_output, 0644);
  write_text(answers_ / (call + ".stderr"), answer.standard_error, 0644);
  write_text(answers_ / (call + ".delay"), std::to_string(answer.delay_seconds), 0644);
}

fs::path FakeTools::attach_tree() const {
  return answers_ / "attach-tree";
}

// Reads the log afresh each time, in the order the calls were logged. A copy from /a to /b reads
// as "/usr/bin/ditto", "/a" and "/b" with tabs between.
std::vector<std::string> FakeTools::calls() const {
  std::ifstream in(log_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace norvane_desktop_host_effects::testing
