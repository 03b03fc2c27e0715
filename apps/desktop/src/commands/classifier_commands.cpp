/*
 * Serves the page's requests to save decision services, save a classifier header secret and test a
 * classifier decision. The exported functions pick an input type and a session call and hand both
 * to one template, which checks the caller, takes the session slot and turns the call's result
 * into an answer. bind_classifier_commands registers them under the names the page uses. The three
 * save versions differ only in their input type.
 */
#include "norvane/desktop/commands/classifier_commands.hpp"

#include <utility>

#include "norvane/product_session/commands/classifier.hpp"

namespace norvane_desktop::commands {

namespace classifier = norvane_product_session::commands::classifier;
namespace decision_inputs = norvane_product_session::session::decision_services;

namespace {

// The input record first (an unreadable one is the shell's argument error; a secret in it is wiped on every
// way out, the refusals included), then the caller, then the session with the slot held until the answer.
template <class Input, class Body>
bridge::Answer serve_with_session(const CommandFrame& frame, const bridge::CommandCall& call, Body&& body) {
  auto input = argument<Input>(call, "input");
  // The error of argument is already an answer and goes back as it is; the later failures are
  // plain errors that failure_answer has to wrap.
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto context = frame.live_client_context(call.window_label);
  if (!context) return failure_answer(call, context.error());
  auto lock = frame.lock_session();
  if (!lock) return failure_answer(call, lock.error());
  // The lock is a local, so the slot is given up only after the body has run and answer_of has
  // built the answer. The input is moved into the body and must not be read here afterwards.
  return answer_of(call, body(*lock->session(), std::move(*input)));
}

// The Input type selects the call to classifier::save_decision_service, so a further version needs
// a call there that accepts its record.
template <class Input>
bridge::Answer serve_save(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_with_session<Input>(frame, call, [](ProductSession& session, Input input) {
    return classifier::save_decision_service(session, std::move(input));
  });
}

}  // namespace

bridge::Answer save_decision_service(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_save<decision_inputs::DecisionServiceSaveInput>(frame, call);
}

bridge::Answer save_decision_service_v2(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_save<decision_inputs::DecisionServiceSaveInputV2>(frame, call);
}

bridge::Answer save_decision_service_v3(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_save<decision_inputs::DecisionServiceSaveInputV3>(frame, call);
}

bridge::Answer save_classifier_header_secret(const CommandFrame& frame, const bridge::CommandCall& call) {
  using Input = decision_inputs::ClassifierHeaderSecretSaveInput;
  return serve_with_session<Input>(frame, call, [](ProductSession& session, Input input) {
    return classifier::save_classifier_header_secret(session, std::move(input));
  });
}

bridge::Answer test_classifier_decision(const CommandFrame& frame, const bridge::CommandCall& call) {
  using Input = decision_inputs::ClassifierDecisionTestInput;
  return serve_with_session<Input>(frame, call, [](ProductSession& session, Input input) {
    // The test gets the record by name instead of moved, and the slot stays taken for as long as
    // the test runs.
    return classifier::test_classifier_decision(session, input);
  });
}

void bind_classifier_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"save_decision_service", &save_decision_service},
      {"save_decision_service_v2", &save_decision_service_v2},
      {"save_decision_service_v3", &save_decision_service_v3},
      {"save_classifier_header_secret", &save_classifier_header_secret},
      {"test_classifier_decision", &test_classifier_decision},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
