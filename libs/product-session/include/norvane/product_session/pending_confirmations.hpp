#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/agent_settings/apply.hpp"
#include "norvane/application_api/prices/price_override.hpp"
#include "norvane/application_api/compute_scan/records.hpp"
#include "norvane/application_api/protocol/agent_check.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/compute/source_price.hpp"
#include "norvane/product_session/agents.hpp"
#include "norvane/product_session/confirmation.hpp"
#include "norvane/product_session/operation_observation.hpp"
#include "norvane/product_session/plan_apply.hpp"

// The pending confirmations previews hand to the confirm hub: only what the hub reads of them. The session
// areas that prepare them own the rest.
namespace norvane_product_session::session {

// A check of an agent's connection, shown in a dialog only when it will call a model.
struct AgentCheckConfirmation {
  norvane_application_api::protocol::AgentCheckRequestV1 request;
  // The request's canonical digest, which the check is registered under.
  norvane_domain::change::CanonicalDigest digest;
  confirmation::ConfirmationPermit permit;
  // The daemon's revisions as the snapshot read them at preparation; the registration expects them.
  norvane_domain::change::RevisionSetV1 revisions;
  bool english = true;

  // The text a live check asks with; only a live check is ever shown (agent_checks.cpp).
  std::string message() const;
};

// A compute save the daemon previewed. The key a confirmed save is sent under, its digest, its plan id and
// its intent are all read from the request; the candidate references are the protected inputs the save uses.
struct ModelSaveConfirmation {
  // Sent unchanged as the payload of the apply.
  norvane_application_api::compute_scan::ComputeConnectionApplyRequestV1 request;
  // The input of every added and replaced key, in the order of the key edits.
  std::vector<norvane_application_api::compute_change::ComputeCandidateRefV2> candidate_references;
  std::string language;
  std::string message;
  confirmation::ConfirmationPermit permit;
  // Some edit replaces, removes, enables or disables a key the source already has.
  bool requires_confirmation = false;
};

// Checking that an agent subscription can serve as a compute source. Never shown in a dialog, so it has no
// text; the closed flag is the interaction's, shared with the session, so closing the check reaches a
// confirmation still on its way.
struct SubscriptionCheckConfirmation {
  // The apply: the change, its accept digest, expected revisions and idempotency key. The submission's plan
  // id is the change's resource id; the revision the hub reports is the expected target revision.
  norvane_application_api::compute_scan::ComputeConnectionApplyRequestV1 request;
  operation_observation::IntentEvidence intent;
  std::string language;
  // What the check will do, in `language`; never shown, since the page asked before the command ran.
  std::string message;
  confirmation::ConfirmationPermit permit;
  std::shared_ptr<std::atomic<bool>> closed;
};

// The plan a change is for and the name it asks for, in the caller's language ("en" or "zh"). Also the
// page's argument of a rename; the reader leaves the language to the preview.
struct RenameInput {
  // Editor changes of a new plan name its draft.
  std::string plan_id;
  std::string display_name;
  std::string language;
};
NORVANE_JSON_RECORD(RenameInput, "RenameInput", norvane_domain::json::codec::strict,
                    norvane_domain::json::codec::field("plan_id", &RenameInput::plan_id),
                    norvane_domain::json::codec::field("display_name", &RenameInput::display_name),
                    norvane_domain::json::codec::field("language", &RenameInput::language));

// The page's argument of taking back a plan's previous name.
struct RestoreInput {
  std::string plan_id;
  std::string language;
};
NORVANE_JSON_RECORD(RestoreInput, "RestoreInput", norvane_domain::json::codec::strict,
                    norvane_domain::json::codec::field("plan_id", &RestoreInput::plan_id),
                    norvane_domain::json::codec::field("language", &RestoreInput::language));

// A plan change: a rename, the restore of a previous name or an editor change.
struct Confirmation {
  RenameInput input;
  // The display name before the change; empty for a plan that does not exist yet.
  std::string previous_name;
  NativePlanApply apply;
  std::string action_label;
  operation_observation::IntentEvidence evidence;
  std::optional<std::string> message;
  confirmation::ConfirmationPermit permit;
  bool requires_confirmation = false;
  std::optional<std::uint64_t> preview_revision;
};

// A price override; never shown in a dialog.
struct PriceConfirmation {
  // The daemon's preview; its normalized target names the submitted operation.
  norvane_application_api::prices::PriceOverridePreviewV2 preview;
  norvane_application_api::prices::ApplyPriceOverrideChangeV2 request;
  operation_observation::IntentEvidence intent;
  confirmation::ConfirmationPermit permit;
  bool english = true;
};

// A change of one agent's settings; restore-only changes are shown in a dialog.
struct AgentConfirmation {
  // The agent's settings before the change, read for a restoring change only; none when unreadable.
  std::optional<norvane_application_api::agent_settings::AgentSettingsStatusV2> status;
  // Empty for a configuring change.
  std::string display_name;
  // Its `spec` is the preview's.
  agents::AgentSettingsInput input;
  agents::AgentPreview preview;
  // Its change is the preview's; `login_item` is filled by the hub.
  norvane_application_api::agent_settings::AgentSettingsApplyV2 apply;
  operation_observation::IntentEvidence intent;
  // The user's own token, registered by the preview command as a protected input.
  std::optional<norvane_application_api::compute_change::ComputeCandidateRefV2> token_input;
  confirmation::ConfirmationPermit permit;

  // The dialog's text, in English for "en" and in Chinese otherwise.
  std::string message() const;
};

}  // namespace norvane_product_session::session
