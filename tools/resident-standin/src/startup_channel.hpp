#pragma once

#include <cstdint>
#include <string>

#include "norvane/domain/json/codec.hpp"

// The frames the daemon writes on its standard output while it starts: one JSON object per line.
namespace norvane_standin {

namespace codec = norvane_domain::json::codec;

// The daemon is serving.
struct ReadyFrame {
  std::string schema = "norvane.daemon-ready/v1";
  std::string role = "all";
  std::string control_endpoint;
  std::string gateway_listen;
  std::uint32_t process_id = 0;
};
NORVANE_JSON_RECORD(ReadyFrame, "ReadyFrame", codec::strict, codec::field("schema", &ReadyFrame::schema),
                    codec::field("role", &ReadyFrame::role),
                    codec::field("control_endpoint", &ReadyFrame::control_endpoint),
                    codec::field("gateway_listen", &ReadyFrame::gateway_listen),
                    codec::field("process_id", &ReadyFrame::process_id));

// Writes one frame and its line feed to standard output, all of it or nothing more.
bool write_startup_frame(const std::string& compact_json);

}  // namespace norvane_standin
