#pragma once

#include "norvane/domain/json/codec/declare.hpp"

// How a call to the daemon fails in transport, and whether the daemon may have seen the request. Written
// only: the product session embeds a failure in its command failure.
namespace norvane_application_api::protocol {

enum class FailureCode : unsigned char {
  locator_unavailable,
  transport_unavailable,
  deadline,
  peer_rejected,
  schema_incompatible,
  frame_invalid,
  frame_too_large,
  response_mismatch,
  protected_input_unavailable,
  observation_stopped,
  unsupported_platform,
};
NORVANE_JSON_ENUM(FailureCode, "FailureCode", norvane_domain::json::codec::EnumOptions{},
                  {FailureCode::locator_unavailable, "locator_unavailable"},
                  {FailureCode::transport_unavailable, "transport_unavailable"},
                  {FailureCode::deadline, "deadline"}, {FailureCode::peer_rejected, "peer_rejected"},
                  {FailureCode::schema_incompatible, "schema_incompatible"},
                  {FailureCode::frame_invalid, "frame_invalid"},
                  {FailureCode::frame_too_large, "frame_too_large"},
                  {FailureCode::response_mismatch, "response_mismatch"},
                  {FailureCode::protected_input_unavailable, "protected_input_unavailable"},
                  {FailureCode::observation_stopped, "observation_stopped"},
                  {FailureCode::unsupported_platform, "unsupported_platform"});

// Turns to may_have_reached_server once the request frame has been produced for writing: from then on the
// daemon may have acted on the request, so a change must be looked up rather than sent again.
enum class SubmissionState : unsigned char { not_sent, may_have_reached_server };
NORVANE_JSON_ENUM(SubmissionState, "SubmissionState", norvane_domain::json::codec::EnumOptions{},
                  {SubmissionState::not_sent, "not_sent"},
                  {SubmissionState::may_have_reached_server, "may_have_reached_server"});

struct ClientFailure {
  FailureCode code = FailureCode::transport_unavailable;
  SubmissionState submission = SubmissionState::not_sent;
  friend bool operator==(const ClientFailure&, const ClientFailure&) = default;
};
NORVANE_JSON_RECORD(ClientFailure, "ClientFailure", norvane_domain::json::codec::strict,
                    norvane_domain::json::codec::field("code", &ClientFailure::code),
                    norvane_domain::json::codec::field("submission", &ClientFailure::submission));

}  // namespace norvane_application_api::protocol
