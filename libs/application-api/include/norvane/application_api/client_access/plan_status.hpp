/*
 * Carries one agent plan from the daemon to a client as a plain value with its JSON mapping; the
 * catalog view holds a list of them. The publication, gateway state and revision types are shared
 * with the service status, so changing their JSON form changes this record's too.
 */
#pragma once

#include <cstdint>

#include "norvane/application_api/client_access/service_status.hpp"
#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/publication/plan_head.hpp"
#include "norvane/domain/routing/authoring.hpp"
#include "norvane/domain/routing/native_protocol.hpp"

// One agent plan as the daemon reports it to a client. Identifiers and digests are taken as they stand:
// this view neither checks nor repairs them.
namespace norvane_application_api::client_access {

struct AgentPlanStatusV2 {
  norvane_domain::routing::AgentProtocolAdviceV1 protocol_advice;
  norvane_domain::agent_plan::AgentPlanId agent_plan_id;
  norvane_domain::routing::AgentPlanAuthoringV2 desired;
  norvane_domain::publication::PlanHeadV1 head;
  CanonicalDigest editable_route_digest;
  std::uint64_t agent_plan_revision = 0;
  norvane_domain::agent_plan::ModelAlias model_alias;
  CanonicalDigest materialized_route_digest;
  PublicationIdentityViewV1 publication;
  ClientGatewayStateV1 execution = ClientGatewayStateV1::not_composed;
  RevisionSetV1 revisions;
  // Compares every member, `execution` included: two reads of a plan differ even if only the
  // gateway's state went from ready to no_new_calls, a change that `same_service_state` ignores.
  friend bool operator==(const AgentPlanStatusV2&, const AgentPlanStatusV2&) = default;
};
// No field has a default or may be left out, so a plan lacking one does not read. The order is
// also the array form's: `protocol_advice` is element 0 and `revisions` element 10, and inserting
// a field shifts those after it.
NORVANE_JSON_RECORD(AgentPlanStatusV2, "AgentPlanStatusV2", codec::strict,
                    codec::field("protocol_advice", &AgentPlanStatusV2::protocol_advice),
                    codec::field("agent_plan_id", &AgentPlanStatusV2::agent_plan_id),
                    codec::field("desired", &AgentPlanStatusV2::desired),
                    codec::field("head", &AgentPlanStatusV2::head),
                    codec::field("editable_route_digest", &AgentPlanStatusV2::editable_route_digest),
                    codec::field("agent_plan_revision", &AgentPlanStatusV2::agent_plan_revision),
                    codec::field("model_alias", &AgentPlanStatusV2::model_alias),
                    codec::field("materialized_route_digest", &AgentPlanStatusV2::materialized_route_digest),
                    codec::field("publication", &AgentPlanStatusV2::publication),
                    codec::field("execution", &AgentPlanStatusV2::execution),
                    codec::field("revisions", &AgentPlanStatusV2::revisions));

}  // namespace norvane_application_api::client_access
