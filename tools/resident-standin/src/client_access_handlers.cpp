/*
 * Answers the service status, the plan catalog, operation lookup and cancellation and the compute
 * reads, and also loads the state, logs requests and plays scripted replies. `load_state` reads a
 * file and hands its text to `load_state_text`, which merges it into `state.values`; the handlers
 * then read from there under `state.mutex`. Of the functions after loading, `cancel_operation` and
 * `scripted_reply` change the state, so their effects show in later requests. The request log has
 * a mutex of its own.
 */
#include "client_access_handlers.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace norvane_standin {

namespace {

namespace codec = norvane_domain::json::codec;

// The pointer leads into `state.values`, so the caller must hold `state.mutex` before the call and
// for as long as it uses the result.
json::Value* state_member(ProductState& state, std::string_view name) { return state.values.if_contains(name); }

// A non-negative integer, read without the throwing conversions: a bad request must not end the process.
std::optional<std::uint64_t> unsigned_of(const json::Value* value) {
  // A number may be held as signed or unsigned, so both are accepted: 5 gives 5 either way, while
  // -1, 1.5, "5" and a missing value give nothing.
  if (value == nullptr) return std::nullopt;
  if (value->is_uint64()) return value->get_uint64();
  if (value->is_int64() && value->get_int64() >= 0) return static_cast<std::uint64_t>(value->get_int64());
  return std::nullopt;
}

json::Value default_service_status() {
  return json::Object{{"schema", "norvane.client-service-status/v1"},
                      {"daemon_role", "standin"},
                      {"recovery_ready", true},
                      {"mutation_available", true},
                      {"gateway", "ready"},
                      {"active_publication", nullptr},
                      {"revisions", json::Object{{"target", 0}}}};
}

protocol::MachineEnvelope get_client_service_status(ProductState& state,
                                                    const protocol::LocalControlWireRequestV2& request) {
  std::lock_guard lock(state.mutex);
  const json::Value* status = state_member(state, "service_status");
  // A status in the state replaces the default as a whole; members it leaves out are not filled
  // in.
  return succeeded(request, status ? *status : default_service_status());
}

// Pages over the drafts and then the plans of the catalog; the offset counts both.
protocol::MachineEnvelope list_agent_plan_catalog(ProductState& state,
                                                  const protocol::LocalControlWireRequestV2& request) {
  const json::Value* limit = member(request.payload, "limit");
  const json::Value* cursor = member(request.payload, "cursor");
  const std::optional<std::uint64_t> page_limit = unsigned_of(limit);
  // The cursor must be present even for the first page, where it is null.
  if (!page_limit || !cursor) return invalid_arguments(request);
  std::lock_guard lock(state.mutex);
  // Stands in for a missing catalog, so that the code below needs no separate case and answers an
  // empty page.
  const json::Value empty = json::Object();
  const json::Value* catalog = state_member(state, "catalog");
  if (!catalog) catalog = &empty;
  const json::Value* digest = member(*catalog, "snapshot_digest");
  // The fixed fallback lets a catalog without a digest still be paged, as the cursor handed out
  // and the next request then carry the same text.
  const std::string snapshot = digest && digest->is_string() ? std::string(digest->get_string()) : "sha256:standin";
  // (is a draft, item); only the page's own items are copied.
  std::vector<std::pair<bool, const json::Value*>> items;
  // Drafts come first on every call; the offset in a cursor counts into this order, so changing it
  // would make pages repeat or skip items. The pointers lead into the state and need the lock
  // until the page is copied.
  for (std::string_view list : {"drafts", "plans"}) {
    const json::Value* entries = member(*catalog, list);
    if (!entries || !entries->is_array()) continue;
    for (const auto& entry : entries->get_array()) items.emplace_back(list == "drafts", &entry);
  }
  std::uint64_t offset = 0;
  if (!cursor->is_null()) {
    const json::Value* cursor_digest = member(*cursor, "snapshot_digest");
    const json::Value* cursor_offset = member(*cursor, "offset");
    const std::optional<std::uint64_t> cursor_position = unsigned_of(cursor_offset);
    if (!cursor_digest || !cursor_position) return invalid_arguments(request);
    // An offset has a meaning only within the snapshot it was made for, so a cursor of another
    // snapshot is a conflict and not a bad argument.
    if (!cursor_digest->is_string() || cursor_digest->get_string() != snapshot) {
      return error_envelope(request.request_id, protocol::ErrorCode::revision_conflict,
                            protocol::ErrorCategory::conflict);
    }
    offset = *cursor_position;
  }
  std::uint64_t page_size = *page_limit;
  // The catalog's `page_size` can only lower the limit asked for: a limit of 50 with a size of 2
  // gives 2, a limit of 1 stays 1.
  if (auto size = unsigned_of(member(*catalog, "page_size"))) page_size = std::min(page_size, *size);
  json::Array drafts;
  json::Array plans;
  // An offset past the end becomes the end, which gives an empty page without a cursor and keeps
  // the subtraction below from wrapping.
  offset = std::min<std::uint64_t>(offset, items.size());
  // The size is cut to what remains before it is added, so a huge limit cannot overflow. With 5
  // items and a size of 2, offset 0 ends at 2 and offset 4 ends at 5.
  const std::uint64_t end = offset + std::min<std::uint64_t>(items.size() - offset, page_size);
  // A page can span both lists: with 3 drafts and 3 plans, offset 2 and size 2 answer the last
  // draft and the first plan.
  for (std::uint64_t index = offset; index < end; ++index) {
    (items[index].first ? drafts : plans).push_back(*items[index].second);
  }
  json::Object page;
  // The cursor is present only while items remain, so its absence tells the client that this was
  // the last page.
  if (end < items.size()) page["next_cursor"] = json::Object{{"snapshot_digest", snapshot}, {"offset", end}};
  page["schema"] = "norvane.agent-plan-catalog/v2";
  page["drafts"] = std::move(drafts);
  page["plans"] = std::move(plans);
  return succeeded(request, std::move(page));
}

// The view as the lookup asked for it: the conflict and the failure only on request.
json::Value view_for(const json::Value& view, const json::Value& lookup) {
  // Works on a copy, since the erasures below must not reach the view kept in the state.
  json::Value shown = view;
  if (!shown.is_object()) return shown;
  auto flag = [&](std::string_view name) {
    const json::Value* value = member(lookup, name);
    // Only a boolean true counts as a request for the detail; a missing flag or another type
    // leaves it out.
    return value && value->is_bool() && value->get_bool();
  };
  if (!flag("include_model_budget_conflict")) shown.get_object().erase("model_budget_conflict");
  if (!flag("include_failure_detail")) shown.get_object().erase("failure_detail");
  return shown;
}

protocol::MachineEnvelope find_operation_by_idempotency(ProductState& state,
                                                        const protocol::LocalControlWireRequestV2& request) {
  const json::Value* key = member(request.payload, "idempotency_key");
  const json::Value* kind = member(request.payload, "operation_kind");
  const json::Value* principal = member(request.payload, "principal_kind");
  const json::Value* digest = member(request.payload, "accepted_digest");
  if (!key || !kind || !principal || !digest) return invalid_arguments(request);
  std::lock_guard lock(state.mutex);
  const json::Value* operations = state_member(state, "operations");
  if (operations && operations->is_array()) {
    for (const auto& entry : operations->get_array()) {
      const json::Value* view = member(entry, "view");
      if (!view) continue;
      auto same = [&](std::string_view name, const json::Value* wanted) {
        const json::Value* found = member(entry, name);
        return found && *found == *wanted;
      };
      // Key, kind and principal select the operation, and the first entry that agrees in all three
      // is answered. The digest does not take part, so a key reused for a different change is
      // still found and is told apart by `digest_matches`.
      if (!same("idempotency_key", key) || !same("operation_kind", kind) || !same("principal_kind", principal)) {
        continue;
      }
      const json::Value* accepted = member(*view, "accepted_digest");
      // A view without an accepted digest counts as not matching.
      const bool matches = accepted && *accepted == *digest;
      return succeeded(request, json::Object{{"operation", view_for(*view, request.payload)}, {"digest_matches", matches}});
    }
  }
  // An unknown key is a successful answer with a null operation, not a not-found error.
  return succeeded(request, json::Object{{"operation", nullptr}, {"digest_matches", true}});
}

// Refused without a grant, as the daemon refuses any protected operation.
protocol::MachineEnvelope cancel_operation(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  // Checked before the payload, so a request without a grant learns nothing about its arguments.
  if (!request.protected_grant) {
    return error_envelope(request.request_id, protocol::ErrorCode::capability_denied,
                          protocol::ErrorCategory::authorization);
  }
  const json::Value* operation_id = member(request.payload, "operation_id");
  if (!operation_id || !member(request.payload, "idempotency_key")) return invalid_arguments(request);
  std::lock_guard lock(state.mutex);
  json::Value* operations = state_member(state, "operations");
  if (operations && operations->is_array()) {
    // Iterates by reference to change the stored view itself, so a later
    // `FindOperationByIdempotency` shows the operation as cancelled.
    for (auto& entry : operations->get_array()) {
      if (!entry.is_object()) continue;
      json::Value* view = entry.get_object().if_contains("view");
      if (!view || !view->is_object()) continue;
      const json::Value* id = view->get_object().if_contains("operation_id");
      if (!id || *id != *operation_id) continue;
      json::Object& fields = view->get_object();
      fields["state"] = "cancelled";
      fields["cancellable"] = false;
      // The sequence goes up by one, 7 to 8, and keeps its signed or unsigned kind. A sequence
      // that is missing or no integer is left as it is.
      if (json::Value* sequence = fields.if_contains("sequence"); sequence && sequence->is_uint64()) {
        *sequence = sequence->get_uint64() + 1;
      } else if (sequence && sequence->is_int64()) {
        *sequence = sequence->get_int64() + 1;
      }
      return succeeded(request, *view);
    }
  }
  return error_envelope(request.request_id, protocol::ErrorCode::resource_not_found,
                        protocol::ErrorCategory::not_found);
}

// Both snapshot reads answer from one snapshot: the state's own for either, else the listing's reply file.
protocol::MachineEnvelope get_compute_v3(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  {
    // The lock covers only the lookup in the state and is released before the reply file is read.
    std::lock_guard lock(state.mutex);
    const json::Value* data = state_member(state, "data");
    if (const json::Value* found = data ? member(*data, "GetComputeV3") : nullptr) return succeeded(request, *found);
  }
  if (auto data = reply_data_file("ListComputeV3")) return succeeded(request, std::move(*data));
  return error_envelope(request.request_id, protocol::ErrorCode::resource_not_found, protocol::ErrorCategory::not_found);
}

// The masks of the source the request names, from the state's masks (one view or a list of them) or, by
// default, the masks file; a request that expects another revision of the source is refused, as the daemon
// refuses a stale read.
protocol::MachineEnvelope get_compute_key_masks(ProductState& state,
                                                const protocol::LocalControlWireRequestV2& request) {
  const json::Value* source_id = member(request.payload, "source_id");
  const std::optional<std::uint64_t> expected =
      unsigned_of(member(request.payload, "expected_source_revision"));
  if (!source_id || !source_id->is_string() || !expected) return invalid_arguments(request);
  // Copied out of the state, so that the search below runs without the lock; the file is read only
  // when the state gives no masks.
  std::optional<json::Value> masks;
  {
    std::lock_guard lock(state.mutex);
    const json::Value* data = state_member(state, "data");
    if (const json::Value* given = data ? member(*data, "GetComputeKeyMasksV1") : nullptr) masks = *given;
  }
  if (!masks) masks = reply_data_file("GetComputeKeyMasksV1");
  // One view and a list of views are both brought into one array, so a single loop serves the two
  // forms. No masks at all leaves it empty and ends in the not-found answer.
  json::Array views;
  if (masks && masks->is_array()) {
    views = masks->get_array();
  } else if (masks) {
    views.push_back(*masks);
  }
  for (const auto& view : views) {
    const json::Value* id = member(view, "source_id");
    if (!id || *id != *source_id) continue;
    // Compares two optionals, of which `expected` holds a value here. A view of revision 4
    // conflicts with an expected 3, and so does a view whose revision is missing or unreadable.
    // The first view of the source decides; later ones are not tried.
    if (unsigned_of(member(view, "source_revision")) != expected) {
      return error_envelope(request.request_id, protocol::ErrorCode::revision_conflict,
                            protocol::ErrorCategory::conflict);
    }
    return succeeded(request, view);
  }
  return error_envelope(request.request_id, protocol::ErrorCode::resource_not_found,
                        protocol::ErrorCategory::not_found);
}

// Apart from the state's mutex, so that writing the log does not hold up handlers working on the
// state.
std::mutex request_log_mutex;

}  // namespace

std::expected<void, std::string> load_state(const std::filesystem::path& file, ProductState& state) {
  // Opened as binary so that the parser gets the file's bytes unchanged.
  std::ifstream input(file, std::ios::binary);
  if (!input) return std::unexpected("cannot read " + file.string());
  std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  return load_state_text(text, state);
}

std::expected<void, std::string> load_state_text(std::string_view text, ProductState& state) {
  auto value = json::parse(text);
  // Parsed and checked before the lock is taken and anything is merged, so bad text leaves the
  // state as it was.
  if (!value || !value->is_object()) return std::unexpected(std::string("the state is not a JSON object"));
  std::lock_guard lock(state.mutex);
  // Merges top-level members only: loading a text with just "catalog" replaces the whole catalog
  // and keeps "operations" and the rest.
  for (auto& entry : value->get_object()) state.values[entry.key()] = entry.value();
  return {};
}

void record_request(const std::filesystem::path& log, std::string_view line,
                    const protocol::LocalControlWireRequestV2& request) {
  std::string recorded(line);
  if (request.protected_grant) {
    // The grant is the request's last member, so everything before it is kept byte for byte.
    std::size_t grant = recorded.rfind(R"(,"protected_grant":)");
    // A line whose grant is not written in exactly this form is left out of the log, since logging
    // it would put the capability on disk.
    if (grant == std::string::npos) return;
    // Wiped before the resize, because shortening a string leaves the old bytes in its buffer.
    // `explicit_bzero` is used since a plain memset that nothing reads afterwards may be optimized
    // away.
    explicit_bzero(recorded.data() + grant, recorded.size() - grant);
    recorded.resize(grant);
    // Puts back the principal kind and a fixed text for the capability; the two closing braces end
    // the grant and the request, so the line stays valid JSON.
    recorded += R"(,"protected_grant":{"principal_kind":)" +
                codec::to_compact(request.protected_grant->principal_kind) + R"(,"capability":"[redacted]"}})";
  }
  recorded.push_back('\n');
  std::lock_guard lock(request_log_mutex);
  // Opened for appending on each call, so records go to the end of the file. A log created here
  // can be read and written only by its owner.
  int descriptor = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (descriptor < 0) return;
  // The result is not used: a failed open or write costs a log record but does not fail the
  // request.
  [[maybe_unused]] ssize_t written = ::write(descriptor, recorded.data(), recorded.size());
  ::close(descriptor);
}

std::optional<protocol::MachineEnvelope> scripted_reply(ProductState& state,
                                                        const protocol::LocalControlWireRequestV2& request) {
  std::lock_guard lock(state.mutex);
  json::Value* replies = state_member(state, "replies");
  if (!replies || !replies->is_object()) return std::nullopt;
  json::Value* queue = replies->get_object().if_contains(request.operation_id);
  // No result means that nothing is scripted for this operation, or that its queue is used up.
  if (!queue || !queue->is_array() || queue->get_array().empty()) return std::nullopt;
  // Copied before the erase destroys it. Each script serves one request: with two in the queue,
  // the first two requests get them in order and the third gets none.
  json::Value script = queue->get_array().front();
  queue->get_array().erase(queue->get_array().begin());
  // Starts from a plain success with null data, so a script names only the envelope members it
  // wants to differ; each of those is replaced whole.
  json::Value built = codec::to_value(succeeded(request, nullptr));
  // A script that is not an object, such as null, still uses up its turn and answers the plain
  // success.
  if (script.is_object()) {
    for (auto& entry : script.get_object()) built.get_object()[entry.key()] = entry.value();
  }
  // Converting back checks that the scripted members still form an envelope. If they do not, the
  // request gets an internal error, and the script is already gone from the queue.
  auto envelope = codec::from_value<protocol::MachineEnvelope>(built);
  if (!envelope) return error_envelope(request.request_id, protocol::ErrorCode::internal, protocol::ErrorCategory::internal);
  return std::move(*envelope);
}

// The rows are built on the first call and live until the program ends, so the returned reference
// stays valid.
const std::vector<std::pair<std::string, Handler>>& client_access_handlers() {
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {"GetClientServiceStatus", &get_client_service_status},
      {"ListAgentPlanCatalog", &list_agent_plan_catalog},
      {"FindOperationByIdempotency", &find_operation_by_idempotency},
      {"CancelOperation", &cancel_operation},
      {"GetComputeV3", &get_compute_v3},
      {"GetComputeKeyMasksV1", &get_compute_key_masks},
  };
  return rows;
}

}  // namespace norvane_standin
