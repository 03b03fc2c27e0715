#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/platform/version.hpp"

// How one run of the stand-in behaves. Tests pick a behaviour per process with command-line flags, so
// every misbehaving daemon they need is a real process on the other end of a real socket.
namespace norvane_standin {

// What the stand-in answers to a client hello.
enum class HelloMode {
  normal,
  refuse,      // a refusal envelope in place of the hello
  close,       // close before any hello
  partial,     // an opening brace, then close
  empty,       // an empty line
  oversized,   // a line past the frame limit
  extra_line,  // the hello and a second line in one write
  garbage,     // a line that is no JSON at all
  stall,       // accept and never answer
};

// What the stand-in answers to a request.
enum class ResponseMode {
  normal,
  close,
  partial,
  stall,
  hang_up,  // close right after the hello, without reading the request
  reset,    // close with the request unread, which resets the client's connection
  other_request_id,
  no_request_id,
  duplicate_member,  // a top-level member given twice
  newer_schema,      // schema_version 2.1
  extra_line,
  oversized,
  garbage,
};

struct Options {
  std::filesystem::path control_socket;
  HelloMode hello = HelloMode::normal;
  ResponseMode response = ResponseMode::normal;
  // The hello's values; the release the stand-in pretends to belong to, by default the desktop's own.
  std::string api_version = "2.0";
  std::string machine_schema_version = "2.0";
  std::string daemon_version{norvane_platform::application_version};
  std::string release_version{norvane_platform::application_version};
  std::vector<std::string> capabilities = {"local-control-v2", "client-access-v1", "compute-discovery-points-v2"};
  // The refusal's error code and whether it wrongly carries data.
  std::string refusal_code = "CAPABILITY_DENIED";
  bool refusal_with_data = false;
  std::string gateway_listen = "127.0.0.1:0";
  // Lines naming each connection, hello, request and protected-channel frame (never a grant's capability or
  // a protected secret), for tests to read.
  std::optional<std::filesystem::path> journal;
  // A file holding the JSON object the product state starts from.
  std::optional<std::filesystem::path> state_file;
  // The same state given inline, read after the file: its members replace the file's.
  std::optional<std::string> state_text;
  // The file that receives every raw request line, a grant's capability redacted.
  std::optional<std::filesystem::path> request_log;
  // Serve as this user, as another user's process on the same socket path would.
  std::optional<unsigned> run_as_uid;
  // End when the process that started us ends, so a crashed test leaves nothing running.
  bool exit_with_parent = false;
  // Before serving, leave the shared-log fixture as the daemon's own log under this diagnostics root, so
  // the desktop's reader is tried on a log that another process wrote.
  std::optional<std::filesystem::path> shared_log_root;
};

// Flags are "--name=value" (or "--name" for a switch). The text of an error names the flag.
std::expected<Options, std::string> parse_options(const std::vector<std::string_view>& arguments);

}  // namespace norvane_standin
