/*
 * Converts compute management changes and results between the native form and the page's form,
 * which differ mainly in that validation and discovery revisions are numbers natively and decimal
 * text for the page. A change held as JSON enters through change_for_web or change_for_native, is
 * sorted by its schema id, read into a typed record, converted and written back as JSON. Envelopes
 * that hold another change as JSON send it through the same entry again. The save preview and the
 * apply request carry such a change in spec.desired_state and convert it before the rest is moved.
 */
#include "norvane/product_session/model_connection_web.hpp"

#include <array>
#include <span>
#include <utility>

#include "norvane/domain/compute/management/api_link.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/product_session/failure.hpp"
#include "norvane/product_session/text_rules.hpp"

namespace norvane_product_session::model_connection_web {

NORVANE_JSON_DEFINE(WebValidationRefV2);
NORVANE_JSON_DEFINE(WebComputeDiscoveryRefV1);
NORVANE_JSON_DEFINE(WebComputeManagementChangeV2);
NORVANE_JSON_DEFINE(WebComputeManagementChangeV3);
NORVANE_JSON_DEFINE(WebComputeManagementChangeV5);
NORVANE_JSON_DEFINE(WebSavedNetworkChangeV4);
NORVANE_JSON_DEFINE(WebComputeCandidateViewV2);
NORVANE_JSON_DEFINE(WebComputeSubscriptionCandidatesV2);
NORVANE_JSON_DEFINE(WebComputeSubscriptionCheckResultV2);
NORVANE_JSON_DEFINE(WebComputeSavePreviewV2);
NORVANE_JSON_DEFINE(WebComputeSaveResultV2);
NORVANE_JSON_DEFINE(WebComputeConnectionPointV2);
NORVANE_JSON_DEFINE(WebComputeScanResultV2);
NORVANE_JSON_DEFINE(WebComputeConnectionApplyRequestV1);
NORVANE_JSON_DEFINE(WebNativeNetworkSavePreviewV1);

namespace {

namespace json = norvane_domain::json;
namespace compute_change = norvane_application_api::compute_change;
using compute_change::ComputeManagementChangeV3;
using compute_change::ComputeManagementChangeV5;
using compute_change::ComputeManagementChangeV6;
using norvane_domain::compute::management::api_link::is_legacy_subscription_api_change;
using text_rules::parse_canonical_decimal;

constexpr std::string_view request_invalid = failure::request_invalid;
constexpr std::string_view response_data_invalid = failure::response_data_invalid;

// What a version 6 envelope may hold. Versions 5 and 6 are left out, which bounds the recursion
// through Direction::nested: the deepest chain is v6, then v4, then v2 or v3.
constexpr std::array<std::string_view, 3> v6_nested = {compute_change::compute_management_change_v2_schema,
                                                       compute_change::compute_management_change_v3_schema,
                                                       compute_change::compute_management_change_v4_schema};
// Version 4 is missing here, so a saved-network change can't hold another one.
constexpr std::array<std::string_view, 2> saved_network_nested = {
    compute_change::compute_management_change_v2_schema, compute_change::compute_management_change_v3_schema};

// The conversion a document takes. The shape is a choice of branch and no proof of validity: the
// typed read in that branch can still refuse the document.
enum class Shape : unsigned char { envelope_v6, envelope_v5, saved_network, envelope_v3, plain };

// A JSON string equal to the id byte for byte; any other value, or no object at all, matches nothing.
bool schema_is(const json::Value& document, std::string_view id) {
  const auto* object = document.if_object();
  if (object == nullptr) return false;
  const auto* schema = object->if_contains("schema");
  return schema != nullptr && schema->is_string() && std::string_view(schema->get_string()) == id;
}

// True if the document carries one of the ids; an empty list admits nothing.
bool schema_in(const json::Value& document, std::span<const std::string_view> ids) {
  for (const auto id : ids) {
    if (schema_is(document, id)) return true;
  }
  return false;
}

// The order of the tests matters. The legacy subscription test stands ahead of versions 4 and 3,
// so a document with the version 4 id that passes it is handled as envelope_v5 and not as
// saved_network. is_native_network_save makes the same exception, and the two must stay in step.
Shape shape_of(const json::Value& document) {
  if (schema_is(document, compute_change::compute_management_change_v6_schema)) return Shape::envelope_v6;
  if (schema_is(document, compute_change::compute_management_change_v5_schema) ||
      is_legacy_subscription_api_change(document)) {
    return Shape::envelope_v5;
  }
  if (schema_is(document, compute_change::compute_management_change_v4_schema)) return Shape::saved_network;
  if (schema_is(document, compute_change::compute_management_change_v3_schema)) return Shape::envelope_v3;
  // Unknown ids, a missing schema and values that are no object all end here. They are not refused
  // yet; plain_for_web or plain_for_native does that if the value can't be read as a version 2
  // change.
  return Shape::plain;
}

template <class T>
Converted<T> read_as(const json::Value& document, std::string_view code) {
  auto record = codec::from_value<T>(document);
  // The codec's own error is dropped for the caller's code, which tells whose data was bad:
  // request_invalid for what the page sent, response_data_invalid for what came from the native
  // side.
  if (!record) return std::unexpected(code);
  return std::move(*record);
}

using Convert = Converted<json::Value> (*)(json::Value);

// An envelope whose nested document is held as JSON (v6, saved-network): the nested document must carry
// one of the admitted ids, is converted in the same direction, and everything else stays as read.
template <class Envelope>
Converted<json::Value> convert_nested(const json::Value& document, std::span<const std::string_view> admitted,
                                      Convert convert, std::string_view read_code,
                                      std::string_view refused_code) {
  auto envelope = read_as<Envelope>(document, read_code);
  if (!envelope) return std::unexpected(envelope.error());
  // The id is checked before the conversion because convert would accept more than the envelope
  // admits. A version 5 change inside a version 6 envelope, for one, has a branch of its own there
  // but is refused here.
  if (!schema_in(envelope->change, admitted)) return std::unexpected(refused_code);
  auto nested = convert(std::move(envelope->change));
  // A failure further in keeps its own code; refused_code is for an id that isn't admitted.
  if (!nested) return std::unexpected(nested.error());
  envelope->change = std::move(*nested);
  // The same Envelope type is read and written in both directions, so the nested change is the
  // part that takes another form.
  return codec::to_value(*envelope);
}

// The page's form has no link intent: a version 3 change that carries one is refused rather than shown
// without it.
Converted<WebComputeManagementChangeV3> web_v3(ComputeManagementChangeV3 native) {
  if (native.api_link) return std::unexpected(response_data_invalid);
  return WebComputeManagementChangeV3{.schema = std::move(native.schema),
                                      .change = to_web(std::move(native.change)),
                                      .default_preferences = std::move(native.default_preferences)};
}

// Fails only when the validation revision in the inner change can't be parsed. The page's form has
// no place for a link intent at this level, so api_link is set to absent explicitly.
Converted<ComputeManagementChangeV3> native_v3(WebComputeManagementChangeV3 web) {
  auto change = to_native(std::move(web.change));
  if (!change) return std::unexpected(change.error());
  return ComputeManagementChangeV3{.schema = std::move(web.schema),
                                   .change = std::move(*change),
                                   .default_preferences = std::move(web.default_preferences),
                                   .api_link = std::nullopt};
}

// A version 5 envelope has an api_link of its own, beside the version 3 change it wraps. That
// outer link is passed on to the page, while a link inside the wrapped change makes web_v3 refuse
// the whole envelope.
Converted<json::Value> envelope_v5_for_web(const json::Value& document) {
  auto native = read_as<ComputeManagementChangeV5>(document, response_data_invalid);
  if (!native) return std::unexpected(native.error());
  auto change = web_v3(std::move(native->change));
  if (!change) return std::unexpected(change.error());
  return codec::to_value(WebComputeManagementChangeV5{.schema = std::move(native->schema),
                                                      .change = std::move(*change),
                                                      .api_link = std::move(native->api_link)});
}

// The way back from envelope_v5_for_web: the outer link returns to the envelope, and native_v3
// leaves the inner one absent. An unreadable envelope is request_invalid, while a bad revision
// keeps the code of the parser.
Converted<json::Value> envelope_v5_for_native(const json::Value& document) {
  auto web = read_as<WebComputeManagementChangeV5>(document, request_invalid);
  if (!web) return std::unexpected(web.error());
  auto change = native_v3(std::move(web->change));
  if (!change) return std::unexpected(change.error());
  return codec::to_value(ComputeManagementChangeV5{
      .schema = std::move(web->schema), .change = std::move(*change), .api_link = std::move(web->api_link)});
}

// Two steps can fail: the typed read, and web_v3 when the change carries a link intent. Both give
// response_data_invalid.
Converted<json::Value> envelope_v3_for_web(const json::Value& document) {
  auto native = read_as<ComputeManagementChangeV3>(document, response_data_invalid);
  if (!native) return std::unexpected(native.error());
  auto web = web_v3(std::move(*native));
  if (!web) return std::unexpected(web.error());
  return codec::to_value(*web);
}

// Reading the page's record checks its structure, not the revision text, so native_v3 can still
// fail after a good read.
Converted<json::Value> envelope_v3_for_native(const json::Value& document) {
  auto web = read_as<WebComputeManagementChangeV3>(document, request_invalid);
  if (!web) return std::unexpected(web.error());
  auto native = native_v3(std::move(*web));
  if (!native) return std::unexpected(native.error());
  return codec::to_value(*native);
}

// Once the typed read has succeeded nothing else can fail, since writing a revision as text has no
// error case. plain_for_native has a second failure, because text from the page may not parse.
Converted<json::Value> plain_for_web(const json::Value& document) {
  auto native = read_as<ComputeManagementChangeV2>(document, response_data_invalid);
  if (!native) return std::unexpected(native.error());
  return codec::to_value(to_web(std::move(*native)));
}

Converted<json::Value> plain_for_native(const json::Value& document) {
  auto web = read_as<WebComputeManagementChangeV2>(document, request_invalid);
  if (!web) return std::unexpected(web.error());
  auto native = to_native(std::move(*web));
  if (!native) return std::unexpected(native.error());
  return codec::to_value(*native);
}

// A present reference or view in its web form; an absent one stays absent.
template <class Native>
auto optional_web(std::optional<Native> native) -> std::optional<decltype(to_web(std::move(*native)))> {
  // An empty optional must not be dereferenced, so this test comes before the move. The return
  // type follows from the to_web overload chosen for Native; an overload that returns Converted
  // would put that wrapper inside the optional, so this helper suits conversions that can't fail.
  if (!native) return std::nullopt;
  return to_web(std::move(*native));
}

// What differs between the two directions: the codes of their own failures and the branch conversions.
struct Direction {
  Convert nested;  // the same direction, for the document inside an envelope
  // Used when an envelope held as JSON can't be read, and for a version 6 envelope also when its
  // nested id isn't admitted.
  std::string_view read_failure;
  // Kept apart from read_failure because the two differ towards the page: a saved-network change
  // with a wrong nested id gives request_invalid there, while an unreadable one gives
  // response_data_invalid.
  std::string_view refused_in_saved_network;
  // These three shapes have separate native and page records, so each direction brings its own
  // functions. Version 6 and saved-network envelopes need none, as convert_nested serves both
  // directions.
  Converted<json::Value> (*envelope_v5)(const json::Value&);
  Converted<json::Value> (*envelope_v3)(const json::Value&);
  Converted<json::Value> (*plain)(const json::Value&);
};

// Carries out one conversion for either direction. A version 6 envelope around a saved-network
// change around a version 2 change passes through here three times, and the results are put back
// from the inside out.
Converted<json::Value> convert(const Direction& direction, const json::Value& document) {
  switch (shape_of(document)) {
    case Shape::envelope_v6:
      // The same code is passed twice: for version 6, a nested id that isn't admitted counts as an
      // unreadable document.
      return convert_nested<ComputeManagementChangeV6>(document, v6_nested, direction.nested,
                                                       direction.read_failure, direction.read_failure);
    case Shape::envelope_v5:
      return direction.envelope_v5(document);
    case Shape::saved_network:
      return convert_nested<WebSavedNetworkChangeV4>(document, saved_network_nested, direction.nested,
                                                     direction.read_failure,
                                                     direction.refused_in_saved_network);
    case Shape::envelope_v3:
      return direction.envelope_v3(document);
    case Shape::plain:
      break;
  }
  return direction.plain(document);
}

// nested points at change_for_web, which calls convert with this same table, so a nested change
// keeps the direction of its envelope. Pointing it at the other entry would leave an envelope with
// its inside in the wrong form.
constexpr Direction towards_web{.nested = change_for_web,
                                .read_failure = response_data_invalid,
                                .refused_in_saved_network = request_invalid,
                                .envelope_v5 = envelope_v5_for_web,
                                .envelope_v3 = envelope_v3_for_web,
                                .plain = plain_for_web};
// Both codes are request_invalid, since in this direction the document comes from the page.
constexpr Direction towards_native{.nested = change_for_native,
                                   .read_failure = request_invalid,
                                   .refused_in_saved_network = request_invalid,
                                   .envelope_v5 = envelope_v5_for_native,
                                   .envelope_v3 = envelope_v3_for_native,
                                   .plain = plain_for_native};

}  // namespace

// The revision is parsed before anything is moved. The other two members are passed on without a
// check here.
Converted<ComputeValidationRefV2> to_native(WebValidationRefV2 web) {
  auto revision = parse_canonical_decimal(web.validation_revision);
  if (!revision) return std::unexpected(revision.error());
  return ComputeValidationRefV2{.approval_operation = std::move(web.approval_operation),
                                .validation_ref = std::move(web.validation_ref),
                                .validation_revision = *revision};
}

// Text carries a large revision exactly, whereas a reader that holds JSON numbers as doubles is
// exact only up to 2^53, which is 9007199254740992.
WebValidationRefV2 to_web(ComputeValidationRefV2 native) {
  return WebValidationRefV2{.approval_operation = std::move(native.approval_operation),
                            .validation_ref = std::move(native.validation_ref),
                            .validation_revision = text_rules::canonical_decimal(native.validation_revision)};
}

Converted<ComputeDiscoveryRefV1> to_native(WebComputeDiscoveryRefV1 web) {
  auto revision = parse_canonical_decimal(web.discovery_revision);
  if (!revision) return std::unexpected(revision.error());
  ComputeDiscoveryRefV1 native{.discovery_ref = std::move(web.discovery_ref),
                               .discovery_revision = *revision};
  // A revision that parses isn't enough for a discovery reference: the finished native record must
  // also pass its own valid(), which the validation reference above is not asked for.
  if (!native.valid()) return std::unexpected(request_invalid);
  return native;
}

WebComputeDiscoveryRefV1 to_web(ComputeDiscoveryRefV1 native) {
  return WebComputeDiscoveryRefV1{.discovery_ref = std::move(native.discovery_ref),
                                  .discovery_revision = text_rules::canonical_decimal(native.discovery_revision)};
}

// Only the validation needs converting. An absent one stays absent, but one that is present with a
// bad revision fails the whole change; dropping it would turn the change into one without
// validation.
Converted<ComputeManagementChangeV2> to_native(WebComputeManagementChangeV2 web) {
  std::optional<ComputeValidationRefV2> validation;
  if (web.validation) {
    auto converted = to_native(std::move(*web.validation));
    if (!converted) return std::unexpected(converted.error());
    validation = std::move(*converted);
  }
  return ComputeManagementChangeV2{.schema = std::move(web.schema),
                                   .subject = std::move(web.subject),
                                   .expected_revisions = std::move(web.expected_revisions),
                                   .selected_model_refs = std::move(web.selected_model_refs),
                                   .intent = web.intent,
                                   .key_edits = std::move(web.key_edits),
                                   .validation = std::move(validation),
                                   .edit = std::move(web.edit)};
}

// Can't fail, unlike the conversion to native, so callers such as web_v3 use the result directly.
WebComputeManagementChangeV2 to_web(ComputeManagementChangeV2 native) {
  auto validation = optional_web(std::move(native.validation));
  return WebComputeManagementChangeV2{.schema = std::move(native.schema),
                                      .subject = std::move(native.subject),
                                      .expected_revisions = std::move(native.expected_revisions),
                                      .selected_model_refs = std::move(native.selected_model_refs),
                                      .intent = native.intent,
                                      .key_edits = std::move(native.key_edits),
                                      .validation = std::move(validation),
                                      .edit = std::move(native.edit)};
}

// The document is read, never altered: the result is a new JSON value built from the typed
// records. On failure the caller gets a code and no partly converted document.
Converted<json::Value> change_for_web(json::Value document) {
  return convert(towards_web, document);
}

// Takes the page's form only. A native document holds its revisions as numbers where the page's
// records hold text, so converting the same document twice is not a harmless repeat.
Converted<json::Value> change_for_native(json::Value document) {
  return convert(towards_native, document);
}

// ----- Results -----

WebComputeCandidateViewV2 to_web(ComputeCandidateViewV2 native) {
  // The validation reference is the one member that changes form; an absent one stays absent.
  return WebComputeCandidateViewV2{.candidate = std::move(native.candidate),
                                   .correlation = std::move(native.correlation),
                                   .producer = native.producer,
                                   .provenance = native.provenance,
                                   .display_name = std::move(native.display_name),
                                   .existing_source_id = std::move(native.existing_source_id),
                                   .models = std::move(native.models),
                                   .input_state = native.input_state,
                                   .fact_state = native.fact_state,
                                   .validation = optional_web(std::move(native.validation)),
                                   .issues = std::move(native.issues)};
}

// Candidates keep their order and number, and an empty list stays empty, with discovery_state and
// reason_code still passed on.
WebComputeSubscriptionCandidatesV2 to_web(ComputeSubscriptionCandidatesV2 native) {
  WebComputeSubscriptionCandidatesV2 web{.candidates = {},
                                         .discovery_state = native.discovery_state,
                                         .reason_code = std::move(native.reason_code)};
  web.candidates.reserve(native.candidates.size());
  for (auto& candidate : native.candidates) web.candidates.push_back(to_web(std::move(candidate)));
  return web;
}

// Two members are converted, each on its own: either may be absent without the other. The checked
// candidate can bring a validation reference of its own, which the candidate overload turns into
// the page's form.
WebComputeSubscriptionCheckResultV2 to_web(ComputeSubscriptionCheckResultV2 native) {
  return WebComputeSubscriptionCheckResultV2{
      .candidate = std::move(native.candidate),
      .approval_operation = std::move(native.approval_operation),
      .status = native.status,
      .save_operation = std::move(native.save_operation),
      .validation = optional_web(std::move(native.validation)),
      .checked_candidate = optional_web(std::move(native.checked_candidate)),
      .reason = std::move(native.reason)};
}

// The revision inside validation becomes text, but saved_revision is handed over as it is.
WebComputeSaveResultV2 to_web(ComputeSaveResultV2 native) {
  return WebComputeSaveResultV2{.candidate = std::move(native.candidate),
                                .validation = optional_web(std::move(native.validation)),
                                .disposition = native.disposition,
                                .source_id = std::move(native.source_id),
                                .bindings = std::move(native.bindings),
                                .saved_revision = native.saved_revision,
                                .management_state = native.management_state,
                                .operation = std::move(native.operation),
                                .reason = std::move(native.reason)};
}

// Here the discovery reference is the member that changes form, through the overload that writes
// discovery_revision as text.
WebComputeConnectionPointV2 to_web(ComputeConnectionPointV2 native) {
  return WebComputeConnectionPointV2{.connection_ref = std::move(native.connection_ref),
                                     .context_ref = std::move(native.context_ref),
                                     .agent_id = std::move(native.agent_id),
                                     .display_name = std::move(native.display_name),
                                     .native_provider_id = std::move(native.native_provider_id),
                                     .connection_option_id = std::move(native.connection_option_id),
                                     .endpoint_profile_id = std::move(native.endpoint_profile_id),
                                     .target = std::move(native.target),
                                     .protocol = native.protocol,
                                     .declared_model_ids = std::move(native.declared_model_ids),
                                     .default_model_id = std::move(native.default_model_id),
                                     .configuration_state = std::move(native.configuration_state),
                                     .discovery = optional_web(std::move(native.discovery)),
                                     .actions_required = std::move(native.actions_required)};
}

// Connection points keep their order, so a position in the native result is the same position in
// the page's result.
WebComputeScanResultV2 to_web(ComputeScanResultV2 native) {
  WebComputeScanResultV2 web{.connections = {}, .diagnostics = std::move(native.diagnostics)};
  web.connections.reserve(native.connections.size());
  for (auto& point : native.connections) web.connections.push_back(to_web(std::move(point)));
  return web;
}

// Unlike the results above, this one can fail, because spec.desired_state is a change held as JSON
// and may be refused. It is converted and put back first, as the spec is then moved whole into the
// result. accept_digest is passed on as received and is not computed anew for the converted
// change.
Converted<WebComputeSavePreviewV2> to_web(ComputeSavePreviewV2 native) {
  auto document = change_for_web(std::move(native.spec.desired_state));
  if (!document) return std::unexpected(document.error());
  native.spec.desired_state = std::move(*document);
  return WebComputeSavePreviewV2{.candidate = std::move(native.candidate),
                                 .validation = optional_web(std::move(native.validation)),
                                 .spec = std::move(native.spec),
                                 .accept_digest = std::move(native.accept_digest),
                                 .expected_revisions = std::move(native.expected_revisions),
                                 .changes = std::move(native.changes),
                                 .affected_plan_refs = std::move(native.affected_plan_refs)};
}

// Fails exactly when the inner preview does, with the same code; before and after go through
// unconverted.
Converted<WebNativeNetworkSavePreviewV1> to_web(
    norvane_application_api::native_network::NativeNetworkSavePreviewV1 native) {
  auto preview = to_web(std::move(native.preview));
  if (!preview) return std::unexpected(preview.error());
  return WebNativeNetworkSavePreviewV1{
      .preview = std::move(*preview), .before = std::move(native.before), .after = std::move(native.after)};
}

// ----- The apply request -----

Converted<ComputeConnectionApplyRequestV1> to_native(WebComputeConnectionApplyRequestV1 web) {
  // The counterpart of the save preview: the change returns to its native form before the spec is
  // moved on. The digest, expected revisions and idempotency key pass through untouched, and a
  // refused change means no request at all.
  auto document = change_for_native(std::move(web.spec.desired_state));
  if (!document) return std::unexpected(document.error());
  web.spec.desired_state = std::move(*document);
  return ComputeConnectionApplyRequestV1{.spec = std::move(web.spec),
                                         .accept_digest = std::move(web.accept_digest),
                                         .expected_revisions = std::move(web.expected_revisions),
                                         .idempotency_key = std::move(web.idempotency_key)};
}

// Looks at the outermost id alone, so a version 6 envelope around a saved-network change answers
// false. A version 4 document that passes the legacy test is false too, in line with shape_of.
// True doesn't mean the change can be read.
bool is_native_network_save(const WebComputeConnectionApplyRequestV1& request) {
  const auto& document = request.spec.desired_state;
  return schema_is(document, compute_change::compute_management_change_v4_schema) &&
         !is_legacy_subscription_api_change(document);
}

}  // namespace norvane_product_session::model_connection_web
