/*
 * Declares the value types and JSON tables for a hand-made connection draft, for the three kinds
 * of check request and for the request that cancels a check. A draft holds one flat primary
 * endpoint, a list of further endpoints, and model declarations whose capabilities are facts
 * paired with a basis. A check request is turned by written_check_request into a payload tree with
 * its digest, while a cancel request has only its JSON form. Because the digest covers the written
 * form, omit_none, write_null and or_default on a field are part of the contract with the daemon:
 * changing one changes digests even when no value differs.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/application_api/compute_scan/provenance.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/routing/gateway_execution.hpp"
#include "norvane/domain/routing/reasoning.hpp"

// A connection the user declares by hand, and the requests that ask the daemon to check a connection before
// it is saved. The front end composes them; the desktop reads them strictly from the command argument and
// writes them, unchanged, into the control request and into the digest registered for it.
namespace norvane_application_api::compute_scan {

namespace codec = norvane_domain::json::codec;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::compute_change::ComputeModelMembershipV2;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::compute::registry::UpstreamProtocol;
using norvane_domain::routing::gateway_execution::GatewayAuthenticationSemanticsV1;
using norvane_domain::routing::reasoning::NativeReasoningCapabilityV1;

// ----- the user's draft -----

// What a base URL points at.
enum class NativeModelConnectionBaseKindV1 : std::uint8_t { api_root, native_messages_base, native_responses_base };
// Reading takes the exact string, so "api_root" is accepted and "API_ROOT" is not. The string, not
// the enumerator's number, goes into the payload and its digest, so enumerators may be reordered
// without touching the wire, but renaming a string may not.
NORVANE_JSON_ENUM(NativeModelConnectionBaseKindV1, "NativeModelConnectionBaseKindV1", codec::strings_only,
                  {NativeModelConnectionBaseKindV1::api_root, "api_root"},
                  {NativeModelConnectionBaseKindV1::native_messages_base, "native_messages_base"},
                  {NativeModelConnectionBaseKindV1::native_responses_base, "native_responses_base"});

// Tells a fact the user stated from one nobody stated, which an empty value alone could not show
// once the two are carried separately.
enum class NativeUserFactBasisV1 : std::uint8_t { user_declared, unknown };
NORVANE_JSON_ENUM(NativeUserFactBasisV1, "NativeUserFactBasisV1", codec::strings_only,
                  {NativeUserFactBasisV1::user_declared, "user_declared"},
                  {NativeUserFactBasisV1::unknown, "unknown"});

// One declared fact. Value and basis are carried as given: a value with basis "unknown", or none with
// "user_declared", is the front end's to judge, not the desktop's.
template <class V>
struct NativeUserFactValueV1 {
  // None means no value was given, which differs from a false flag or a zero count: those are
  // values and are written as false and 0.
  std::optional<V> value;
  // Starts as unknown to match the empty value, so a fact nobody touched claims nothing on the
  // user's behalf.
  NativeUserFactBasisV1 basis = NativeUserFactBasisV1::unknown;
  friend bool operator==(const NativeUserFactValueV1&, const NativeUserFactValueV1&) = default;
};

// Written as a function template because the shape depends on V. The std::type_identity tag
// carries no data; it selects the overload, and argument-dependent lookup finds it here through
// the fact type's namespace.
template <class V>
constexpr auto norvane_json_shape(std::type_identity<NativeUserFactValueV1<V>>) {
  using Fact = NativeUserFactValueV1<V>;
  // The record name is the same for every V. Both members are written even when there is no value:
  // a default fact gives {"value":null,"basis":"unknown"}, and a declared false gives
  // {"value":false,"basis":"user_declared"}.
  return codec::record<Fact>("NativeUserFactValueV1", codec::object_only,
                             codec::field("value", &Fact::value).write_null(),
                             codec::field("basis", &Fact::basis));
}
// The three value types a fact occurs with; their code is generated once, in the module's source.
const codec::RecordTable& norvane_json_codec(std::type_identity<NativeUserFactValueV1<bool>>);
// The overloads differ only in their tag type and return a reference to a table rather than a
// copy.
const codec::RecordTable& norvane_json_codec(std::type_identity<NativeUserFactValueV1<std::uint64_t>>);
const codec::RecordTable& norvane_json_codec(std::type_identity<NativeUserFactValueV1<NativeReasoningCapabilityV1>>);

using NativeUserFlagFactV1 = NativeUserFactValueV1<bool>;
using NativeUserCountFactV1 = NativeUserFactValueV1<std::uint64_t>;
using NativeUserReasoningFactV1 = NativeUserFactValueV1<NativeReasoningCapabilityV1>;

// Six facts, each with its own basis, so a user can declare one capability and leave the others
// unknown. An untouched declaration still writes all six members, each as a null value with basis
// "unknown".
struct NativeUserCapabilityDeclarationV1 {
  NativeUserFlagFactV1 tool;
  NativeUserFlagFactV1 vision;
  NativeUserFlagFactV1 streaming;
  // An undeclared limit is none, not 0; a 0 entered here is sent as the number 0.
  NativeUserCountFactV1 context_tokens;
  NativeUserCountFactV1 max_output_tokens;
  NativeUserReasoningFactV1 native_reasoning;
  friend bool operator==(const NativeUserCapabilityDeclarationV1&,
                         const NativeUserCapabilityDeclarationV1&) = default;
};
// A member added to the struct must be added to this list as well. Otherwise operator== would see
// it while the payload and the digest would not.
NORVANE_JSON_RECORD(NativeUserCapabilityDeclarationV1, "NativeUserCapabilityDeclarationV1", codec::object_only,
                    codec::field("tool", &NativeUserCapabilityDeclarationV1::tool),
                    codec::field("vision", &NativeUserCapabilityDeclarationV1::vision),
                    codec::field("streaming", &NativeUserCapabilityDeclarationV1::streaming),
                    codec::field("context_tokens", &NativeUserCapabilityDeclarationV1::context_tokens),
                    codec::field("max_output_tokens", &NativeUserCapabilityDeclarationV1::max_output_tokens),
                    codec::field("native_reasoning", &NativeUserCapabilityDeclarationV1::native_reasoning));

// Shared by the hand-made draft and the registered connection request, so a change to its written
// form changes the digests of both.
struct NativeUserModelDeclarationV1 {
  std::string upstream_model_id;
  std::string display_name;
  // Written as null when the model is tied to no catalogue configuration, so the member is present
  // either way.
  std::optional<std::string> catalog_configuration_id;
  ComputeModelMembershipV2 membership{};
  NativeUserCapabilityDeclarationV1 capabilities;
  friend bool operator==(const NativeUserModelDeclarationV1&, const NativeUserModelDeclarationV1&) = default;
};
NORVANE_JSON_RECORD(NativeUserModelDeclarationV1, "NativeUserModelDeclarationV1", codec::object_only,
                    codec::field("upstream_model_id", &NativeUserModelDeclarationV1::upstream_model_id),
                    codec::field("display_name", &NativeUserModelDeclarationV1::display_name),
                    codec::field("catalog_configuration_id", &NativeUserModelDeclarationV1::catalog_configuration_id)
                        .write_null(),
                    codec::field("membership", &NativeUserModelDeclarationV1::membership),
                    codec::field("capabilities", &NativeUserModelDeclarationV1::capabilities));

// One further endpoint of the service; its members are those of the draft's primary endpoint.
struct NativeUserModelEndpointV1 {
  std::string base_url;
  // The empty braces give the enumerator with value 0, which is api_root. Code that builds an
  // endpoint without setting this therefore states api_root, and putting another enumerator first
  // would change that default.
  NativeModelConnectionBaseKindV1 base_kind{};
  // None is written as null, while an empty string is a value of its own and is written as "". The
  // two give different digests.
  std::optional<std::string> request_path_override;
  std::optional<std::string> inventory_path_override;
  UpstreamProtocol protocol{};
  std::string protocol_profile_id;
  std::uint64_t protocol_profile_revision = 0;
  // Held per endpoint, so a further endpoint can authenticate differently from the primary one.
  GatewayAuthenticationSemanticsV1 authentication;
  friend bool operator==(const NativeUserModelEndpointV1&, const NativeUserModelEndpointV1&) = default;
};
// No member is left out here: an endpoint always writes eight, with the two overrides as null when
// none.
NORVANE_JSON_RECORD(NativeUserModelEndpointV1, "NativeUserModelEndpointV1", codec::object_only,
                    codec::field("base_url", &NativeUserModelEndpointV1::base_url),
                    codec::field("base_kind", &NativeUserModelEndpointV1::base_kind),
                    codec::field("request_path_override", &NativeUserModelEndpointV1::request_path_override)
                        .write_null(),
                    codec::field("inventory_path_override", &NativeUserModelEndpointV1::inventory_path_override)
                        .write_null(),
                    codec::field("protocol", &NativeUserModelEndpointV1::protocol),
                    codec::field("protocol_profile_id", &NativeUserModelEndpointV1::protocol_profile_id),
                    codec::field("protocol_profile_revision", &NativeUserModelEndpointV1::protocol_profile_revision),
                    codec::field("authentication", &NativeUserModelEndpointV1::authentication));

// The digest of the request that holds a draft is taken over this written form, so which optional member is
// left out and which is written as null is part of what the daemon checks: only `display_template_id` is left
// out when none (19 or 20 members).
struct NativeUserModelConnectionDraftV1 {
  std::optional<std::string> display_template_id;
  std::optional<std::string> inference_model_id;
  // Written as null when none, unlike the member of the same name in the registered and saved
  // requests, which is left out. The tables cannot be made alike without changing digests.
  std::optional<std::string> candidate_ref;
  std::string lineage_ref;
  std::string display_name;
  std::optional<std::string> existing_source_id;
  // Optional so that "no revision expected" stays apart from revision 0: the first is written as
  // null, the second as 0.
  std::optional<std::uint64_t> expected_source_revision;
  std::uint64_t edit_revision = 0;
  // The cancel request carries nothing but a check_id, so this value is what ties a cancellation
  // to its check.
  std::string check_id;
  // From here to authentication the members repeat those of NativeUserModelEndpointV1, laid flat
  // in the draft instead of nested. A member added to one has to be added to the other for the two
  // to keep matching.
  std::string base_url;
  NativeModelConnectionBaseKindV1 base_kind{};
  std::optional<std::string> request_path_override;
  std::optional<std::string> inventory_path_override;
  UpstreamProtocol protocol{};
  std::string protocol_profile_id;
  std::uint64_t protocol_profile_revision = 0;
  GatewayAuthenticationSemanticsV1 authentication;
  // Empty when the service has only its primary endpoint. Input without this member reads as an
  // empty list and is written back as [], so absent and [] lead to the same digest.
  std::vector<NativeUserModelEndpointV1> additional_endpoints;
  // Separate from edit_revision; both are written even at 0.
  std::uint64_t configuration_revision = 0;
  // Has no or_default, unlike the models of a registered request; an empty list is still written
  // as [].
  std::vector<NativeUserModelDeclarationV1> models;
  friend bool operator==(const NativeUserModelConnectionDraftV1&, const NativeUserModelConnectionDraftV1&) = default;
};
// Three treatments meet here. With no template, no optional values and no further endpoints, 19
// members are written: six of them null and additional_endpoints as []. Setting the template adds
// the twentieth. Giving display_template_id write_null instead would make it 20 in both cases and
// change the digest of every draft without a template.
NORVANE_JSON_RECORD(
    NativeUserModelConnectionDraftV1, "NativeUserModelConnectionDraftV1", codec::object_only,
    codec::field("display_template_id", &NativeUserModelConnectionDraftV1::display_template_id).omit_none(),
    codec::field("inference_model_id", &NativeUserModelConnectionDraftV1::inference_model_id).write_null(),
    codec::field("candidate_ref", &NativeUserModelConnectionDraftV1::candidate_ref).write_null(),
    codec::field("lineage_ref", &NativeUserModelConnectionDraftV1::lineage_ref),
    codec::field("display_name", &NativeUserModelConnectionDraftV1::display_name),
    codec::field("existing_source_id", &NativeUserModelConnectionDraftV1::existing_source_id).write_null(),
    codec::field("expected_source_revision", &NativeUserModelConnectionDraftV1::expected_source_revision)
        .write_null(),
    codec::field("edit_revision", &NativeUserModelConnectionDraftV1::edit_revision),
    codec::field("check_id", &NativeUserModelConnectionDraftV1::check_id),
    codec::field("base_url", &NativeUserModelConnectionDraftV1::base_url),
    codec::field("base_kind", &NativeUserModelConnectionDraftV1::base_kind),
    codec::field("request_path_override", &NativeUserModelConnectionDraftV1::request_path_override).write_null(),
    codec::field("inventory_path_override", &NativeUserModelConnectionDraftV1::inventory_path_override)
        .write_null(),
    codec::field("protocol", &NativeUserModelConnectionDraftV1::protocol),
    codec::field("protocol_profile_id", &NativeUserModelConnectionDraftV1::protocol_profile_id),
    codec::field("protocol_profile_revision", &NativeUserModelConnectionDraftV1::protocol_profile_revision),
    codec::field("authentication", &NativeUserModelConnectionDraftV1::authentication),
    codec::field("additional_endpoints", &NativeUserModelConnectionDraftV1::additional_endpoints).or_default(),
    codec::field("configuration_revision", &NativeUserModelConnectionDraftV1::configuration_revision),
    codec::field("models", &NativeUserModelConnectionDraftV1::models));

// ----- the check requests -----

// A request as it is sent and as it is registered: both come from one written tree, so the digest the host
// authority holds always matches the payload the daemon receives.
struct WrittenCheckRequest {
  // Must stay as it was when the digest was taken. Both members are public and nothing recomputes
  // the digest, so a changed payload needs a new call to of.
  norvane_domain::json::Value payload;
  CanonicalDigest digest;

  // The digest of exactly this tree: every member written, a null included, is part of it.
  static WrittenCheckRequest of(norvane_domain::json::Value payload);
};

// "CheckNativeModelConnection". `input_candidate` names the protected input holding the credential; left out
// when none, so absent and null give one digest.
struct NativeModelConnectionCheckRequestV1 {
  // Nested as a member, so the digest covers the whole request and not the draft alone. The nulls
  // inside the draft are kept.
  NativeUserModelConnectionDraftV1 draft;
  std::optional<ComputeCandidateRefV2> input_candidate;
  friend bool operator==(const NativeModelConnectionCheckRequestV1&,
                         const NativeModelConnectionCheckRequestV1&) = default;
};
// Writes one member, {"draft":{...}}, without a candidate and two with one.
NORVANE_JSON_RECORD(NativeModelConnectionCheckRequestV1, "NativeModelConnectionCheckRequestV1", codec::object_only,
                    codec::field("draft", &NativeModelConnectionCheckRequestV1::draft),
                    codec::field("input_candidate", &NativeModelConnectionCheckRequestV1::input_candidate)
                        .omit_none());

// "CheckRegisteredModelConnection": a connection option of the catalogue, checked against the catalogue
// release the front end was shown. 8 to 12 members are written.
struct RegisteredModelConnectionCheckRequestV1 {
  std::optional<std::string> inference_model_id;
  // May be absent on reading, which gives an empty list; it is written in any case, as [] when
  // empty.
  std::vector<NativeUserModelDeclarationV1> models;
  std::string connection_option_id;
  // Optional here, while a hand-made draft has to carry a name.
  std::optional<std::string> display_name;
  ComputeCatalogProvenanceViewV1 expected_catalog;
  std::optional<std::string> candidate_ref;
  std::string lineage_ref;
  std::uint64_t edit_revision = 0;
  std::string check_id;
  // Not optional, unlike in the hand-made request: a registered check always names its input
  // candidate.
  ComputeCandidateRefV2 input_candidate;
  std::optional<std::string> existing_source_id;
  std::optional<std::uint64_t> expected_source_revision;
  friend bool operator==(const RegisteredModelConnectionCheckRequestV1&,
                         const RegisteredModelConnectionCheckRequestV1&) = default;
};
// Only inference_model_id is written as null when none. The four omit_none members explain the
// range: with none set 8 members are written, with just the existing source and its revision 10,
// with all four 12.
NORVANE_JSON_RECORD(
    RegisteredModelConnectionCheckRequestV1, "RegisteredModelConnectionCheckRequestV1", codec::object_only,
    codec::field("inference_model_id", &RegisteredModelConnectionCheckRequestV1::inference_model_id).write_null(),
    codec::field("models", &RegisteredModelConnectionCheckRequestV1::models).or_default(),
    codec::field("connection_option_id", &RegisteredModelConnectionCheckRequestV1::connection_option_id),
    codec::field("display_name", &RegisteredModelConnectionCheckRequestV1::display_name).omit_none(),
    codec::field("expected_catalog", &RegisteredModelConnectionCheckRequestV1::expected_catalog),
    codec::field("candidate_ref", &RegisteredModelConnectionCheckRequestV1::candidate_ref).omit_none(),
    codec::field("lineage_ref", &RegisteredModelConnectionCheckRequestV1::lineage_ref),
    codec::field("edit_revision", &RegisteredModelConnectionCheckRequestV1::edit_revision),
    codec::field("check_id", &RegisteredModelConnectionCheckRequestV1::check_id),
    codec::field("input_candidate", &RegisteredModelConnectionCheckRequestV1::input_candidate),
    codec::field("existing_source_id", &RegisteredModelConnectionCheckRequestV1::existing_source_id).omit_none(),
    codec::field("expected_source_revision", &RegisteredModelConnectionCheckRequestV1::expected_source_revision)
        .omit_none());

// "CheckSavedModelConnection": a compute source that is already saved.
struct SavedModelConnectionCheckRequestV1 {
  // The request names the saved source by identifier and revision only; it carries no address,
  // models or input candidate.
  std::string source_id;
  // A plain number, since a saved source has a revision to expect; in the other two requests it is
  // optional because the source may not exist yet.
  std::uint64_t expected_source_revision = 0;
  std::optional<std::string> candidate_ref;
  std::uint64_t edit_revision = 0;
  std::string check_id;
  friend bool operator==(const SavedModelConnectionCheckRequestV1&,
                         const SavedModelConnectionCheckRequestV1&) = default;
};
// Writes four members, or five when candidate_ref is set.
NORVANE_JSON_RECORD(SavedModelConnectionCheckRequestV1, "SavedModelConnectionCheckRequestV1", codec::object_only,
                    codec::field("source_id", &SavedModelConnectionCheckRequestV1::source_id),
                    codec::field("expected_source_revision",
                                 &SavedModelConnectionCheckRequestV1::expected_source_revision),
                    codec::field("candidate_ref", &SavedModelConnectionCheckRequestV1::candidate_ref).omit_none(),
                    codec::field("edit_revision", &SavedModelConnectionCheckRequestV1::edit_revision),
                    codec::field("check_id", &SavedModelConnectionCheckRequestV1::check_id));

// "CancelNativeModelConnectionCheck". Only written, and not registered: cancelling grants nothing.
struct NativeModelConnectionCancelRequestV1 {
  std::string check_id;
  friend bool operator==(const NativeModelConnectionCancelRequestV1&,
                         const NativeModelConnectionCancelRequestV1&) = default;
};
NORVANE_JSON_RECORD(NativeModelConnectionCancelRequestV1, "NativeModelConnectionCancelRequestV1",
                    codec::object_only, codec::field("check_id", &NativeModelConnectionCancelRequestV1::check_id));

// Take the payload to send and the digest to register from the same result, so that they describe
// one tree.
WrittenCheckRequest written_check_request(const NativeModelConnectionCheckRequestV1& request);
WrittenCheckRequest written_check_request(const RegisteredModelConnectionCheckRequestV1& request);
// The argument type selects the overload. None is declared here for the cancel request, in keeping
// with its not being registered.
WrittenCheckRequest written_check_request(const SavedModelConnectionCheckRequestV1& request);

}  // namespace norvane_application_api::compute_scan
