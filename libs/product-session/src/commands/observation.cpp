/*
 * Clears one session's observation data once the user confirms, and reads or sets the observation
 * capacity. observation_delete gets a preview under the session lock, shows its counts in a dialog
 * with the lock free, then makes sure that the session generation and the window still stand
 * before it locks again and applies that same preview. The capacity call works on a copy of the
 * session's client, so its round trip holds no lock.
 */
#include "norvane/product_session/commands/observation.hpp"

#include <limits>
#include <utility>

#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/observation/identity.hpp"
#include "norvane/product_session/commands.hpp"
#include "norvane/product_session/commands/read_context.hpp"
#include "norvane/product_session/commands/web_confirmation.hpp"
#include "norvane/product_session/model_connections.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_product_session::commands::observation {

NORVANE_JSON_DEFINE(ObservationDeleteInput);

namespace json = norvane_domain::json;
using norvane_domain::observation::query::SessionDeletionSpecV1;

namespace {

DesktopFailure native(std::string_view code) {
  return DesktopFailure::from(code);
}

}  // namespace

// Any data class other than content_only gets the text for removing the whole session. With 3
// requests, 12 content items and 2 linked ones, the English text reads "Affected: 3 requests, 12
// content items and 2 linked task content items."
WebConfirmationPrompt localized_confirmation(bool english, DeletionDataClass data_class,
                                             std::uint64_t requests, std::uint64_t content_instances,
                                             std::uint64_t linked) {
  const bool content_only = data_class == DeletionDataClass::content_only;
  const auto number = [](std::uint64_t count) { return std::to_string(count); };
  if (english) {
    const std::string introduction =
        content_only ? "This removes prompts, answers and tool content while keeping the run record."
                     : "This removes the session and its per-request records.";
    return WebConfirmationPrompt{
        .title = "Norvane · Clear this session",
        .message = introduction + "\n\nAffected: " + number(requests) + " requests, " +
                   number(content_instances) + " content items and " + number(linked) +
                   " linked task content items.\n\nThis affects only this session and cannot be undone. Your "
                   "working folders will not be deleted.",
        .confirm_label = "Clear session",
        .cancel_label = "Cancel"};
  }
  const std::string introduction =
      content_only ? "将清理问题、回答和工具内容，保留运行记录。" : "将删除这条会话及其逐请求记录。";
  return WebConfirmationPrompt{.title = "Norvane · 清理此会话",
                               .message = introduction + "\n\n影响范围：" + number(requests) + " 个请求、" +
                                          number(content_instances) + " 段会话正文、" + number(linked) +
                                          " 条关联任务正文。\n\n只影响这条会话且不可撤销；不会删除工作目录。",
                               .confirm_label = "确认清理",
                               .cancel_label = "取消"};
}

// Adds up the reference counts and stops at the largest value instead of wrapping round, which
// would show the user a small number for a huge one. No scopes give 0.
std::uint64_t linked_content_items(const std::vector<ManagedScopeDeletionV2>& scopes) {
  constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t sum = 0;
  for (const auto& scope : scopes) {
    // Compares with the room left, since the sum itself could wrap. With room for 5, a count of 6
    // returns the maximum, while 5 is added and lands exactly on it.
    if (scope.reference_count > most - sum) return most;
    sum += scope.reference_count;
  }
  return sum;
}

std::expected<json::Value, DesktopFailure> observation_delete(const ClientContext& context,
                                                              const SessionScope& scope,
                                                              const ObservationDeleteInput& input) {
  if (auto live = context::main_window(context); !live) return std::unexpected(native(live.error()));
  // Read before anything else, so that every later step is held to the session the command started
  // with.
  const std::uint64_t captured = scope.generation();
  // The id is checked before it is wrapped and used in the deletion spec.
  if (!norvane_domain::observation::identity::valid_portable_id(input.session_id)) {
    return std::unexpected(native(session_invalid));
  }
  // Rollups are kept whichever data class was asked for.
  const SessionDeletionSpecV1 spec{
      .workspace_id = {},
      .session_id = norvane_domain::observation::identity::SessionId(input.session_id),
      .data_class = input.data_class,
      .delete_rollups = false};

  // The lambda bounds the lock: it is gone on every return, before the dialog opens.
  auto preview = [&]()
      -> std::expected<norvane_domain::observation::retention_v2::SessionDeletionPreviewV2, DesktopFailure> {
    auto lock = confirmation_session(scope, captured);
    if (!lock) return std::unexpected(std::move(lock).error());
    if (lock->session() == nullptr) return std::unexpected(native(confirmation::resident_unavailable));
    return lock->session()->deletion_preview(spec);
  }();
  if (!preview) return std::unexpected(std::move(preview).error());

  // The lock is free while the user decides: other commands go on meanwhile.
  const bool english = input.language && is_english(*input.language);
  // The data class comes from the preview and not from the input, so the text describes what would
  // be applied.
  const bool accepted = web_confirmation::request_web_confirmation(
      context, localized_confirmation(english, preview->session.spec.data_class, preview->session.requests,
                                      preview->session.content_instances,
                                      linked_content_items(preview->managed_scopes)));
  // A refusal is a normal result and not an error.
  if (!accepted) return json::Value(json::Object{{"cancelled", true}});

  // Time has passed in the dialog. A changed generation, a hidden window or a visibility query
  // that fails each makes the user's answer stale.
  const auto visible = context.is_visible();
  if (scope.generation() != captured || !visible || !*visible) {
    return std::unexpected(native(confirmation::confirmation_stale));
  }
  // The check above ran without the lock, so the captured generation is passed in once more.
  auto lock = confirmation_session(scope, captured);
  if (!lock) return std::unexpected(std::move(lock).error());
  if (lock->session() == nullptr) return std::unexpected(native(confirmation::resident_unavailable));
  // Applies the preview the user saw, not a newly computed one.
  auto outcome = lock->session()->deletion_apply(*preview);
  // Turning the outcome into JSON does not need the session, so the lock is given up first.
  lock->release();
  if (!outcome) return std::unexpected(std::move(outcome).error());
  return codec::to_value(*outcome);
}

// With an update this sets the capacity, without one it only reads it; both return the capacity
// status.
std::expected<ObservationCapacityStatusV1, DesktopFailure> observation_capacity_call(
    const ClientContext& context, const SessionScope& scope,
    const std::optional<ObservationCapacityUpdateV1>& update) {
  if (auto live = context::main_window(context); !live) return std::unexpected(native(live.error()));
  auto session = read_context::copy_session(scope);
  if (!session) return std::unexpected(native(confirmation::resident_unavailable));
  auto request_id = random_id();
  if (!request_id) return std::unexpected(native(request_id.error()));
  // Both calls give the same reply type, so failures are handled once below.
  auto reply = update ? norvane_client_core::query<ObservationCapacityUpdateV1, ObservationCapacityStatusV1>(
                            session->client, *request_id, "SetObservationCapacity", *update)
                      : norvane_client_core::query<norvane_client_core::ClientEmptyRequestV1,
                                                   ObservationCapacityStatusV1>(session->client, *request_id,
                                                                                "GetObservationCapacity", {});
  // Only a failed call ends here; a reply that arrived is unwrapped by envelope_data, which can
  // still return a failure.
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  return model_connections::envelope_data(std::move(*reply));
}

}  // namespace norvane_product_session::commands::observation
