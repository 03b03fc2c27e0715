/*
 * Lets the page preview a compute change before saving it, and read the compute defaults and key
 * budgets. The three previews follow one path: read the arguments, refuse other windows, convert
 * the page's change into a version 3 envelope, wrap it in the request their operation takes, and
 * let previewed send it and convert the reply for the page. The two reads pass their query on
 * through send_input. Nothing here applies a change; the previews return what the daemon worked
 * out.
 */
#include "norvane/desktop/commands/compute_budget_commands.hpp"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/application_api/compute_change/envelopes.hpp"
#include "norvane/application_api/compute_change/save.hpp"
#include "norvane/application_api/compute_defaults/defaults.hpp"
#include "norvane/application_api/compute_defaults/key_budgets.hpp"
#include "norvane/application_api/native_network/save_preview.hpp"
#include "norvane/desktop/commands/model_feed_commands.hpp"
#include "norvane/product_session/commands/model_feed.hpp"
#include "norvane/product_session/model_connection_web.hpp"

namespace norvane_desktop::commands {

namespace model_feed = norvane_product_session::commands::model_feed;
namespace web = norvane_product_session::model_connection_web;
using norvane_application_api::compute_change::compute_management_change_v3_schema;
using norvane_application_api::compute_change::ComputeManagementChangeV3;
using norvane_application_api::compute_change::ComputeSavePreviewRequestV3;
using norvane_application_api::compute_change::ComputeSavePreviewV2;
using norvane_application_api::compute_defaults::ComputeDefaultsQueryV1;
using norvane_application_api::compute_defaults::ComputeDefaultsResultV1;
using norvane_application_api::compute_defaults::ComputeKeyBudgetSaveRequestV1;
using norvane_application_api::compute_defaults::ComputeKeyBudgetsQueryV1;
using norvane_application_api::compute_defaults::ComputeKeyBudgetsResultV1;
using norvane_application_api::native_network::ComputeManagementChangeV4;
using norvane_application_api::native_network::NativeNetworkEditV1;
using norvane_domain::compute::management::api_link::ComputeSubscriptionApiLinkIntentV1;
using norvane_domain::compute::management::defaults::ChangeDefaultPreferencesV1;
using norvane_domain::compute::management::key_budget::KeyBudgetEditV1;

namespace {

// These are the daemon's operation names and differ from the command names bound at the end, which
// the page uses. Each has to stay paired with the request and response types used beside it.
constexpr std::string_view preview_v3_operation = "PreviewComputeSaveV3";
constexpr std::string_view preview_v4_operation = "PreviewComputeSaveV4";
constexpr std::string_view preview_key_budgets_operation = "PreviewComputeKeyBudgets";
constexpr std::string_view key_budgets_operation = "GetComputeKeyBudgets";
constexpr std::string_view defaults_operation = "GetComputeDefaults";

// The page's change in the version 3 envelope, without a link. The change is converted before the window's
// context or the session slot is consulted, so a malformed revision is refused the same way whatever the
// session's state.
Result<ComputeManagementChangeV3> change_envelope(web::WebComputeManagementChangeV2 change,
                                                  ChangeDefaultPreferencesV1 default_preferences) {
  // The change is consumed by the conversion. When that fails, its code goes to the page and no
  // request has been sent.
  auto converted = web::to_native(std::move(change));
  if (!converted) return std::unexpected(DesktopFailure::from(converted.error()));
  // The last field is the API link, left empty here; preview_compute_save_v3 fills it in
  // afterwards, and the other two previews leave it empty.
  return ComputeManagementChangeV3{std::string(compute_management_change_v3_schema), std::move(*converted),
                                   std::move(default_preferences), std::nullopt};
}

// Sends the preview request and gives the daemon's preview its page form; a spec that cannot be given it
// fails with the conversion's code, after the daemon answered.
template <class Request>
Result<web::WebComputeSavePreviewV2> previewed(const CommandFrame& frame, const bridge::CommandCall& call,
                                               std::string_view operation, const Request& request) {
  // client_context yields a context and not a result, so the first failure this function can
  // report is the query's.
  const ClientContext context = frame.client_context(call.window_label);
  // The response type is the same for the three operations, which is why one template can serve
  // them; only the operation name and the request type vary.
  auto preview = model_feed::query<ComputeSavePreviewV2>(context, frame.scope(), operation, request);
  if (!preview) return std::unexpected(std::move(preview).error());
  auto shown = web::to_web(std::move(*preview));
  if (!shown) return std::unexpected(DesktopFailure::from(shown.error()));
  return std::move(*shown);
}

}  // namespace

// The first unreadable argument ends the call, in the order they are read, and before the window
// is looked at. A call from another window with an unreadable change therefore gets the argument
// error, not the refusal.
bridge::Answer preview_compute_save_v3(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto change = argument<web::WebComputeManagementChangeV2>(call, "change");
  if (!change) return std::move(change).error();
  auto default_preferences = argument<ChangeDefaultPreferencesV1>(call, "defaultPreferences");
  if (!default_preferences) return std::move(default_preferences).error();
  // There are two layers here: the test below asks whether the argument could be read, and the
  // optional inside says whether there is a link. An empty optional passes the test and goes on as
  // no link.
  auto api_link = argument<std::optional<ComputeSubscriptionApiLinkIntentV1>>(call, "apiLink");
  if (!api_link) return std::move(api_link).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto envelope = change_envelope(std::move(*change), std::move(*default_preferences));
  if (!envelope) return failure_answer(call, envelope.error());
  // The link has to be set before the envelope is moved into the request on the next statement.
  envelope->api_link = std::move(*api_link);
  return answer_of(
      call, previewed(frame, call, preview_v3_operation, ComputeSavePreviewRequestV3{std::move(*envelope)}));
}

bridge::Answer preview_compute_save_v4(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto change = argument<web::WebComputeManagementChangeV2>(call, "change");
  if (!change) return std::move(change).error();
  auto default_preferences = argument<ChangeDefaultPreferencesV1>(call, "defaultPreferences");
  if (!default_preferences) return std::move(default_preferences).error();
  // The network edit is required here, while preview_compute_key_budgets reads it as an optional.
  auto network_edit = argument<NativeNetworkEditV1>(call, "networkEdit");
  if (!network_edit) return std::move(network_edit).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto envelope = change_envelope(std::move(*change), std::move(*default_preferences));
  if (!envelope) return failure_answer(call, envelope.error());
  // The version 4 change is built around the version 3 envelope together with the network edit, so
  // the conversion of the page's change is shared with version 3.
  return answer_of(call, previewed(frame, call, preview_v4_operation,
                                   ComputeManagementChangeV4::around(*envelope, std::move(*network_edit))));
}

bridge::Answer preview_compute_key_budgets(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto change = argument<web::WebComputeManagementChangeV2>(call, "change");
  if (!change) return std::move(change).error();
  auto default_preferences = argument<ChangeDefaultPreferencesV1>(call, "defaultPreferences");
  if (!default_preferences) return std::move(default_preferences).error();
  // An edit that is left empty stays empty in the request, so budgets can be previewed with no
  // change to the network.
  auto network_edit = argument<std::optional<NativeNetworkEditV1>>(call, "networkEdit");
  if (!network_edit) return std::move(network_edit).error();
  // The list is passed on as read: an empty one is not refused here, and neither order nor
  // duplicates are checked.
  auto key_budget_edits = argument<std::vector<KeyBudgetEditV1>>(call, "keyBudgetEdits");
  if (!key_budget_edits) return std::move(key_budget_edits).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto envelope = change_envelope(std::move(*change), std::move(*default_preferences));
  if (!envelope) return failure_answer(call, envelope.error());
  // The request keeps envelope, network edit and budget edits as separate parts, in contrast to
  // version 4, where the edit is joined to the envelope by around.
  return answer_of(call,
                   previewed(frame, call, preview_key_budgets_operation,
                             ComputeKeyBudgetSaveRequestV1{std::move(*envelope), std::move(*network_edit),
                                                           std::move(*key_budget_edits)}));
}

// The result type comes first in the template arguments and the query type second, and both have
// to fit the operation name.
bridge::Answer compute_defaults(const CommandFrame& frame, const bridge::CommandCall& call) {
  return send_input<ComputeDefaultsResultV1, ComputeDefaultsQueryV1>(frame, call, defaults_operation);
}

// This reads the budgets through GetComputeKeyBudgets; the similarly named preview command goes to
// PreviewComputeKeyBudgets and takes a whole change.
bridge::Answer compute_key_budgets(const CommandFrame& frame, const bridge::CommandCall& call) {
  return send_input<ComputeKeyBudgetsResultV1, ComputeKeyBudgetsQueryV1>(frame, call, key_budgets_operation);
}

void bind_compute_budget_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  // The table gives the functions one shared signature, FrameBody. A new command with that
  // signature needs a row here to be reachable through this binding.
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"preview_compute_save_v3", &preview_compute_save_v3},
      {"preview_compute_save_v4", &preview_compute_save_v4},
      {"preview_compute_key_budgets", &preview_compute_key_budgets},
      {"compute_defaults", &compute_defaults},
      {"compute_key_budgets", &compute_key_budgets},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
