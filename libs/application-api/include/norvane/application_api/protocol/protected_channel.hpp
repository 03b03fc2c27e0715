#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The lines of the protected channel between the desktop and the daemon it spawned: the desktop writes a
// grant, a protected input, its release or an upgrade request, one compact line each, and the daemon answers
// each with one acknowledgement or upgrade status line. Both peers read and write these records.
namespace norvane_application_api::protocol {

namespace codec = norvane_domain::json::codec;

inline constexpr std::string_view grant_schema = "norvane.protected-apply-grant/v2";
inline constexpr std::string_view protected_input_schema = "norvane.protected-input/v1";
inline constexpr std::string_view ack_schema = "norvane.protected-apply-ack/v2";
inline constexpr std::string_view upgrade_request_schema = "norvane.launcher-upgrade/v1";
inline constexpr std::string_view upgrade_status_schema = "norvane.launcher-upgrade-status/v1";
// The longest answer lines the desktop reads, before their newline.
inline constexpr std::size_t ack_line_limit = 1024;
inline constexpr std::size_t upgrade_status_line_limit = 4096;

// ----- The desktop's frames, members in this order -----

struct GrantFrame {
  std::string schema{grant_schema};
  std::string registration_id;
  SecretText capability;
  std::string principal_kind = "desktop";
  std::string workspace_id = "personal/default";
  std::string operation_kind;
  norvane_domain::change::CanonicalDigest accepted_digest;
  norvane_domain::change::RevisionSetV1 expected_revisions;
  std::uint64_t expires_at_unix = 0;
};
NORVANE_JSON_RECORD(GrantFrame, "GrantFrame", codec::strict, codec::field("schema", &GrantFrame::schema),
                    codec::field("registration_id", &GrantFrame::registration_id),
                    codec::field("capability", &GrantFrame::capability),
                    codec::field("principal_kind", &GrantFrame::principal_kind),
                    codec::field("workspace_id", &GrantFrame::workspace_id),
                    codec::field("operation_kind", &GrantFrame::operation_kind),
                    codec::field("accepted_digest", &GrantFrame::accepted_digest),
                    codec::field("expected_revisions", &GrantFrame::expected_revisions),
                    codec::field("expires_at_unix", &GrantFrame::expires_at_unix));

struct ProtectedInputFrame {
  std::string schema{protected_input_schema};
  std::string registration_id;
  std::string candidate_ref;
  std::uint64_t candidate_revision = 0;
  SecretText secret;
};
NORVANE_JSON_RECORD(ProtectedInputFrame, "ProtectedInputFrame", codec::strict,
                    codec::field("schema", &ProtectedInputFrame::schema),
                    codec::field("registration_id", &ProtectedInputFrame::registration_id),
                    codec::field("candidate_ref", &ProtectedInputFrame::candidate_ref),
                    codec::field("candidate_revision", &ProtectedInputFrame::candidate_revision),
                    codec::field("secret", &ProtectedInputFrame::secret));

// A release differs from a registration only by the revision and the secret it leaves out.
struct ReleaseFrame {
  std::string schema{protected_input_schema};
  std::string registration_id;
  std::string candidate_ref;
};
NORVANE_JSON_RECORD(ReleaseFrame, "ReleaseFrame", codec::strict, codec::field("schema", &ReleaseFrame::schema),
                    codec::field("registration_id", &ReleaseFrame::registration_id),
                    codec::field("candidate_ref", &ReleaseFrame::candidate_ref));

// The daemon's answer to a grant, input or release frame.
struct Ack {
  std::string schema;
  std::string registration_id;
  bool registered = false;
  friend bool operator==(const Ack&, const Ack&) = default;
};
NORVANE_JSON_RECORD(Ack, "Ack", codec::object_only, codec::field("schema", &Ack::schema),
                    codec::field("registration_id", &Ack::registration_id),
                    codec::field("registered", &Ack::registered));

// ----- Upgrade control: the desktop asks the daemon to pause for a bundle swap, reads its state, or
// withdraws the request -----

enum class UpgradeAction : unsigned char { prepare, status, cancel };
NORVANE_JSON_ENUM(UpgradeAction, "UpgradeAction", codec::EnumOptions{}, {UpgradeAction::prepare, "prepare"},
                  {UpgradeAction::status, "status"}, {UpgradeAction::cancel, "cancel"});

struct LauncherUpgradeRequest {
  std::string schema{upgrade_request_schema};
  std::string registration_id;
  UpgradeAction action{};
};
NORVANE_JSON_RECORD(LauncherUpgradeRequest, "LauncherUpgradeRequest", codec::strict,
                    codec::field("schema", &LauncherUpgradeRequest::schema),
                    codec::field("registration_id", &LauncherUpgradeRequest::registration_id),
                    codec::field("action", &LauncherUpgradeRequest::action));

// Idle when paused with neither calls nor tasks active.
struct LauncherUpgradeStatus {
  std::string schema;
  std::string registration_id;
  bool paused = false;
  std::uint64_t active_calls = 0;
  std::uint64_t active_tasks = 0;

  bool idle() const { return paused && active_calls == 0 && active_tasks == 0; }
  friend bool operator==(const LauncherUpgradeStatus&, const LauncherUpgradeStatus&) = default;
};
NORVANE_JSON_RECORD(LauncherUpgradeStatus, "LauncherUpgradeStatus", codec::strict,
                    codec::field("schema", &LauncherUpgradeStatus::schema),
                    codec::field("registration_id", &LauncherUpgradeStatus::registration_id),
                    codec::field("paused", &LauncherUpgradeStatus::paused),
                    codec::field("active_calls", &LauncherUpgradeStatus::active_calls),
                    codec::field("active_tasks", &LauncherUpgradeStatus::active_tasks));

}  // namespace norvane_application_api::protocol
