/*
 * Turns a page's request to check an agent into a confirmation that can be shown and acted on, and
 * later judges the reply to a live check. The input is first measured against a fixed table of
 * agents, then gated on the session's current snapshot and host authority, and only then given a
 * permit, a digest and the revisions it was prepared under. The confirmation builds its text on
 * demand from the request it holds. The reply is compared with the target that was asked for, and
 * one inconsistent member refuses it whole.
 */
#include "norvane/product_session/agent_checks.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "norvane/domain/agent_vocabulary/model_check.hpp"
#include "norvane/product_session/commands/confirm.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/session.hpp"
#include "norvane/product_session/text_rules.hpp"

namespace norvane_product_session {

namespace agent_checks {

NORVANE_JSON_DEFINE(AgentCheckInput);

namespace {

namespace protocol = norvane_application_api::protocol;
using norvane_domain::agent_vocabulary::AgentModelSurfaceV2;
using protocol::AgentCheckScopeV1;

// Which scopes an agent may be checked in, and the surfaces its live target may name.
struct AgentChecks {
  std::string_view agent_id;
  // Both flags admit their scope only for a request without a target.
  bool native_authentication;
  bool collaboration;
  // Two slots, so an agent with a third surface needs a larger array; unused slots hold `none`.
  std::array<std::optional<AgentModelSurfaceV2>, 2> live_surfaces;
};
constexpr std::optional<AgentModelSurfaceV2> none = std::nullopt;
// An agent id without a row here is refused in every scope. Rows with two empty slots, such as
// agent_pi_default, can't be checked live.
constexpr AgentChecks agent_table[] = {
    {"agent_codex_default", true, true, {AgentModelSurfaceV2::codex_cli, AgentModelSurfaceV2::codex_desktop}},
    {"agent_claude_default", true, true, {AgentModelSurfaceV2::claude_cli, none}},
    {"agent_codex_desktop", true, false, {AgentModelSurfaceV2::codex_desktop, none}},
    {"agent_qoder_default", false, true, {AgentModelSurfaceV2::qoder_cli, none}},
    {"agent_pi_default", false, true, {none, none}},
    {"agent_dsh_default", false, true, {none, none}},
    {"agent_opencode_default", false, true, {none, none}},
};

// An absent scope means native_authentication, so agent_qoder_default without a scope is refused
// later by its table row. A text that matches none of the three candidates yields nullopt, and
// that includes the codec's text for configuration.
std::optional<AgentCheckScopeV1> scope_of(const std::optional<std::string>& scope) {
  if (!scope) return AgentCheckScopeV1::native_authentication;
  for (const auto candidate :
       {AgentCheckScopeV1::native_authentication, AgentCheckScopeV1::collaboration, AgentCheckScopeV1::live}) {
    if (*scope == codec::Codec<AgentCheckScopeV1>::text(candidate)) return candidate;
  }
  return std::nullopt;
}

// A target and the live scope go together: the other scopes refuse a target, and live refuses to
// go without one.
bool accepts(const AgentChecks& agent, AgentCheckScopeV1 scope,
             const std::optional<AgentModelCheckTargetV2>& target) {
  switch (scope) {
    case AgentCheckScopeV1::native_authentication: return agent.native_authentication && !target;
    case AgentCheckScopeV1::collaboration: return agent.collaboration && !target;
    case AgentCheckScopeV1::live:
      // The wanted surface is wrapped in an engaged optional, so it never equals an empty slot.
      // For agent_claude_default, claude_cli is found in the first slot, while codex_cli reaches
      // the end and is refused.
      return target && std::ranges::find(agent.live_surfaces, std::optional(target->surface)) != agent.live_surfaces.end();
    case AgentCheckScopeV1::configuration: return false;
  }
  return false;
}

std::string joined(const std::vector<std::string>& ids) {
  std::string text;
  for (const auto& id : ids) {
    if (!text.empty()) text += ", ";
    text += id;
  }
  return text;
}

}  // namespace

// Each refusal gives the same code, so the caller can't tell a bad language from an unknown agent
// or a mismatched target.
std::expected<AgentCheckRequestV1, std::string_view> request(const AgentCheckInput& input) {
  if (!text_rules::admitted_language(input.language)) return std::unexpected(agent_input_invalid);
  const auto scope = scope_of(input.scope);
  if (!scope) return std::unexpected(agent_input_invalid);
  const auto* agent = std::ranges::find(agent_table, input.agent_id, &AgentChecks::agent_id);
  if (agent == std::end(agent_table) || !accepts(*agent, *scope, input.target)) {
    return std::unexpected(agent_input_invalid);
  }
  // Model calls are allowed for the live scope alone; the flag is derived here and is not
  // something the input can set.
  AgentCheckRequestV1 built{.agent_id = input.agent_id,
                            .scope = *scope,
                            .suite = protocol::AgentCheckSuiteV1::quick,
                            .allow_model_call = *scope == AgentCheckScopeV1::live,
                            .target = input.target};
  // The protocol's own target rule runs last, on the finished request, in addition to the table's
  // surfaces.
  if (!protocol::valid_target(built)) return std::unexpected(agent_input_invalid);
  return built;
}

// The count is the number of model ids in the target, announced as an upper limit. The two
// languages place revision and count in opposite order, so a change to one text can't be copied
// blindly to the other.
std::string live_message(const AgentModelCheckTargetV2& target, bool english) {
  const std::string surface(norvane_domain::agent_vocabulary::display_name(target.surface));
  const std::string count = std::to_string(target.client_model_ids.size());
  const std::string revision = std::to_string(target.expected_applied_revision.value);
  const std::string models = joined(target.client_model_ids);
  std::string text =
      english ? "Verify " + surface + " model access?\n\nNorvane will launch the actual configured client and make up to " +
                    count + " short model calls through applied revision " + revision +
                    ". Provider usage may be charged.\n\nModels: " + models +
                    "\n\nOnly complete responses with matching Gateway publication, grant, route, account and receipt "
                    "evidence can pass."
              : "验证 " + surface + " 模型接入？\n\nNorvane 将启动实际已配置客户端，并通过已应用版本 " + revision +
                    " 最多发起 " + count + " 次简短模型调用，可能产生提供方费用。\n\n模型：" + models +
                    "\n\n只有完整响应与 Gateway 发布、授权、路由、账号及回执证据全部一致时才会通过。";
  if (target.surface == AgentModelSurfaceV2::qoder_cli) {
    text += english ? "\n\nThis checks only the selected additional Norvane routes. Your native models, current default "
                      "model and login configuration stay unchanged."
                    : "\n\n仅验证所选的附加 Norvane 路由；原生模型、当前默认模型和登录配置保持不变。";
  }
  return text;
}

}  // namespace agent_checks

namespace session {

// Empty for a request without a target, which `accepts` guarantees for each scope other than live.
std::string AgentCheckConfirmation::message() const {
  if (!request.target) return {};
  return agent_checks::live_message(*request.target, english);
}

// The permit is requested after the input and authority checks, so a refused request never begins
// a confirmation.
Result<AgentCheckConfirmation> ProductSession::prepare_agent_check(const agent_checks::AgentCheckInput& input) {
  auto built = agent_checks::request(input);
  if (!built) return std::unexpected(DesktopFailure::from(agent_checks::agent_input_invalid));
  auto current = snapshot();
  if (!current) return std::unexpected(std::move(current).error());
  // The snapshot's view of trust and the authority's own answer at this moment must both hold,
  // along with the service accepting mutations.
  if (!current->trusted_authority || !current->service.mutation_available || !authority->has_authority()) {
    return std::unexpected(DesktopFailure::from(failure::trusted_authority_unavailable));
  }
  // Taken before the request is moved into the confirmation below; afterwards `*built` is
  // moved-from and its digest would no longer describe what is confirmed.
  auto digest = norvane_application_api::protocol::digest(*built);
  auto permit = confirmation.begin();
  if (!permit) return std::unexpected(DesktopFailure::from(permit.error()));
  // The revisions come from the same snapshot that passed the gate. Since only "en" and "zh" were
  // admitted, a false `english` means Chinese.
  return AgentCheckConfirmation{.request = std::move(*built),
                                .digest = std::move(digest),
                                .permit = std::move(*permit),
                                .revisions = current->service.revisions,
                                .english = input.language == "en"};
}

}  // namespace session

namespace commands {

namespace {

const norvane_domain::json::Value* member_of(const boost::json::object& data, std::string_view key) {
  return data.if_contains(key);
}

// Boost.JSON's parser stores a non-negative number that fits as int64, so both integer kinds are
// read. Negative, fractional and missing values give nullopt.
std::optional<std::uint64_t> count_of(const norvane_domain::json::Value* value) {
  if (value == nullptr) return std::nullopt;
  if (value->is_uint64()) return value->get_uint64();
  if (value->is_int64() && value->get_int64() >= 0) return static_cast<std::uint64_t>(value->get_int64());
  return std::nullopt;
}

}  // namespace

// Takes the shape first, then the identity of the check, then the arithmetic between its lists and
// counts.
std::expected<AgentCheckCompletion, failure::DesktopFailure> from_live_result(
    const norvane_application_api::protocol::AgentModelCheckTargetV2& target, const norvane_domain::json::Value& data) {
  const auto invalid = [] { return std::unexpected(failure::DesktopFailure::from(failure::response_data_invalid)); };
  const auto* object = data.if_object();
  if (object == nullptr) return invalid();
  const auto* state = member_of(*object, "state");
  const auto* checked = member_of(*object, "checked_model_ids");
  const auto* scope = member_of(*object, "scope");
  const auto* model_call = member_of(*object, "model_call");
  const auto* surface = member_of(*object, "surface");
  const auto calls = count_of(member_of(*object, "call_count"));
  const auto requested = count_of(member_of(*object, "requested_call_count"));
  const auto applied = count_of(member_of(*object, "applied_revision"));
  if (state == nullptr || !state->is_string() || checked == nullptr || !checked->is_array() || !calls || !requested ||
      scope == nullptr || !scope->is_string() || scope->get_string() != "live" || model_call == nullptr ||
      !model_call->is_bool() || !model_call->get_bool()) {
    return invalid();
  }
  std::vector<std::string> checked_ids;
  for (const auto& id : checked->get_array()) {
    if (!id.is_string()) return invalid();
    checked_ids.emplace_back(id.get_string());
  }
  const auto surface_text = codec::Codec<norvane_domain::agent_vocabulary::AgentModelSurfaceV2>::text(target.surface);
  // A reply for another surface or another applied revision is not evidence for this target, even
  // if it is well formed.
  if (surface == nullptr || !surface->is_string() || surface->get_string() != surface_text || !applied ||
      *applied != target.expected_applied_revision.value) {
    return invalid();
  }
  const std::string_view answered_state = state->get_string();
  if (answered_state != "passed" && answered_state != "failed") return invalid();
  // With three target models, a failed reply may list two checked ids if call_count is 2 and
  // requested_call_count is 3.
  if (checked_ids.size() != *calls || *requested != target.client_model_ids.size()) return invalid();
  // The views borrow the target's strings, which outlive this set.
  const std::set<std::string_view> target_ids(target.client_model_ids.begin(), target.client_model_ids.end());
  if (!std::ranges::all_of(checked_ids, [&](const std::string& id) { return target_ids.contains(id); })) {
    return invalid();
  }
  // A pass needs the same ids in the same order as the target, so the two-of-three reply above is
  // refused as "passed".
  if (answered_state == "passed" && checked_ids != target.client_model_ids) return invalid();
  // `accepted` is true for a failed check too; the outcome is in `state`.
  return AgentCheckCompletion{.accepted = true,
                              .scope = "live",
                              .model_call = true,
                              .state = std::string(answered_state),
                              .call_count = static_cast<std::uint32_t>(*calls),
                              .requested_call_count = static_cast<std::uint32_t>(*requested)};
}

}  // namespace commands

}  // namespace norvane_product_session
