/*
 * Holds worker dependency selections until they are confirmed, and replaces the paths in a
 * selection with resolved ones. A prepared selection is stored under a random id for one window
 * and a limited time; taking it removes it, so it can be used once. Normalizing checks each path
 * against the file system and then tests the whole result again, since resolving can change how
 * the paths relate. The session method at the end answers for a selection whose operation is
 * already known, with freshly discovered data and that operation attached.
 */
#include "norvane/product_session/worker_dependencies.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <memory>
#include <optional>

#include "norvane/client_core/named_calls.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/hex.hpp"
#include "norvane/domain/text/path.hpp"
#include "norvane/product_session/random_id.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_product_session::session::worker_dependencies {

NORVANE_JSON_DEFINE(WorkerDependencyConfirmationV1);
NORVANE_JSON_DEFINE(WorkerDependencyConfirmationInput);

Checked<std::uint64_t> now_ms(const norvane_diagnostics::clock::Clock& clock) {
  const auto since_epoch = clock.wall().time_since_epoch();
  // A time before the epoch is refused, because the cast to an unsigned type would turn it into a
  // huge number.
  if (since_epoch.count() < 0) return std::unexpected(clock_unavailable);
  // Whole milliseconds: the seconds and the sub-second part, the latter rounded down.
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

// After the prefix come two lowercase hex digits for each random byte. Taking and cancelling both
// test this before they lock the map, so a malformed id costs no lookup.
bool well_formed_confirmation_id(std::string_view confirmation_id) {
  if (!confirmation_id.starts_with(confirmation_id_prefix)) return false;
  const std::string_view digits = confirmation_id.substr(confirmation_id_prefix.size());
  if (digits.size() != 2 * norvane_platform::random_id_bytes) return false;
  for (char digit : digits) {
    if (!norvane_domain::text::is_lower_hex_digit(digit)) return false;
  }
  return true;
}

// ----- the confirmations -----

Result<WorkerDependencyConfirmationV1> WorkerDependencyConfirmationState::prepare(
    std::string_view window, const WorkerDependenciesSelectRequestV1& selection, std::uint64_t now_ms) {
  // Keeps the addition below from wrapping, which would give an expiry long past. A time of
  // exactly the maximum minus the lifetime is still accepted and expires at the maximum.
  if (now_ms > std::numeric_limits<std::uint64_t>::max() - confirmation_lifetime_ms) {
    return std::unexpected(DesktopFailure::from(clock_unavailable));
  }
  auto id = random_id();
  if (!id) return std::unexpected(DesktopFailure::from(id.error()));
  WorkerDependencyConfirmationV1 confirmation{.schema = std::string(confirmation_schema),
                                              .confirmation_id = std::string(confirmation_id_prefix) + *id,
                                              .selection = selection,
                                              .expires_at_ms = now_ms + confirmation_lifetime_ms};
  std::lock_guard lock(mutex_);
  // A window has at most one selection waiting, so preparing a new one makes the older id stale.
  // The new id was drawn before this point, so a failed draw leaves the older selection in place.
  std::erase_if(pending_, [&](const auto& entry) { return entry.second.window == window; });
  pending_.emplace(confirmation.confirmation_id,
                   Pending{std::string(window), selection, confirmation.expires_at_ms});
  return confirmation;
}

// Hands a selection out once. The entry is removed before its expiry is looked at, so a late call
// uses it up as well: the first gets confirmation_expired and a second confirmation_stale. An
// attempt from another window removes nothing.
Checked<WorkerDependenciesSelectRequestV1> WorkerDependencyConfirmationState::take(
    std::string_view window, std::string_view confirmation_id, std::uint64_t now_ms) {
  if (!well_formed_confirmation_id(confirmation_id)) return std::unexpected(confirmation_stale);
  std::optional<Pending> taken;
  {
    std::lock_guard lock(mutex_);
    auto found = pending_.find(confirmation_id);
    if (found == pending_.end() || found->second.window != window) return std::unexpected(confirmation_stale);
    taken = std::move(found->second);
    pending_.erase(found);
  }
  // The moment of expiry still counts as in time: with expires_at_ms at 5000, a call at 5000
  // succeeds and one at 5001 is refused.
  if (taken->expires_at_ms < now_ms) return std::unexpected(confirmation_expired);
  return std::move(taken->selection);
}

// An id that is no longer held is a success, so cancelling twice or after a take gives no error.
// An id held for another window is refused and stays pending.
Checked<void> WorkerDependencyConfirmationState::cancel(std::string_view window,
                                                        std::string_view confirmation_id) {
  if (!well_formed_confirmation_id(confirmation_id)) return std::unexpected(confirmation_stale);
  std::lock_guard lock(mutex_);
  auto found = pending_.find(confirmation_id);
  if (found == pending_.end()) return {};
  if (found->second.window != window) return std::unexpected(confirmation_stale);
  pending_.erase(found);
  return {};
}

// Removes whatever the window has waiting; a later take with its id is answered as stale.
void WorkerDependencyConfirmationState::cancel_window(std::string_view window) {
  std::lock_guard lock(mutex_);
  std::erase_if(pending_, [&](const auto& entry) { return entry.second.window == window; });
}

std::size_t WorkerDependencyConfirmationState::size_for_testing() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

// ----- the paths -----

Checked<std::filesystem::path> normalize_required_path(std::string_view path, bool executable) {
  // The launch-form rules have refused a path with a NUL byte already; the copy ends it for the system.
  const std::string text(path);
  // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter. It
  // follows symbolic links and fails if the file does not exist.
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(text.c_str(), nullptr), &::free);
  // Only ENOENT is reported as missing; other failures, such as a directory that may not be
  // searched, become unavailable. The value of errno has to be read before another call can change
  // it.
  if (!resolved) return std::unexpected(errno == ENOENT ? dependencies_missing : dependencies_unavailable);
  struct stat status {};
  // Asks about the resolved path, so the checks below concern the file that is returned and not a
  // link that led to it.
  if (::stat(resolved.get(), &status) != 0) return std::unexpected(dependencies_unavailable);
  // Directories, devices, sockets and pipes are refused. This has to come before the open below,
  // which could block on a named pipe that has no writer.
  if (!S_ISREG(status.st_mode)) return std::unexpected(dependencies_invalid);
  if (executable) {
    // Any one of the three execute bits is enough: mode 0644 is refused and 0744 passes.
    if ((status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return std::unexpected(dependencies_invalid);
  } else {
    // Opening the file is the test for readability, since the system then applies the process's
    // real rights; the descriptor is closed at once. O_CLOEXEC keeps it out of a program that
    // another thread might start meanwhile.
    const int descriptor = ::open(resolved.get(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return std::unexpected(dependencies_invalid);
    ::close(descriptor);
  }
  return std::filesystem::path(resolved.get());
}

// The path rule has the last word even after resolving, because this string is what goes into the
// request.
Checked<std::string> normalized_path_string(const std::filesystem::path& path) {
  std::string text = path.native();
  if (!norvane_domain::text::absolute_path(text)) return std::unexpected(dependencies_invalid);
  return text;
}

namespace {

// The path resolved and written back, or its code.
Checked<std::string> normalized(std::string_view path, bool executable) {
  auto resolved = normalize_required_path(path, executable);
  if (!resolved) return std::unexpected(resolved.error());
  return normalized_path_string(*resolved);
}

}  // namespace

// Works on a new selection and leaves the caller's unchanged. Paths are handled in the order
// adapter, CLI, node, and the first failure is returned. The expected revision is carried over as
// it was, so the result still refers to the state the caller selected against.
Result<WorkerDependenciesSelectRequestV1> normalize_worker_dependency_selection(
    const WorkerDependenciesSelectRequestV1& selection) {
  if (!selection.valid()) return std::unexpected(DesktopFailure::from(failure::request_invalid));
  WorkerDependenciesSelectRequestV1 result{
      .harness = selection.harness,
      .adapter_path = std::nullopt,
      .cli_path = {},
      .node_path = std::nullopt,
      .expected_selection_revision = selection.expected_selection_revision};
  // An adapter that node runs needs only to be readable; one started on its own must be executable.
  if (selection.adapter_path) {
    auto adapter = normalized(*selection.adapter_path, !selection.node_path.has_value());
    if (!adapter) return std::unexpected(DesktopFailure::from(adapter.error()));
    result.adapter_path = std::move(*adapter);
  }
  // Unlike the other two paths this one is not optional, and it must be executable whether or not
  // node is given.
  auto cli = normalized(selection.cli_path, true);
  if (!cli) return std::unexpected(DesktopFailure::from(cli.error()));
  result.cli_path = std::move(*cli);
  if (selection.node_path) {
    auto node = normalized(*selection.node_path, true);
    if (!node) return std::unexpected(DesktopFailure::from(node.error()));
    result.node_path = std::move(*node);
  }
  // Resolving may have made the paths a form the change refuses, such as two that are now one file.
  if (!norvane_application_api::worker::plan_worker_dependency_selection(result)) {
    return std::unexpected(DesktopFailure::from(failure::request_invalid));
  }
  return result;
}

}  // namespace norvane_product_session::session::worker_dependencies

namespace norvane_product_session::session {

// Does not send the selection again: it runs a discovery for the same harness and combines the
// view with the operation passed in.
Result<norvane_application_api::protocol::MachineEnvelopeV2<
    norvane_application_api::worker::WorkerDependenciesViewV1>>
ProductSession::recovered_worker_dependency_selection(
    const norvane_application_api::worker::WorkerDependenciesSelectRequestV1& selection,
    const ClientOperationViewV1& operation) {
  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  auto reply = norvane_client_core::worker_dependencies_discover(
      client, *request_id,
      norvane_application_api::worker::WorkerDependenciesDiscoverRequestV1{selection.harness});
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  // An error envelope goes back as it came, without an accepted status or the operation, so a
  // caller has to look at the error first.
  if (reply->error) return std::move(*reply);
  if (!reply->data || !reply->data->valid())
    return std::unexpected(DesktopFailure::from(failure::response_data_invalid));
  // The reply describes a discovery, so its status and operation are overwritten to make it read
  // as the answer to the accepted selection.
  reply->status = norvane_application_api::protocol::MachineStatus::accepted;
  reply->operation = model_connections::operation_reference(operation);
  return std::move(*reply);
}

}  // namespace norvane_product_session::session
