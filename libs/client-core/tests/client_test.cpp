#include "norvane/client_core/client.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <unistd.h>

#include <latch>
#include <memory>

#include "captured_diagnostics.hpp"
#include "norvane/application_api/protocol/system_status.hpp"
#include "norvane/client_core/frame.hpp"
#include "standin_process.hpp"

namespace norvane_client_core {
namespace {

namespace protocol = norvane_application_api::protocol;
namespace control = norvane_diagnostics::event::control;
using norvane_diagnostics::error::EventErrorCode;
using protocol::FailureCode;
using protocol::SubmissionState;
using testing::StandinProcess;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

// For a stand-in or dispatcher that never answers; one that answers within a call gets the longer deadline.
constexpr std::chrono::milliseconds short_deadline = 300ms;
// The test with a stalled reply waits this out in full, so raising it lengthens the run by as
// much.
constexpr std::chrono::milliseconds answered_deadline = 3000ms;
const std::string first_request_id = testing::request_id("req-1");
const std::string hello_line = "hello norvane-desktop " + std::string(release_version);

// A null payload, the default, is replaced by {"n":1}, so a null can't be sent through this
// helper. The first test relies on that default when it expects {"n":1} echoed back. An empty
// object isn't null and goes out as it is.
LocalControlWireRequestV2 request(std::string operation = "Echo", norvane_domain::json::Value payload = {}) {
  LocalControlWireRequestV2 built;
  built.request_id = first_request_id;
  built.operation_id = std::move(operation);
  built.payload = payload.is_null() ? norvane_domain::json::Value(norvane_domain::json::Object{{"n", 1}}) : payload;
  return built;
}

// Works on its own copy, so one base request can serve with and without a grant. The kind matters:
// a desktop grant needs a known daemon pid, while an interactive_user grant lets
// PrepareDiscoveredModelConnection past its capability gate.
LocalControlWireRequestV2 with_grant(LocalControlWireRequestV2 built, protocol::PrincipalKind kind) {
  built.protected_grant = protocol::ProtectedClientGrantV2{kind, protocol::SecretText("capability-text")};
  return built;
}

// The pid is the process the client expects at the other end of the socket. With nullopt the
// client adopts whichever process serves there, and no pid is compared.
Client client_for(const StandinProcess& standin, std::optional<std::int32_t> pid) {
  return Client("norvane-desktop", LocalEndpoint(standin.socket_path(), pid));
}

Client client_for(const StandinProcess& standin) { return client_for(standin, standin.pid()); }

// Checks not_sent from the daemon's side: the journal gains a "request " line once a request was
// read, whatever the client claims. The trailing space keeps the match to that kind of line.
bool request_reached(const StandinProcess& standin) {
  for (const auto& line : standin.journal()) {
    if (line.starts_with("request ")) return true;
  }
  return false;
}

// Keeps the event of each record, in order, and drops the rest. A test that needs span ids or the
// encoded record has to read records() itself.
std::vector<norvane_diagnostics::event::DiagnosticEvent> events_of(const testing::CapturedDiagnostics& captured) {
  std::vector<norvane_diagnostics::event::DiagnosticEvent> events;
  for (auto& record : captured.records()) events.push_back(std::move(record.event));
  return events;
}

// (stage, ok, sent) of each stage event, in order.
std::vector<std::tuple<control::ControlStageKind, bool, bool>> stages_of(
    const std::vector<norvane_diagnostics::event::DiagnosticEvent>& events) {
  // Events of other kinds, the call end among them, are passed over, so an empty result means that
  // no stage was reported.
  std::vector<std::tuple<control::ControlStageKind, bool, bool>> stages;
  for (const auto& event : events) {
    if (const auto* stage = std::get_if<control::ControlStage>(&event)) {
      stages.emplace_back(stage->stage, stage->ok, stage->sent.value());
    }
  }
  return stages;
}

// Empty when the call reported no end. A second end fails the test, since a call may report at
// most one; the later one is then returned.
std::optional<control::ControlCallEnd> call_end_of(const std::vector<norvane_diagnostics::event::DiagnosticEvent>& events) {
  std::optional<control::ControlCallEnd> end;
  for (const auto& event : events) {
    if (const auto* found = std::get_if<control::ControlCallEnd>(&event)) {
      // A fatal ASSERT can't be used here, because GoogleTest allows it only in functions that
      // return void.
      EXPECT_FALSE(end) << "two call ends";
      end = *found;
    }
  }
  return end;
}

TEST(Client, CallReturnsTheDaemonsEnvelope) {
  StandinProcess standin;
  auto reply = client_for(standin).call_wire(request());
  ASSERT_TRUE(reply) << static_cast<int>(reply.error().code);
  EXPECT_EQ(reply->request_id, first_request_id);
  EXPECT_EQ(reply->status, protocol::MachineStatus::succeeded);
  EXPECT_EQ(norvane_domain::json::codec::to_compact(reply->data.value()), R"({"n":1})");
  // ElementsAre takes neither extra nor reordered lines, so this also proves that the call made a
  // single connection and sent its request once, after the hello.
  EXPECT_THAT(standin.journal(), ElementsAre("connection", hello_line, "request Echo " + first_request_id));
}

// Answers far longer than one read or one write of either side: the stand-in sends them in pieces as it
// writes them, the client reads them whole; the data comes back as it went, escapes and all.
TEST(Client, LongAnswersComeBackWhole) {
  // The same process serves all four payloads, each call through a new client, so a leftover from
  // one long answer would spoil the next.
  StandinProcess standin;
  // Each item carries a quote and a newline that JSON must escape, and a timestamp beyond 32 bits,
  // so escapes and wide integers are tested along with the length.
  const auto records = [](std::size_t count) {
    norvane_domain::json::Array items;
    for (std::size_t index = 0; index < count; ++index) {
      items.push_back(norvane_domain::json::Object{{"id", "item-" + std::to_string(index)},
                                                   {"note", "quote \" and\nline " + std::to_string(index)},
                                                   {"at", 1765900000000 - static_cast<std::int64_t>(index)}});
    }
    return norvane_domain::json::Value(std::move(items));
  };
  // The first two lengths lie on either side of 64 KiB, 65535 and 65536. The third places a quote
  // and a backslash deep inside a long string, after 300000 plain bytes. The last has many small
  // values instead of one large one, and comes to more than a megabyte.
  const norvane_domain::json::Value payloads[] = {
      norvane_domain::json::String(std::string(65535, 'a')),
      norvane_domain::json::String(std::string(65536, 'b')),
      norvane_domain::json::String(std::string(300000, 'c') + "\"\\" + std::string(70000, 'd')),
      records(20000),
  };
  for (const auto& payload : payloads) {
    auto reply = client_for(standin).call_wire(request("Echo", payload));
    ASSERT_TRUE(reply) << static_cast<int>(reply.error().code);
    ASSERT_TRUE(reply->data);
    // Both sides are compared as compact JSON text, so a lost, doubled or wrongly unescaped byte
    // shows up as a difference.
    EXPECT_EQ(norvane_domain::json::codec::to_compact(*reply->data), norvane_domain::json::codec::to_compact(payload));
  }
}

TEST(Client, TheStandInRefusesARequestIdOfAnyOtherForm) {
  StandinProcess standin;
  const std::string digits = testing::request_id("id");
  // Each entry breaks the accepted form in its own way: a bare label, nothing at all, one
  // character short, one too many, and, at the right length, a capital, a letter past 'f' or a
  // space in first place.
  const std::string refused_ids[] = {"req-1", "", digits.substr(1), digits + "0", "A" + digits.substr(1),
                                     "g" + digits.substr(1), " " + digits.substr(1)};
  for (const char* operation : {"Echo", "GetClientServiceStatus", "NoSuchOperation", "GetSystemStatus"}) {
    // The readiness probe's fixed id is taken for "GetSystemStatus" alone.
    std::vector<std::string> ids(std::begin(refused_ids), std::end(refused_ids));
    // One dash more than the probe's id, so it is refused for each operation: the exception covers
    // the exact text, not a prefix.
    ids.emplace_back("update-recovery-readiness-");
    // Echo is therefore tried with nine refused ids, GetSystemStatus with eight.
    if (std::string_view(operation) != "GetSystemStatus") ids.emplace_back("update-recovery-readiness");
    for (const std::string& id : ids) {
      auto sent = request(operation);
      sent.request_id = id;
      auto reply = client_for(standin).call_wire(std::move(sent));
      // The client doesn't judge the id's form. It sends the id as given, and the refusal arrives
      // as an ordinary envelope that repeats the id, so the call itself succeeds.
      ASSERT_TRUE(reply) << operation << " '" << id << "'";
      EXPECT_EQ(reply->request_id, id);
      EXPECT_EQ(reply->status, protocol::MachineStatus::usage_error);
      ASSERT_TRUE(reply->error) << operation << " '" << id << "'";
      EXPECT_EQ(reply->error->code, protocol::ErrorCode::invalid_arguments);
      EXPECT_EQ(reply->error->category, protocol::ErrorCategory::usage);
    }
  }
  // The counterpart: the unaltered id passes, so the refusals above come from the changes made to
  // it.
  auto accepted = request();
  accepted.request_id = digits;
  auto reply = client_for(standin).call_wire(std::move(accepted));
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->error);
}

TEST(Client, TheStandInAnswersTheReadinessProbesFixedId) {
  StandinProcess standin;
  // The payload is an explicit empty object; leaving it out would make request() put {"n":1} in
  // its place.
  auto probe = request("GetSystemStatus", norvane_domain::json::Value(norvane_domain::json::Object{}));
  probe.request_id = "update-recovery-readiness";
  auto reply = client_for(standin).call_wire(std::move(probe));
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->error);
  EXPECT_EQ(reply->request_id, "update-recovery-readiness");
  auto status = norvane_domain::json::codec::from_value<protocol::SystemStatusV1>(reply->data.value());
  ASSERT_TRUE(status);
  // Decoding alone isn't enough: the default status must also satisfy the check for recovery
  // readiness.
  EXPECT_TRUE(protocol::ready_for_recovery(*status));
  EXPECT_THAT(standin.journal(), ::testing::Contains("request GetSystemStatus update-recovery-readiness"));
}

// An error inside the envelope is the daemon's answer, not a failure of the call, so the reply
// holds a value and the submission counts as sent. ClientFailure is kept for calls that got no
// usable answer.
TEST(Client, EnvelopeWithAnErrorIsAnAnswer) {
  StandinProcess standin;
  testing::CapturedDiagnostics captured;
  auto reply = client_for(standin).with_diagnostics(captured.context()).call_wire(request("Fail"));
  ASSERT_TRUE(reply);
  ASSERT_TRUE(reply->error);
  EXPECT_EQ(reply->error->code, protocol::ErrorCode::revision_conflict);
  // The call end names the error by its category.
  auto end = call_end_of(events_of(captured));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->submission, control::SubmissionState::sent);
  // The log has a coarser code than the envelope: revision_conflict is recorded as conflict.
  EXPECT_EQ(end->error, EventErrorCode::conflict);
}

struct StepCase {
  std::string name;
  std::vector<std::string> flags;
  FailureCode code;
  SubmissionState submission;
};

// One real daemon process per row, misbehaving at one step of the conversation.
TEST(Client, EachStepFailsWithItsCodeAndSubmission) {
  // Rows follow the conversation. Up to the refusals the fault lies in the hello, which is judged
  // before the request is written, hence not_sent; from "hangs up instead of reading" on, the
  // request may have arrived. Text that is cut short, unreadable or followed by more bytes gives
  // frame_invalid, while a readable hello or envelope with other versions gives
  // schema_incompatible. Closing instead of replying is frame_invalid too, but a hang-up or reset
  // while the request is unread is transport_unavailable.
  const StepCase cases[] = {
      {"closes before its hello", {"--hello=close"}, FailureCode::frame_invalid, SubmissionState::not_sent},
      {"partial hello then end", {"--hello=partial"}, FailureCode::frame_invalid, SubmissionState::not_sent},
      {"empty hello line", {"--hello=empty"}, FailureCode::frame_invalid, SubmissionState::not_sent},
      {"oversized hello", {"--hello=oversized"}, FailureCode::frame_too_large, SubmissionState::not_sent},
      {"hello is no JSON", {"--hello=garbage"}, FailureCode::frame_invalid, SubmissionState::not_sent},
      {"bytes after the hello", {"--hello=extra_line"}, FailureCode::frame_invalid, SubmissionState::not_sent},
      {"other release", {"--release-version=0.5.4"}, FailureCode::schema_incompatible, SubmissionState::not_sent},
      {"release one byte longer", {"--release-version=" + std::string(release_version) + " "}, FailureCode::schema_incompatible,
       SubmissionState::not_sent},
      {"other daemon version", {"--daemon-version=0.5.2"}, FailureCode::schema_incompatible,
       SubmissionState::not_sent},
      {"other api version", {"--api-version=2.1"}, FailureCode::schema_incompatible, SubmissionState::not_sent},
      {"other machine schema", {"--machine-schema-version=1.0"}, FailureCode::schema_incompatible,
       SubmissionState::not_sent},
      {"no capabilities", {"--capabilities="}, FailureCode::schema_incompatible, SubmissionState::not_sent},
      {"refusal with another code", {"--hello=refuse", "--refusal-code=INTERNAL"}, FailureCode::frame_invalid,
       SubmissionState::not_sent},
      {"refusal with data", {"--hello=refuse", "--refusal-with-data"}, FailureCode::frame_invalid,
       SubmissionState::not_sent},
      {"hangs up instead of reading", {"--response=hang_up"}, FailureCode::transport_unavailable,
       SubmissionState::may_have_reached_server},
      {"resets with the request unread", {"--response=reset"}, FailureCode::transport_unavailable,
       SubmissionState::may_have_reached_server},
      {"closes before its reply", {"--response=close"}, FailureCode::frame_invalid,
       SubmissionState::may_have_reached_server},
      {"partial reply then end", {"--response=partial"}, FailureCode::frame_invalid,
       SubmissionState::may_have_reached_server},
      {"oversized reply", {"--response=oversized"}, FailureCode::frame_too_large,
       SubmissionState::may_have_reached_server},
      {"bytes after the reply", {"--response=extra_line"}, FailureCode::frame_invalid,
       SubmissionState::may_have_reached_server},
      {"reply is no JSON", {"--response=garbage"}, FailureCode::frame_invalid,
       SubmissionState::may_have_reached_server},
      {"reply repeats a member", {"--response=duplicate_member"}, FailureCode::frame_invalid,
       SubmissionState::may_have_reached_server},
      {"newer envelope schema", {"--response=newer_schema"}, FailureCode::schema_incompatible,
       SubmissionState::may_have_reached_server},
      {"another request's id", {"--response=other_request_id"}, FailureCode::response_mismatch,
       SubmissionState::may_have_reached_server},
      {"no request id", {"--response=no_request_id"}, FailureCode::response_mismatch,
       SubmissionState::may_have_reached_server},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    StandinProcess standin(each.flags);
    auto reply = client_for(standin).call_wire(request());
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), (ClientFailure{each.code, each.submission}));
    if (each.submission == SubmissionState::not_sent) {
      EXPECT_FALSE(request_reached(standin));
    }
  }
}

// A hello read once speaks for no other: on one thread, a daemon whose hello differs from the one accepted
// just before is still refused, and the first is accepted again after it. The stand-in, for its part, reads
// each client's own hello however the hellos before it went.
TEST(Client, EachHelloIsJudgedByItsOwnBytes) {
  StandinProcess accepting;
  StandinProcess other_release({"--release-version=0.5.4"});
  // Each use makes one complete call with the default Echo request, on the test's own thread.
  const auto call = [](const Client& client) { return client.call_wire(request()); };
  EXPECT_TRUE(call(client_for(accepting)));
  auto refused = call(client_for(other_release));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (ClientFailure{FailureCode::schema_incompatible, SubmissionState::not_sent}));
  EXPECT_TRUE(call(client_for(accepting)));
  EXPECT_TRUE(call(Client("norvane-console", LocalEndpoint(accepting.socket_path(), accepting.pid()))));
  EXPECT_TRUE(call(client_for(accepting)));

  std::vector<std::string> hellos;
  for (const auto& line : accepting.journal()) {
    if (line.starts_with("hello ")) hellos.push_back(line);
  }
  const std::string console = "hello norvane-console " + std::string(release_version);
  EXPECT_THAT(hellos, ElementsAre(hello_line, hello_line, console, hello_line));
}

// The daemon's hello is held to a bound of its own, far below a frame's: a well-formed hello past it is
// refused as too large before the request is written, and one within it is taken.
TEST(Client, TheHelloHasALimitOfItsOwn) {
  // Lists three named capabilities and a fourth made of 'x' repeated padding times, which
  // lengthens the hello without making it malformed.
  const auto capabilities = [](std::size_t padding) {
    return "--capabilities=local-control-v2,client-access-v1,compute-discovery-points-v2," +
           std::string(padding, 'x');
  };
  {
    // The padding alone takes up the whole limit, so the hello around it must exceed it.
    StandinProcess standin({capabilities(hello_limit)});
    auto reply = client_for(standin).call_wire(request());
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), (ClientFailure{FailureCode::frame_too_large, SubmissionState::not_sent}));
    EXPECT_FALSE(request_reached(standin));
  }
  // Leaves 1024 bytes for the rest of the hello, including the three real capabilities and the
  // versions, so the line stays just within the limit.
  StandinProcess standin({capabilities(hello_limit - 1024)});
  auto reply = client_for(standin).call_wire(request());
  ASSERT_TRUE(reply) << static_cast<int>(reply.error().code);
  EXPECT_EQ(reply->request_id, first_request_id);
}

// Tells two failures apart that both mean no daemon: a missing path gives locator_unavailable,
// while a socket without a listener gives transport_unavailable.
TEST(Client, PathChecksComeBeforeAnyConnection) {
  testing::TemporaryDirectory directory;
  auto call = [](const std::filesystem::path& path) {
    // No pid is given, as there is no process to expect.
    return Client("norvane-desktop", LocalEndpoint(path)).call_wire(request());
  };
  auto missing = call(directory.path() / "control.sock");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (ClientFailure{FailureCode::locator_unavailable, SubmissionState::not_sent}));

  // A socket nobody listens on passes the path check and fails to connect.
  testing::bind_without_listening(directory.path() / "stale.sock");
  auto refused = call(directory.path() / "stale.sock");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (ClientFailure{FailureCode::transport_unavailable, SubmissionState::not_sent}));
}

TEST(Client, SocketPathTooLongForAnAddressFailsToConnect) {
  testing::TemporaryDirectory directory;
  // Linux holds a socket address path in 108 bytes, so 120 is past it. Each pass adds 15 bytes, a
  // slash and the name: a start of 20 bytes would grow to 125 in seven passes.
  std::filesystem::path deep = directory.path();
  while (deep.native().size() < 120) deep /= "directory-name";
  std::filesystem::create_directories(deep);
  // Bound where the address fits, then moved to where it does not.
  testing::bind_without_listening(directory.path() / "s.sock");
  // Renaming keeps the file a socket, so the path check still passes and the failure comes from
  // connecting, as transport_unavailable and not locator_unavailable.
  std::filesystem::rename(directory.path() / "s.sock", deep / "control.sock");
  auto reply = Client("norvane-desktop", LocalEndpoint(deep / "control.sock")).call_wire(request());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), (ClientFailure{FailureCode::transport_unavailable, SubmissionState::not_sent}));
}

TEST(Client, PeerMustBeTheExpectedProcess) {
  StandinProcess standin;
  // The test's own pid belongs to a live process of the same user, so the pid is the one thing
  // that doesn't match.
  auto reply = client_for(standin, ::getpid()).call_wire(request());
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), (ClientFailure{FailureCode::peer_rejected, SubmissionState::not_sent}));
  // The right pid and no pid both go through: leaving it out skips the comparison, it doesn't fail
  // it.
  EXPECT_TRUE(client_for(standin, standin.pid()).call_wire(request()));
  EXPECT_TRUE(client_for(standin, std::nullopt).call_wire(request()));
  // The refused connection was made, and closed before a single frame.
  EXPECT_THAT(standin.journal(), ElementsAre("connection", "connection", hello_line,
                                             "request Echo " + first_request_id, "connection", hello_line,
                                             "request Echo " + first_request_id));
}

TEST(Client, PeerOfAnotherUserIsRefusedEvenWhenAdopted) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to serve as another user";
  StandinProcess standin({"--run-as-uid=65534"});
  // First adopted, then with the correct pid. Both are refused, so the check of the user holds
  // beside the pid check and isn't replaced by it.
  for (auto pid : {std::optional<std::int32_t>(), std::optional<std::int32_t>(standin.pid())}) {
    auto reply = client_for(standin, pid).call_wire(request());
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), (ClientFailure{FailureCode::peer_rejected, SubmissionState::not_sent}));
  }
  EXPECT_FALSE(request_reached(standin));
}

// A desktop grant carries a secret, so the client sends it only to a daemon whose pid it was
// given.
TEST(Client, DesktopGrantNeedsAKnownDaemonProcess) {
  StandinProcess standin;
  auto granted = with_grant(request(), protocol::PrincipalKind::desktop);
  auto adopted = client_for(standin, std::nullopt).call_wire(granted);
  ASSERT_FALSE(adopted);
  EXPECT_EQ(adopted.error(), (ClientFailure{FailureCode::peer_rejected, SubmissionState::not_sent}));
  // Not even a connection is recorded, unlike with a wrong pid: the missing pid is known
  // beforehand, so this refusal comes before connecting.
  EXPECT_TRUE(standin.journal().empty());
  // The same request goes through once the pid is supplied, so it was not the grant itself that
  // was refused.
  EXPECT_TRUE(client_for(standin).call_wire(granted));
}

// With proceeds false, the client must stop the request itself with schema_incompatible and
// not_sent.
struct GateCase {
  std::string name;
  LocalControlWireRequestV2 request;
  bool proceeds;
};

TEST(Client, CapabilityGatesOfTheRequest) {
  // The gate looks into the payload: ScanCompute is held back or let through by the schema named
  // there.
  auto scan = [](std::string schema) {
    return request("ScanCompute", norvane_domain::json::Object{{"schema", norvane_domain::json::String(schema)}});
  };
  // Rows with the same operation come in pairs that differ in one respect: the scan in its schema
  // version, the discovered connection in having a grant. This shows that the operation's name
  // alone doesn't decide.
  const GateCase cases[] = {
      {"plain request", request(), true},
      {"client access", request("GetClientServiceStatus"), false},
      {"idempotency lookup", request("FindOperationByIdempotency"), false},
      {"scan of another schema", scan("norvane.compute-scan-request/v1"), true},
      {"discovery scan", scan("norvane.compute-scan-request/v2"), false},
      {"discovered connection with a grant",
       with_grant(request("PrepareDiscoveredModelConnection"), protocol::PrincipalKind::interactive_user), true},
      {"discovered connection without a grant", request("PrepareDiscoveredModelConnection"), false},
  };
  // Offers the base capability alone, so whatever needs a further one must be held back.
  StandinProcess standin({"--capabilities=local-control-v2"});
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    auto reply = client_for(standin).call_wire(each.request);
    if (each.proceeds) {
      EXPECT_TRUE(reply);
    } else {
      ASSERT_FALSE(reply);
      EXPECT_EQ(reply.error(), (ClientFailure{FailureCode::schema_incompatible, SubmissionState::not_sent}));
    }
  }
  // With the default capabilities two of the requests held back above succeed, so the shorter list
  // was what stopped them.
  StandinProcess full;
  EXPECT_TRUE(client_for(full).call_wire(request("GetClientServiceStatus")));
  EXPECT_TRUE(client_for(full).call_wire(scan("norvane.compute-scan-request/v2")));
}

// A daemon may refuse in place of its hello. With CAPABILITY_DENIED that refusal is handed to the
// caller as the call's envelope; with another code, such as INTERNAL, it is a frame_invalid
// failure, as the table of steps shows.
TEST(Client, AcceptedRefusalIsTheCallsEnvelope) {
  StandinProcess standin({"--hello=refuse", "--refusal-code=CAPABILITY_DENIED"});
  testing::CapturedDiagnostics captured;
  auto reply = client_for(standin).with_diagnostics(captured.context()).call_wire(request());
  ASSERT_TRUE(reply);
  ASSERT_TRUE(reply->error);
  EXPECT_EQ(reply->error->code, protocol::ErrorCode::capability_denied);
  EXPECT_EQ(reply->status, protocol::MachineStatus::denied);
  EXPECT_FALSE(request_reached(standin));
  auto events = events_of(captured);
  // The hello stage counts as successful although it brought a refusal, and no request_write
  // follows it.
  EXPECT_THAT(stages_of(events), ElementsAre(std::tuple(control::ControlStageKind::endpoint_validate, true, false),
                                             std::tuple(control::ControlStageKind::peer_verify, true, false),
                                             std::tuple(control::ControlStageKind::hello, true, false)));
  auto end = call_end_of(events);
  ASSERT_TRUE(end);
  // The end reports sent because the call got its envelope, though the request was never written
  // and no stage has its sent flag set.
  EXPECT_EQ(end->submission, control::SubmissionState::sent);
  EXPECT_EQ(end->error, EventErrorCode::authorization);
}

// The deadline is short only when the stand-in stalls before the hello; when the hello is answered, the
// deadline leaves a busy machine time to get that far.
TEST(Client, DeadlineKeepsTheSubmissionStateOfItsMoment) {
  for (auto [hello, response, deadline, submission] :
       {std::tuple("--hello=stall", "--response=normal", short_deadline, SubmissionState::not_sent),
        std::tuple("--hello=normal", "--response=stall", answered_deadline,
                   SubmissionState::may_have_reached_server)}) {
    StandinProcess standin({hello, response});
    testing::CapturedDiagnostics captured;
    auto client = client_for(standin).with_timeout_for_testing(deadline).with_diagnostics(captured.context());
    auto started = std::chrono::steady_clock::now();
    auto reply = client.call_wire(request());
    // Checks only that the client didn't give up early. An upper bound would depend on how busy
    // the machine is.
    EXPECT_GE(std::chrono::steady_clock::now() - started, deadline);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), (ClientFailure{FailureCode::deadline, submission}));
    auto end = call_end_of(events_of(captured));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->error, EventErrorCode::deadline);
    // The reported time covers at least the whole deadline; the cast matches the unsigned field.
    EXPECT_GE(end->elapsed_ms, static_cast<std::uint64_t>(deadline.count()));
  }
}

// Adding the largest nanosecond count to the current time would overflow, so no deadline can be
// formed and the call ends before it starts.
TEST(Client, DeadlineThatCannotBeRepresentedFailsAtOnce) {
  StandinProcess standin;
  testing::CapturedDiagnostics captured;
  auto client = client_for(standin)
                    .with_timeout_for_testing(std::chrono::nanoseconds::max())
                    .with_diagnostics(captured.context());
  EXPECT_THAT(client.call_wire(request()),
              FailedWith((ClientFailure{FailureCode::deadline, SubmissionState::not_sent})));
  EXPECT_TRUE(standin.journal().empty());
  // Not even a call end is reported, in contrast to a missing socket, which reports both a failed
  // stage and an end.
  EXPECT_TRUE(captured.records().empty());
}

TEST(Client, OversizedFramesAreNeverSent) {
  StandinProcess standin;
  // The string alone is 10485760 bytes; quotes and the request's other members come on top.
  auto huge = request("Echo", norvane_domain::json::String(std::string(0xA00000, 'a')));
  EXPECT_THAT(client_for(standin).call_wire(huge),
              FailedWith((ClientFailure{FailureCode::frame_too_large, SubmissionState::not_sent})));
  EXPECT_THAT(standin.journal(), ElementsAre("connection", hello_line));

  // The name travels in the client's hello, so here the hello is the frame that is too large, one
  // step earlier than above.
  auto huge_name = Client(std::string(0xA00000, 'n'), LocalEndpoint(standin.socket_path(), standin.pid()));
  EXPECT_THAT(huge_name.call_wire(request()),
              FailedWith((ClientFailure{FailureCode::frame_too_large, SubmissionState::not_sent})));
}

TEST(Client, ReportsEachStageAndTheCallEnd) {
  // Scripts an error reply for this one operation. An answer with an error must still show all
  // five stages as successful.
  StandinProcess standin({R"(--state-json={"replies":{"GetClientServiceStatus":[{"status":"usage_error","error":)"
                          R"({"code":"INVALID_ARGUMENTS","category":"usage","message_key":"k","retryable":false,"details_schema":""}}]}})"});
  testing::CapturedDiagnostics captured;
  // With a key chosen by the test, the expected token can be computed below. It has to be
  // installed before the call that uses it.
  norvane_diagnostics::correlation::CorrelationKey key(norvane_diagnostics::correlation::CorrelationKey::Bytes{7});
  captured.install_key(key);
  auto reply = client_for(standin).with_diagnostics(captured.context()).call_wire(request("GetClientServiceStatus"));
  ASSERT_TRUE(reply);
  auto records = captured.records();
  ASSERT_FALSE(records.empty());
  // All under one fresh span of the call.
  for (const auto& record : records) EXPECT_EQ(record.span_id, records.front().span_id);
  std::vector<norvane_diagnostics::event::DiagnosticEvent> events;
  // Copied, not moved as in events_of, because the records are encoded again at the end.
  for (auto& record : records) events.push_back(record.event);
  using K = control::ControlStageKind;
  // The third value turns true with request_write and stays so: from there on the request is out.
  EXPECT_THAT(stages_of(events), ElementsAre(std::tuple(K::endpoint_validate, true, false),
                                             std::tuple(K::peer_verify, true, false), std::tuple(K::hello, true, false),
                                             std::tuple(K::request_write, true, true),
                                             std::tuple(K::response_read, true, true)));
  auto end = call_end_of(events);
  ASSERT_TRUE(end);
  // The name "norvane-desktop" is not reported; a client named "console" does get its name into
  // the call end, as the dispatch test shows.
  EXPECT_EQ(end->client_name, std::nullopt);
  EXPECT_EQ(end->operation, control::ControlOperation::get_client_service_status);
  EXPECT_EQ(end->request_token, key.token(norvane_diagnostics::correlation::CorrelationKind::control_request, first_request_id));
  EXPECT_EQ(end->submission, control::SubmissionState::sent);
  // The request id reaches the log only as its token.
  for (const auto& record : records) {
    EXPECT_THAT(norvane_diagnostics::record::encode_jsonl(record).value(), Not(HasSubstr(first_request_id)));
  }
}

TEST(Client, ReportsFailedStagesWithTheSentFlag) {
  // The stages are the complete expected list, so a stage reported after the failing one breaks
  // the row as well.
  struct ReportCase {
    std::vector<std::string> flags;
    LocalControlWireRequestV2 request;
    std::vector<std::tuple<control::ControlStageKind, bool, bool>> stages;
    control::SubmissionState submission;
    EventErrorCode error;
  };
  using K = control::ControlStageKind;
  // In each row the last stage alone has ok false. A mismatched reply fails with sent true and
  // ends as unknown, the log's counterpart of may_have_reached_server; an oversized request fails
  // in request_write itself with sent false, since it was stopped before leaving.
  const ReportCase cases[] = {
      {{"--response=other_request_id"},
       request(),
       {{K::endpoint_validate, true, false}, {K::peer_verify, true, false}, {K::hello, true, false},
        {K::request_write, true, true}, {K::response_read, false, true}},
       control::SubmissionState::unknown,
       EventErrorCode::response_mismatch},
      {{"--release-version=0.6.0"},
       request(),
       {{K::endpoint_validate, true, false}, {K::peer_verify, true, false}, {K::hello, false, false}},
       control::SubmissionState::not_sent,
       EventErrorCode::schema_incompatible},
      {{},
       with_grant(request(), protocol::PrincipalKind::desktop),
       {{K::endpoint_validate, true, false}, {K::peer_verify, false, false}},
       control::SubmissionState::not_sent,
       EventErrorCode::peer_rejected},
      {{},
       request("Echo", norvane_domain::json::String(std::string(0xA00000, 'a'))),
       {{K::endpoint_validate, true, false}, {K::peer_verify, true, false}, {K::hello, true, false},
        {K::request_write, false, false}},
       control::SubmissionState::not_sent,
       EventErrorCode::frame_too_large},
  };
  for (const auto& each : cases) {
    StandinProcess standin(each.flags);
    testing::CapturedDiagnostics captured;
    // Adopted, so that the desktop grant is refused.
    EXPECT_FALSE(client_for(standin, std::nullopt).with_diagnostics(captured.context()).call_wire(each.request));
    auto events = events_of(captured);
    EXPECT_EQ(stages_of(events), each.stages);
    auto end = call_end_of(events);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->submission, each.submission);
    EXPECT_EQ(end->error, each.error);
  }
}

TEST(Client, MissingSocketReportsOnlyThePathStage) {
  testing::TemporaryDirectory directory;
  testing::CapturedDiagnostics captured;
  auto client = Client("norvane-desktop", LocalEndpoint(directory.path() / "control.sock"))
                    .with_diagnostics(captured.context());
  EXPECT_FALSE(client.call_wire(request()));
  auto events = events_of(captured);
  // The sequence stops at the first failure: no peer or hello stage follows a failed path check.
  EXPECT_THAT(stages_of(events), ElementsAre(std::tuple(control::ControlStageKind::endpoint_validate, false, false)));
  EXPECT_EQ(call_end_of(events)->error, EventErrorCode::locator_unavailable);
}

// Answers in process, as a test double for a daemon without a socket. A stalled one answers only once the
// test releases it, after the call has given up.
class ScriptedDispatch : public ControlDispatch {
 public:
  // The outcomes differ for the client: an envelope, an error returned at once, or no return until
  // release().
  enum class Behaviour { answer, fail, stall };
  explicit ScriptedDispatch(Behaviour behaviour) : behaviour_(behaviour) {}
  // Call it once per object: the latch starts at one, and counting below zero is undefined. It
  // does no harm where nobody waits.
  void release() { released_.count_down(); }
  std::expected<MachineEnvelope, DispatchFailed> dispatch(LocalControlWireRequestV2 request) override {
    if (behaviour_ == Behaviour::fail) return std::unexpected(DispatchFailed{});
    // Blocks the thread that runs dispatch, so the client must reach its deadline without this
    // thread's help. If release() came first, the wait returns at once.
    if (behaviour_ == Behaviour::stall) released_.wait();
    MachineEnvelope envelope;
    // No checks apply: even another schema comes back as it is.
    envelope.schema_version = {9, 9};
    // The suffix proves that the reply came from here, and that a changed id is accepted on this
    // path; over a socket it would be a response_mismatch.
    envelope.request_id = request.request_id + "-as-dispatched";
    return envelope;
  }

 private:
  Behaviour behaviour_;
  std::latch released_{1};
};

TEST(Client, DispatchTransport) {
  using Behaviour = ScriptedDispatch::Behaviour;
  for (auto behaviour : {Behaviour::answer, Behaviour::fail, Behaviour::stall}) {
    testing::CapturedDiagnostics captured;
    // A new object for each behaviour, since a latch can't be reset. The test keeps a share of its
    // own so that it can release the dispatch after the call.
    const auto dispatch = std::make_shared<ScriptedDispatch>(behaviour);
    auto client = Client("console", dispatch)
                      .with_timeout_for_testing(behaviour == Behaviour::stall ? short_deadline : call_timeout)
                      .with_diagnostics(captured.context());
    auto reply = client.call_wire(request());
    // Comes before the assertions on purpose: a failed ASSERT leaves the test at once, and a
    // stalled dispatch would then wait for ever.
    dispatch->release();
    if (behaviour == Behaviour::answer) {
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->request_id, first_request_id + "-as-dispatched");
    } else {
      auto code = behaviour == Behaviour::fail ? FailureCode::transport_unavailable : FailureCode::deadline;
      ASSERT_FALSE(reply);
      // Once a request is handed to the dispatch, the client can't tell whether it took effect, so
      // an immediate failure is reported as may_have_reached_server too.
      EXPECT_EQ(reply.error(), (ClientFailure{code, SubmissionState::may_have_reached_server}));
    }
    auto events = events_of(captured);
    // Without a socket there is no path, peer or hello to report; the call end is the only trace
    // of the conversation.
    EXPECT_TRUE(stages_of(events).empty());
    auto end = call_end_of(events);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->client_name, control::ControlClientName::console);
    EXPECT_EQ(end->submission,
              behaviour == Behaviour::answer ? control::SubmissionState::sent : control::SubmissionState::unknown);
  }
}

}  // namespace
}  // namespace norvane_client_core
