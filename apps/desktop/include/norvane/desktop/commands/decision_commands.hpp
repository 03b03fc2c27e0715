#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/bridge/shell.hpp"
#include "norvane/desktop/commands/frame.hpp"
#include "norvane/domain/json/codec.hpp"

// The decisions page's reads: the services of each version, the sources a service can draw its connection
// from, the preview of a decision context and the test of a saved service. Each is one daemon call made with
// the session slot held from the slot check until its reply has been read; the daemon judges every input.
// Beside them, the export of the decision API contract to a file the user picks.
namespace norvane_desktop::commands {

inline constexpr char classifier_openapi_save_unavailable[] = "CLASSIFIER_OPENAPI_SAVE_UNAVAILABLE";
inline constexpr char classifier_openapi_save_link_refused[] = "CLASSIFIER_OPENAPI_SAVE_LINK_REFUSED";
inline constexpr char classifier_openapi_save_file_refused[] = "CLASSIFIER_OPENAPI_SAVE_FILE_REFUSED";

// What the export answers: the contract was written, or the user closed the dialog without a choice.
enum class ClassifierOpenApiSaveOutcome : std::uint8_t { saved, cancelled };
NORVANE_JSON_ENUM(ClassifierOpenApiSaveOutcome, "ClassifierOpenApiSaveOutcome",
                  norvane_domain::json::codec::EnumOptions{}, {ClassifierOpenApiSaveOutcome::saved, "saved"},
                  {ClassifierOpenApiSaveOutcome::cancelled, "cancelled"});

// "decision_services": the first-version services.
bridge::Answer decision_services(const CommandFrame& frame, const bridge::CommandCall& call);
// "decision_connection_sources": the compute sources a decision service can draw its connection from.
bridge::Answer decision_connection_sources(const CommandFrame& frame, const bridge::CommandCall& call);
// "preview_decision_context" ("input": the planned connection): the context the daemon would resolve.
bridge::Answer preview_decision_context(const CommandFrame& frame, const bridge::CommandCall& call);
// "decision_services_v2" and "decision_services_v3": the services in the second- and third-version views.
bridge::Answer decision_services_v2(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer decision_services_v3(const CommandFrame& frame, const bridge::CommandCall& call);
// "test_decision_service_v2" and "test_decision_service_v3" ("input": the service's id, revision and the
// configuration digest the page expects): the daemon's verdict, passed on unread. The third version always
// asks for the decision failure's detail.
bridge::Answer test_decision_service_v2(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer test_decision_service_v3(const CommandFrame& frame, const bridge::CommandCall& call);

// How the export asks the user where to save, over the calling window: blocks until the user answers; none
// when the dialog was closed without a choice.
using SaveFileDialogRun = std::function<std::optional<bridge::SaveFileChoice>(
    std::string_view window, const bridge::SaveFileDialog& dialog)>;

// The shell's save-file dialog, made and shown on the GTK main loop. The shell must outlive every command.
SaveFileDialogRun shell_save_file_dialog(bridge::Shell& shell);

// "save_classifier_openapi": asks where to save and writes the contract there whole (a temporary file beside
// the target, renamed over it), as an ordinary file. "saved" or "cancelled"; a location that is not a local
// file, or a failed write, is "CLASSIFIER_OPENAPI_SAVE_UNAVAILABLE" with what was there left as it was; a
// chosen link another user may have planted (see `durable::save_over`) is "CLASSIFIER_OPENAPI_SAVE_LINK_REFUSED"
// with nothing written, and another user's file that could not be replaced, in a folder that lets them
// replace it, "CLASSIFIER_OPENAPI_SAVE_FILE_REFUSED" with their file left as it was. Needs
// neither the daemon nor the session, and waits for the user without holding any lock.
bridge::Answer save_classifier_openapi(const bridge::CommandCall& call, const SaveFileDialogRun& dialog);

// Binds the eight bodies above.
void bind_decision_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame,
                            SaveFileDialogRun dialog);

}  // namespace norvane_desktop::commands
