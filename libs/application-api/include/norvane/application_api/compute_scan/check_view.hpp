#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The outcome of a model connection check, as the daemon reports it. The desktop never builds one and draws
// no conclusion from it: it is read strictly from the reply's data and written again, members in the
// writer's order, for the front end.
namespace norvane_application_api::compute_scan {

namespace codec = norvane_domain::json::codec;
using norvane_application_api::compute_change::ComputeCandidateTargetV2;
using norvane_application_api::compute_change::ComputeCandidateViewV2;
using norvane_domain::change::CanonicalDigest;

// ----- the five stages, each read from its exact string only -----

enum class ModelConnectionReachabilityV1 : std::uint8_t { not_run, reachable, transport_failed };
NORVANE_JSON_ENUM(ModelConnectionReachabilityV1, "ModelConnectionReachabilityV1", codec::strings_only,
                  {ModelConnectionReachabilityV1::not_run, "not_run"},
                  {ModelConnectionReachabilityV1::reachable, "reachable"},
                  {ModelConnectionReachabilityV1::transport_failed, "transport_failed"});

enum class ModelConnectionAuthenticationStatusV1 : std::uint8_t { not_run, not_required, verified, rejected, unknown };
NORVANE_JSON_ENUM(ModelConnectionAuthenticationStatusV1, "ModelConnectionAuthenticationStatusV1",
                  codec::strings_only, {ModelConnectionAuthenticationStatusV1::not_run, "not_run"},
                  {ModelConnectionAuthenticationStatusV1::not_required, "not_required"},
                  {ModelConnectionAuthenticationStatusV1::verified, "verified"},
                  {ModelConnectionAuthenticationStatusV1::rejected, "rejected"},
                  {ModelConnectionAuthenticationStatusV1::unknown, "unknown"});

enum class ModelConnectionDirectoryStatusV1 : std::uint8_t { not_run, available, empty, unavailable, invalid, partial };
NORVANE_JSON_ENUM(ModelConnectionDirectoryStatusV1, "ModelConnectionDirectoryStatusV1", codec::strings_only,
                  {ModelConnectionDirectoryStatusV1::not_run, "not_run"},
                  {ModelConnectionDirectoryStatusV1::available, "available"},
                  {ModelConnectionDirectoryStatusV1::empty, "empty"},
                  {ModelConnectionDirectoryStatusV1::unavailable, "unavailable"},
                  {ModelConnectionDirectoryStatusV1::invalid, "invalid"},
                  {ModelConnectionDirectoryStatusV1::partial, "partial"});

// Every check states a protocol outcome: there is no stage that did not run here.
enum class ModelConnectionProtocolStatusV1 : std::uint8_t { selected, inconclusive };
NORVANE_JSON_ENUM(ModelConnectionProtocolStatusV1, "ModelConnectionProtocolStatusV1", codec::strings_only,
                  {ModelConnectionProtocolStatusV1::selected, "selected"},
                  {ModelConnectionProtocolStatusV1::inconclusive, "inconclusive"});

enum class ModelConnectionInferenceStatusV1 : std::uint8_t { not_run, verified, failed };
NORVANE_JSON_ENUM(ModelConnectionInferenceStatusV1, "ModelConnectionInferenceStatusV1", codec::strings_only,
                  {ModelConnectionInferenceStatusV1::not_run, "not_run"},
                  {ModelConnectionInferenceStatusV1::verified, "verified"},
                  {ModelConnectionInferenceStatusV1::failed, "failed"});

// One thing the check found wrong; code and message key are the daemon's and the front end's.
struct ModelConnectionCheckIssueV1 {
  std::string code;
  std::string message_key;
  bool retryable = false;
  friend bool operator==(const ModelConnectionCheckIssueV1&, const ModelConnectionCheckIssueV1&) = default;
};
NORVANE_JSON_RECORD(ModelConnectionCheckIssueV1, "ModelConnectionCheckIssueV1", codec::object_only,
                    codec::field("code", &ModelConnectionCheckIssueV1::code),
                    codec::field("message_key", &ModelConnectionCheckIssueV1::message_key),
                    codec::field("retryable", &ModelConnectionCheckIssueV1::retryable));

// The reply data of the three check operations. `inventory_path` is always written (null when absent); the
// two lists and the inference model only when they hold something, so 13 to 16 members are written.
struct ModelConnectionCheckViewV1 {
  std::vector<std::string> observed_model_ids;
  std::optional<std::string> inference_model_id;
  ComputeCandidateViewV2 candidate;
  ComputeCandidateTargetV2 target;
  std::optional<std::string> inventory_path;
  ModelConnectionReachabilityV1 reachability{};
  ModelConnectionAuthenticationStatusV1 authentication{};
  ModelConnectionDirectoryStatusV1 directory{};
  ModelConnectionProtocolStatusV1 protocol{};
  ModelConnectionInferenceStatusV1 inference{};
  std::uint32_t checked_model_count = 0;
  std::uint32_t invalid_model_count = 0;
  std::uint8_t pages_read = 0;
  std::uint64_t checked_at_unix_ms = 0;
  CanonicalDigest input_digest;
  std::vector<ModelConnectionCheckIssueV1> issues;
  friend bool operator==(const ModelConnectionCheckViewV1&, const ModelConnectionCheckViewV1&) = default;
};
NORVANE_JSON_RECORD(
    ModelConnectionCheckViewV1, "ModelConnectionCheckViewV1", codec::object_only,
    codec::field("observed_model_ids", &ModelConnectionCheckViewV1::observed_model_ids).or_default().omit_empty(),
    codec::field("inference_model_id", &ModelConnectionCheckViewV1::inference_model_id).omit_none(),
    codec::field("candidate", &ModelConnectionCheckViewV1::candidate),
    codec::field("target", &ModelConnectionCheckViewV1::target),
    codec::field("inventory_path", &ModelConnectionCheckViewV1::inventory_path).write_null(),
    codec::field("reachability", &ModelConnectionCheckViewV1::reachability),
    codec::field("authentication", &ModelConnectionCheckViewV1::authentication),
    codec::field("directory", &ModelConnectionCheckViewV1::directory),
    codec::field("protocol", &ModelConnectionCheckViewV1::protocol),
    codec::field("inference", &ModelConnectionCheckViewV1::inference),
    codec::field("checked_model_count", &ModelConnectionCheckViewV1::checked_model_count),
    codec::field("invalid_model_count", &ModelConnectionCheckViewV1::invalid_model_count),
    codec::field("pages_read", &ModelConnectionCheckViewV1::pages_read),
    codec::field("checked_at_unix_ms", &ModelConnectionCheckViewV1::checked_at_unix_ms),
    codec::field("input_digest", &ModelConnectionCheckViewV1::input_digest),
    codec::field("issues", &ModelConnectionCheckViewV1::issues).or_default().omit_empty());

}  // namespace norvane_application_api::compute_scan
