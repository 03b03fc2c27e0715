#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/worker/records.hpp"
#include "norvane/application_api/worker/select_request.hpp"
#include "norvane/diagnostics/clock.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/product_session/failure.hpp"
#include "norvane/product_session/model_connections.hpp"

// The desktop's side of choosing the programs a worker harness runs. A selection is checked and normalised on
// this machine, then held as a confirmation that belongs to the window that prepared it and lapses after a
// minute; confirming it takes it out, so it is used once. The confirmations live in the desktop process
// only: no session, gate or dialog is involved, and nothing is stored.
namespace norvane_product_session::session::worker_dependencies {

namespace codec = norvane_domain::json::codec;
using failure::DesktopFailure;
using norvane_application_api::protocol::MachineEnvelopeV2;
using norvane_application_api::worker::WorkerDependenciesSelectRequestV1;
using norvane_application_api::worker::WorkerDependenciesViewV1;

template <class T>
using Result = std::expected<T, DesktopFailure>;
// The plain codes of the state and the path checks; the commands make native failures of them.
template <class T>
using Checked = std::expected<T, std::string_view>;

inline constexpr std::string_view confirmation_schema = "norvane.worker-dependency-selection-confirmation/v1";
inline constexpr std::string_view confirmation_id_prefix = "worker-dependency-confirmation/";
inline constexpr std::uint64_t confirmation_lifetime_ms = 60'000;

inline constexpr std::string_view clock_unavailable = "CLOCK_UNAVAILABLE";
inline constexpr std::string_view confirmation_stale = "CONFIRMATION_STALE";
inline constexpr std::string_view confirmation_expired = "CONFIRMATION_EXPIRED";
inline constexpr std::string_view dependencies_missing = "WORKER_DEPENDENCIES_MISSING";
inline constexpr std::string_view dependencies_unavailable = "WORKER_DEPENDENCIES_UNAVAILABLE";
inline constexpr std::string_view dependencies_invalid = "WORKER_DEPENDENCIES_INVALID";

// What the prepare step answers: the normalised selection the page shows, and the id it confirms it with.
struct WorkerDependencyConfirmationV1 {
  std::string schema{confirmation_schema};
  std::string confirmation_id;
  WorkerDependenciesSelectRequestV1 selection;
  std::uint64_t expires_at_ms = 0;
  friend bool operator==(const WorkerDependencyConfirmationV1&,
                         const WorkerDependencyConfirmationV1&) = default;
};
NORVANE_JSON_RECORD(WorkerDependencyConfirmationV1, "WorkerDependencyConfirmationV1", codec::strict,
                    codec::field("schema", &WorkerDependencyConfirmationV1::schema),
                    codec::field("confirmation_id", &WorkerDependencyConfirmationV1::confirmation_id),
                    codec::field("selection", &WorkerDependencyConfirmationV1::selection),
                    codec::field("expires_at_ms", &WorkerDependencyConfirmationV1::expires_at_ms));

// The argument of the confirm and cancel commands.
struct WorkerDependencyConfirmationInput {
  std::string confirmation_id;
  friend bool operator==(const WorkerDependencyConfirmationInput&,
                         const WorkerDependencyConfirmationInput&) = default;
};
NORVANE_JSON_RECORD(WorkerDependencyConfirmationInput, "WorkerDependencyConfirmationInput", codec::strict,
                    codec::field("confirmation_id", &WorkerDependencyConfirmationInput::confirmation_id));

// Milliseconds since the Unix epoch on `clock`'s wall time; "CLOCK_UNAVAILABLE" before the epoch.
Checked<std::uint64_t> now_ms(
    const norvane_diagnostics::clock::Clock& clock = *norvane_diagnostics::clock::system_clock());

// The pending confirmations of every window. Its lock is held only for the map's own operations, never
// across a daemon call; callable from any thread.
class WorkerDependencyConfirmationState {
 public:
  // Holds `selection` for `window` until `now_ms` + 60,000 ms, in place of that window's older ones.
  // "CLOCK_UNAVAILABLE" when the expiry does not fit; the entropy source's code.
  Result<WorkerDependencyConfirmationV1> prepare(std::string_view window,
                                                 const WorkerDependenciesSelectRequestV1& selection,
                                                 std::uint64_t now_ms);
  // Takes the window's confirmation out, in time or not. "CONFIRMATION_STALE" for an id of another form
  // (the map untouched), one not held, or one of another window (which stays); "CONFIRMATION_EXPIRED" after
  // its expiry instant.
  Checked<WorkerDependenciesSelectRequestV1> take(std::string_view window, std::string_view confirmation_id,
                                                  std::uint64_t now_ms);
  // Forgets the window's confirmation; an id not held is no failure. "CONFIRMATION_STALE" as `take`.
  Checked<void> cancel(std::string_view window, std::string_view confirmation_id);
  // Forgets every confirmation of a window that closed.
  void cancel_window(std::string_view window);

  std::size_t size_for_testing() const;

 private:
  struct Pending {
    std::string window;
    WorkerDependenciesSelectRequestV1 selection;
    std::uint64_t expires_at_ms = 0;
  };

  mutable std::mutex mutex_;
  std::map<std::string, Pending, std::less<>> pending_;
};

// Exactly "worker-dependency-confirmation/" and 64 lower-case hex digits.
bool well_formed_confirmation_id(std::string_view confirmation_id);

// The selection with each path replaced by the file it names on this machine, checked in the order adapter,
// cli, node: "REQUEST_INVALID" for a request the launch-form rules or the change's plan refuse, else the
// first path's code.
Result<WorkerDependenciesSelectRequestV1> normalize_worker_dependency_selection(
    const WorkerDependenciesSelectRequestV1& selection);

// The canonical path of an existing regular file, with an execute bit when `executable`, else readable:
// "WORKER_DEPENDENCIES_MISSING" when nothing is there, "WORKER_DEPENDENCIES_UNAVAILABLE" when it cannot be
// resolved or examined, "WORKER_DEPENDENCIES_INVALID" otherwise.
Checked<std::filesystem::path> normalize_required_path(std::string_view path, bool executable);

// The canonical path as the daemon takes a path ("WORKER_DEPENDENCIES_INVALID" otherwise).
Checked<std::string> normalized_path_string(const std::filesystem::path& path);

// The data of a worker reply: an error is the backend failure, no data "RESPONSE_DATA_MISSING".
template <class T>
Result<T> data(MachineEnvelopeV2<T> envelope) {
  return model_connections::envelope_data(std::move(envelope));
}

}  // namespace norvane_product_session::session::worker_dependencies
