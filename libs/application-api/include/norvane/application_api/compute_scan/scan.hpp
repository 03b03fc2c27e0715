#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/application_api/compute_scan/provenance.hpp"
#include "norvane/domain/agents/native_target.hpp"
#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The scan of the agents' own configurations for model connections that could become compute sources. The
// daemon scans; the desktop asks, reads the answer strictly and hands it on. The free texts (configuration
// states, required actions, reasons) are the daemon's and pass through unchecked.
namespace norvane_application_api::compute_scan {

namespace codec = norvane_domain::json::codec;

using norvane_application_api::compute_change::ComputeCandidateTargetV2;
using norvane_domain::agents::AgentNativeTargetV1;
using norvane_domain::compute::registry::UpstreamProtocol;

inline constexpr std::string_view compute_scan_request_schema = "norvane.compute-scan-request/v2";

// Only written. Without a target the daemon decides what to scan.
struct ComputeScanRequestV2 {
  std::string schema{compute_scan_request_schema};
  std::optional<AgentNativeTargetV1> native_target;
};
NORVANE_JSON_RECORD(ComputeScanRequestV2, "ComputeScanRequestV2", codec::object_only,
                    codec::field("schema", &ComputeScanRequestV2::schema),
                    codec::field("native_target", &ComputeScanRequestV2::native_target).omit_none());

// One connection point a scan found. Its discovery reference is carried in whatever form the daemon gave.
struct ComputeConnectionPointV2 {
  std::string connection_ref;
  std::string context_ref;
  std::optional<std::string> connection_option_id;
  std::optional<std::string> endpoint_profile_id;
  std::optional<ComputeCandidateTargetV2> target;
  std::string agent_id;
  std::string display_name;
  std::optional<std::string> native_provider_id;
  std::optional<UpstreamProtocol> protocol;
  std::vector<std::string> declared_model_ids;
  std::optional<std::string> default_model_id;
  std::string configuration_state;
  std::optional<ComputeDiscoveryRefV1> discovery;
  std::vector<std::string> actions_required;
  friend bool operator==(const ComputeConnectionPointV2&, const ComputeConnectionPointV2&) = default;
};
NORVANE_JSON_RECORD(ComputeConnectionPointV2, "ComputeConnectionPointV2", codec::object_only,
                    codec::field("connection_ref", &ComputeConnectionPointV2::connection_ref),
                    codec::field("context_ref", &ComputeConnectionPointV2::context_ref),
                    codec::field("connection_option_id", &ComputeConnectionPointV2::connection_option_id)
                        .write_null(),
                    codec::field("endpoint_profile_id", &ComputeConnectionPointV2::endpoint_profile_id).write_null(),
                    codec::field("target", &ComputeConnectionPointV2::target).write_null(),
                    codec::field("agent_id", &ComputeConnectionPointV2::agent_id),
                    codec::field("display_name", &ComputeConnectionPointV2::display_name),
                    codec::field("native_provider_id", &ComputeConnectionPointV2::native_provider_id).write_null(),
                    codec::field("protocol", &ComputeConnectionPointV2::protocol).write_null(),
                    codec::field("declared_model_ids", &ComputeConnectionPointV2::declared_model_ids),
                    codec::field("default_model_id", &ComputeConnectionPointV2::default_model_id).write_null(),
                    codec::field("configuration_state", &ComputeConnectionPointV2::configuration_state),
                    codec::field("discovery", &ComputeConnectionPointV2::discovery).write_null(),
                    codec::field("actions_required", &ComputeConnectionPointV2::actions_required));

// One note the scan attached to an agent's configuration.
struct ComputeScanDiagnosticV2 {
  std::string agent_id;
  std::string reason;
  std::optional<std::string> native_provider_id;
  std::optional<std::string> model_id;
  friend bool operator==(const ComputeScanDiagnosticV2&, const ComputeScanDiagnosticV2&) = default;
};
NORVANE_JSON_RECORD(ComputeScanDiagnosticV2, "ComputeScanDiagnosticV2", codec::object_only,
                    codec::field("agent_id", &ComputeScanDiagnosticV2::agent_id),
                    codec::field("reason", &ComputeScanDiagnosticV2::reason),
                    codec::field("native_provider_id", &ComputeScanDiagnosticV2::native_provider_id).write_null(),
                    codec::field("model_id", &ComputeScanDiagnosticV2::model_id).write_null());

// The daemon's answer to a scan. Its schema is read as any text and compared with nothing; one unreadable
// point or diagnostic refuses the whole result.
struct ComputeScanResultV2 {
  std::string schema;
  ComputeCatalogProvenanceViewV1 catalog;
  std::vector<ComputeConnectionPointV2> connections;
  std::vector<ComputeScanDiagnosticV2> diagnostics;
  friend bool operator==(const ComputeScanResultV2&, const ComputeScanResultV2&) = default;
};
NORVANE_JSON_RECORD(ComputeScanResultV2, "ComputeScanResultV2", codec::object_only,
                    codec::field("schema", &ComputeScanResultV2::schema),
                    codec::field("catalog", &ComputeScanResultV2::catalog),
                    codec::field("connections", &ComputeScanResultV2::connections),
                    codec::field("diagnostics", &ComputeScanResultV2::diagnostics));

}  // namespace norvane_application_api::compute_scan
