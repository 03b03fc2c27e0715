/*
 * Plays the daemon's preflight run with a report and an ending scripted through the environment.
 * The entry point looks at the leading argument first and hands back nothing when it is not the
 * preflight flag. Otherwise it records the command line, checks its shape, writes the chosen
 * report to standard output and then ends as told. The environment is read anew at each step, and
 * nothing is kept between calls.
 */
#include "upgrade_preflight.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace norvane_standin {
namespace {

constexpr std::string_view preflight_flag = "--upgrade-preflight";

std::string preflight_environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// One write may take only part of the bytes, so the loop drops what went out and sends the rest.
// An interrupted write is tried again; another failure ends the output quietly.
void preflight_write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void record(std::string_view program, const std::vector<std::string_view>& arguments) {
  const std::string path = preflight_environment("NORVANE_STANDIN_PREFLIGHT_RECORD");
  if (path.empty()) return;
  std::string text = std::string(program) + "\n";
  for (std::string_view argument : arguments) text += std::string(argument) + "\n";
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (file < 0) return;
  preflight_write_all(file, text);
  ::close(file);
}

// `tail` lands just before the closing brace, so it is either empty or begins with its own comma.
std::string valid_report(std::string_view tail) {
  return R"({"schema":"norvane.upgrade-preflight/v1","history_cutover_required":false,"required_bytes":4096,)"
         R"("available_bytes":1048576)" +
         std::string(tail) + "}";
}

std::string report_for(std::string_view script) {
  if (script.empty() || script == "valid") return valid_report("");
  if (script == "none") return "";
  if (script == "extra") return valid_report(R"(,"extra":true)");
  if (script.starts_with("text:")) return std::string(script.substr(5));
  if (script.starts_with("schema:")) {
    std::string report = valid_report("");
    const std::string_view schema = "norvane.upgrade-preflight/v1";
    return report.replace(report.find(schema), schema.size(), script.substr(7));
  }
  if (script.starts_with("length:")) {
    std::string report = valid_report("");
    const std::size_t length = std::strtoul(std::string(script.substr(7)).c_str(), nullptr, 10);
    // The padding follows the closing brace, so the report still reads as JSON. A length below the
    // report's own size leaves it whole.
    if (report.size() < length) report.append(length - report.size(), ' ');
    return report;
  }
  if (script.starts_with("recovery:")) {
    std::string_view rest = script.substr(9);
    // `recovery:full:retry:backup` gives the cause `full`, then the action `retry`, with a backup
    // named. With no colon after the cause, the clamp below keeps substr within the text and the
    // action comes out empty.
    const std::string_view cause = rest.substr(0, rest.find(':'));
    rest = rest.substr(std::min(rest.size(), cause.size() + 1));
    const std::string_view action = rest.substr(0, rest.find(':'));
    const bool backup = rest.ends_with(":backup");
    return valid_report(R"(,"recovery":{"schema":"norvane.storage-startup-recovery/v1","cause":")" +
                        std::string(cause) + R"(","action":")" + std::string(action) + "\"" +
                        (backup ? R"(,"backup_name":"upgrade-backup-1")" : "") + "}");
  }
  return valid_report("");
}

}  // namespace

std::optional<int> run_upgrade_preflight_if_asked(std::string_view program,
                                                  const std::vector<std::string_view>& arguments) {
  if (arguments.empty() || arguments.front() != preflight_flag) return std::nullopt;
  // Recorded before the shape is checked, so a refused command line is on file too.
  record(program, arguments);
  if (arguments.size() != 5 || arguments[1] != "--storage-root" || arguments[3] != "--recovery-package") {
    std::fputs("norvaned: usage: --upgrade-preflight --storage-root <dir> --recovery-package <copy>\n",
               stderr);
    return 2;
  }
  preflight_write_all(STDOUT_FILENO, report_for(preflight_environment("NORVANE_STANDIN_PREFLIGHT_REPORT")));
  const std::string ending = preflight_environment("NORVANE_STANDIN_PREFLIGHT_EXIT");
  // The report is already written by now, so a hanging run has still given its output. A handled
  // signal ends one pause, hence the loop.
  if (ending == "hang") {
    while (true) ::pause();
  }
  return ending.empty() ? 0 : std::atoi(ending.c_str());
}

}  // namespace norvane_standin
