#pragma once

#include <optional>
#include <string_view>
#include <vector>

// The daemon's preflight mode: "--upgrade-preflight --storage-root <dir> --recovery-package <copy>", which
// prints one report on standard output and exits. The stand-in's report and ending are chosen by the
// environment:
//   NORVANE_STANDIN_PREFLIGHT_REPORT  "valid" (the default), "none", "extra" (a member too many),
//                                     "schema:<text>", "recovery:<cause>:<action>" with ":backup" for a
//                                     named backup, "length:<n>" (a valid report padded with spaces to n
//                                     bytes), "text:<raw>"
//   NORVANE_STANDIN_PREFLIGHT_EXIT    the exit status (default 0), or "hang" to never exit
//   NORVANE_STANDIN_PREFLIGHT_RECORD  a file that receives the program and each argument, one a line
namespace norvane_standin {

// The exit status of a preflight run when `arguments` (after the program's name) ask for one.
std::optional<int> run_upgrade_preflight_if_asked(std::string_view program,
                                                  const std::vector<std::string_view>& arguments);

}  // namespace norvane_standin
