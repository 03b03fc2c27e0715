/*
 * Answers three preview operations and one paged budget query, each from the scripted state first
 * and from a reply data file otherwise. A preview handler checks the members it needs, wraps the
 * sent change in the envelope its operation calls for, and passes the result to preview_of, which
 * places it in the shared preview file. Envelopes nest: a key-budget request may hold a
 * saved-network change, which in turn holds the change as sent. The state is read only in
 * given_data, under its mutex, so the handlers work on their own copies afterwards.
 */
#include "compute_preview_handlers.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace norvane_standin {

namespace {

constexpr std::string_view v3_schema = "norvane.compute-management-change/v3";
// Each envelope built here keeps what it wraps under "change" and adds one member beside it:
// "network" in version 4, "api_link" in version 5, "key_budget_edits" in version 6.
constexpr std::string_view v4_schema = "norvane.compute-management-change/v4";
constexpr std::string_view v5_schema = "norvane.compute-management-change/v5";
constexpr std::string_view v6_schema = "norvane.compute-management-change/v6";

// A version 3 change saved with a network edit, as the daemon holds it: the version 4 envelope whose
// network member is the mutation the edit makes, from no record to the edited policy at the next revision.
json::Value saved_network(json::Value change, const json::Value& network_edit) {
  // These pointers look into `change` and `network_edit`, and any step may find nothing. A missing
  // source id, revision or policy is not refused: each has a default below.
  const json::Value* inner = member(change, "change");
  const json::Value* subject = inner ? member(*inner, "subject") : nullptr;
  const json::Value* source_id = subject ? member(*subject, "source_id") : nullptr;
  const json::Value* revision = member(network_edit, "expected_network_revision");
  const json::Value* policy = member(network_edit, "policy");
  // Built before `change` is moved into the result, because `source_id` still points inside it. A
  // uint64 expected revision of 4 gives network_revision 5; a missing one, or one of another kind,
  // gives 1. The lineage digest is a fixed text, not computed from the change.
  json::Object after{{"schema", "norvane.native-source-network/v1"},
                     {"source_id", source_id && source_id->is_string() ? *source_id : json::Value("source")},
                     {"lineage_digest", "sha256:" + std::string(64, '0')},
                     {"network_revision", revision && revision->is_uint64() ? revision->get_uint64() + 1 : 1},
                     {"policy", policy ? *policy : json::Value(nullptr)}};
  return json::Object{{"schema", v4_schema},
                      {"change", std::move(change)},
                      {"network", json::Object{{"schema", "norvane.native-network-mutation/v1"},
                                               {"before", nullptr},
                                               {"after", std::move(after)}}}};
}

// The state's data for the request's operation, when the state gives one.
std::optional<json::Value> given_data(ProductState& state,
                                      const protocol::LocalControlWireRequestV2& request) {
  // The value is copied into the result while the lock is held, so a caller may move from it after
  // the lock is gone without touching the state.
  std::lock_guard lock(state.mutex);
  const json::Value* data = state.values.if_contains("data");
  if (const json::Value* given = data ? member(*data, request.operation_id) : nullptr) return *given;
  return std::nullopt;
}

// The preview of the reply data file, holding `desired_state` as the change it previews.
protocol::MachineEnvelope preview_of(const protocol::LocalControlWireRequestV2& request,
                                     json::Value desired_state) {
  // The file name is fixed rather than taken from the request, so all three preview operations
  // share one file. `spec` points into `preview`, so the desired state has to be set before
  // `preview` is moved into the answer. A file that can't be read, or whose spec is missing or not
  // an object, gives an internal error.
  auto preview = reply_data_file("PreviewComputeKeyBudgets");
  json::Value* spec = preview ? preview->as_object().if_contains("spec") : nullptr;
  if (spec == nullptr || !spec->is_object()) {
    return error_envelope(request.request_id, protocol::ErrorCode::internal,
                          protocol::ErrorCategory::internal);
  }
  spec->as_object()["desired_state"] = std::move(desired_state);
  return succeeded(request, std::move(*preview));
}

protocol::MachineEnvelope preview_v3(ProductState& state,
                                     const protocol::LocalControlWireRequestV2& request) {
  if (auto data = given_data(state, request)) return succeeded(request, std::move(*data));
  const json::Value* change = member(request.payload, "change");
  if (change == nullptr || !change->is_object()) return invalid_arguments(request);
  // A copy, since the request is const and the link has to be taken out of the change.
  json::Object envelope = change->as_object();
  const json::Value* link = envelope.if_contains("api_link");
  if (link == nullptr) return preview_of(request, envelope);
  // The link is copied here because erasing it from `envelope` ends the life of what `link` points
  // to. "change" starts as null and is filled last, once the envelope no longer carries the link.
  json::Object held{{"schema", v5_schema}, {"change", nullptr}, {"api_link", *link}};
  envelope.erase("api_link");
  held["change"] = std::move(envelope);
  return preview_of(request, std::move(held));
}

protocol::MachineEnvelope preview_v4(ProductState& state,
                                     const protocol::LocalControlWireRequestV2& request) {
  if (auto data = given_data(state, request)) return succeeded(request, std::move(*data));
  const json::Value* change = member(request.payload, "change");
  const json::Value* network_edit = member(request.payload, "network_edit");
  if (change == nullptr || network_edit == nullptr) return invalid_arguments(request);
  return preview_of(request, saved_network(*change, *network_edit));
}

protocol::MachineEnvelope preview_key_budgets(ProductState& state,
                                              const protocol::LocalControlWireRequestV2& request) {
  if (auto data = given_data(state, request)) return succeeded(request, std::move(*data));
  const json::Value* change = member(request.payload, "change");
  const json::Value* edits = member(request.payload, "key_budget_edits");
  const json::Value* network_edit = member(request.payload, "network_edit");
  // "network_edit" has to be present even when there is no edit; null is how a request says so.
  if (change == nullptr || edits == nullptr || network_edit == nullptr) return invalid_arguments(request);
  json::Value held = *change;
  // With a null edit, version 6 wraps the change directly. With an edit expecting uint64 revision
  // 4, it wraps a version 4 envelope, and the new revision 5 stands at
  // change.network.after.network_revision of the desired state.
  if (!network_edit->is_null()) {
    held = saved_network(std::move(held), *network_edit);
  }
  return preview_of(
      request,
      json::Object{{"schema", v6_schema}, {"change", std::move(held)}, {"key_budget_edits", *edits}});
}

// The budgets the state gives are those of the one source they name: any other source has none.
protocol::MachineEnvelope key_budgets(ProductState& state,
                                      const protocol::LocalControlWireRequestV2& request) {
  // Scripted data is answered whole, whatever cursor the request carries. The sources are compared
  // only when both sides name one; otherwise the data goes out as given.
  if (auto data = given_data(state, request)) {
    const json::Value* owner = member(*data, "source_id");
    const json::Value* asked = member(request.payload, "source_id");
    if (owner != nullptr && asked != nullptr && *owner != *asked) {
      return succeeded(request, json::Object{{"source_id", *asked},
                                             {"bindings", json::Object{}},
                                             {"budgets", json::Array{}},
                                             {"next_cursor", nullptr}});
    }
    return succeeded(request, std::move(*data));
  }
  auto page = reply_data_file(request.operation_id);
  if (!page || !page->is_object()) {
    return error_envelope(request.request_id, protocol::ErrorCode::internal,
                          protocol::ErrorCategory::internal);
  }
  const json::Value* cursor = member(request.payload, "cursor");
  // A missing cursor and a null one both ask for the first page, which is the file unchanged. The
  // file's source is not compared with the one asked for.
  if (cursor == nullptr || cursor->is_null()) return succeeded(request, std::move(*page));
  const json::Value* next = member(*page, "next_cursor");
  // If the file's next_cursor is "c2", then "c2" gets the last page and "c3" is refused. When the
  // file names no next cursor, or null, every string cursor is refused. `next` points into `page`,
  // so this comparison comes before next_cursor is overwritten.
  if (!cursor->is_string() || next == nullptr || *next != *cursor) return invalid_arguments(request);
  page->as_object()["budgets"] = json::Array{};
  page->as_object()["next_cursor"] = nullptr;
  return succeeded(request, std::move(*page));
}

}  // namespace

const std::vector<std::pair<std::string, Handler>>& compute_preview_handlers() {
  // Built once, on the first call, which the language makes safe across threads; callers can keep
  // the returned reference.
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {"PreviewComputeSaveV3", &preview_v3},
      {"PreviewComputeSaveV4", &preview_v4},
      {"PreviewComputeKeyBudgets", &preview_key_budgets},
      {"GetComputeKeyBudgets", &key_budgets},
  };
  return rows;
}

}  // namespace norvane_standin
