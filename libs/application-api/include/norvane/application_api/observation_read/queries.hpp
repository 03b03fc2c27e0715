#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/application_api/protocol/system_status.hpp"
#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/observation/identity.hpp"
#include "norvane/domain/observation/query.hpp"

// The query records of the observation views that have no record among the observation queries: the
// status and plan-trust-suggestion reads (no members), the home page's value read, the value report and
// the API-equivalent value read. The texts are the front end's and travel unchecked.
namespace norvane_application_api::observation_read {

namespace codec = norvane_domain::json::codec;
using norvane_application_api::protocol::ValuePeriodV1;
using norvane_domain::agent_plan::AgentPlanId;
using norvane_domain::observation::identity::SessionId;
using norvane_domain::observation::query::ValueGroupByV1;

// No members: only {} or [] reads.
struct ObservationStatusQueryV2 {
  friend bool operator==(const ObservationStatusQueryV2&, const ObservationStatusQueryV2&) = default;
};
NORVANE_JSON_RECORD(ObservationStatusQueryV2, "ObservationStatusQueryV2", codec::strict);

// Every member is written, null when absent; the array form may end anywhere, down to [].
struct ObservationHomeValueQueryV2 {
  std::optional<ValuePeriodV1> period;
  std::optional<std::string> session_id;
  std::optional<std::string> currency;
  friend bool operator==(const ObservationHomeValueQueryV2&, const ObservationHomeValueQueryV2&) = default;
};
NORVANE_JSON_RECORD(
    ObservationHomeValueQueryV2, "ObservationHomeValueQueryV2", codec::strict,
    codec::field("period", &ObservationHomeValueQueryV2::period).or_default().write_null(),
    codec::field("session_id", &ObservationHomeValueQueryV2::session_id).or_default().write_null(),
    codec::field("currency", &ObservationHomeValueQueryV2::currency).or_default().write_null());

// Every member is written, null when absent. "group_by" defaults to none in the object form only: members
// follow it, so the array form holds all seven.
struct ObservationValueReportOptionsV2 {
  std::optional<AgentPlanId> agent_plan_id;
  std::optional<std::int64_t> from_ms;
  std::optional<std::int64_t> to_ms;
  std::optional<ValuePeriodV1> period;
  ValueGroupByV1 group_by = ValueGroupByV1::none;
  std::optional<std::string> currency;
  std::optional<SessionId> session_id;
  friend bool operator==(const ObservationValueReportOptionsV2&,
                         const ObservationValueReportOptionsV2&) = default;
};
NORVANE_JSON_RECORD(
    ObservationValueReportOptionsV2, "ObservationValueReportOptionsV2", codec::strict,
    codec::field("agent_plan_id", &ObservationValueReportOptionsV2::agent_plan_id).write_null(),
    codec::field("from_ms", &ObservationValueReportOptionsV2::from_ms).write_null(),
    codec::field("to_ms", &ObservationValueReportOptionsV2::to_ms).write_null(),
    codec::field("period", &ObservationValueReportOptionsV2::period).write_null(),
    codec::field("group_by", &ObservationValueReportOptionsV2::group_by).or_default(),
    codec::field("currency", &ObservationValueReportOptionsV2::currency).write_null(),
    codec::field("session_id", &ObservationValueReportOptionsV2::session_id).write_null());

struct ApiEquivalentValueOptionsV1 {
  ObservationValueReportOptionsV2 report;
  std::string reference_binding_id;
  friend bool operator==(const ApiEquivalentValueOptionsV1&, const ApiEquivalentValueOptionsV1&) = default;
};
NORVANE_JSON_RECORD(ApiEquivalentValueOptionsV1, "ApiEquivalentValueOptionsV1", codec::strict,
                    codec::field("report", &ApiEquivalentValueOptionsV1::report),
                    codec::field("reference_binding_id", &ApiEquivalentValueOptionsV1::reference_binding_id));

}  // namespace norvane_application_api::observation_read
