/*
 * Routes named commands from the page to the bodies bound for them. A constant table gives each
 * command its argument keys, failure form and way of running, and a row's position is also the
 * index of its body. dispatch finds the row and either runs the body at once or hands it to the
 * task runner. Raw argument text is held to the command's size limit, parsed and checked for
 * required keys before the body sees it. Arguments parsed here and answers held as written text
 * live in memory that is wiped before release. Bodies have to be bound first, since dispatch
 * refuses a command without one.
 */
#include "norvane/desktop/bridge/dispatcher.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <utility>

#include <boost/json/memory_resource.hpp>

#include "norvane/client_core/frame.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/host_runtime/gateway_listener.hpp"
#include "norvane/host_runtime/subscription_proxy.hpp"
#include "norvane/product_session/authority.hpp"

namespace norvane_desktop::bridge {
namespace {

using Keys = std::array<std::string_view, 4>;

// Key lists shared by many rows. A row has four key slots and the unused ones are empty views, so
// code that walks the keys has to skip empty entries.
constexpr Keys none{};
constexpr Keys input{"input"};
constexpr Keys request{"request"};

// `optional` names the keys of `keys` that a call may leave out.
constexpr CommandSpec object_failing(std::string_view name, Keys keys, Keys optional = none) {
  return CommandSpec{name, keys, FailureForm::desktop_failure, Execution::task, optional};
}
// Only this helper lets a row choose its execution; rows made by object_failing run as tasks.
constexpr CommandSpec code_failing(std::string_view name, Keys keys, Execution execution = Execution::task) {
  return CommandSpec{name, keys, FailureForm::failure_code, execution};
}

// A row's position is its index in bodies_, so reordering rows is harmless as long as every access
// goes through index_of. A second key list names the keys a call may omit: compute_subscriptions
// takes three keys and requires none, while preview_compute_key_budgets takes four and requires
// three. update_cancel and update_status run inline on the dispatcher; the other rows go through
// the task runner.
constexpr std::array<CommandSpec, command_count> table{{
    // Snapshot, previews, confirmations, operations and the observation store.
    object_failing("desktop_snapshot", none),
    object_failing("preview_rename", input),
    object_failing("preview_plan_editor", input),
    object_failing("refresh_route_references", {"language"}),
    object_failing("plan_editor_options", input),
    object_failing("preview_restore_name", input),
    object_failing("preview_price_change", input),
    object_failing("model_reference_query", input),
    object_failing("effective_price_query", input),
    object_failing("observe_operation", none),
    code_failing("stop_observing", none),
    object_failing("resolve_web_confirmation", input),
    object_failing("web_confirmation_snapshot", none),
    object_failing("observation_capacity_set", input),
    object_failing("observation_capacity_get", none),
    object_failing("observation_delete", input),
    object_failing("observation_read", request),
    // Decision services and the classifier.
    object_failing("save_classifier_openapi", none),
    object_failing("save_classifier_header_secret", input),
    object_failing("test_decision_service_v3", input),
    object_failing("test_decision_service_v2", input),
    object_failing("save_decision_service_v2", input),
    object_failing("save_decision_service_v3", input),
    object_failing("preview_decision_context", input),
    object_failing("decision_services_v3", none),
    object_failing("decision_services_v2", none),
    object_failing("decision_connection_sources", none),
    object_failing("save_decision_service", input),
    object_failing("decision_services", none),
    object_failing("test_classifier_decision", input),
    // Compute connections, subscription checks and logins, protected inputs.
    object_failing("release_subscription_check", {"validation"}),
    object_failing("close_subscription_check", none),
    object_failing("recover_subscription_check", none),
    object_failing("get_subscription_check_result", {"operation"}),
    object_failing("check_subscription", {"candidate", "language"}),
    object_failing("submit_subscription_login_callback", {"loginRef", "callback"}),
    object_failing("manage_subscription_login", request),
    object_failing("compute_subscriptions", {"sourceId", "expectedSourceRevision", "nativeOnly"},
                   {"sourceId", "expectedSourceRevision", "nativeOnly"}),
    object_failing("get_compute_save_result", {"operation", "idempotencyKey"}, {"operation", "idempotencyKey"}),
    object_failing("apply_compute_save", {"request", "language"}),
    object_failing("preview_compute_save", {"change"}),
    object_failing("cancel_model_connection_check", {"checkId"}),
    object_failing("check_saved_model_connection", request),
    object_failing("check_registered_model_connection", request),
    object_failing("check_model_connection", request),
    object_failing("release_protected_model_input", input),
    object_failing("register_protected_model_input", {"secret", "sourceId"}, {"sourceId"}),
    object_failing("compute_connection_options", {"includeRequestModelIds"}, {"includeRequestModelIds"}),
    object_failing("prepare_discovered_model_connection", {"discovery"}),
    object_failing("compute_scan", {"nativeTarget"}, {"nativeTarget"}),
    object_failing("compute_key_masks", {"query"}),
    object_failing("compute_management_snapshot", none),
    // Source networks, connection checks, defaults, key budgets, metadata and the model feed.
    object_failing("check_saved_model_connection_v2", request),
    object_failing("check_registered_model_connection_v2", request),
    object_failing("check_model_connection_v2", request),
    object_failing("preview_compute_save_v4", {"change", "defaultPreferences", "networkEdit"}),
    object_failing("apply_native_source_network", {"request", "language"}),
    object_failing("preview_native_source_network", input),
    object_failing("preview_native_network_route", input),
    object_failing("native_source_network", input),
    object_failing("preview_compute_key_budgets", {"change", "defaultPreferences", "networkEdit", "keyBudgetEdits"},
                   {"networkEdit"}),
    object_failing("compute_key_budgets", input),
    object_failing("preview_compute_save_v3", {"change", "defaultPreferences", "apiLink"}, {"apiLink"}),
    object_failing("compute_defaults", input),
    object_failing("get_model_metadata", input),
    object_failing("list_model_metadata", input),
    object_failing("model_availability", none),
    object_failing("model_feed_remove_apply", input),
    object_failing("model_feed_remove_preview", input, input),
    object_failing("model_feed_settings_apply", input),
    object_failing("model_feed_refresh", none),
    object_failing("model_feed_status", none),
    // Agents, agent checks, trial setup and the Codex launch.
    object_failing("agent_snapshot", {"nativeTargets", "contextId"}, {"nativeTargets", "contextId"}),
    object_failing("preview_agent_settings", input),
    object_failing("retry_agent_settings", input),
    object_failing("check_agent_authentication", input),
    object_failing("check_agent_live", input),
    object_failing("preview_agent_previous_routing", input),
    object_failing("trial_agent_model", {"contextId"}),
    object_failing("trial_agent_choices", none),
    object_failing("agent_model_associations", none),
    object_failing("agent_home_summary", none),
    object_failing("trial_setup_snapshot", none),
    object_failing("launch_codex_desktop", {"contextId"}),
    // Worker tasks and dependencies.
    object_failing("worker_task_continue", input),
    object_failing("worker_task_confirm_residual", input),
    object_failing("worker_task_cancel", input),
    object_failing("worker_task_wait", input),
    object_failing("worker_task_read", input),
    object_failing("worker_task_result", input),
    object_failing("worker_task_status", input),
    object_failing("worker_task_list", input),
    object_failing("worker_dependencies_select_cancel", input),
    object_failing("worker_dependencies_select_confirm", input),
    object_failing("worker_dependencies_select_prepare", input),
    object_failing("worker_dependencies_discover", input),
    object_failing("worker_executor_availability", none),
    object_failing("worker_task_plans", input),
    object_failing("worker_settings_set", input),
    object_failing("worker_settings_get", none),
    // Host integration.
    object_failing("perform_titlebar_double_click", none),
    object_failing("open_external_url", {"url"}),
    object_failing("open_diagnostic_directory", none),
    object_failing("set_diagnostic_level", input),
    code_failing("open_startup_recovery_directory", none),
    object_failing("recover_native_connection", none),
    code_failing("startup_status", none),
    object_failing("diagnostic_status", none),
    object_failing("quit_desktop", none),
    object_failing("restart_desktop", none),
    object_failing("gateway_listener_recover", none),
    object_failing("gateway_listener_apply", input),
    object_failing("subscription_proxy_apply", {"policy"}),
    object_failing("subscription_proxy_status", none),
    object_failing("gateway_listener_status", none),
    object_failing("cli_entry_remove", none),
    object_failing("cli_entry_install", none),
    object_failing("cli_entry_status", none),
    // Self-update.
    code_failing("update_cancel", none, Execution::inline_on_dispatcher),
    code_failing("update_install", none),
    code_failing("update_download", none),
    code_failing("update_check", none),
    code_failing("update_status", none, Execution::inline_on_dispatcher),
}};

// An optional key must be one of its row's keys.
constexpr bool optional_keys_are_keys() {
  // Evaluated at compile time for each row. Without it, a misspelt optional key would leave the
  // real key required, and calls that omit it would be refused at run time.
  for (const CommandSpec& spec : table) {
    for (const std::string_view& optional : spec.optional_keys) {
      // An empty entry is an unused slot, not a key name.
      if (optional.empty()) continue;
      bool found = false;
      for (const std::string_view& key : spec.argument_keys) found = found || key == optional;
      if (!found) return false;
    }
  }
  return true;
}
static_assert(optional_keys_are_keys());

// Gives the row number, or table.size() for an unknown name, and callers must test for that value
// before they index with it. The search is linear.
std::size_t index_of(std::string_view name) {
  // A name shorter or longer than the length bounds is turned away without walking the table.
  if (name.size() < shortest_command_name || name.size() > longest_command_name) {
    return table.size();
  }
  for (std::size_t index = 0; index < table.size(); ++index) {
    if (table[index].name.size() == name.size() && table[index].name == name) {
      return index;
    }
  }
  return table.size();
}

// Beside the command table: the commands whose arguments may be longer than a few KiB. A secret may reach
// its own bound with every byte escaped as \u00XX; a record that the daemon receives whole fits one control
// frame; the stored policies have their files' bounds.
constexpr std::size_t secret_body_limit = 6 * norvane_product_session::authority::secret_limit + small_body_limit;
// This limit applies to the argument text as it arrives, before parsing, so JSON punctuation and
// escapes count towards it.
constexpr std::size_t record_body_limit = norvane_client_core::frame_limit;

// Pairs a command's name with the limit that replaces small_body_limit for it.
struct BodyLimit {
  std::string_view name;
  std::size_t limit;
};

// The order of the rows is free, but a name belongs here once: body_limit stops at its first
// match, while largest_body_limit looks at every row.
constexpr BodyLimit larger_bodies[] = {
    {"register_protected_model_input", secret_body_limit},
    {"save_classifier_header_secret", secret_body_limit},
    {"gateway_listener_apply", norvane_host_runtime::gateway_listener::file_limit},
    {"subscription_proxy_apply", norvane_host_runtime::subscription_proxy::file_limit},
    {"preview_rename", record_body_limit},
    {"preview_plan_editor", record_body_limit},
    {"plan_editor_options", record_body_limit},
    {"preview_restore_name", record_body_limit},
    {"preview_price_change", record_body_limit},
    {"model_reference_query", record_body_limit},
    {"effective_price_query", record_body_limit},
    {"observation_read", record_body_limit},
    {"test_decision_service_v3", record_body_limit},
    {"test_decision_service_v2", record_body_limit},
    {"save_decision_service_v2", record_body_limit},
    {"save_decision_service_v3", record_body_limit},
    {"preview_decision_context", record_body_limit},
    {"save_decision_service", record_body_limit},
    {"test_classifier_decision", record_body_limit},
    {"check_subscription", record_body_limit},
    {"submit_subscription_login_callback", record_body_limit},
    {"manage_subscription_login", record_body_limit},
    {"apply_compute_save", record_body_limit},
    {"preview_compute_save", record_body_limit},
    {"check_saved_model_connection", record_body_limit},
    {"check_registered_model_connection", record_body_limit},
    {"check_model_connection", record_body_limit},
    {"prepare_discovered_model_connection", record_body_limit},
    {"check_saved_model_connection_v2", record_body_limit},
    {"check_registered_model_connection_v2", record_body_limit},
    {"check_model_connection_v2", record_body_limit},
    {"preview_compute_save_v4", record_body_limit},
    {"apply_native_source_network", record_body_limit},
    {"preview_native_source_network", record_body_limit},
    {"preview_native_network_route", record_body_limit},
    {"native_source_network", record_body_limit},
    {"preview_compute_key_budgets", record_body_limit},
    {"compute_key_budgets", record_body_limit},
    {"preview_compute_save_v3", record_body_limit},
    {"compute_defaults", record_body_limit},
    {"get_model_metadata", record_body_limit},
    {"list_model_metadata", record_body_limit},
    {"model_feed_remove_apply", record_body_limit},
    {"model_feed_remove_preview", record_body_limit},
    {"model_feed_settings_apply", record_body_limit},
    {"agent_snapshot", record_body_limit},
    {"preview_agent_settings", record_body_limit},
    {"retry_agent_settings", record_body_limit},
    {"check_agent_authentication", record_body_limit},
    {"check_agent_live", record_body_limit},
    {"preview_agent_previous_routing", record_body_limit},
    {"worker_task_continue", record_body_limit},
    {"worker_task_confirm_residual", record_body_limit},
    {"worker_task_cancel", record_body_limit},
    {"worker_task_wait", record_body_limit},
    {"worker_task_read", record_body_limit},
    {"worker_task_result", record_body_limit},
    {"worker_task_status", record_body_limit},
    {"worker_task_list", record_body_limit},
    {"worker_dependencies_select_cancel", record_body_limit},
    {"worker_dependencies_select_confirm", record_body_limit},
    {"worker_dependencies_select_prepare", record_body_limit},
    {"worker_dependencies_discover", record_body_limit},
    {"worker_task_plans", record_body_limit},
    {"worker_settings_set", record_body_limit},
};

// A misspelt name would quietly fall back to the small limit.
static_assert(std::ranges::all_of(larger_bodies, [](const BodyLimit& larger) {
  return std::ranges::any_of(table, [&](const CommandSpec& spec) { return spec.name == larger.name; });
}));

// The arguments object's strings come from the page: its memory is zeroed before it is given back.
class WipingResource final : public boost::json::memory_resource {
  // Uses the aligned form of operator new, so the block must be released by the aligned delete in
  // do_deallocate.
  void* do_allocate(std::size_t size, std::size_t alignment) override {
    return ::operator new(size, std::align_val_t(alignment));
  }
  // Wiping happens for each block given back, not just at the end. When a string or array outgrows
  // its block, the old one passes through here too, so the outgrown contents are cleared as well.
  void do_deallocate(void* block, std::size_t size, std::size_t alignment) override {
    // Has to precede the delete, after which the block may no longer be touched. OPENSSL_cleanse
    // is used because a compiler may drop an ordinary memset on memory that is about to be freed.
    OPENSSL_cleanse(block, size);
    ::operator delete(block, std::align_val_t(alignment));
  }
  // A resource equals only itself. Boost.JSON hands blocks over in a move only between equal
  // resources and copies otherwise, so a block from here is never released by a resource that does
  // not wipe.
  bool do_is_equal(const boost::json::memory_resource& other) const noexcept override { return this == &other; }
};

}  // namespace

// Takes the text by value so that a caller can move it in; a copy that the caller keeps is not
// covered by the wiping. known_utf8 is recorded as given and not checked here.
WrittenAnswer::WrittenAnswer(std::string text, bool known_utf8) : known_utf8_(known_utf8) {
  // The closing NUL goes in place when the text has room for it; otherwise the text is copied once into a
  // buffer with that room and the first is wiped, so that no copy of the answer is given back unwiped.
  if (text.capacity() > text.size()) {
    // A text of 20 bytes with capacity 30 takes this branch. With capacity 20, the push_back below
    // would have to reallocate and would free the old buffer with its contents, which is why the
    // other branch reserves 21 bytes first.
    held_ = std::move(text);
  } else {
    held_.reserve(text.size() + 1);
    held_.assign(text);
    OPENSSL_cleanse(text.data(), text.size());
  }
  // Both branches leave room for this byte, so the buffer does not move here. The NUL becomes part
  // of held_ and counts in its size.
  held_.push_back('\0');
}

// Runs before the member string frees its buffer, and the length includes the closing NUL.
WrittenAnswer::~WrittenAnswer() { OPENSSL_cleanse(held_.data(), held_.size()); }

// Written text takes precedence, and `body` is serialised only when there is none. The result is a
// copy that belongs to the caller and stays valid after the answer is gone.
std::string answer_text(const Answer& answer) {
  if (answer.written) return std::string(answer.written->text());
  return norvane_domain::json::to_compact(answer.body);
}

// Counts the used slots: a row with just `input` has one argument although its array holds four
// entries.
std::size_t CommandSpec::argument_count() const {
  return static_cast<std::size_t>(
      std::ranges::count_if(argument_keys, [](std::string_view key) { return !key.empty(); }));
}

// The empty key is ruled out first because the unused slots of optional_keys are empty too and
// would match it.
bool CommandSpec::is_optional(std::string_view key) const {
  return !key.empty() && std::ranges::find(optional_keys, key) != optional_keys.end();
}

// The span views constant data that lives for the whole program, so callers may keep it and
// pointers to its rows.
std::span<const CommandSpec> command_table() { return table; }

// Null means that the name is not in the table. A pointer that is returned refers to the constant
// table, so there is nothing to free; it does not tell whether a body is bound, which is_bound
// answers.
const CommandSpec* find_command(std::string_view name) {
  const std::size_t index = index_of(name);
  return index == table.size() ? nullptr : &table[index];
}

// Looks the command up by name in larger_bodies and falls back to the small limit: preview_rename
// gets the record limit, while open_external_url has no row there and gets small_body_limit.
std::size_t body_limit(const CommandSpec& spec) {
  for (const BodyLimit& larger : larger_bodies) {
    if (larger.name == spec.name) return larger.limit;
  }
  return small_body_limit;
}

// The one bound that holds for all commands. The page's script receives it as a first, coarse
// limit and message_limit builds on it, while run_body still applies the command's own limit.
std::size_t largest_body_limit() {
  std::size_t largest = small_body_limit;
  for (const BodyLimit& larger : larger_bodies) largest = std::max(largest, larger.limit);
  return largest;
}

Dispatcher::Dispatcher(TaskRunner run_task) : run_task_(std::move(run_task)) {}

// Returns false and stores nothing when the name is not in the table. Binding a name again
// replaces its earlier body. Tasks refer to the stored body instead of copying it, so a body must
// not be replaced while a task may still be using it.
bool Dispatcher::bind(std::string_view name, CommandBody body) {
  const std::size_t index = index_of(name);
  if (index == table.size()) {
    return false;
  }
  bodies_[index] = std::move(body);
  return true;
}

// An unknown name and a known command without a body both give false. The index test comes first
// because table.size() is not a valid row.
bool Dispatcher::is_bound(std::string_view name) const {
  const std::size_t index = index_of(name);
  return index != table.size() && static_cast<bool>(bodies_[index]);
}

namespace {

// Arguments are read inside the command's own task: a missing required key is the shell's argument error
// and the body does not run; a missing optional key is the body's to read as absent.
Answer run_with(const CommandSpec& spec, const CommandBody& body, const boost::json::object& arguments,
                const norvane_domain::json::Document* document, std::string_view window_label) {
  // Keys are tried in row order, so the error names the first one missing: apply_compute_save
  // called with only `language` reports `request`. Presence alone counts, so a key whose value is
  // null passes and is the body's to interpret. Keys that the row does not list are not examined
  // here.
  for (std::string_view key : spec.argument_keys) {
    if (!key.empty() && !spec.is_optional(key) && !arguments.contains(key)) {
      return Answer{false, boost::json::string(missing_argument_text(spec.name, key))};
    }
  }
  // The body returns its answer from this call, so the arguments and the document, which belong to
  // the caller, need to live only until then. The document pointer may be null.
  return body(CommandCall{spec, arguments, window_label, document});
}

// What the page sent is parsed here, on the command's task, never on the main loop.
Answer run_body(const CommandSpec& spec, const CommandBody& body, const Invocation& invocation) {
  // An invocation comes in one of two forms. Without raw text, its ready-made arguments object is
  // used directly; with raw text, the arguments are read from that text below.
  if (!invocation.body) {
    return run_with(spec, body, invocation.arguments, invocation.document.get(), invocation.window_label);
  }
  // `read` owns both the arguments and the document. It has to stay alive until run_with returns,
  // because the body works on references to them.
  auto read = read_arguments(invocation.body->view(), body_limit(spec));
  // Text that is too long or cannot be read becomes a failed answer, and the body does not run.
  if (!read) return Answer{false, boost::json::string(read.error())};
  return run_with(spec, body, read->arguments, read->document.get(), invocation.window_label);
}

}  // namespace

// Turns raw argument text into an object for key lookup, together with the parsed document it was
// built from. The error is a ready text that run_body passes on as the answer.
std::expected<ReadArguments, std::string> read_arguments(std::string_view body, std::size_t limit) {
  // Tested before parsing, so text over the limit costs no parsing work. A text of exactly `limit`
  // bytes is accepted.
  if (body.size() > limit) return std::unexpected(std::string(arguments_too_large_text));
  // Empty text stands for a call without arguments and is not an error here. A command that
  // requires a key still fails later, in run_with, with the message for the missing key.
  if (body.empty()) return ReadArguments{};
  // One parse: the collapsed object the bodies look keys up in is built from the document itself.
  auto document = norvane_domain::json::parse_document(body);
  // Node 0 is the root. An array, string or number at the top is refused with the same text as
  // broken JSON, since arguments are looked up by key. The first half of the test must stay first,
  // because a failed parse has no document to look into.
  if (!document || document->node(0).kind != norvane_domain::json::Kind::object) {
    return std::unexpected(std::string(arguments_refused_text));
  }
  // Moved, never assigned: the object keeps the wiping memory it was built in.
  boost::json::value arguments = document->to_value(0, boost::json::make_shared_resource<WipingResource>());
  // The wiping resource is reference-counted and its count is held by the object, so it lives as
  // long as the memory it must clear. The object was already built from the document above, which
  // is why the document can now be moved into its shared holder.
  return ReadArguments{std::move(arguments.as_object()),
                       std::make_shared<const norvane_domain::json::Document>(std::move(*document))};
}

// False means that the command is unknown or has no body; the invocation is then untouched and the
// caller still has to answer it. True means that the answer has been given or is left to a task,
// and in the task case the invocation has been moved from and must not be used again.
bool Dispatcher::dispatch(Invocation& invocation) const {
  const std::size_t index = index_of(invocation.command);
  // The order of the two tests matters: an unknown name gives table.size(), which must not reach
  // bodies_ as an index.
  if (index == table.size() || !bodies_[index]) {
    return false;
  }
  const CommandSpec& spec = table[index];
  const CommandBody& body = bodies_[index];
  // The answer is given before dispatch returns, on the calling thread. An inline body should
  // therefore be brief, as it holds up whatever else that thread has to do.
  if (spec.execution == Execution::inline_on_dispatcher) {
    invocation.answer(run_body(spec, body, invocation));
    return true;
  }
  // The invocation moves into the task because the caller's object may be gone by the time it
  // runs, and `mutable` lets the task work on its own copy as non-const. `spec` refers to the
  // constant table, but `body` refers into this dispatcher, which must therefore outlive each task
  // it hands out. dispatch itself does not wait for the answer.
  run_task_([&spec, body, taken = std::move(invocation)]() mutable {
    taken.answer(run_body(spec, body, taken));
  });
  return true;
}

}  // namespace norvane_desktop::bridge
