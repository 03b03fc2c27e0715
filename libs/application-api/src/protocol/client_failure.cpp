/*
 * Defines the JSON codecs for a client failure, its code and its submission state.
 */
#include "norvane/application_api/protocol/client_failure.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::protocol {
NORVANE_JSON_DEFINE(FailureCode);
NORVANE_JSON_DEFINE(SubmissionState);
NORVANE_JSON_DEFINE(ClientFailure);
}  // namespace norvane_application_api::protocol
