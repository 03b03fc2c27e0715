/*
 * Turns command-line flags into an Options value, starting from the defaults and overwriting one
 * field per flag. Parsing stops at the first flag it cannot accept and returns a text that quotes
 * it, so a caller gets either a complete set of options or an error. Mode words are looked up in
 * two tables, and a flag given twice keeps its last value.
 */
#include "options.hpp"

#include <charconv>
#include <map>

namespace norvane_standin {

namespace {

// One lookup serves both tables. An unknown word gives no value, which lets the caller refuse the
// flag instead of falling back to a default mode.
template <class Mode>
std::optional<Mode> mode_named(const std::map<std::string_view, Mode>& names, std::string_view name) {
  auto found = names.find(name);
  if (found == names.end()) return std::nullopt;
  return found->second;
}

// A new mode needs a row here as well as its enumerator, or the flag that names it is refused.
const std::map<std::string_view, HelloMode> hello_modes = {
    {"normal", HelloMode::normal},       {"refuse", HelloMode::refuse},       {"close", HelloMode::close},
    {"partial", HelloMode::partial},     {"empty", HelloMode::empty},         {"oversized", HelloMode::oversized},
    {"extra_line", HelloMode::extra_line}, {"garbage", HelloMode::garbage},   {"stall", HelloMode::stall},
};

const std::map<std::string_view, ResponseMode> response_modes = {
    {"normal", ResponseMode::normal},
    {"close", ResponseMode::close},
    {"partial", ResponseMode::partial},
    {"stall", ResponseMode::stall},
    {"hang_up", ResponseMode::hang_up},
    {"reset", ResponseMode::reset},
    {"other_request_id", ResponseMode::other_request_id},
    {"no_request_id", ResponseMode::no_request_id},
    {"duplicate_member", ResponseMode::duplicate_member},
    {"newer_schema", ResponseMode::newer_schema},
    {"extra_line", ResponseMode::extra_line},
    {"oversized", ResponseMode::oversized},
    {"garbage", ResponseMode::garbage},
};

// Empty words between commas are kept, but a trailing comma adds none: "a,,b" gives "a", "" and
// "b", while "a," gives just "a". Empty text gives an empty list.
std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> words;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    words.emplace_back(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return words;
}

}  // namespace

std::expected<Options, std::string> parse_options(const std::vector<std::string_view>& arguments) {
  Options options;
  for (std::string_view argument : arguments) {
    // The split is at the first equals sign, so a value may contain more of them, as inline JSON
    // can. Without one, the whole argument is the name and the value is empty.
    std::size_t equals = argument.find('=');
    std::string_view name = argument.substr(0, equals);
    std::string_view value = equals == std::string_view::npos ? std::string_view() : argument.substr(equals + 1);
    // Captures the current argument, so the error quotes the flag as it was typed, value included.
    auto invalid = [&] { return std::unexpected("invalid flag " + std::string(argument)); };
    if (name == "--control-socket") {
      options.control_socket = value;
    } else if (name == "--hello") {
      auto mode = mode_named(hello_modes, value);
      if (!mode) return invalid();
      options.hello = *mode;
    } else if (name == "--response") {
      auto mode = mode_named(response_modes, value);
      if (!mode) return invalid();
      options.response = *mode;
    } else if (name == "--api-version") {
      options.api_version = value;
    } else if (name == "--machine-schema-version") {
      options.machine_schema_version = value;
    } else if (name == "--daemon-version") {
      options.daemon_version = value;
    } else if (name == "--release-version") {
      options.release_version = value;
    } else if (name == "--capabilities") {
      // The list replaces the default capabilities instead of adding to them, and
      // "--capabilities=" leaves none.
      options.capabilities = split_list(value);
    } else if (name == "--refusal-code") {
      options.refusal_code = value;
    } else if (name == "--refusal-with-data") {
      options.refusal_with_data = true;
    } else if (name == "--gateway-listen") {
      options.gateway_listen = value;
    } else if (name == "--journal") {
      options.journal = std::filesystem::path(value);
    } else if (name == "--state") {
      options.state_file = std::filesystem::path(value);
    } else if (name == "--state-json") {
      options.state_text = std::string(value);
    } else if (name == "--request-log") {
      options.request_log = std::filesystem::path(value);
    } else if (name == "--run-as-uid") {
      unsigned uid = 0;
      auto parsed = std::from_chars(value.data(), value.data() + value.size(), uid);
      // The number must fill the whole value: "501" is taken, while "501x" stops early at the x
      // and is refused, as are empty text and a number too large for the type.
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size()) return invalid();
      options.run_as_uid = uid;
    } else if (name == "--exit-with-parent") {
      options.exit_with_parent = true;
    } else if (name == "--write-shared-log") {
      // An empty value would name no directory to write under, so the bare flag is refused.
      if (value.empty()) return invalid();
      options.shared_log_root = std::filesystem::path(value);
    } else {
      return invalid();
    }
  }
  // Tested after the loop because flags may come in any order; an empty path counts as not given.
  if (options.control_socket.empty()) return std::unexpected(std::string("--control-socket is required"));
  return options;
}

}  // namespace norvane_standin
