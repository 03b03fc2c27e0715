/*
 * Defines the JSON codecs for worker read data and its content state.
 */
#include "norvane/application_api/worker/read_data.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::worker {
NORVANE_JSON_DEFINE(WorkerReadContentStateV1);
NORVANE_JSON_DEFINE(WorkerReadDataV1);
}  // namespace norvane_application_api::worker
