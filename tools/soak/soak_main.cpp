// The soak run: the real desktop, with the stand-in as its daemon, driven from its page through the bridge
// with a seeded mix of calls while the daemon is slowed, made to refuse, killed and recovered, and the web
// process is killed and its page loaded again. It ends with one summary line and fails on any lost answer,
// answer of the wrong form, change applied without an accept, secret in a file, unreadable log line,
// growth of memory or descriptors, or crash.
#include <gtk/gtk.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/client_core/client.hpp"
#include "norvane/desktop/bootstrap/authority.hpp"
#include "norvane/desktop/bootstrap/startup_progress.hpp"
#include "norvane/desktop/bridge/context.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/run.hpp"
#include "norvane/product_session/session.hpp"
#include "norvane/product_session/web_confirmation.hpp"
#include "soak_checks.hpp"
#include "window_test_support.hpp"

namespace norvane_desktop::bridge {
const std::chrono::seconds window_test::default_wait{10};
}

namespace norvane_soak {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using norvane_desktop::Application;
using norvane_desktop::bridge::main_window_label;
namespace window_test = norvane_desktop::bridge::window_test;

// A command waits on the daemon for at most a call's timeout, a few calls in a row; one that asks for a
// confirmation waits for the answer first; a recovery may start the daemon afresh.
constexpr auto call_limit = 2 * norvane_client_core::call_timeout + 15s;
constexpr auto confirmation_limit = norvane_product_session::web_confirmation::answer_window + call_limit;
constexpr auto recovery_limit = norvane_desktop::bootstrap::startup_progress::first_frame_budget + 30s;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitized = true;
#else
constexpr bool address_sanitized = false;
#endif

// Calls in flight from the random mix at once.
constexpr std::size_t mix_width = 6;

// The page's side: each call's answer is kept until the run takes it. Installed again after a reload.
constexpr std::string_view install_script = R"JS((() => {
  if (window.__soak) return true;
  const soak = { done: [] };
  soak.run = (id, command, args, keep) => {
    // A page still loading has no bridge yet: the call is not made, and says so.
    if (typeof window.__NORVANE__?.invoke !== 'function') { soak.done.push([id, false, { unsent: true }]); return; }
    let promise;
    try { promise = window.__NORVANE__.invoke(command, args); } catch (thrown) { promise = Promise.reject(thrown); }
    promise.then(
      (value) => { soak.done.push([id, true, keep ? (value ?? null) : null]); },
      (value) => { soak.done.push([id, false, value instanceof Error ? { thrown: String(value) } : (value ?? null)]); });
  };
  soak.take = () => { const out = soak.done; soak.done = []; return out; };
  Object.defineProperty(window, '__soak', { value: soak });
  return true;
})())JS";

struct Settings {
  double minutes = 1.0;
  std::uint64_t seed = 0;
};

std::optional<Settings> parse_settings(int argc, char** argv) {
  Settings settings;
  settings.seed = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count()) % 1000000007ULL;
  for (int index = 1; index < argc; ++index) {
    const std::string_view flag = argv[index];
    const char* value = index + 1 < argc ? argv[index + 1] : nullptr;
    if (flag == "--minutes" && value != nullptr) {
      char* end = nullptr;
      settings.minutes = std::strtod(value, &end);
      if (end == value || *end != '\0' || !(settings.minutes > 0)) return std::nullopt;
      ++index;
    } else if (flag == "--seed" && value != nullptr) {
      const std::string_view text = value;
      if (std::from_chars(text.data(), text.data() + text.size(), settings.seed).ec != std::errc())
        return std::nullopt;
      ++index;
    } else {
      return std::nullopt;
    }
  }
  return settings;
}

enum class Lane { mix, confirmation, snapshot, resolve, recovery };
enum class Decision { accept, decline, expire };
enum class Fault { daemon_killed, daemon_slow, daemon_refusing, web_process_killed, web_process_stopped };

std::string_view fault_name(Fault fault) {
  switch (fault) {
    case Fault::daemon_killed:
      return "daemon_killed";
    case Fault::daemon_slow:
      return "daemon_slow";
    case Fault::daemon_refusing:
      return "daemon_refusing";
    case Fault::web_process_killed:
      return "web_process_killed";
    case Fault::web_process_stopped:
      return "web_process_stopped";
  }
  return "unknown";
}

struct InFlight {
  PlannedCall call;
  Lane lane = Lane::mix;
  Clock::time_point sent;
  Clock::duration limit{};
};

struct Tally {
  std::size_t sent = 0;
  std::size_t answered = 0;
  std::size_t succeeded = 0;
  std::size_t abandoned = 0;  // in the page when its web process was killed
  std::size_t unsent = 0;     // asked of a page that had no bridge yet
  std::map<std::string, std::size_t> faults;
  std::size_t accepted = 0;
  std::size_t declined = 0;
  std::size_t expired = 0;
  std::size_t hangs = 0;
  std::size_t wrong_forms = 0;
  std::size_t applied_without_accept = 0;
  std::map<std::string, std::size_t> recoveries;  // by outcome
  std::size_t restarts = 0;
  std::size_t recoveries_misreported = 0;
  std::size_t page_not_back = 0;
  std::size_t secret_lines = 0;
  std::size_t invalid_log_lines = 0;
  std::size_t log_lines = 0;
};

class Soak {
 public:
  Soak(Settings settings, std::filesystem::path base)
      : settings_(settings),
        base_(std::move(base)),
        mix_(settings.seed, "soak-secret-" + std::to_string(settings.seed) + "-a7f3c91e"),
        secret_("soak-secret-" + std::to_string(settings.seed) + "-a7f3c91e"),
        fault_random_(settings.seed ^ 0x5eed'f417'0000'0000ULL) {}

  int run() {
    request_log_ = base_ / "requests.log";
    state_file_ = base_ / "standin-state.json";
    write_state("{}");
    ::setenv("NORVANE_STANDIN_REQUEST_LOG", request_log_.c_str(), 1);
    ::setenv("NORVANE_STANDIN_JOURNAL", (base_ / "journal.log").c_str(), 1);
    ::setenv("NORVANE_STANDIN_STATE_FILE", state_file_.c_str(), 1);

    if (!open_desktop()) return finish("the desktop never became ready");

    initial_ = sample_resources();
    const auto total =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings_.minutes * 60));
    start_ = Clock::now();
    end_ = start_ + total;
    // A fifth of the run, at least ten seconds, fills the caches before memory counts.
    warm_at_ = start_ + std::max<Clock::duration>(total / 5, 10s);
    const auto fault_period = std::clamp<Clock::duration>(total / 6, 8s, 20s);
    // Every half minute, and more often in a short run, so that its line through the commands has points
    // enough.
    memory_period_ = std::clamp<Clock::duration>(total / 8, 5s, 30s);
    next_fault_ = start_ + fault_period;

    while (Clock::now() < end_) {
      step();
      if (!warm_ && Clock::now() >= warm_at_) {
        warm_ = sample_resources();
        record_memory(*warm_);
      }
      if (warm_ && Clock::now() >= next_memory_sample_) record_memory(sample_resources());
      if (restart_pending_) restart_desktop();
      if (Clock::now() >= next_fault_) {
        inject(next_fault());
        next_fault_ = Clock::now() + fault_period;
      }
    }
    // The end: nothing new is sent; whatever is in flight must still be answered within its limit.
    draining_ = true;
    while (!in_flight_.empty()) step();
    if (restart_pending_) restart_desktop();
    if (!warm_) warm_ = sample_resources();
    end_resources_ = sample_resources();
    record_memory(end_resources_);
    check_files();
    return finish({});
  }

 private:
  // One round: answers taken, the lanes fed, hangs found.
  void step() {
    window_test::pump_until([] { return false; }, 20ms);
    take_answers();
    const auto now = Clock::now();
    for (auto it = in_flight_.begin(); it != in_flight_.end();) {
      if (now - it->second.sent > it->second.limit) {
        ++tally_.hangs;
        std::fprintf(stderr, "soak: %s (%s) unanswered after %llds\n", it->second.call.command.c_str(),
                     std::string(form_name(it->second.call.form)).c_str(),
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::seconds>(now - it->second.sent).count()));
        if (it->second.lane != Lane::mix) reset_lanes();
        it = in_flight_.erase(it);
      } else {
        ++it;
      }
    }
    if (draining_) return;
    feed_confirmation_lane();
    std::string batch;
    while (mix_in_flight_ < mix_width) {
      batch += send_script(mix_.next(), Lane::mix, call_limit);
      ++mix_in_flight_;
    }
    if (!batch.empty()) run_script(batch);
  }

  // The script that sends one call; the call is tracked from here on.
  std::string send_script(PlannedCall call, Lane lane, Clock::duration limit, bool keep = false) {
    const std::uint64_t id = next_id_++;
    std::string script = "window.__soak.run(" + std::to_string(id) + ", " +
                         boost::json::serialize(boost::json::value(call.command)) + ", " + call.arguments +
                         ", " + (keep ? "true" : "false") + ");\n";
    in_flight_.emplace(id, InFlight{std::move(call), lane, Clock::now(), limit});
    ++tally_.sent;
    return script;
  }

  void send(PlannedCall call, Lane lane, Clock::duration limit, bool keep = false) {
    run_script(send_script(std::move(call), lane, limit, keep));
  }

  void run_script(const std::string& script) {
    window_test::evaluate(shell(), main_window_label, std::string(install_script) + ";\n" + script + "null");
  }

  static PlannedCall named(std::string_view command, std::string arguments) {
    return PlannedCall{std::string(command), std::move(arguments), ArgumentForm::valid,
                       norvane_desktop::bridge::find_command(command)};
  }

  void take_answers() {
    const auto taken = window_test::evaluate(shell(), main_window_label,
                                             std::string(install_script) + " && window.__soak.take()");
    if (!taken) return;
    auto parsed = boost::json::parse(*taken);
    if (!parsed.is_array()) return;
    for (const auto& entry : parsed.as_array()) {
      const auto& row = entry.as_array();
      const auto id = row.at(0).to_number<std::uint64_t>();
      auto found = in_flight_.find(id);
      if (found == in_flight_.end()) continue;
      InFlight flight = std::move(found->second);
      in_flight_.erase(found);
      const bool ok = row.at(1).as_bool();
      if (!ok && row.at(2).is_object() && row.at(2).as_object().contains("unsent")) {
        ++tally_.unsent;
        answered(flight, false, nullptr);
        continue;
      }
      ++tally_.answered;
      if (ok) ++tally_.succeeded;
      if (!ok && !failure_has_command_form(flight.call.spec, row.at(2))) {
        ++tally_.wrong_forms;
        std::fprintf(stderr, "soak: %s (%s) failed with %s\n", flight.call.command.c_str(),
                     std::string(form_name(flight.call.form)).c_str(),
                     boost::json::serialize(row.at(2)).c_str());
      }
      answered(flight, ok, row.at(2));
    }
  }

  void answered(const InFlight& flight, bool ok, const boost::json::value& value) {
    switch (flight.lane) {
      case Lane::mix:
        --mix_in_flight_;
        break;
      case Lane::snapshot:
        snapshot_answered(ok, value);
        break;
      case Lane::resolve:
        break;
      case Lane::confirmation:
        confirmation_answered(flight, ok, value);
        break;
      case Lane::recovery:
        recovery_answered(ok, value);
        break;
    }
  }

  // The confirmation lane: one change at a time that asks for the page's consent, answered by accepting,
  // declining or leaving it to expire.
  void feed_confirmation_lane() {
    const auto now = Clock::now();
    if (!gated_ && now >= next_gated_ && end_ - now > 5s) {
      gated_ = true;
      prompt_seen_ = false;
      // Expiry takes a minute: chosen only when the run has that long left.
      const std::size_t choices =
          end_ - now > norvane_product_session::web_confirmation::answer_window + 10s ? 3 : 2;
      decision_ = static_cast<Decision>(mix_.below(choices));
      // Each restore names a restore point of its own, so that its apply is told from any other's in the
      // daemon's request log, whatever order they arrive in.
      restore_point_ = "rp-soak-" + std::to_string(next_id_);
      log_offset_ = std::filesystem::exists(request_log_) ? std::filesystem::file_size(request_log_) : 0;
      send(mix_.below(2) == 0
               ? named("preview_agent_settings",
                       R"({input: {language: 'en', spec: {schema_version: {major: 2, minor: 0}, context_id: )"
                       R"('ctx-claude', model: {intent: 'restore', restore_point_ref: ')" +
                           restore_point_ +
                           R"('}, collaboration: {intent: 'keep'}, access_token: {intent: 'keep'}}}})")
               : named("check_agent_live",
                       R"({input: {agent_id: 'agent_claude_default', language: 'en', scope: 'live', target: )"
                       R"({context_id: 'ctx-claude', surface: 'claude_cli', expected_applied_revision: 12, )"
                       R"(client_model_ids: ['model-a', 'model-b']}}})"),
           Lane::confirmation, confirmation_limit, true);
    }
    if (gated_ && !prompt_seen_ && !snapshot_in_flight_ && now >= next_snapshot_) {
      snapshot_in_flight_ = true;
      next_snapshot_ = now + 200ms;
      send(named("web_confirmation_snapshot", "{}"), Lane::snapshot, call_limit, true);
    }
  }

  void snapshot_answered(bool ok, const boost::json::value& value) {
    snapshot_in_flight_ = false;
    if (!ok || !gated_ || prompt_seen_ || !value.is_object()) return;
    const auto* id = value.as_object().if_contains("confirmation_id");
    if (id == nullptr || !id->is_string()) return;
    prompt_seen_ = true;
    if (decision_ == Decision::expire) {
      ++tally_.expired;
      return;
    }
    const bool accept = decision_ == Decision::accept;
    ++(accept ? tally_.accepted : tally_.declined);
    send(named("resolve_web_confirmation", "{input: {confirmation_id: " + boost::json::serialize(*id) +
                                               ", accepted: " + (accept ? "true" : "false") + "}}"),
         Lane::resolve, call_limit);
  }

  void confirmation_answered(const InFlight& flight, bool ok, const boost::json::value& value) {
    gated_ = false;
    next_gated_ = Clock::now() + std::chrono::milliseconds(200 + mix_.below(800));
    if (!prompt_seen_ || decision_ == Decision::accept) return;
    // Declined or left to expire: nothing may have been applied.
    bool applied = false;
    if (ok && flight.call.command == "check_agent_live" && value.is_object()) {
      const auto& object = value.as_object();
      const auto* call_count = object.if_contains("call_count");
      applied = object.if_contains("accepted") == nullptr || object.at("accepted") != false ||
                object.if_contains("model_call") == nullptr || object.at("model_call") != false ||
                (call_count != nullptr && *call_count != 0);
    }
    if (flight.call.command == "preview_agent_settings") {
      // Its apply may still be on its way: the daemon's log is read a moment later.
      window_test::pump_until([] { return false; }, 300ms);
      std::ifstream log(request_log_, std::ios::binary);
      log.seekg(static_cast<std::streamoff>(log_offset_));
      std::string line;
      const std::string point = "\"" + restore_point_ + "\"";
      while (std::getline(log, line)) {
        applied =
            applied || (line.find(R"("operation_id":"ApplyAgentConnectionRestore")") != std::string::npos &&
                        line.find(point) != std::string::npos);
      }
    }
    if (applied) {
      ++tally_.applied_without_accept;
      std::fprintf(stderr, "soak: %s applied without an accept: %s\n", flight.call.command.c_str(),
                   boost::json::serialize(value).c_str());
    }
  }

  // A lost page or a hung lane: the lanes start afresh.
  void reset_lanes() {
    gated_ = false;
    snapshot_in_flight_ = false;
    next_gated_ = Clock::now() + 1s;
  }

  Fault next_fault() {
    if (fault_order_.empty()) {
      fault_order_ = {Fault::daemon_killed, Fault::daemon_slow, Fault::daemon_refusing,
                      Fault::web_process_killed, Fault::web_process_stopped};
      std::shuffle(fault_order_.begin(), fault_order_.end(), fault_random_);
    }
    const Fault fault = fault_order_.back();
    fault_order_.pop_back();
    return fault;
  }

  void write_state(const std::string& text) {
    std::ofstream out(state_file_, std::ios::binary | std::ios::trunc);
    out << text;
  }

  // The daemon's state for the next start: slow answers, or refusals of the reads the page polls.
  std::string state_for(Fault fault) {
    constexpr std::string_view reads[] = {
        "GetClientServiceStatus", "ListAgentPlanCatalog",     "GetComputeV3",
        "ListComputeV3",          "GetAgentConnectionStatus", "GetModelFeedStatus"};
    boost::json::object state;
    if (fault == Fault::daemon_slow) {
      boost::json::object delays;
      for (std::string_view read : reads)
        delays[read] = std::uniform_int_distribution<int>(200, 2500)(fault_random_);
      state["delays"] = std::move(delays);
    }
    if (fault == Fault::daemon_refusing) {
      const auto refusal = boost::json::parse(
          R"({"status":"unavailable","error":{"code":"SERVICE_UNAVAILABLE","category":"unavailable",)"
          R"("message_key":"soak.refused","retryable":true,"details_schema":"none"}})");
      boost::json::object replies;
      for (std::string_view read : reads) {
        boost::json::array queue;
        for (std::size_t n = 0; n < 20; ++n) queue.push_back(refusal);
        replies[read] = std::move(queue);
      }
      state["replies"] = std::move(replies);
    }
    return boost::json::serialize(state);
  }

  void inject(Fault fault) {
    ++tally_.faults[std::string(fault_name(fault))];
    std::fprintf(stderr, "soak: %llds: %s\n",
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start_).count()),
                 std::string(fault_name(fault)).c_str());
    if (fault == Fault::web_process_killed) {
      kill_web_process();
      return;
    }
    if (fault == Fault::web_process_stopped) {
      stop_web_process();
      return;
    }
    write_state(state_for(fault));
    const auto daemons = window_test::children_named("norvaned");
    for (pid_t daemon : daemons) ::kill(daemon, SIGKILL);
    // Asked once the daemon is surely gone, so that its answer can be judged: reaped by the desktop, not
    // merely a zombie, whose other threads may still be ending and which no wait can collect yet. A busy
    // machine may take a while to end it.
    const bool gone = window_test::pump_until(
        [&] {
          return std::ranges::none_of(daemons, [](pid_t daemon) {
            return std::filesystem::exists("/proc/" + std::to_string(daemon));
          });
        },
        30s);
    std::string killed;
    for (pid_t daemon : daemons) killed += " " + std::to_string(daemon);
    std::fprintf(stderr, "soak: daemons killed:%s%s\n", killed.c_str(),
                 gone ? "" : ", not yet reaped after 30s");
    recovering_ = true;
    send(named("recover_native_connection", "{}"), Lane::recovery, recovery_limit, true);
  }

  void recovery_answered(bool ok, const boost::json::value& value) {
    recovering_ = false;
    std::string outcome = "ok";
    if (!ok) {
      const auto* object = value.if_object();
      const auto* code = object ? object->if_contains("code") : nullptr;
      outcome = value.is_string()                      ? std::string(value.get_string())
                : code != nullptr && code->is_string() ? std::string(code->get_string())
                                                       : boost::json::serialize(value);
    }
    ++tally_.recoveries[outcome];
    // With the daemon gone there is nothing to recover: an answer that says all is well is wrong.
    if (ok || outcome == "AUTHORITY_RECOVERY_NOT_NEEDED") {
      ++tally_.recoveries_misreported;
      std::fprintf(stderr, "soak: the recovery of a killed daemon answered %s\n", outcome.c_str());
      {
        auto& slot = *application_->state().session;
        if (auto lock = norvane_desktop::lifecycle::startup::SlotLock::try_take(slot); lock && slot.session) {
          if (auto* product = slot.session->product_session()) {
            if (auto access = norvane_desktop::bootstrap::authority::resident(*product->authority)) {
              const auto& resident = access->resident();
              std::fprintf(stderr, "soak: the session's daemon: %d\n",
                           resident.owned ? static_cast<int>(resident.owned->process) : -1);
            }
          }
        } else {
          std::fprintf(stderr, "soak: the session is busy\n");
        }
      }
    }
    // The recovery finishes an exchange with a daemon that still runs; a daemon that is gone needs the
    // desktop started again, as its snapshot then says.
    restart_pending_ = true;
  }

  // The memory after warm-up, every `memory_period_`, for its growth per minute and per command. Each sample
  // is printed too, with what the allocator holds and the restarts so far, so that a creep can be told apart
  // after the run.
  void record_memory(const Resources& resources) {
    const std::chrono::duration<double, std::ratio<60>> since_start = Clock::now() - start_;
    memory_.push_back({since_start.count(), resources.anonymous_kb, tally_.restarts, resources.allocated_kb, tally_.sent});
    std::fprintf(stderr,
                 "soak: %.1f min: anonymous %llu KiB, allocated %llu KiB, %zu restarts, %zu commands\n",
                 since_start.count(), static_cast<unsigned long long>(resources.anonymous_kb),
                 static_cast<unsigned long long>(resources.allocated_kb), tally_.restarts, tally_.sent);
    next_memory_sample_ = Clock::now() + memory_period_;
  }

  // The desktop ended and started again, as its user does when the daemon is gone: the daemon is spawned
  // afresh and reads its state for the next phase.
  void restart_desktop() {
    restart_pending_ = false;
    ++tally_.restarts;
    abandon_in_flight();
    application_->request_exit(0);
    application_->run();
    application_.reset();
    if (!open_desktop()) {
      ++tally_.page_not_back;
      std::fprintf(stderr, "soak: the desktop did not come back after a restart\n");
    }
  }

  bool open_desktop() {
    application_ = Application::create(
        {.resident_start = [](norvane_desktop::lifecycle::startup::StartArguments& arguments) {
          return norvane_desktop::bootstrap::resident_session::start_with_daemon(arguments,
                                                                              NORVANE_STANDIN_PATH);
        }});
    return wait_for_page(60s) && wait_until_ready();
  }

  // The calls the page held are gone with it; the desktop's side still ends them.
  void abandon_in_flight() {
    tally_.abandoned += in_flight_.size();
    in_flight_.clear();
    mix_in_flight_ = 0;
    if (recovering_) restart_pending_ = true;
    recovering_ = false;
    reset_lanes();
  }

  void kill_web_process() {
    const auto processes = window_test::children_named("WebKitWebProces");
    for (pid_t process : processes) ::kill(process, SIGKILL);
    abandon_in_flight();
    if (!wait_for_page(20s)) {
      ++tally_.page_not_back;
      std::fprintf(stderr, "soak: the page did not come back after its web process was killed\n");
    }
  }

  // Stopped for longer than the engine keeps the context it makes this process's script values in once no
  // message comes, as memory pressure or a busy machine can stall it; the calls in flight are answered once
  // it goes on, later than the soak waits for them, so they count as abandoned. The page must still answer.
  void stop_web_process() {
    const auto processes = window_test::children_named("WebKitWebProces");
    for (pid_t process : processes) ::kill(process, SIGSTOP);
    abandon_in_flight();
    window_test::pump_until([] { return false; }, 12s);
    for (pid_t process : processes) ::kill(process, SIGCONT);
    if (!wait_for_page(20s)) {
      ++tally_.page_not_back;
      std::fprintf(stderr, "soak: the page did not answer again after its web process was stopped\n");
    }
  }

  bool wait_for_page(Clock::duration limit) {
    return window_test::pump_until(
        [&] {
          return shell().page_loaded(main_window_label) &&
                 window_test::evaluate(shell(), main_window_label,
                                       "typeof window.__NORVANE__?.invoke === 'function'") == "true";
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(limit));
  }

  // Whether the start has not failed. While any command holds the session the start-up report reads as
  // still starting, so a start that keeps reading so is taken as running: the calls that follow wait for it,
  // and a start that never ends shows as their hangs.
  bool wait_until_ready() {
    const std::string ask =
        "window.__ready = null; window.__NORVANE__.invoke('startup_status').then((v) => { window.__ready = "
        "v ?? null; }, (v) => { window.__ready = {failed: v ?? null}; });\n";
    run_script(ask);
    const auto deadline = Clock::now() + 15s;
    while (Clock::now() < deadline) {
      window_test::pump_until([] { return false; }, 100ms);
      const auto answer = window_test::evaluate(shell(), main_window_label, "window.__ready");
      if (!answer || *answer == "null") continue;
      const auto report = boost::json::parse(*answer);
      const auto* object = report.if_object();
      const auto* state = object ? object->if_contains("state") : nullptr;
      if (state != nullptr && *state == "ready") return true;
      if (state == nullptr || *state != "starting") {
        std::fprintf(stderr, "soak: the start ended with %s\n", answer->c_str());
        return false;
      }
      run_script(ask);
    }
    return true;
  }

  // Every file the run left: no secret in any line, and every diagnostic log line a record.
  void check_files() {
    for (const auto& file : files_under(base_)) {
      const std::string text = read_file(file);
      const std::size_t holding = lines_holding(text, secret_);
      if (holding > 0)
        std::fprintf(stderr, "soak: %s holds the secret in %zu lines\n", file.c_str(), holding);
      tally_.secret_lines += holding;
    }
    const auto diagnostics =
        base_ / "data" / std::string(norvane_desktop::bridge::identifier) / "diagnostics";
    for (const auto& file : files_under(diagnostics)) {
      if (file.extension() != ".jsonl") continue;
      const std::string text = read_file(file);
      tally_.log_lines += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
      const std::size_t invalid = invalid_record_lines(text);
      if (invalid > 0)
        std::fprintf(stderr, "soak: %s has %zu lines that are no record\n", file.c_str(), invalid);
      tally_.invalid_log_lines += invalid;
    }
  }

  int finish(const std::string& stopped) {
    if (application_) {
      application_->request_exit(0);
      application_->run();
      application_.reset();
    }
    const Resources warm = warm_.value_or(initial_);
    Resources judged_end = end_resources_;
    // Under the address sanitizer its quarantine and shadow memory grow on their own: only descriptors count.
    if (address_sanitized) judged_end.anonymous_kb = warm.anonymous_kb;
    // Under the address sanitizer the anonymous memory is not judged at all; what the allocator holds is, in
    // every build, against the commands sent.
    const bool flat = stays_flat(warm, judged_end) && (address_sanitized || grows_slowly(memory_)) &&
                      allocation_keeps_level(memory_);
    const auto growth = growth_kb_per_minute(memory_);
    const std::string growth_text = growth ? std::to_string(static_cast<long long>(*growth)) : std::string("none");
    const auto per_command = allocated_bytes_per_command(memory_);
    const std::string per_command_text =
        per_command ? std::to_string(static_cast<long long>(*per_command)) : std::string("none");
    const bool passed = stopped.empty() && tally_.hangs == 0 && tally_.wrong_forms == 0 &&
                        tally_.applied_without_accept == 0 && tally_.recoveries_misreported == 0 &&
                        tally_.page_not_back == 0 && tally_.secret_lines == 0 &&
                        tally_.invalid_log_lines == 0 && tally_.log_lines > 0 && flat;
    const auto listed = [](const std::map<std::string, std::size_t>& counts) {
      std::string out;
      for (const auto& [name, count] : counts)
        out += (out.empty() ? "" : ",") + name + ":" + std::to_string(count);
      return out.empty() ? std::string("none") : out;
    };
    const std::string faults = listed(tally_.faults);
    const std::string recoveries = listed(tally_.recoveries);
    std::printf(
        "soak %s seed=%llu minutes=%g commands=%zu answered=%zu succeeded=%zu abandoned=%zu unsent=%zu "
        "faults=%s "
        "confirmations=accepted:%zu,declined:%zu,expired:%zu hangs=%zu wrong_forms=%zu "
        "applied_without_accept=%zu "
        "recoveries=%s restarts=%zu page_not_back=%zu secret_lines=%zu log_lines=%zu invalid_log_lines=%zu "
        "anonymous_kb=%llu/%llu/%llu anonymous_kb_per_minute_less_rebuilds=%s allocated_kb=%llu/%llu/%llu "
        "allocated_bytes_per_command_less_rebuilds=%s descriptors=%zu/%zu/%zu%s%s\n",
        passed ? "passed" : "FAILED", static_cast<unsigned long long>(settings_.seed), settings_.minutes,
        tally_.sent, tally_.answered, tally_.succeeded, tally_.abandoned, tally_.unsent, faults.c_str(),
        tally_.accepted, tally_.declined, tally_.expired, tally_.hangs, tally_.wrong_forms,
        tally_.applied_without_accept, recoveries.c_str(), tally_.restarts, tally_.page_not_back,
        tally_.secret_lines, tally_.log_lines, tally_.invalid_log_lines,
        static_cast<unsigned long long>(initial_.anonymous_kb),
        static_cast<unsigned long long>(warm.anonymous_kb),
        static_cast<unsigned long long>(end_resources_.anonymous_kb), growth_text.c_str(),
        static_cast<unsigned long long>(initial_.allocated_kb),
        static_cast<unsigned long long>(warm.allocated_kb),
        static_cast<unsigned long long>(end_resources_.allocated_kb), per_command_text.c_str(), initial_.descriptors,
        warm.descriptors,
        end_resources_.descriptors, stopped.empty() ? "" : " stopped=", stopped.c_str());
    if (!passed) {
      std::printf("soak: replay with scripts/soak --minutes %g --seed %llu\n", settings_.minutes,
                  static_cast<unsigned long long>(settings_.seed));
    }
    std::fflush(stdout);
    return passed ? 0 : 1;
  }

  norvane_desktop::bridge::Shell& shell() { return application_->shell(); }

  Settings settings_;
  std::filesystem::path base_;
  Mix mix_;
  std::string secret_;
  std::filesystem::path request_log_;
  std::filesystem::path state_file_;
  std::unique_ptr<Application> application_;
  Tally tally_;
  std::map<std::uint64_t, InFlight> in_flight_;
  std::uint64_t next_id_ = 1;
  std::size_t mix_in_flight_ = 0;
  bool draining_ = false;
  Clock::time_point start_, end_, warm_at_, next_fault_;
  Resources initial_, end_resources_;
  std::optional<Resources> warm_;
  std::vector<MemorySample> memory_;
  Clock::time_point next_memory_sample_{};
  Clock::duration memory_period_{};
  // Its own stream, so that a seed always gives the same faults in the same order, whatever the timing.
  std::mt19937_64 fault_random_;
  std::vector<Fault> fault_order_;
  // The confirmation lane.
  bool gated_ = false;
  std::string restore_point_;
  std::uintmax_t log_offset_ = 0;
  bool prompt_seen_ = false;
  bool snapshot_in_flight_ = false;
  Decision decision_ = Decision::accept;
  Clock::time_point next_gated_{}, next_snapshot_{};
  // The recovery after a daemon fault, and the restart that follows it.
  bool recovering_ = false;
  bool restart_pending_ = false;
};

// HOME and the XDG folders in a fresh folder of the run's own, so that nothing of the machine's own
// installation is found. Kept short: the daemon's sockets lie under it.
std::optional<std::filesystem::path> private_home() {
  std::string pattern = "/tmp/ns-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  const std::filesystem::path base = pattern;
  for (const auto& [variable, name] : {std::pair{"HOME", "home"},
                                       {"XDG_DATA_HOME", "data"},
                                       {"XDG_RUNTIME_DIR", "run"},
                                       {"XDG_CONFIG_HOME", "config"},
                                       {"XDG_STATE_HOME", "state"}}) {
    const auto path = base / name;
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    ::setenv(variable, path.c_str(), 1);
  }
  return base;
}

}  // namespace
}  // namespace norvane_soak

int main(int argc, char** argv) {
  const auto settings = norvane_soak::parse_settings(argc, argv);
  if (!settings) {
    std::fprintf(stderr, "usage: norvane_soak [--minutes N] [--seed S]\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  const auto base = norvane_soak::private_home();
  if (!base) {
    std::fprintf(stderr, "soak: no private folder\n");
    return 2;
  }
  std::fprintf(stderr, "soak: seed %llu, %g minutes, files in %s\n",
               static_cast<unsigned long long>(settings->seed), settings->minutes, base->c_str());
  const int status = norvane_soak::Soak(*settings, *base).run();
  std::error_code ignored;
  if (status == 0) std::filesystem::remove_all(*base, ignored);
  return status;
}
