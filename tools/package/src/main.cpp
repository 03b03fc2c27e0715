// norvane-package bundle|archive|install: see `usage` below.
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/json/value.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/host_tools/packaging.hpp"
#include "norvane/host_runtime/update/desktop_package.hpp"

namespace {

namespace fs = std::filesystem;
namespace host_tools = norvane_desktop_host_effects::host_tools;
namespace packaging = host_tools::packaging;
namespace desktop_package = norvane_host_runtime::desktop_package;
namespace json = norvane_domain::json;

constexpr const char* usage =
    "usage:\n"
    "  norvane-package bundle --tree DIR/norvane --version V --revision R40 --architecture x86_64|arm64\n"
    "                         --distribution developer-id|controlled-trial --desktop FILE --daemon FILE\n"
    "                         --cli FILE --sidecar FILE [--private-key PEM]\n"
    "  norvane-package archive --tree DIR/norvane --output DIR [--private-key PEM]\n"
    "      prints the feed artifact's filename, sha256 and size as JSON; with a key, also writes the\n"
    "      package's detached signature beside it (the package's name with \".sig\"), which the release\n"
    "      host serves at the package's address with \".sig\"; it states the version, architecture and\n"
    "      file name the feed must list for the package\n"
    "  norvane-package install --package FILE [--folder DIR] [--data-home DIR]\n"
    "      checks the package's detached signature (FILE.sig, which must name FILE) with the built-in\n"
    "      release key and verifies the tree as an update is verified; the folder defaults to\n"
    "      ~/.local/opt, the data home to $XDG_DATA_HOME or ~/.local/share\n"
    "Until the project ships its own command-line program and sidecar, any executables may stand in for "
    "them.\n";

int fail(const std::string& reason) {
  std::cerr << "norvane-package: " << reason << "\n";
  return 1;
}

// "--name value" pairs; none when an option lacks its value or repeats.
std::optional<std::map<std::string, std::string>> options_of(const std::vector<std::string>& arguments) {
  std::map<std::string, std::string> options;
  for (std::size_t index = 0; index < arguments.size(); index += 2) {
    if (!arguments[index].starts_with("--") || index + 1 >= arguments.size()) return std::nullopt;
    if (!options.emplace(arguments[index].substr(2), arguments[index + 1]).second) return std::nullopt;
  }
  return options;
}

std::string home_joined(const char* relative) {
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] == '/' ? (fs::path(home) / relative).native() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.empty()) return fail(usage);
  auto options = options_of({arguments.begin() + 1, arguments.end()});
  if (!options) return fail(usage);
  const auto option = [&](const std::string& name) {
    const auto found = options->find(name);
    return found == options->end() ? std::string() : found->second;
  };
  const std::string& command = arguments.front();

  if (command == "bundle") {
    packaging::BundleInput input{.executables = {{"norvane-desktop", option("desktop")},
                                                 {"norvaned", option("daemon")},
                                                 {"norvane", option("cli")},
                                                 {"cliproxyapi", option("sidecar")}},
                                 .version = option("version"),
                                 .revision = option("revision"),
                                 .architecture = option("architecture"),
                                 .distribution = option("distribution"),
                                 .private_key = std::nullopt};
    if (!option("private-key").empty()) input.private_key = option("private-key");
    if (option("tree").empty() || input.version.empty() || input.revision.size() != 40) return fail(usage);
    const auto made = packaging::bundle(input, option("tree"));
    return made ? 0 : fail(made.error());
  }
  if (command == "archive") {
    if (option("tree").empty() || option("output").empty()) return fail(usage);
    std::optional<fs::path> private_key;
    if (!option("private-key").empty()) private_key = option("private-key");
    const auto artifact = packaging::archive(option("tree"), option("output"), private_key);
    if (!artifact) return fail(artifact.error());
    json::Object fields;
    fields["filename"] = artifact->filename;
    fields["sha256"] = artifact->sha256;
    fields["size"] = artifact->size;
    std::cout << json::to_compact(json::Value(std::move(fields))) << "\n";
    return 0;
  }
  if (command == "install") {
    const char* data = std::getenv("XDG_DATA_HOME");
    const std::string folder = option("folder").empty() ? home_joined(".local/opt") : option("folder");
    std::string data_home = option("data-home");
    if (data_home.empty()) data_home = data != nullptr && data[0] == '/' ? data : home_joined(".local/share");
    if (option("package").empty() || folder.empty() || data_home.empty()) return fail(usage);
    // The tree is verified as the desktop verifies an update, with the same key.
    const auto key = host_tools::built_in_release_key();
    const auto tools = host_tools::linux_backend({.release_key = key, .limits = {}});
    const auto verify = [&](const fs::path& unpacked) -> std::expected<void, std::string> {
      const auto verified = desktop_package::verify_desktop_app(
          unpacked, desktop_package::desktop_bundle_identifier, std::nullopt, std::nullopt,
          {*tools, host_tools::linux_layout});
      if (!verified) return std::unexpected(std::string(verified.error()));
      return {};
    };
    const auto tree = packaging::install(option("package"), folder, data_home, key, verify);
    if (!tree) return fail(tree.error());
    std::cout << tree->native() << "\n";
    return 0;
  }
  return fail(usage);
}
