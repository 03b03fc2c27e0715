/*
 * Lists decision services and connection sources, previews a decision context, tests services, and
 * saves the OpenAPI description of the decision interface to a file the user picks. The lists and
 * tests share locked_query, which checks the window and holds the session slot while the daemon
 * answers. Saving the file needs no session: it asks for a path through a dialog function and
 * writes the contract there. shell_save_file_dialog makes that function out of the shell, turning
 * a dialog on the main loop into a call that waits for its answer.
 */
#include "norvane/desktop/commands/decision_commands.hpp"

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include "norvane/application_api/decision_connection/context_preview.hpp"
#include "norvane/application_api/decision_connection/service_test.hpp"
#include "norvane/application_api/decision_connection/services.hpp"
#include "norvane/application_api/decision_connection/sources.hpp"
#include "norvane/desktop/bridge/decision_api_contract.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/decision_context.hpp"
#include "norvane/platform/durable.hpp"
#include "norvane/product_session/decision_services.hpp"

namespace norvane_desktop::commands {

NORVANE_JSON_DEFINE(ClassifierOpenApiSaveOutcome);

namespace decision = norvane_application_api::decision_connection;
namespace session = norvane_product_session::session;
using norvane_client_core::ClientEmptyRequestV1;

namespace {

// Pattern a: the window, then the slot held across the one call until its reply has been read.
template <class Response, class Request>
Result<Response> locked_query(const CommandFrame& frame, const bridge::CommandCall& call,
                              std::string_view operation, const Request& request) {
  // An inactive or unknown window fails here, before the slot is taken, so it does not hold up
  // commands that need the session.
  auto context = frame.live_client_context(call.window_label);
  if (!context) return std::unexpected(std::move(context).error());
  auto lock = frame.lock_session();
  if (!lock) return std::unexpected(std::move(lock).error());
  // The reply is complete before the lock, a local, is released; a slow daemon therefore keeps the
  // slot taken for that long.
  return session::query<Response>(lock->session()->client, operation, request);
}

template <class Response>
bridge::Answer list(const CommandFrame& frame, const bridge::CommandCall& call, std::string_view operation) {
  // The list commands read no argument, so the window check comes first here, unlike in
  // with_input.
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call, locked_query<Response>(frame, call, operation, ClientEmptyRequestV1{}));
}

// The argument first (an unreadable one is the shell's argument error, whoever calls), then the caller.
template <class Response, class Input, class Payload>
bridge::Answer with_input(const CommandFrame& frame, const bridge::CommandCall& call,
                          std::string_view operation, Payload&& payload) {
  auto input = argument<Input>(call, "input");
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  // The payload function turns the page's input into what the daemon expects, and it runs before
  // the window's context and the slot are checked.
  return answer_of(call, locked_query<Response>(frame, call, operation, payload(std::move(*input))));
}

// For operations that take the page's input unchanged.
constexpr auto as_sent = [](auto input) { return input; };

}  // namespace

bridge::Answer decision_services(const CommandFrame& frame, const bridge::CommandCall& call) {
  return list<session::decision_services::DecisionServiceList>(frame, call, "ListDecisionServices");
}

bridge::Answer decision_connection_sources(const CommandFrame& frame, const bridge::CommandCall& call) {
  return list<decision::DecisionConnectionSourcesV1>(frame, call, "ListDecisionConnectionSourcesV1");
}

bridge::Answer preview_decision_context(const CommandFrame& frame, const bridge::CommandCall& call) {
  return with_input<norvane_domain::routing::ResolvedDecisionContextV1,
                    decision::DecisionContextPreviewRequestV1>(frame, call, "PreviewDecisionContextV1",
                                                               as_sent);
}

bridge::Answer decision_services_v2(const CommandFrame& frame, const bridge::CommandCall& call) {
  return list<decision::DecisionServicesV2>(frame, call, "ListDecisionServicesV2");
}

// The versions of this list send the same empty request. Only the operation name and the response
// type tell them apart, so the two must be changed together.
bridge::Answer decision_services_v3(const CommandFrame& frame, const bridge::CommandCall& call) {
  return list<decision::DecisionServicesV3>(frame, call, "ListDecisionServicesV3");
}

bridge::Answer test_decision_service_v2(const CommandFrame& frame, const bridge::CommandCall& call) {
  return with_input<decision::DecisionServiceTestResultV2, decision::DecisionServiceTestRequestV2>(
      frame, call, "TestDecisionServiceV2", as_sent);
}

bridge::Answer test_decision_service_v3(const CommandFrame& frame, const bridge::CommandCall& call) {
  return with_input<decision::DecisionServiceTestResultV3, decision::DecisionServiceTestRequestV2>(
      frame, call, "TestDecisionServiceV3", [](decision::DecisionServiceTestRequestV2 input) {
        // The page sends the same version 2 request to both test commands. For version 3 it is
        // wrapped in the network test request, which also asks for the detail of a failure.
        return decision::DecisionServiceNetworkTestRequestV3::asking_failure_detail(std::move(input));
      });
}

// The returned function keeps a plain pointer to the shell, so the shell has to outlive it.
// Calling it blocks the calling thread until the dialog is answered, with no time limit.
SaveFileDialogRun shell_save_file_dialog(bridge::Shell& shell) {
  bridge::Shell* windows = &shell;
  return [windows](std::string_view window, const bridge::SaveFileDialog& dialog) {
    struct Pending {
      std::mutex mutex;
      std::condition_variable answered;
      bool done = false;
      std::optional<bridge::SaveFileChoice> choice;
    };
    // The state is shared because the answer callback may still be held by the dialog after the
    // waiting call has returned.
    auto pending = std::make_shared<Pending>();
    auto answer = [pending](std::optional<bridge::SaveFileChoice> choice) {
      std::lock_guard lock(pending->mutex);
      // The first answer wins. A later one must not touch the choice, which the waiting thread may
      // already have moved out.
      if (pending->done) return;
      pending->done = true;
      pending->choice = std::move(choice);
      pending->answered.notify_all();
    };
    // Should the loop drop the work unrun, the command is answered as if the dialog had been closed.
    struct Unrun {
      std::function<void()> cancel;
      ~Unrun() {
        if (cancel) cancel();
      }
    };
    // The guard is shared with the work given to the loop. If that work is destroyed without
    // having run, the last reference goes with it and the destructor answers with no choice.
    auto unrun = std::make_shared<Unrun>();
    unrun->cancel = [answer] { answer(std::nullopt); };
    bridge::run_on_main_loop([windows, label = std::string(window), dialog, answer, unrun] {
      // Once the work runs, the dialog gives the answer. Without this line the guard would report
      // a closed dialog as soon as the work was destroyed, perhaps while the user is still
      // choosing.
      unrun->cancel = nullptr;
      windows->choose_save_file(label, dialog, answer);
    });
    // This thread has to drop its own reference before it waits. If it kept it, dropped work would
    // not destroy the guard, and the wait below would never end.
    unrun.reset();
    std::unique_lock lock(pending->mutex);
    // The condition covers an answer that came before the wait began as well as wake-ups without
    // an answer.
    pending->answered.wait(lock, [&] { return pending->done; });
    return std::move(pending->choice);
  };
}

// The dialog is passed in as a function, so this code depends neither on the shell nor on a
// command frame.
bridge::Answer save_classifier_openapi(const bridge::CommandCall& call, const SaveFileDialogRun& dialog) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  const bridge::SaveFileDialog request{.suggested_name = "norvane-decision.openapi.json",
                                       .filter_name = "OpenAPI JSON",
                                       .filter_pattern = "*.json"};
  const auto choice = dialog(call.window_label, request);
  // No choice means the dialog was closed, which is a normal outcome named cancelled. A choice
  // without a path, tested next, is a failure.
  if (!choice) return record_answer(ClassifierOpenApiSaveOutcome::cancelled);
  if (!choice->path) return failure_answer(call, classifier_openapi_save_unavailable);
  const auto contract = bridge::decision_api_contract_json();
  // The text is a view of the contract's bytes and not a copy, so contract has to stay in scope
  // until the file is written.
  const std::string_view text(reinterpret_cast<const char*>(contract.data()), contract.size());
  // An ordinary file (a new one 0666 less the umask), put in place whole where its folder allows, so that a
  // failed write leaves what was there; a chosen link is written through, an existing file keeps its mode.
  // A link another user may have planted, and a file of another user's they could replace, are refused in
  // words of their own.
  if (const auto saved = norvane_platform::durable::save_over(*choice->path, text, 0666); !saved) {
    // The two refusals get their own answers; any other kind of error is reported as the save
    // being unavailable.
    switch (saved.error().kind()) {
      case norvane_platform::IoErrorKind::UntrustedLink: return failure_answer(call, classifier_openapi_save_link_refused);
      case norvane_platform::IoErrorKind::UntrustedFile: return failure_answer(call, classifier_openapi_save_file_refused);
      default: return failure_answer(call, classifier_openapi_save_unavailable);
    }
  }
  return record_answer(ClassifierOpenApiSaveOutcome::saved);
}

void bind_decision_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame,
                            SaveFileDialogRun dialog) {
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"decision_services", &decision_services},
      {"decision_connection_sources", &decision_connection_sources},
      {"preview_decision_context", &preview_decision_context},
      {"decision_services_v2", &decision_services_v2},
      {"decision_services_v3", &decision_services_v3},
      {"test_decision_service_v2", &test_decision_service_v2},
      {"test_decision_service_v3", &test_decision_service_v3},
  };
  bind_bodies(dispatcher, frame, bodies);
  // This command takes the dialog and no frame, so it does not fit the table above and gets a
  // closure that owns the dialog function.
  dispatcher.bind("save_classifier_openapi", [dialog = std::move(dialog)](const bridge::CommandCall& call) {
    return save_classifier_openapi(call, dialog);
  });
}

}  // namespace norvane_desktop::commands
