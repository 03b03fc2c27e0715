#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/compute_scan/records.hpp"
#include "norvane/application_api/protocol/agent_check.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/product_session/confirmation.hpp"
#include "norvane/product_session/operation_observation.hpp"

// The pending confirmations previews hand to the confirm hub: only what the hub reads of them. The session
// areas that prepare them own the rest.
namespace norvane_product_session::session {

// A check of an agent's connection, shown in a dialog only when it will call a model.
struct AgentCheckConfirmation {
  norvane_application_api::protocol::AgentCheckRequestV1 request;
  bool english = true;
  // The bilingual text the area prepared for the dialog.
  std::string message;
  std::optional<std::uint64_t> preview_revision;
  confirmation::ConfirmationPermit permit;
};

// Saving a model connection whose keys were handed to the daemon beforehand as protected inputs.
struct ModelSaveConfirmation {
  norvane_application_api::compute_scan::ComputeConnectionApplyRequestV1 request;
  std::vector<norvane_application_api::compute_change::ComputeCandidateRefV2> inputs;
  std::string idempotency_key;
  norvane_domain::change::CanonicalDigest accept_digest;
  std::optional<std::string> plan_id;
  // What the user asked for, as the area digested it from the apply request.
  std::optional<operation_observation::IntentEvidence> intent;
  std::string language;
  std::string message;
  bool dialog = true;
  std::optional<std::uint64_t> preview_revision;
  confirmation::ConfirmationPermit permit;
};

}  // namespace norvane_product_session::session
