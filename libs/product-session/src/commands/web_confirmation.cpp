#include "norvane/product_session/commands/web_confirmation.hpp"

#include <chrono>
#include <optional>

namespace norvane_product_session::commands::web_confirmation {

namespace broker = norvane_product_session::web_confirmation;
using norvane_diagnostics::clock::Monotonic;

namespace {

// None when the deadline lies beyond what the clock can represent: then the wait has no timeout.
std::optional<Monotonic> deadline_from(Monotonic now) {
  if (now > Monotonic::max() - broker::answer_window) return std::nullopt;
  return now + broker::answer_window;
}

}  // namespace

bool request_web_confirmation(const context::ClientContext& context, WebConfirmationPrompt prompt) {
  auto& confirmations = context.broker();
  auto begun = confirmations.begin(context.label(), std::move(prompt));
  if (!begun) return false;
  const std::string id = begun->request.confirmation_id;
  auto guard = confirmations.pending_guard(context.label(), id);

  // A presentation that fails ends the wait at once instead of after the whole window.
  if (const auto& present = context.presenter(); present && !present(begun->request)) {
    confirmations.cancel(context.label(), id);
  }

  const auto& clock = confirmations.clock();
  auto received = begun->answer.wait(clock, deadline_from(clock.monotonic()));
  if (received.how == broker::Received::timed_out) {
    confirmations.cancel(context.label(), id);
    return false;
  }
  return received.how == broker::Received::answered && received.accepted;
}

}  // namespace norvane_product_session::commands::web_confirmation
