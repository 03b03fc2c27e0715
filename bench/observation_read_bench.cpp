// One "observation_read" through the dispatcher (two status reads, one grant registered over the protected
// channel, one protected read) against a stand-in resident the desktop spawned and owns, beside one plain
// control call to the same stand-in in the same run. Each reports the median of its single calls as
// "median_us".

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/commands/observation_commands.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/product_session/commands/read_context.hpp"

namespace {

namespace bootstrap = norvane_desktop::bootstrap;
namespace bridge = norvane_desktop::bridge;
namespace startup = norvane_desktop::lifecycle::startup;
namespace protocol = norvane_application_api::protocol;
using Clock = std::chrono::steady_clock;

std::filesystem::path make_directory() {
  char pattern[] = "/tmp/norvane-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) std::abort();
  return pattern;
}

// The desktop's session over a stand-in it spawned, with the observation commands bound, for the whole run.
struct Desktop {
  Desktop() {
    ::setenv("HOME", home.c_str(), 1);
    startup::StartArguments arguments;
    arguments.root = home / "ai.norvane.desktop";
    state = startup::start_session(
        std::move(arguments),
        [](startup::StartArguments& start_arguments) -> startup::StartResult {
          auto resident = norvane_desktop::bootstrap::open_resident(
              *start_arguments.root, NORVANE_STANDIN_PATH, start_arguments.exit_requested,
              norvane_desktop::native_diagnostics::NativeDiagnostics{}, std::nullopt);
          if (!resident) return std::unexpected(resident.error());
          return bootstrap::resident_session::session_from_resident(std::move(*resident));
        },
        [](std::function<void()> task) { task(); });
    frame = norvane_desktop::commands::CommandFrame::create(
        state, norvane_desktop::commands::WindowAccess{
                   .visibility = [](std::string_view) -> std::optional<bool> { return true; }, .emit = {}});
    dispatcher = std::make_unique<bridge::Dispatcher>([](std::function<void()> task) { task(); });
    norvane_desktop::commands::bind_observation_commands(*dispatcher, frame);
    auto copy = norvane_product_session::commands::read_context::copy_session(frame->scope());
    if (!copy) std::abort();
    client.emplace(std::move(copy->client));
  }
  ~Desktop() {
    client.reset();
    dispatcher.reset();
    frame.reset();
    state.reset();
    std::filesystem::remove_all(home);
  }

  bridge::Answer read(const boost::json::value& request) {
    std::promise<bridge::Answer> promise;
    auto answer = promise.get_future();
    bridge::Invocation invocation{
        "observation_read", {{"request", request}}, "main", [&promise](bridge::Answer answered) {
          promise.set_value(std::move(answered));
        }};
    if (!dispatcher->dispatch(invocation)) std::abort();
    return answer.get();
  }

  std::filesystem::path home = make_directory();
  std::shared_ptr<startup::DesktopState> state;
  std::shared_ptr<norvane_desktop::commands::CommandFrame> frame;
  std::unique_ptr<bridge::Dispatcher> dispatcher;
  std::optional<norvane_client_core::Client> client;
};

Desktop& desktop() {
  static Desktop instance;
  return instance;
}

void report_median(benchmark::State& state, std::vector<double>& microseconds) {
  if (microseconds.empty()) return;
  std::nth_element(microseconds.begin(), microseconds.begin() + microseconds.size() / 2, microseconds.end());
  state.counters["median_us"] = microseconds[microseconds.size() / 2];
}

// Times each read of `request`, ending the run at the first answer `good` refuses; the median in its counters.
template <class Session, class Request, class Good>
void time_reads(benchmark::State& state, Session& session, const Request& request, Good good,
                const char* failure) {
  std::vector<double> samples;
  for (auto _ : state) {
    auto started = Clock::now();
    auto answer = session.read(request);
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    if (!good(answer)) {
      state.SkipWithError(failure);
      break;
    }
    benchmark::DoNotOptimize(answer);
  }
  report_median(state, samples);
}

void BM_ObservationRead(benchmark::State& state) {
  auto& session = desktop();
  const auto request =
      norvane_domain::json::parse(
          R"({"schema":"norvane.observation.query/v2","intent":{"view":"sessions","query":{"from_ms":1,"to_ms":2,"limit":3}}})")
          .value();
  time_reads(state, session, request, [](const bridge::Answer& answer) { return answer.succeeded; }, "read failed");
}
BENCHMARK(BM_ObservationRead)->MinTime(2.0);

// A stand-in holding `rows` sessions, for its own desktop: the sessions list read at its longest.
Desktop& desktop_with_sessions(long rows) {
  struct StateFile {
    std::filesystem::path folder = make_directory();
    ~StateFile() { std::filesystem::remove_all(folder); }
  };
  static const StateFile held;
  static const std::filesystem::path state_file = [rows] {
    std::filesystem::path file = held.folder / "state.json";
    std::string items;
    for (long index = 0; index < rows; ++index) {
      if (index > 0) items += ',';
      const std::string number = std::to_string(index);
      items += R"({"session_id":"session-)" + number + R"(","title":"Session )" + number +
               R"(","agent_id":"agent_codex_default","native_model":"brook-2","last_activity_ms":)" +
               std::to_string(1765900000000LL - index * 60000LL) + "}";
    }
    std::ofstream(file) << R"({"follows_changes":true,"data":{"ListSessions":{"items":[)" << items << "]}}}";
    return file;
  }();
  static Desktop instance = [] {
    ::setenv("NORVANE_STANDIN_STATE_FILE", state_file.c_str(), 1);
    return Desktop();
  }();
  ::unsetenv("NORVANE_STANDIN_STATE_FILE");
  return instance;
}

// One read of the sessions list that answers with 19,950 of 20,000 sessions (about 3 MB): the cost each row
// of a long reply adds, from the stand-in's page to the answer's text.
void BM_ObservationReadLong(benchmark::State& state) {
  auto& session = desktop_with_sessions(20000);
  const auto request =
      norvane_domain::json::parse(
          R"({"schema":"norvane.observation.query/v2","intent":{"view":"sessions","query":{"from_ms":1,"to_ms":2,"limit":19950}}})")
          .value();
  time_reads(
      state, session, request,
      [](const bridge::Answer& answer) {
        return answer.succeeded && answer.written && answer.written->text().size() >= 19950 * 100;
      },
      "the long read failed");
}
BENCHMARK(BM_ObservationReadLong)->MinTime(2.0)->Unit(benchmark::kMillisecond);

// The plain control call of the client's own benchmark, to the same stand-in.
void BM_FullCall(benchmark::State& state) {
  auto& session = desktop();
  protocol::LocalControlWireRequestV2 request;
  request.request_id = std::string(60, '0') + "0001";
  request.operation_id = "Echo";
  request.payload = norvane_domain::json::Object{{"plan_id", "plan-0001"}, {"revision", 42}};
  std::vector<double> samples;
  for (auto _ : state) {
    auto started = Clock::now();
    auto reply = session.client->call_wire(request);
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
    if (!reply) state.SkipWithError("call failed");
    benchmark::DoNotOptimize(reply);
  }
  report_median(state, samples);
}
BENCHMARK(BM_FullCall)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
