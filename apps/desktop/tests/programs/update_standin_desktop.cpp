// Stands in for a desktop that installs an update: it writes the handoff with its own process id, starts
// the update helper on it, commits once the helper has started, and exits. Arguments: the helper
// executable, a handoff to copy (its parent_pid is replaced) and the path of the handoff to write. A failure
// is one line on standard error and exit status 1.

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "norvane/desktop/updates/installer.hpp"
#include "norvane/desktop/updates/installer_control.hpp"
#include "norvane/domain/json/codec.hpp"

namespace installer = norvane_desktop::updates::installer;

namespace {

int fail(const std::string& code) {
  std::fprintf(stderr, "%s\n", code.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return fail("usage: update_standin_desktop HELPER TEMPLATE HANDOFF");
  std::ifstream template_file(argv[2], std::ios::binary);
  std::stringstream text;
  text << template_file.rdbuf();
  auto handoff = norvane_domain::json::codec::from_text<installer::Handoff>(text.str());
  if (!handoff) return fail("the handoff template does not read");
  handoff->parent_pid = static_cast<std::uint32_t>(::getpid());
  const auto record = installer::handoff_text(*handoff);
  if (!record) return fail(record.error());
  if (const auto written = installer::write_private(argv[3], *record); !written) return fail(written.error());
  auto started = installer::control::start_for_testing(argv[3], argv[1], {});
  if (!started) return fail(started.error());
  if (const auto committed = std::move(*started).commit(); !committed) return fail(committed.error());
  return 0;
}
