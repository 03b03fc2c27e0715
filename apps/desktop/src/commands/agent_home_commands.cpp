/*
 * Answers the page's commands that check an agent and that read what the agent home and the trial
 * show. The two checks go through run_check, which hands the session's preparation to the
 * confirmed-change road and takes back the completion. The reads run in two steps: a reader that
 * is given just a client and gathers daemon answers, then a builder that is given the session and
 * shapes the final answer. Readiness is added in the builder, since the session's authority is not
 * at hand in the reader. A command that takes an argument decodes it before it tests the calling
 * window, and both come before any daemon work.
 */
#include "norvane/desktop/commands/agent_home_commands.hpp"

#include <utility>
#include <variant>
#include <vector>

#include "norvane/application_api/agent_settings/requests.hpp"
#include "norvane/application_api/agent_settings/summary.hpp"
#include "norvane/application_api/trial_setup/snapshot.hpp"
#include "norvane/desktop/commands/confirmed_change.hpp"
#include "norvane/desktop/commands/session_commands.hpp"
#include "norvane/product_session/agent_checks.hpp"
#include "norvane/product_session/agent_discovery.hpp"
#include "norvane/product_session/agent_home.hpp"
#include "norvane/product_session/agent_results.hpp"
#include "norvane/product_session/trial_agents.hpp"

namespace norvane_desktop::commands {

namespace agent_settings = norvane_application_api::agent_settings;
namespace agent_home = norvane_product_session::agent_home;
namespace agents = norvane_product_session::session::agents;
namespace control = norvane_diagnostics::event::control;
namespace hub = norvane_product_session::commands;
namespace session = norvane_product_session::session;
namespace trial_agents = norvane_product_session::trial_agents;
using norvane_application_api::client_access::ClientServiceStatusV1;
using norvane_application_api::trial_setup::TrialSetupSnapshotV1;
using norvane_product_session::agent_checks::agent_input_invalid;
using norvane_product_session::agent_checks::AgentCheckInput;
using norvane_product_session::commands::read_context::ReadContext;

namespace {

// The check's completion, through the one road of confirmed changes with the session's preparation.
Result<hub::AgentCheckCompletion> run_check(const CommandFrame& frame, const bridge::CommandCall& call,
                                            const AgentCheckInput& input) {
  // The preparation borrows the input from the command that called, which keeps it alive until the
  // outcome is back.
  auto outcome = confirmed_outcome(
      frame, call, control::ActionOperation::agent_check,
      [&input](ProductSession& product_session) { return product_session.prepare_agent_check(input); });
  if (!outcome) return std::unexpected(std::move(outcome).error());
  // The outcome can hold the result of other kinds of confirmed change. Asking by pointer turns a
  // wrong kind into an ordinary failure, where std::get would throw.
  auto* completion = std::get_if<hub::AgentCheckCompletion>(&*outcome);
  if (completion == nullptr) {
    return std::unexpected(DesktopFailure::from(hub::confirmation_kind_mismatch));
  }
  return std::move(*completion);
}

// The model settings of one context as the association and the trial read ask for them.
agent_settings::AgentSettingsStatusRequestV2 model_status_request(
    std::string context_id, std::optional<norvane_domain::agents::AgentNativeTargetV1> native_target) {
  // Asks for the model projection without skills, so the answer fits the one type
  // read_model_status decodes. The native target may be absent: the associations pass the choice's
  // own, the trial read passes none.
  agent_settings::AgentSettingsStatusRequestV2 request;
  request.projection = agent_settings::AgentSettingsStatusProjectionV2::model;
  request.include_skills = false;
  request.native_target = std::move(native_target);
  request.context_id = std::move(context_id);
  return request;
}

// The context the daemon answers for is not compared here. Callers do it: trial_agent_model tests
// the id itself, and the associations hand the expected id to association_selection.
Result<agent_settings::AgentModelSettingsStatusV2> read_model_status(
    const norvane_client_core::Client& client, const agent_settings::AgentSettingsStatusRequestV2& request) {
  return session::query<agent_settings::AgentModelSettingsStatusV2>(client, "GetAgentConnectionStatus",
                                                                    request);
}

// Whether the authority of the session the read finished on reports itself ready.
bool trusted_authority(ProductSession& product_session) {
  // The null test must stay first: a session without an authority reports false and the pointer is
  // not followed.
  return product_session.authority != nullptr && trial_agents::trusted(*product_session.authority);
}

// Every read here has no arguments besides the caller's: the caller, then the read.
template <class T, class Read, class Build>
bridge::Answer serve_read(const CommandFrame& frame, const bridge::CommandCall& call, Read&& read,
                          Build&& build) {
  // A refused window is answered here, before the read starts, so the commands that use this
  // helper need no test of their own.
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call, frame.unrecorded_read<T>(call.window_label, std::forward<Read>(read),
                                                  std::forward<Build>(build)));
}

}  // namespace

bridge::Answer check_agent_authentication(const CommandFrame& frame, const bridge::CommandCall& call) {
  // Decoded ahead of the window test, so an unreadable input is told as an argument error
  // whichever window sent it.
  auto input = argument<AgentCheckInput>(call, "input");
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto completion = run_check(frame, call, *input);
  // A check that could not be carried through is a failed command; a check that ran and did not
  // pass is a successful command that answers false.
  if (!completion) return failure_answer(call, completion.error());
  // Both conditions are needed. A completion that was accepted but whose state is anything other
  // than "passed" gives false, and so does a "passed" one that was not accepted.
  return success_answer(completion->accepted && completion->state == "passed");
}

bridge::Answer check_agent_live(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto input = argument<AgentCheckInput>(call, "input");
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  // Only a live check goes this way; an absent scope would be the native authentication.
  if (input->scope != "live") return failure_answer(call, agent_input_invalid);
  // Unlike the authentication check, the whole completion goes back to the page, not one boolean.
  return answer_of(call, run_check(frame, call, *input));
}

bridge::Answer agent_home_summary(const CommandFrame& frame, const bridge::CommandCall& call) {
  // Carries both daemon answers from the reader to the builder, which joins them into home
  // entries.
  struct Read {
    std::vector<agents::TrialAgentChoice> choices;
    agent_settings::AcceptedSummaryEntries summaries;
  };
  return serve_read<agents::AgentHomeSummary>(
      frame, call,
      [](const norvane_client_core::Client& client) -> Result<Read> {
        auto choices = trial_agents::read_trial_agent_choices(client);
        if (!choices) return std::unexpected(std::move(choices).error());
        // The ids come from the choices just read, so the summary is asked for these contexts and
        // no others.
        const auto ids = agent_home::home_context_ids(*choices);
        // Asked also when no choice has a context: the daemon's answer must then be empty too.
        const agent_settings::AgentSettingsSummaryRequestV1 request{
            std::vector<std::string>(ids.begin(), ids.end())};
        // Tested before it is sent: a set of ids that makes an invalid request ends here without a
        // second daemon call.
        if (!agent_settings::valid(request))
          return std::unexpected(DesktopFailure::from(agent_input_invalid));
        auto summary = session::query<agent_settings::AgentSettingsSummaryV1>(
            client, "GetAgentSettingsSummary", request);
        if (!summary) return std::unexpected(std::move(summary).error());
        // The answer is judged against the request it belongs to, and the entries that pass are
        // what the builder sees.
        auto accepted = agent_settings::accept_summary(request, *summary);
        if (!accepted) return std::unexpected(DesktopFailure::from(accepted.error()));
        return Read{std::move(*choices), std::move(*accepted)};
      },
      [](ProductSession& product_session, const ClientServiceStatusV1&, Read read) {
        return agents::AgentHomeSummary{agent_home::home_entries(read.choices, read.summaries),
                                        trusted_authority(product_session)};
      });
}

bridge::Answer agent_model_associations(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_read<agents::AgentModelAssociations>(
      frame, call,
      [](const norvane_client_core::Client& client) -> Result<agents::AgentModelAssociations> {
        auto choices = trial_agents::read_trial_agent_choices(client);
        // Without the list there is nothing to go through, so this failure ends the read, unlike a
        // failure for a single agent below.
        if (!choices) return std::unexpected(std::move(choices).error());
        // The loop lowers the complete flag and never raises it again. With three choices, one
        // lacking a context and one whose status query fails, the answer lists one agent and is
        // marked incomplete.
        agents::AgentModelAssociations associations;
        // One agent at a time; an agent whose selection cannot be told is left out, never the read's failure.
        for (auto& choice : *choices) {
          // The status is asked by context, so a choice without one has nothing to ask about.
          if (!choice.context_id) {
            associations.complete = false;
            continue;
          }
          // Costs one daemon call per choice with a context. The id is copied into the request
          // because it is needed again to judge the answer.
          auto status =
              read_model_status(client, model_status_request(*choice.context_id, choice.native_target));
          if (!status) {
            associations.complete = false;
            continue;
          }
          auto selection = agent_home::association_selection(std::move(*status), *choice.context_id);
          // Undetermined means the selection is unknown, which differs from an agent known to have
          // none: that one is still listed below.
          if (std::holds_alternative<agent_home::Undetermined>(selection)) {
            associations.complete = false;
            continue;
          }
          // The id is moved out, which is why the loop takes the choices by mutable reference; the
          // choice is not used after this.
          agents::AgentModelAssociation association{std::move(choice.agent_id), std::nullopt};
          // Any other determined result leaves current_selection empty, and the agent is listed
          // without lowering the complete flag.
          if (auto* current = std::get_if<agents::AgentModelSelectionV2>(&selection)) {
            association.current_selection = std::move(*current);
          }
          associations.agents.push_back(std::move(association));
        }
        return associations;
      },
      [](ProductSession&, const ClientServiceStatusV1&, agents::AgentModelAssociations read) {
        // The reader has already built the final answer, so nothing from the session is added.
        return read;
      });
}

bridge::Answer trial_agent_choices(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_read<agents::TrialAgentChoices>(
      frame, call,
      [](const norvane_client_core::Client& client) {
        return trial_agents::read_trial_agent_choices(client);
      },
      [](ProductSession& product_session, const ClientServiceStatusV1&,
         std::vector<agents::TrialAgentChoice> read) {
        // The list goes out unchanged, with the session's readiness beside it.
        return agents::TrialAgentChoices{std::move(read), trusted_authority(product_session)};
      });
}

bridge::Answer trial_agent_model(const CommandFrame& frame, const bridge::CommandCall& call) {
  // Having an argument, this command cannot use serve_read as it stands: the decoding must come
  // before the window test and the id's own test after it.
  auto context_id = argument<std::string>(call, "contextId");
  if (!context_id) return std::move(context_id).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  // Tested before the session is touched.
  if (!agents::valid_context_id(*context_id)) return failure_answer(call, agent_input_invalid);
  // Settings and plan catalogue are read in one go, so the page gets both or a failure.
  struct Read {
    agent_settings::AgentModelSettingsStatusV2 settings;
    norvane_application_api::client_access::AgentPlanCatalogViewV2 plans;
  };
  return answer_of(call, frame.unrecorded_read<agents::TrialAgentModel>(
                             call.window_label,
                             [&context_id](const norvane_client_core::Client& client) -> Result<Read> {
                               // The page names a context and nothing else, hence no native
                               // target.
                               auto settings =
                                   read_model_status(client, model_status_request(*context_id, std::nullopt));
                               if (!settings) return std::unexpected(std::move(settings).error());
                               // Settings for another context must not be shown as this one's. The
                               // test stands before the plan catalogue is read, so a mismatch
                               // costs no further call.
                               if (settings->context_id != *context_id) {
                                 return std::unexpected(
                                     DesktopFailure::from(agent_settings::agent_status_unavailable_code));
                               }
                               auto plans = read_plan_catalog(client);
                               if (!plans) return std::unexpected(std::move(plans).error());
                               return Read{std::move(*settings), std::move(*plans)};
                             },
                             [](ProductSession& product_session, const ClientServiceStatusV1&, Read read) {
                               return agents::TrialAgentModel{std::move(read.settings), std::move(read.plans),
                                                              trusted_authority(product_session)};
                             }));
}

bridge::Answer trial_setup_snapshot(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_read<TrialSetupSnapshotV1>(
      frame, call,
      [](const norvane_client_core::Client& client) {
        return session::query<TrialSetupSnapshotV1>(client, "GetTrialSetupSnapshotV1",
                                                    norvane_client_core::ClientEmptyRequestV1{});
      },
      // The schema is judged only once the read stands, so a moved daemon is told first.
      [](ProductSession&, const ClientServiceStatusV1&,
         TrialSetupSnapshotV1 read) -> Result<TrialSetupSnapshotV1> {
        // This builder returns a Result, unlike the others here, because it can still turn a
        // finished read into a failure.
        if (!read.has_expected_schema()) {
          return std::unexpected(
              DesktopFailure::from(norvane_product_session::failure::response_data_invalid));
        }
        return read;
      });
}

void bind_agent_home_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  // The strings are the names the page calls by, so a changed name must change there too. A
  // function listed here has to take the frame and the call and return an Answer.
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"check_agent_authentication", &check_agent_authentication},
      {"check_agent_live", &check_agent_live},
      {"agent_home_summary", &agent_home_summary},
      {"agent_model_associations", &agent_model_associations},
      {"trial_agent_choices", &trial_agent_choices},
      {"trial_agent_model", &trial_agent_model},
      {"trial_setup_snapshot", &trial_setup_snapshot},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
