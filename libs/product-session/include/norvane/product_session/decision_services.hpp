#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/classifier_diagnostic/decision_test.hpp"
#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/operation/decision_service.hpp"
#include "norvane/domain/operation/decision_service_inputs.hpp"
#include "norvane/domain/routing/complexity_classifier.hpp"
#include "norvane/domain/routing/decision.hpp"
#include "norvane/domain/routing/decision_v2.hpp"
#include "norvane/domain/routing/decision_v3.hpp"
#include "norvane/product_session/authority.hpp"
#include "norvane/product_session/failure.hpp"

// The session's decision-service and classifier area: the records in which the page hands decision-service
// saves, a classifier header secret and a classifier test to their commands, the list of first-version
// services those commands answer, and the binding of a typed secret to a protected input. A secret is held
// as SecretText from the page's argument on, every text derived from it too; the daemon only ever sees the
// reference of the header that carries it and the id of the protected input that holds it.
namespace norvane_product_session::session::decision_services {

namespace codec = norvane_domain::json::codec;
using failure::DesktopFailure;
using norvane_application_api::classifier_diagnostic::ClassifierHeaderSecretInputV1;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::protocol::SecretText;
using norvane_domain::operation::DecisionServiceChangeV1;
using norvane_domain::operation::DecisionServiceOperationInputV2;
using norvane_domain::operation::DecisionServiceOperationInputV3;
using norvane_domain::routing::ComplexityClassifierModeV1;
using norvane_domain::routing::DecisionServiceChangeV2;
using norvane_domain::routing::DecisionServiceChangeV3;
using norvane_domain::routing::DecisionServiceV1;

template <class T>
using Result = std::expected<T, DesktopFailure>;

inline constexpr std::string_view decision_service_invalid = "DECISION_SERVICE_INVALID";
inline constexpr std::string_view decision_credential_invalid = "DECISION_CREDENTIAL_INVALID";
inline constexpr std::string_view decision_auth_header_required = "DECISION_AUTH_HEADER_REQUIRED";
inline constexpr std::string_view classifier_secret_invalid = "CLASSIFIER_SECRET_INVALID";

// ----- What the page sends (command argument "input") -----

struct ClassifierDecisionTestInput {
  ComplexityClassifierModeV1 classifier;
};
NORVANE_JSON_RECORD(ClassifierDecisionTestInput, "ClassifierDecisionTestInput", codec::strict,
                    codec::field("classifier", &ClassifierDecisionTestInput::classifier));

// A secret absent and a secret null are the same: the change goes on without one.
struct DecisionServiceSaveInput {
  DecisionServiceChangeV1 change;
  std::optional<SecretText> secret;
};
NORVANE_JSON_RECORD(DecisionServiceSaveInput, "DecisionServiceSaveInput", codec::strict,
                    codec::field("change", &DecisionServiceSaveInput::change),
                    codec::field("secret", &DecisionServiceSaveInput::secret).omit_none().omissible_at_end());

struct DecisionServiceSaveInputV2 {
  DecisionServiceChangeV2 change;
  std::optional<SecretText> secret;
};
NORVANE_JSON_RECORD(
    DecisionServiceSaveInputV2, "DecisionServiceSaveInputV2", codec::strict,
    codec::field("change", &DecisionServiceSaveInputV2::change),
    codec::field("secret", &DecisionServiceSaveInputV2::secret).omit_none().omissible_at_end());

struct DecisionServiceSaveInputV3 {
  DecisionServiceChangeV3 change;
  std::optional<SecretText> secret;
};
NORVANE_JSON_RECORD(
    DecisionServiceSaveInputV3, "DecisionServiceSaveInputV3", codec::strict,
    codec::field("change", &DecisionServiceSaveInputV3::change),
    codec::field("secret", &DecisionServiceSaveInputV3::secret).omit_none().omissible_at_end());

struct ClassifierHeaderSecretSaveInput {
  std::string secret_id;
  SecretText secret;
};
NORVANE_JSON_RECORD(ClassifierHeaderSecretSaveInput, "ClassifierHeaderSecretSaveInput", codec::strict,
                    codec::field("secret_id", &ClassifierHeaderSecretSaveInput::secret_id),
                    codec::field("secret", &ClassifierHeaderSecretSaveInput::secret));

// ----- What the page is answered -----

// The first-version services in the daemon's order. Read from the daemon's list data, whose other members
// are skipped; written with `services` alone.
struct DecisionServiceList {
  std::vector<DecisionServiceV1> services;
};
NORVANE_JSON_RECORD(DecisionServiceList, "DecisionServiceList", codec::lenient,
                    codec::field("services", &DecisionServiceList::services));

// ----- The secret binding -----

// The protected input registered for one save. Dropped, it releases the input through the authority that
// registered it (a release the host refuses stays with the session authority, which releases it with the
// session); kept, the input stays registered for the daemon's change that names it.
class ProtectedInputGuard {
 public:
  ProtectedInputGuard() = default;
  ProtectedInputGuard(std::shared_ptr<authority::HostAuthority> authority, ComputeCandidateRefV2 input);
  ProtectedInputGuard(ProtectedInputGuard&& other) noexcept;
  ProtectedInputGuard& operator=(ProtectedInputGuard&& other) noexcept;
  ProtectedInputGuard(const ProtectedInputGuard&) = delete;
  ProtectedInputGuard& operator=(const ProtectedInputGuard&) = delete;
  ~ProtectedInputGuard();

  // None when the save carried no secret, or once kept.
  const std::optional<ComputeCandidateRefV2>& input() const { return input_; }
  // The apply succeeded: the input belongs to the saved service now and is not released here.
  void keep() { input_.reset(); }

 private:
  void release() noexcept;

  std::shared_ptr<authority::HostAuthority> authority_;
  std::optional<ComputeCandidateRefV2> input_;
};

// A completed record (the change, the operation input or the header record: references only) beside the
// guard of the protected input it names.
template <class Record>
struct Bound {
  Record record;
  ProtectedInputGuard input;
};

// The first version, in order: a change that names an input slot already is "DECISION_SERVICE_INVALID"; a
// secret that is empty after trimming or holds a line feed or carriage return anywhere is
// "DECISION_CREDENTIAL_INVALID"; a secret for a deletion is "DECISION_SERVICE_INVALID"; the header's
// reference becomes "decision/" + the service's id + "/" + a fresh random id; a kestrion connection takes the
// header "Authorization" with the protected value "Bearer " + the trimmed secret, a custom one with a header
// keeps its name and protects the secret as typed, a custom one without is "DECISION_AUTH_HEADER_REQUIRED";
// the value is registered as a protected input, whose id becomes the change's input slot; the completed
// change must pass its check, else "DECISION_SERVICE_INVALID" and the input is released. Without a secret
// only the slot and the check apply. The host's failure to register is its own code.
Result<Bound<DecisionServiceChangeV1>> bind_secret(const std::shared_ptr<authority::HostAuthority>& authority,
                                                   DecisionServiceSaveInput input);
// The later versions as the first, except that a native connection with its own authentication takes the
// Bearer form, one that borrows a compute source's credential takes no secret ("DECISION_SERVICE_INVALID"),
// and the input's id goes into the operation input record, which must pass its check.
Result<Bound<DecisionServiceOperationInputV2>> bind_secret(
    const std::shared_ptr<authority::HostAuthority>& authority, DecisionServiceSaveInputV2 input);
Result<Bound<DecisionServiceOperationInputV3>> bind_secret(
    const std::shared_ptr<authority::HostAuthority>& authority, DecisionServiceSaveInputV3 input);
// A secret holding a C0 control (line breaks included) or DEL is "CLASSIFIER_SECRET_INVALID" before anything
// is registered; otherwise it is registered as it stands and the daemon's record names the input, expecting
// generation 0.
Result<Bound<ClassifierHeaderSecretInputV1>> bind_secret(
    const std::shared_ptr<authority::HostAuthority>& authority, ClassifierHeaderSecretSaveInput input);

}  // namespace norvane_product_session::session::decision_services
