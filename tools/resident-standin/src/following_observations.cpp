// Following the recorded sessions, the model directory and the worker tasks.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include <boost/json/monotonic_resource.hpp>

#include "following_parts.hpp"

namespace norvane_standin::follow {

namespace {

// Whether `session_id` is among the deleted sessions `gone` (the state's list of them, or none).
bool deleted(const json::Value* gone, std::string_view session_id) {
  if (gone == nullptr || !gone->is_array()) return false;
  for (const json::Value& id : gone->get_array()) {
    if (id.is_string() && id.get_string() == session_id) return true;
  }
  return false;
}

// The sessions still held, newest first; called with the state's lock held.
std::vector<const json::Value*> held_sessions(ProductState& state) {
  std::vector<const json::Value*> held;
  const json::Value* items = at(data_of(state, "ListSessions"), {"items"});
  if (items == nullptr || !items->is_array()) return held;
  const json::Value* gone = state.values.if_contains("deleted_sessions");
  const bool any_gone = gone != nullptr && gone->is_array() && !gone->get_array().empty();
  held.reserve(items->get_array().size());
  for (const json::Value& item : items->get_array()) {
    if (!any_gone || !deleted(gone, text(member(item, "session_id")))) held.push_back(&item);
  }
  return held;
}

// A session's requests are named after it: "<session id>.r<n>".
std::string request_id(std::string_view session_id, std::uint64_t ordinal) {
  return std::string(session_id) + ".r" + std::to_string(ordinal);
}

json::Value page_of(const std::vector<const json::Value*>& items, const json::Value* query) {
  const std::uint64_t offset = std::min<std::uint64_t>(number(member(*query, "cursor"), 0), items.size());
  const std::uint64_t limit = std::max<std::uint64_t>(number(member(*query, "limit"), 50), 1);
  const std::uint64_t end = std::min<std::uint64_t>(items.size(), offset + limit);
  // The page's copies live in one arena of their own: a page of thousands of sessions is otherwise most of
  // the answer's time in the allocator, and the whole page is let go at once when the answer has been sent.
  const boost::json::storage_ptr arena = boost::json::make_shared_resource<boost::json::monotonic_resource>();
  json::Array page(arena);
  page.reserve(static_cast<std::size_t>(end - offset));
  for (std::uint64_t index = offset; index < end; ++index) page.emplace_back(*items[index]);
  return json::Object(
      {{"items", std::move(page)},
       {"next_cursor", end < items.size() ? json::Value(std::to_string(end)) : json::Value(nullptr)},
       {"total", items.size()}},
      0, arena);
}

// The list, and the search over the sessions' titles; a deleted session is in neither.
Followed list_sessions(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  const json::Value* query = at(&request.payload, {"intent", "query"});
  const std::string view = text(at(&request.payload, {"intent", "view"}));
  if (!request.protected_grant || query == nullptr || !query->is_object()) return std::nullopt;
  const std::string keyword = text(member(*query, "keyword"));
  const std::string session_id = text(member(*query, "session_id"));
  std::lock_guard lock(state.mutex);
  std::vector<const json::Value*> found;
  for (const json::Value* item : held_sessions(state)) {
    if (!session_id.empty() && text(member(*item, "session_id")) != session_id) continue;
    if (view == "session_search" && !contains_folded(text(member(*item, "title")), keyword)) continue;
    found.push_back(item);
  }
  return with_data(request, page_of(found, query));
}

// One session: its requests, and what each request said.
Followed get_session(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  const json::Value* query = at(&request.payload, {"intent", "query"});
  const std::string view = text(at(&request.payload, {"intent", "view"}));
  if (!request.protected_grant || query == nullptr) return std::nullopt;
  std::lock_guard lock(state.mutex);
  const auto sessions = held_sessions(state);
  if (view == "timeline") {
    const std::string session_id = text(member(*query, "session_id"));
    json::Array requests;
    for (const json::Value* item : sessions) {
      if (text(member(*item, "session_id")) != session_id) continue;
      const std::uint64_t count = number(member(*item, "request_count"), 1);
      for (std::uint64_t ordinal = 1; ordinal <= count; ++ordinal) {
        requests.push_back(json::Object{{"request_id", request_id(session_id, ordinal)},
                                        {"session_id", session_id},
                                        {"plan_id", copied(member(*item, "plan_id"))},
                                        {"native_model", copied(member(*item, "native_model"))},
                                        {"outcome", "succeeded"}});
      }
    }
    return with_data(request, json::Object{{"items", std::move(requests)}, {"next_cursor", nullptr}});
  }
  if (view != "content") return std::nullopt;
  const std::string asked = text(member(*query, "request_id"));
  for (const json::Value* item : sessions) {
    const std::string session_id = text(member(*item, "session_id"));
    if (!asked.starts_with(session_id + ".r")) continue;
    const json::Value* turns = at(state.values.if_contains("session_turns"), {session_id});
    return with_data(request, json::Object{{"request_id", asked},
                                           {"session_id", session_id},
                                           {"title", copied(member(*item, "title"))},
                                           {"turns", turns != nullptr ? *turns : json::Array()}});
  }
  return error_envelope(request.request_id, protocol::ErrorCode::resource_not_found,
                        protocol::ErrorCategory::not_found);
}

// The directory's records whose key or name holds the search, of the kind asked for.
Followed list_model_metadata(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  const std::string search = text(member(request.payload, "search"));
  const std::string kind = text(member(request.payload, "kind"));
  std::lock_guard lock(state.mutex);
  const json::Value* directory = data_of(state, "ListModelMetadata");
  const json::Value* records = at(directory, {"records"});
  if (records == nullptr || !records->is_array()) return std::nullopt;
  json::Array found;
  for (const json::Value& record : records->get_array()) {
    if (!kind.empty() && text(member(record, "kind")) != kind) continue;
    if (!contains_folded(text(member(record, "key")), search) &&
        !contains_folded(text(at(&record, {"value", "display_name"})), search)) {
      continue;
    }
    found.push_back(record);
  }
  json::Value page = *directory;
  page.get_object()["total"] = found.size();
  page.get_object()["records"] = std::move(found);
  page.get_object()["next_cursor"] = nullptr;
  page.get_object()["complete"] = true;
  return succeeded(request, std::move(page));
}

// The listed task the request names, by its id or by the run it lists (the requests about a run name only
// the run); called with the state's lock held.
json::Value* listed_task(ProductState& state, const json::Value& payload) {
  const std::string task_id = text(member(payload, "task_id"));
  const std::string run_id = text(member(payload, "run_id"));
  json::Value* tasks = data_of(state, "WorkerList");
  tasks = tasks != nullptr && tasks->is_object() ? tasks->get_object().if_contains("tasks") : nullptr;
  if (tasks == nullptr || !tasks->is_array() || (task_id.empty() && run_id.empty())) return nullptr;
  for (json::Value& task : tasks->get_array()) {
    if (!task_id.empty() && text(member(task, "task_id")) != task_id) continue;
    if (!run_id.empty() && text(at(&task, {"run", "run_id"})) != run_id) continue;
    return &task;
  }
  return nullptr;
}

// The id of the run after `run`: its last letter advanced ("run-7b" → "run-7c"), or a number added.
std::string next_run_id(std::string_view run) {
  std::string next(run);
  if (!next.empty() && next.back() >= 'a' && next.back() < 'z') {
    ++next.back();
    return next;
  }
  return next + "-2";
}

// A task continued gets a new run, accepted and listed as its latest, and its goal as the task's brief; a
// task whose latest run is not the one the page saw, or whose run is still going, is refused as the daemon
// refuses it.
Followed worker_continue(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  std::lock_guard lock(state.mutex);
  if (data_of(state, "WorkerList") == nullptr) return std::nullopt;
  json::Value asked = json::Object{{"task_id", copied(member(request.payload, "task_id"))}};
  json::Value* task = listed_task(state, asked);
  json::Value* run = task != nullptr && task->is_object() ? task->get_object().if_contains("run") : nullptr;
  if (run == nullptr || !run->is_object()) {
    return error_envelope(request.request_id, protocol::ErrorCode::resource_not_found,
                          protocol::ErrorCategory::not_found);
  }
  const std::string latest = text(member(*run, "run_id"));
  const std::string now = text(member(*run, "state"));
  if (latest != text(member(request.payload, "expected_latest_run_id")) || now == "accepted" ||
      now == "preparing" || now == "running") {
    return error_envelope(request.request_id, protocol::ErrorCode::revision_conflict,
                          protocol::ErrorCategory::conflict);
  }
  json::Object& fields = task->get_object();
  const std::uint64_t sequence = number(fields.if_contains("latest_admission_sequence"), 0) + 1;
  json::Value continued = *run;
  json::Object& next = continued.get_object();
  const std::string run_id = next_run_id(latest);
  next.erase("failure");
  next["run_id"] = run_id;
  next["ordinal"] = number(next.if_contains("ordinal"), 1) + 1;
  next["continued_from"] = latest;
  next["admission_sequence"] = sequence;
  next["state"] = "accepted";
  next["state_revision"] = 1u;
  next["cleanup"] = "pending";
  next["result_available"] = false;
  if (const json::Value* policy = member(request.payload, "permission_policy"); policy && policy->is_string()) {
    json::Value* scope = next.if_contains("scope");
    if (scope != nullptr && scope->is_object()) scope->get_object()["permission_policy"] = *policy;
  }
  fields["run"] = std::move(continued);
  fields["latest_run_id"] = run_id;
  // The task is described by what it is asked to do now: the goal its continuation gives.
  if (const json::Value* goal = at(&request.payload, {"input", "goal"}); goal && goal->is_string() &&
                                                                          !goal->get_string().empty()) {
    fields["brief"] = *goal;
  }
  fields["latest_admission_sequence"] = sequence;
  return succeeded(request, json::Object{{"schema", "norvane.delegation-accepted/v1"},
                                         {"task_id", copied(fields.if_contains("task_id"))},
                                         {"run_id", run_id},
                                         {"title", copied(fields.if_contains("title"))},
                                         {"state", "accepted"},
                                         {"state_revision", 1u},
                                         {"replayed", false}});
}

// A task opens as it is listed.
Followed worker_status(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  std::lock_guard lock(state.mutex);
  const json::Value* task = listed_task(state, request.payload);
  if (task == nullptr) return std::nullopt;
  return succeeded(request, json::Object{{"schema", "norvane.delegation-get/v1"}, {"task", *task}});
}

// The wait holds, as the service's does, until the run moves past the revision the caller saw or its limit
// ends (held at most two seconds here, so that a demo's page asks again at a calm pace and a test's wait
// stays short); a run already past that revision, or a wait that names none, is answered at once.
Followed worker_wait(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  constexpr auto longest_hold = std::chrono::seconds(2);
  const json::Value* after = member(request.payload, "after_revision");
  const auto limit = std::min<std::chrono::milliseconds>(
      std::chrono::seconds(number(member(request.payload, "wait_timeout_secs"), 0)), longest_hold);
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    {
      std::lock_guard lock(state.mutex);
      const json::Value* task = listed_task(state, request.payload);
      const json::Value* run = task != nullptr ? member(*task, "run") : nullptr;
      if (run == nullptr) return std::nullopt;
      const bool moved = after != nullptr && number(member(*run, "state_revision"), 0) > number(after, 0);
      if (after == nullptr || moved || std::chrono::steady_clock::now() >= until) {
        return succeeded(request, json::Object{{"schema", "norvane.delegation-wait/v1"},
                                               {"run", *run},
                                               {"changed", moved},
                                               {"timed_out", !moved}});
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// A task's output is read with the state of its run as listed.
Followed worker_read(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  auto read = reply_data_file("WorkerRead");
  std::lock_guard lock(state.mutex);
  const json::Value* task = listed_task(state, request.payload);
  const json::Value* run = task != nullptr ? member(*task, "run") : nullptr;
  if (run == nullptr || !read || !read->is_object()) return std::nullopt;
  json::Object& fields = read->get_object();
  fields["task_id"] = copied(member(*task, "task_id"));
  fields["run_id"] = copied(member(*run, "run_id"));
  fields["run_state"] = copied(member(*run, "state"));
  fields["state_revision"] = copied(member(*run, "state_revision"));
  // A run accepted and not yet started has written nothing: the canned output is another run's.
  if (text(member(*run, "state")) == "accepted") {
    fields["text"] = "";
    fields["window_end"] = "0";
    fields["next_cursor"] = nullptr;
    fields["has_more"] = false;
  }
  return succeeded(request, std::move(*read));
}

// A task's result is its listed run's: a run without one yet has no text so far.
Followed worker_result(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  auto result = reply_data_file("WorkerResult");
  std::lock_guard lock(state.mutex);
  const json::Value* task = listed_task(state, request.payload);
  const json::Value* run = task != nullptr ? member(*task, "run") : nullptr;
  if (run == nullptr || !result || !result->is_object()) return std::nullopt;
  json::Object& fields = result->get_object();
  fields["run"] = *run;
  const json::Value* available = member(*run, "result_available");
  if (available == nullptr || !available->is_bool() || !available->get_bool()) {
    fields["text"] = "";
    fields["next_offset"] = 0u;
    fields["incomplete"] = true;
  }
  return succeeded(request, std::move(*result));
}

// A cancel ends the listed run: it is cancelled from then on, in the list and in every read.
Followed worker_cancel(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  auto answer = reply_data_file("WorkerCancel");
  std::lock_guard lock(state.mutex);
  json::Value* task = listed_task(state, request.payload);
  json::Value* run = task != nullptr && task->is_object() ? task->get_object().if_contains("run") : nullptr;
  if (run == nullptr || !run->is_object() || !answer || !answer->is_object()) return std::nullopt;
  const std::string now = text(member(*run, "state"));
  if (now != "accepted" && now != "preparing" && now != "running") {
    return error_envelope(request.request_id, protocol::ErrorCode::revision_conflict,
                          protocol::ErrorCategory::conflict);
  }
  json::Object& fields = run->get_object();
  fields["state"] = "cancelled";
  fields["cleanup"] = "complete";
  fields["state_revision"] = number(fields.if_contains("state_revision"), 0) + 1;
  answer->get_object()["run"] = *run;
  return succeeded(request, std::move(*answer));
}

// The feed's settings saved are its status from then on.
Followed feed_settings(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  std::lock_guard lock(state.mutex);
  json::Value* status = data_of(state, "GetModelFeedStatus");
  if (status == nullptr || !status->is_object()) return std::nullopt;
  const json::Value* retrieval = member(request.payload, "retrieval_enabled");
  const json::Value* acknowledge = member(request.payload, "acknowledge_disclosure");
  if (retrieval != nullptr && retrieval->is_bool()) status->get_object()["retrieval_enabled"] = *retrieval;
  if (acknowledge != nullptr && acknowledge->is_bool() && acknowledge->get_bool())
    status->get_object()["disclosure_acknowledged"] = true;
  return succeeded(request, *status);
}

// A refresh takes the feed's newer data, as its reply data file tells it, and that is the feed's status from
// then on. The directory the demo holds stays as it is, and so do its counts, the feed's settings and whether
// its disclosure was acknowledged.
Followed feed_refresh(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  std::optional<json::Value> refreshed;
  std::lock_guard lock(state.mutex);
  // The state may say what the feed's newer data is; else its reply data file does.
  if (const json::Value* given = data_of(state, "RefreshModelFeed")) refreshed = *given;
  else refreshed = reply_data_file("RefreshModelFeed");
  json::Value* status = data_of(state, "GetModelFeedStatus");
  if (status == nullptr || !status->is_object() || !refreshed || !refreshed->is_object()) return std::nullopt;
  json::Object& fields = refreshed->get_object();
  for (std::string_view kept : {"counts", "retrieval_enabled", "disclosure", "disclosure_acknowledged"}) {
    if (const json::Value* held = status->get_object().if_contains(kept)) fields[kept] = *held;
  }
  *status = std::move(*refreshed);
  return succeeded(request, *status);
}

// Removing the feed's data would leave the directory the demo holds without its source: refused.
Followed feed_removal(ProductState& state, const protocol::LocalControlWireRequestV2& request) {
  std::lock_guard lock(state.mutex);
  if (data_of(state, "GetModelFeedStatus") == nullptr) return std::nullopt;
  return error_envelope(request.request_id, protocol::ErrorCode::feature_not_enabled,
                        protocol::ErrorCategory::unavailable);
}

}  // namespace

const Reads& observation_reads() {
  static const Reads rows = {
      {"ListSessions", &list_sessions},
      {"GetSession", &get_session},
      {"ListModelMetadata", &list_model_metadata},
      {"WorkerStatus", &worker_status},
      {"WorkerWait", &worker_wait},
      {"WorkerRead", &worker_read},
      {"WorkerResult", &worker_result},
      {"WorkerCancel", &worker_cancel},
      {"WorkerContinue", &worker_continue},
      {"RefreshModelFeed", &feed_refresh},
      {"ApplyModelFeedSettings", &feed_settings},
      {"ApplyModelFeedRemoval", &feed_removal},
  };
  return rows;
}

}  // namespace norvane_standin::follow
