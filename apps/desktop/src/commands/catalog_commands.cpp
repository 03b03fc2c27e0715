/*
 * Answers the page's commands on prices, plan editor options and the model catalogue. They take
 * three roads. A price change goes through serve_change with the session's preview as its
 * preparation; the editor's options go through an untimed read that works from a client; the model
 * and price queries go through serve_locked_query, which keeps the session held while the daemon
 * answers.
 */
#include "norvane/desktop/commands/catalog_commands.hpp"

#include <utility>

#include "norvane/application_api/model_catalog/query.hpp"
#include "norvane/application_api/plan_authoring/editor_options.hpp"
#include "norvane/application_api/plan_authoring/options_request.hpp"
#include "norvane/application_api/prices/effective.hpp"
#include "norvane/desktop/commands/confirmed_change.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/prices.hpp"

namespace norvane_desktop::commands {

namespace control = norvane_diagnostics::event::control;
namespace session = norvane_product_session::session;
using norvane_application_api::client_access::ClientServiceStatusV1;
using norvane_application_api::model_catalog::ModelCatalogQueryV1;
using norvane_application_api::model_catalog::ModelCatalogResultV1;
using norvane_application_api::plan_authoring::PlanEditorOptionsRequestV1;
using norvane_application_api::plan_authoring::PlanEditorOptionsV1;
using norvane_application_api::prices::EffectivePricesResultV2;
using norvane_application_api::prices::GetEffectivePricesV2;
using norvane_product_session::prices::PriceDisplayResult;
using norvane_product_session::prices::PriceEditInput;

namespace {

// The input record first (an unreadable one is the shell's argument error), then the caller; then, with the
// session held across it, `ask(session, input)`.
template <class Input, class Ask>
bridge::Answer serve_locked_query(const CommandFrame& frame, const bridge::CommandCall& call, Ask&& ask) {
  auto input = argument<Input>(call, "input");
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  // The lambda takes the result type of the ask it was given, so an early failure and the real
  // answer leave by the same type and one helper serves both queries.
  auto answered = [&]() -> decltype(ask(std::declval<ProductSession&>(), *input)) {
    // The window's client context must be live before the session is locked; a failure here leaves
    // the session untouched.
    auto context = frame.live_client_context(call.window_label);
    if (!context) return std::unexpected(std::move(context).error());
    // The lock lives until ask has returned, so the client stays with the held session during the
    // daemon call. It is let go as the lambda ends, before the answer is built.
    auto lock = frame.lock_session();
    if (!lock) return std::unexpected(std::move(lock).error());
    return ask(*lock->session(), *input);
  }();
  return answer_of(call, answered);
}

}  // namespace

bridge::Answer preview_price_change(const CommandFrame& frame, const bridge::CommandCall& call) {
  // The argument's name and type are passed on, so there is no decoding here as in the other
  // commands; the lambda supplies the one step particular to prices.
  return serve_change<PriceEditInput>(frame, call, "input", control::ActionOperation::price_change,
                                      [](ProductSession& product_session, const PriceEditInput& input) {
                                        return product_session.preview_price(input);
                                      });
}

bridge::Answer plan_editor_options(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto request = argument<PlanEditorOptionsRequestV1>(call, "input");
  if (!request) return std::move(request).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  // The observation state is left as it is: the editor's options are no snapshot of the session.
  auto options = frame.untimed_read<PlanEditorOptionsV1>(
      call.window_label, false,
      [&request](const norvane_client_core::Client& client) {
        // The request is borrowed from the command's own frame, which outlives the read.
        return session::query<PlanEditorOptionsV1>(client, "GetPlanEditorOptions", *request);
      },
      [](ProductSession&, const ClientServiceStatusV1&, PlanEditorOptionsV1 read) { return read; });
  return answer_of(call, options);
}

bridge::Answer model_reference_query(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_locked_query<ModelCatalogQueryV1>(
      frame, call,
      [](ProductSession& product_session, const ModelCatalogQueryV1& query) -> Result<ModelCatalogResultV1> {
        auto result = session::query<ModelCatalogResultV1>(product_session.client, "ShowModel", query);
        // The query already has this lambda's result type, so its failure is returned as it is,
        // without wrapping the error again.
        if (!result) return result;
        // The catalogue's answer of the other kind answers another question.
        if (!norvane_application_api::model_catalog::answers(query, *result)) {
          return std::unexpected(
              DesktopFailure::from(norvane_product_session::failure::response_data_invalid));
        }
        return result;
      });
}

bridge::Answer effective_price_query(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_locked_query<GetEffectivePricesV2>(
      frame, call,
      [](ProductSession& product_session, const GetEffectivePricesV2& request) -> Result<PriceDisplayResult> {
        auto prices =
            session::query<EffectivePricesResultV2>(product_session.client, "GetEffectivePrices", request);
        // The daemon's result and the answer are different types here, so the error has to be
        // moved into a new Result.
        if (!prices) return std::unexpected(std::move(prices).error());
        // The page gets the display form built from the daemon's prices, not the daemon's own
        // record.
        return PriceDisplayResult(std::move(*prices));
      });
}

void bind_catalog_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  // Pairs the names the page calls by with their functions. A command missing from this table is
  // not bound by this function, even if it is defined above.
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"preview_price_change", &preview_price_change},
      {"plan_editor_options", &plan_editor_options},
      {"model_reference_query", &model_reference_query},
      {"effective_price_query", &effective_price_query},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
