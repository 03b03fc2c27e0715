// The typed calls, named calls and client-access reads against the stand-in resident, which records the raw
// request lines it receives.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "norvane/application_api/command_io/protocol_records.hpp"
#include "norvane/application_api/compute_change/save.hpp"
#include "norvane/application_api/compute_change/subscription_check.hpp"
#include "norvane/application_api/compute_read_model/key_masks.hpp"
#include "norvane/application_api/compute_scan/check_requests.hpp"
#include "norvane/application_api/compute_scan/check_view.hpp"
#include "norvane/application_api/decision_connection/model_connection_check.hpp"
#include "norvane/application_api/decision_connection/service_test.hpp"
#include "norvane/application_api/decision_connection/services.hpp"
#include "norvane/application_api/decision_connection/sources.hpp"
#include "norvane/client_core/client_access.hpp"
#include "norvane/client_core/compute_save_calls.hpp"
#include "norvane/client_core/named_calls.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/plan_authoring.hpp"
#include "standin_process.hpp"

namespace norvane_client_core {
namespace {

namespace json = norvane_domain::json;
namespace protocol = norvane_application_api::protocol;
using norvane_domain::change::CanonicalDigest;
using protocol::FailureCode;
using protocol::SubmissionState;
using namespace std::chrono_literals;
// The same label must give the same id every time: tests call this once to send a request and
// again to build the line they expect in the log.
std::string id(std::string_view label) { return testing::request_id(label); }

// Text that does not parse is reported as a non-fatal failure and gives a default value, so the
// caller goes on. A helper that returns a value cannot use the ASSERT macros, which leave with a
// plain return.
json::Value parsed(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : json::Value();
}

// The request line the client writes for a call without a grant.
std::string line(std::string_view request_id, std::string_view operation, std::string_view payload) {
  // The parts are joined without escaping, so the id and operation must be plain text and the
  // payload must already be compact JSON. Tests compare the result byte for byte, which also fixes
  // the order of the members.
  return R"({"schema_version":{"major":2,"minor":0},"request_id":")" + std::string(request_id) +
         R"(","operation_id":")" + std::string(operation) + R"(","payload":)" + std::string(payload) + "}";
}

// One of the stand-in's reply data files, as compact text.
std::string access_fixture_text(std::string_view name) {
  // Binary mode keeps the bytes as they are on disk, since tests splice this text into replies and
  // compare it exactly with what the codecs write.
  std::ifstream file(std::string(NORVANE_STANDIN_FIXTURES) + "/" + std::string(name), std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // A file that cannot be opened also reads as empty text, so this check reports a missing file
  // under its name.
  EXPECT_FALSE(text.empty()) << name;
  return text;
}

// These are bare members without the enclosing braces, so that a test can close the reply at once
// or first add a data member beside the error.
constexpr std::string_view conflict_error =
    R"("status":"conflict","error":{"code":"REVISION_CONFLICT","category":"conflict","message_key":"k","retryable":false,"details_schema":""})";

class ClientAccessTest : public ::testing::Test {
 protected:
  // Starts the stand-in from `state`, a JSON object (see the stand-in's client-access handlers).
  void start(std::string_view state = "{}") {
    // The temporary stream is closed at the end of this statement, so the state file is complete
    // before the process that reads it is launched.
    std::ofstream(files_.path() / "state.json") << state;
    // Without this, a second start() in one test would still show the lines logged for the first,
    // and the request counts would be too high.
    std::filesystem::remove(files_.path() / "requests.log");
    standin_.emplace(std::vector<std::string>{"--state=" + (files_.path() / "state.json").string(),
                                              "--request-log=" + (files_.path() / "requests.log").string()});
  }

  Client client() const {
    return Client("norvane-desktop", LocalEndpoint(standin_->socket_path(), standin_->pid()));
  }

  // A log that does not exist yet gives an empty list: the stream fails to open and the first
  // getline ends the loop.
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::ifstream file(files_.path() / "requests.log");
    for (std::string read; std::getline(file, read);) lines.push_back(read);
    return lines;
  }

  // Reads the whole log again on each call, so it must be asked before the next request is sent.
  // With nothing logged it returns empty text, which makes a comparison fail instead of reading
  // the back of an empty list.
  std::string last_request() const {
    auto lines = requests();
    return lines.empty() ? std::string() : lines.back();
  }

  testing::TemporaryDirectory files_;
  std::optional<testing::StandinProcess> standin_;
};

// Each row pairs one call with the complete line it must put on the wire, so an added, missing or
// reordered member fails the row.
TEST_F(ClientAccessTest, NamedCallsSendExactlyTheirPayloads) {
  const std::string save_change =
      R"({"change":{"schema":"norvane.compute-management-change/v2","subject":{"kind":"saved_source",)"
      R"("source_id":"src-1"},"expected_revisions":{"target":5},"selected_model_refs":[],"intent":"save_ready"}})";
  start();
  // The local variable hides the fixture's method of the same name, hence the explicit this. It
  // has to outlive the table, whose lambdas capture it by reference.
  const Client client = this->client();
  struct Case {
    // True means that a reply arrived and could be decoded. An error reply without data would also
    // count, so the log comparison is the stricter half of a row.
    std::function<bool()> call;
    std::string expected;
  };
  const Case cases[] = {
      {[&] { return compute_subscriptions(client, id("r1")).has_value(); }, line(id("r1"), "ListComputeSubscriptions", "{}")},
      {[&] {
         // A callback step is written as one flat object: the step's type becomes the "action"
         // member, and the reference and revision of its input stay nested under
         // "input_candidate".
         const subscription_login::ComputeSubscriptionLoginRequestV1 login{subscription_login::login_step::Callback{
             "login-7", {"cb-input-7", 1}}};
         return manage_subscription_login(client, id("r2"), login).has_value();
       },
       line(id("r2"), "ManageSubscriptionLogin",
            R"({"action":"callback","login_ref":"login-7","input_candidate":{"candidate_ref":"cb-input-7","candidate_revision":1}})")},
      {[&] { return subscription_check_result(client, id("r3"), "check-9").has_value(); },
       line(id("r3"), "GetSubscriptionCheckResult",
            R"({"operation":{"operation_id":"check-9","state":"accepted","sequence":0,"cancellable":true}})")},
      {[&] { return compute_management_snapshot_v3(client, id("r4"), {}).has_value(); }, line(id("r4"), "ListComputeV3", "{}")},
      {[&] { return compute_management_snapshot_v3(client, id("r5"), {"source-1", true}).has_value(); },
       line(id("r5"), "GetComputeV3", R"({"source_id":"source-1","include_subscription_api_links":true})")},
      {[&] { return worker_dependencies_discover(client, id("r6"), {}).has_value(); },
       line(id("r6"), "WorkerDependenciesDiscover", "{}")},
      {[&] {
         // The row before leaves the harness unset and sends {}, while this one sets it. An unset
         // harness is therefore left out of the payload and not written as null.
         return worker_dependencies_discover(client, id("r7"), {norvane_domain::delegation::WorkerHarnessV1::codex_cli})
             .has_value();
       },
       line(id("r7"), "WorkerDependenciesDiscover", R"({"harness":"codex_cli"})")},
      {[&] {
         // Goes through the generic query with a plain JSON value as the reply type, so this row
         // tests the sent line without depending on a status record.
         return query<ClientEmptyRequestV1, json::Value>(client, id("r8"), "GetClientServiceStatus", {}).has_value();
       },
       line(id("r8"), "GetClientServiceStatus", "{}")},
      // The stand-in's reply data files read as the calls' records.
      {[&] {
         // The request is decoded from the same text that is expected on the wire, so the row also
         // shows that reading and writing it again changes nothing.
         return preview_compute_save(client, id("r9"),
                                     json::codec::from_text<compute_scan::ComputeSavePreviewRequestV2>(save_change)
                                         .value())
             .has_value();
       },
       line(id("r9"), "PreviewComputeSave", save_change)},
      {[&] {
         // The caller passes the full operation reference here and it is sent as given. The
         // subscription check result above takes only "check-9", and the call itself fills in
         // state "accepted", sequence 0 and cancellable true.
         return get_compute_save_result(client, id("r10"),
                                        {protocol::OperationReferenceV1{"op-save-1", "running", 3, true}})
             .has_value();
       },
       line(id("r10"), "GetComputeSaveResult",
            R"({"operation":{"operation_id":"op-save-1","state":"running","sequence":3,"cancellable":true}})")},
      {[&] {
         // The outer braces are the request and the inner ones its single candidate, a reference
         // with a revision, which is why the payload has one nested object.
         return preview_subscription_check(client, id("r11"), {{"candidate/subscription/7", 4}}).has_value();
       },
       line(id("r11"), "PreviewSubscriptionCheck",
            R"({"candidate":{"candidate_ref":"candidate/subscription/7","candidate_revision":4}})")},
  };
  // Rows use EXPECT, so one failing call does not hide the rows after it. The log is read straight
  // after the call, while its last line still belongs to this row.
  for (const auto& c : cases) {
    EXPECT_TRUE(c.call()) << c.expected;
    EXPECT_EQ(last_request(), c.expected);
  }
}

TEST_F(ClientAccessTest, ProtectedCancelCarriesItsGrantAfterThePayload) {
  start(R"({"operations":[{"principal_kind":"desktop","operation_kind":"ApplyComputeSave","idempotency_key":"k",
            "view":{"operation_id":"op-1","state":"running","sequence":2,"cancellable":true,"accepted_digest":"d"}}]})");
  auto request = protected_request("CancelOperation", id("c1"), OperationCancelRequestV1{"op-1", ""},
                                   ProtectedClientGrantV2{protocol::PrincipalKind::desktop, protocol::SecretText("cap")});
  // Checked before the call because the request is moved into it and must not be read afterwards.
  EXPECT_EQ(request.schema_version, protocol::control_schema_version);
  auto reply = call_typed<client_access::ClientOperationViewV1>(client(), std::move(request));
  ASSERT_TRUE(reply);
  ASSERT_TRUE(reply->data);
  EXPECT_EQ(reply->data->state, "cancelled");
  // The cancel moves the operation one step on, from the sequence 2 of the starting state to 3.
  EXPECT_EQ(reply->data->sequence, 3u);
  // The stand-in keeps the bytes up to the grant and never the capability itself.
  EXPECT_EQ(last_request(),
            R"({"schema_version":{"major":2,"minor":0},"request_id":")" + id("c1") + R"(","operation_id":"CancelOperation","payload":{"operation_id":"op-1","idempotency_key":""},"protected_grant":{"principal_kind":"desktop","capability":"[redacted]"}})");
}

// Covers how a typed call treats the parts of a reply: absent data is accepted, data that does not
// fit the record fails the whole call, and a backend error alone is still a successful call.
TEST_F(ClientAccessTest, TypedCallDecodesDataOrFailsAsMayHaveReachedServer) {
  // Scripted replies are used up in order, one for each call of the operation. The six listing
  // replies belong to t1, t2, t3, t4, t5 and t5b, so adding or moving a call shifts every later
  // expectation.
  start(std::string(R"({"replies":{"ListComputeSubscriptions":[{"data":null},{"data":"text"},{)") +
        std::string(conflict_error) + R"(},{)" + std::string(conflict_error) + R"(,"data":5},{"data":[[],"complete"]},)"
        R"({"data":{"candidates":[],"discovery_state":"runtime_unavailable","reason_code":null}}],
       "GetClientServiceStatus":[{"data":{}},{"data":{"b":1,"a":[true,"x"]}}]}})");
  const Client client = this->client();
  // A reply that cannot be decoded still proves that the request went out, so the failure must not
  // claim that it was never sent. A caller may rely on that before repeating a call.
  const ClientFailure undecodable{FailureCode::frame_invalid, SubmissionState::may_have_reached_server};

  // The reply says "data":null, which reads as no data and is not an error.
  auto no_data = compute_subscriptions(client, id("t1"));
  ASSERT_TRUE(no_data);
  EXPECT_FALSE(no_data->data);
  auto wrong_type = compute_subscriptions(client, id("t2"));
  ASSERT_FALSE(wrong_type);
  EXPECT_EQ(wrong_type.error(), undecodable);
  // The call succeeds here although the backend refused: the refusal is carried in the reply's
  // error member, and callers have to look there.
  auto error_without_data = compute_subscriptions(client, id("t3"));
  ASSERT_TRUE(error_without_data);
  ASSERT_TRUE(error_without_data->error);
  EXPECT_EQ(error_without_data->error->code, protocol::ErrorCode::revision_conflict);
  EXPECT_FALSE(error_without_data->data);
  // The error is the same as in the reply before, but the number 5 is not a listing. The
  // undecodable data wins, and the caller gets the failure instead of REVISION_CONFLICT.
  auto error_with_bad_data = compute_subscriptions(client, id("t4"));
  ASSERT_FALSE(error_with_bad_data);
  EXPECT_EQ(error_with_bad_data.error(), undecodable);
  // The listing is read from an object only.
  auto positional = compute_subscriptions(client, id("t5"));
  ASSERT_FALSE(positional);
  EXPECT_EQ(positional.error(), undecodable);
  auto listed = compute_subscriptions(client, id("t5b"));
  ASSERT_TRUE(listed);
  ASSERT_TRUE(listed->data);
  // The reply held "reason_code":null, and the text written back lacks it, so a null optional
  // member reads as unset and an unset one is left out.
  EXPECT_EQ(json::codec::to_compact(*listed->data), R"({"candidates":[],"discovery_state":"runtime_unavailable"})");

  auto empty_status =
      query<ClientEmptyRequestV1, client_access::ClientServiceStatusV1>(client, id("t6"), "GetClientServiceStatus", {});
  // An empty object is data, unlike null, but it lacks the members that the status record
  // requires.
  ASSERT_FALSE(empty_status);
  EXPECT_EQ(empty_status.error(), undecodable);
  // With a plain JSON value as the reply type, any data is accepted, and its shape is left for the
  // caller to judge.
  auto as_value = query<ClientEmptyRequestV1, json::Value>(client, id("t7"), "GetClientServiceStatus", {});
  ASSERT_TRUE(as_value);
  ASSERT_TRUE(as_value->data);
  // Member "b" stays before "a": the value keeps the order in which it was received and is not
  // sorted.
  EXPECT_EQ(json::to_compact(*as_value->data), R"({"b":1,"a":[true,"x"]})");
}

// The stand-in's reply data files for compute saves and subscription checks, served as the data of the
// replies, decode into their records and write back exactly; a preview cut short is undecodable data.
TEST_F(ClientAccessTest, ComputeSaveAndCheckRepliesDecodeIntoTheirRecords) {
  const std::string preview = access_fixture_text("PreviewComputeSave.json");
  const std::string result = access_fixture_text("GetComputeSaveResult.json");
  const std::string check = access_fixture_text("PreviewSubscriptionCheck.json");
  // The save preview gets two replies. The first is the full file, for s1, and the second is an
  // array given in place of the object, for s4.
  start(R"({"replies":{"PreviewComputeSave":[{"data":)" + preview + R"(},{"data":[null,null,{},"d",[1]]}],)" +
        R"("GetComputeSaveResult":[{"data":)" + result + R"(}],"PreviewSubscriptionCheck":[{"data":)" + check +
        "}]}}");
  const Client client = this->client();
  namespace compute_change = norvane_application_api::compute_change;

  // The empty payload is enough because the reply is scripted. This test is about the reply's
  // record, not about what is sent.
  auto saved = query<ClientEmptyRequestV1, compute_change::ComputeSavePreviewV2>(client, id("s1"),
                                                                                 "PreviewComputeSave", {});
  ASSERT_TRUE(saved);
  ASSERT_TRUE(saved->data);
  // Comparing the rewritten text with the file catches a member that the record drops, adds,
  // renames or writes in another place.
  EXPECT_EQ(json::codec::to_compact(*saved->data), preview);
  auto outcome = query<ClientEmptyRequestV1, compute_change::ComputeSaveResultV2>(client, id("s2"),
                                                                                  "GetComputeSaveResult", {});
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(outcome->data);
  EXPECT_EQ(json::codec::to_compact(*outcome->data), result);
  auto checked = query<ClientEmptyRequestV1, compute_change::ComputeSubscriptionCheckPreviewV2>(
      client, id("s3"), "PreviewSubscriptionCheck", {});
  ASSERT_TRUE(checked);
  ASSERT_TRUE(checked->data);
  EXPECT_EQ(json::codec::to_compact(*checked->data), check);

  // Takes the second scripted preview. The earlier calls used other operations or the first entry,
  // so the order of s1 and s4 matters.
  auto short_preview = query<ClientEmptyRequestV1, compute_change::ComputeSavePreviewV2>(client, id("s4"),
                                                                                         "PreviewComputeSave", {});
  ASSERT_FALSE(short_preview);
  EXPECT_EQ(short_preview.error(),
            (ClientFailure{FailureCode::frame_invalid, SubmissionState::may_have_reached_server}));
}

// A scan sends the fixed schema and decodes the daemon's result; one point the client cannot read makes the
// whole reply undecodable, also on an error reply. A listing asked for without a query reads the stand-in's
// default answer, its reply data file.
TEST_F(ClientAccessTest, ScanAndListingRepliesDecodeIntoTheirRecords) {
  namespace compute_scan = norvane_application_api::compute_scan;
  const std::string scan = access_fixture_text("ScanCompute.json");
  // Cuts out one member together with its trailing comma, so that the rest is still valid JSON and
  // the only thing wrong with it is the missing member.
  const auto without_state = [&](std::string_view text) {
    std::string cut(text);
    // Only the first match is removed, which spoils a single point. If the file no longer holds
    // this exact text, find returns npos and erase throws, so the test cannot go on with an uncut
    // reply.
    cut.erase(cut.find(R"("configuration_state":"ready",)"), std::string_view(R"("configuration_state":"ready",)").size());
    return cut;
  };
  // Three scan replies in order: the full file, the cut text alone, and the cut text beside an
  // error. They serve scan1, scan2 and scan3.
  start(R"({"replies":{"ScanCompute":[{"data":)" + scan + R"(},{"data":)" + without_state(scan) + R"(},{)" +
        std::string(conflict_error) + R"(,"data":)" + without_state(scan) + "}]}}");
  const Client client = this->client();
  const ClientFailure undecodable{FailureCode::frame_invalid, SubmissionState::may_have_reached_server};

  auto scanned = query<compute_scan::ComputeScanRequestV2, compute_scan::ComputeScanResultV2>(
      client, id("scan1"), "ScanCompute", compute_scan::ComputeScanRequestV2{});
  ASSERT_TRUE(scanned);
  ASSERT_TRUE(scanned->data);
  EXPECT_EQ(json::codec::to_compact(*scanned->data), scan);
  // A default-built request already carries its schema, so the caller has no member to fill in for
  // the payload to be complete.
  EXPECT_EQ(last_request(), line(id("scan1"), "ScanCompute", R"({"schema":"norvane.compute-scan-request/v2"})"));
  // scan3 is answered with an error as well, and still gives the same failure as scan2, because
  // the data beside the error cannot be read.
  for (const auto* label : {"scan2", "scan3"}) {
    auto refused = query<compute_scan::ComputeScanRequestV2, compute_scan::ComputeScanResultV2>(
        client, id(label), "ScanCompute", compute_scan::ComputeScanRequestV2{});
    ASSERT_FALSE(refused) << label;
    EXPECT_EQ(refused.error(), undecodable) << label;
  }

  auto listed = compute_subscriptions(client, id("listing"));
  ASSERT_TRUE(listed);
  ASSERT_TRUE(listed->data);
  EXPECT_EQ(json::codec::to_compact(*listed->data), access_fixture_text("ListComputeSubscriptions.json"));

  // The login steps are answered with the stand-in's "status" result, which is read and written back unchanged.
  auto login = manage_subscription_login(client, id("login"),
                                         subscription_login::login_step::Status{"login-7"});
  ASSERT_TRUE(login);
  ASSERT_TRUE(login->data);
  EXPECT_EQ(json::codec::to_compact(*login->data), access_fixture_text("ManageSubscriptionLogin.json"));
  // A status step sends its action and login reference only; the "input_candidate" that a callback
  // step carries does not appear, not even as null.
  EXPECT_EQ(last_request(), line(id("login"), "ManageSubscriptionLogin", R"({"action":"status","login_ref":"login-7"})"));
}

// The stand-in answers both snapshot operations with its snapshot file by default, which decodes and writes
// back exactly; a snapshot with a misspelt runtime state is undecodable data, also beside an error.
TEST_F(ClientAccessTest, ComputeSnapshotDecodesOrFailsAsMayHaveReachedServer) {
  const std::string snapshot = access_fixture_text("ListComputeV3.json");
  // The capital letter in "runtime_state" is the misspelling. The names of such states are matched
  // by case, so it must stay as it is.
  const std::string misspelt = R"({"schema":"s","revisions":{"target":1},"runtime_state":"Complete","sources":[],"subscription_modes":[]})";
  // Only GetComputeV3 is scripted. ListComputeV3 keeps its default answer, and the test relies on
  // that to tell the two operations apart.
  start(R"({"replies":{"GetComputeV3":[{"data":)" + misspelt + R"(},{)" + std::string(conflict_error) +
        R"(,"data":)" + misspelt + "}]}}");
  const Client client = this->client();
  const ClientFailure undecodable{FailureCode::frame_invalid, SubmissionState::may_have_reached_server};

  // Neither query names a source, so both go out as the listing operation, with or without the
  // links flag. Had one gone out as GetComputeV3, it would have used up a misspelt reply and
  // failed.
  for (const auto& read_query : {compute_read_model::ComputeManagementQueryV2{},
                            compute_read_model::ComputeManagementQueryV2{std::nullopt, true}}) {
    auto listed = compute_management_snapshot_v3(client, id("m1"), read_query);
    ASSERT_TRUE(listed);
    ASSERT_TRUE(listed->data);
    EXPECT_EQ(json::codec::to_compact(*listed->data), snapshot);
  }
  // Naming a source switches the call to GetComputeV3. m2 takes the bare misspelt snapshot and m3
  // the one beside an error.
  for (const char* label : {"m2", "m3"}) {
    auto refused = compute_management_snapshot_v3(client, id(label), {"src-alpha", false});
    ASSERT_FALSE(refused) << label;
    EXPECT_EQ(refused.error(), undecodable) << label;
  }
  // Once its scripted replies are spent, the single-source read gets the default snapshot too.
  auto single = compute_management_snapshot_v3(client, id("m4"), {"src-alpha", false});
  ASSERT_TRUE(single);
  ASSERT_TRUE(single->data);
  // Three is the number of sources in the snapshot file, so it has to change together with that
  // file.
  EXPECT_EQ(single->data->sources.size(), 3u);
}

// The masks reply is taken as a plain value and decoded afterwards; the stand-in's file serves as its data.
TEST_F(ClientAccessTest, KeyMasksReplyDecodesAfterTheCall) {
  const std::string masks = access_fixture_text("GetComputeKeyMasksV1.json");
  start(R"({"replies":{"GetComputeKeyMasksV1":[{"data":)" + masks + "}]}}");
  const compute_read_model::ComputeKeyMasksQueryV1 masks_query{"src-alpha", 5};
  auto reply = query<compute_read_model::ComputeKeyMasksQueryV1, json::Value>(client(), id("k1"),
                                                                               "GetComputeKeyMasksV1", masks_query);
  ASSERT_TRUE(reply);
  ASSERT_TRUE(reply->data);
  EXPECT_EQ(last_request(), line(id("k1"), "GetComputeKeyMasksV1",
                                 R"({"source_id":"src-alpha","expected_source_revision":5})"));
  // The call itself accepts any data, so a view that does not fit shows up at this step and not as
  // a transport failure.
  auto view = json::codec::from_value<compute_read_model::ComputeKeyMasksViewV1>(*reply->data);
  ASSERT_TRUE(view);
  EXPECT_EQ(json::codec::to_compact(*view), masks);
  // The lookup returns a pointer, and the test must stop on null before it reads the mask.
  const auto* mask = view->mask_for("key-1", 2);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->masked_key, "sk-…a1b2");
}

// Without a scripted reply the stand-in answers the masks of the source asked for, from its state's masks or
// its masks file, and refuses a read that expects another revision of the source.
TEST_F(ClientAccessTest, KeyMasksAnswerTheSourceAtItsRevision) {
  const std::string masks = access_fixture_text("GetComputeKeyMasksV1.json");
  const std::string other = R"({"source_id":"src-beta","source_revision":2,"keys":[]})";
  struct Case {
    const char* name;
    std::string state;
    compute_read_model::ComputeKeyMasksQueryV1 query;
    // Data and errors share one text column, so a row that expects a refusal fails clearly when it
    // gets a view, and the other way round.
    std::string expected;  // the data written back, or the error code
  };
  // The masks file holds src-alpha at revision 5, so asking for revision 4 is a conflict, while
  // src-beta is simply not there. Masks given in the state replace the file: with src-beta as the
  // one view, even src-alpha at 5 is not found.
  const Case cases[] = {
      {"the masks file", "{}", {"src-alpha", 5}, masks},
      {"another revision", "{}", {"src-alpha", 4}, "REVISION_CONFLICT"},
      {"an unknown source", "{}", {"src-beta", 2}, "RESOURCE_NOT_FOUND"},
      {"the state's list, by source",
       R"({"data":{"GetComputeKeyMasksV1":[)" + masks + "," + other + "]}}",
       {"src-beta", 2},
       other},
      {"the state's one view",
       R"({"data":{"GetComputeKeyMasksV1":)" + other + "}}",
       {"src-alpha", 5},
       "RESOURCE_NOT_FOUND"},
  };
  for (const auto& each : cases) {
    start(each.state);
    auto reply = query<compute_read_model::ComputeKeyMasksQueryV1, json::Value>(
        client(), id("k2"), "GetComputeKeyMasksV1", each.query);
    ASSERT_TRUE(reply) << each.name;
    // A reply with neither data nor an error becomes "no data", which matches no row and therefore
    // fails.
    std::string got = reply->data ? json::codec::to_compact(*reply->data) : "no data";
    // An error overrides the text from the line above. The codec gives the code's wire name, such
    // as REVISION_CONFLICT, and so the table can hold plain text.
    if (reply->error) got = json::codec::Codec<protocol::ErrorCode>::text(reply->error->code);
    EXPECT_EQ(got, each.expected) << each.name;
  }
}

// The three checks answer with a check view: each reply data file reads and writes back exactly. A view the
// client cannot read (a member a newer daemon adds, or one missing, also on an error reply) is undecodable
// data, never a partial view; an error reply without data keeps its error.
TEST_F(ClientAccessTest, ModelConnectionCheckRepliesDecodeIntoTheCheckView) {
  namespace compute_scan = norvane_application_api::compute_scan;
  const std::string native = access_fixture_text("CheckNativeModelConnection.json");
  const std::string registered = access_fixture_text("CheckRegisteredModelConnection.json");
  const std::string saved = access_fixture_text("CheckSavedModelConnection.json");
  std::string newer = saved;
  // Inserts before the last character, the closing brace, which turns {...} into
  // {...,"network":{}}. This needs the file text to end in that brace, and the loader's trimming
  // of newlines sees to it.
  newer.insert(newer.size() - 1, R"(,"network":{})");
  std::string without_digest = saved;
  // The leading comma belongs to the cut, so that removing the member leaves valid JSON. The text
  // must match the file exactly, or find returns npos and the erase below throws.
  const std::string digest_member = R"(,"input_digest":"sha256:4444444444444444444444444444444444444444444444444444444444444444")";
  without_digest.erase(without_digest.find(digest_member), digest_member.size());
  // The saved check has four replies: the file, the file with an added member, an error beside
  // data without its digest, and an error alone. check3 to check6 take them in that order.
  start(R"({"replies":{"CheckNativeModelConnection":[{"data":)" + native + R"(}],)" +
        R"("CheckRegisteredModelConnection":[{"data":)" + registered + R"(}],)" + R"("CheckSavedModelConnection":[{"data":)" +
        saved + R"(},{"data":)" + newer + R"(},{)" + std::string(conflict_error) + R"(,"data":)" + without_digest +
        R"(},{)" + std::string(conflict_error) + "}]}}");
  const Client client = this->client();
  const ClientFailure undecodable{FailureCode::frame_invalid, SubmissionState::may_have_reached_server};
  using View = compute_scan::ModelConnectionCheckViewV1;

  compute_scan::NativeModelConnectionCheckRequestV1 native_request;
  native_request.draft.lineage_ref = "lineage-1";
  native_request.draft.check_id = "check-1";
  // Written separately from the call below, which encodes the typed request itself. Comparing the
  // two shows that both ways of writing the request give the same bytes.
  const auto written = compute_scan::written_check_request(native_request);
  auto native_view = query<compute_scan::NativeModelConnectionCheckRequestV1, View>(
      client, id("check1"), "CheckNativeModelConnection", native_request);
  ASSERT_TRUE(native_view);
  ASSERT_TRUE(native_view->data);
  EXPECT_EQ(json::codec::to_compact(*native_view->data), native);
  // The payload sent is the written form whose digest is registered.
  EXPECT_EQ(last_request(), line(id("check1"), "CheckNativeModelConnection", json::to_compact(written.payload)));

  auto registered_view = query<ClientEmptyRequestV1, View>(client, id("check2"), "CheckRegisteredModelConnection", {});
  ASSERT_TRUE(registered_view);
  ASSERT_TRUE(registered_view->data);
  EXPECT_EQ(json::codec::to_compact(*registered_view->data), registered);

  auto saved_view = query<ClientEmptyRequestV1, View>(client, id("check3"), "CheckSavedModelConnection", {});
  ASSERT_TRUE(saved_view);
  ASSERT_TRUE(saved_view->data);
  EXPECT_EQ(json::codec::to_compact(*saved_view->data), saved);
  // check4 meets a member that the view does not know and check5 one that is missing. Both fail
  // the call, so the view is strict in both directions.
  for (const auto* label : {"check4", "check5"}) {
    auto refused = query<ClientEmptyRequestV1, View>(client, id(label), "CheckSavedModelConnection", {});
    ASSERT_FALSE(refused) << label;
    EXPECT_EQ(refused.error(), undecodable) << label;
  }
  // check5 carried the same error but lost it to its unreadable data. With no data to decode, the
  // error reaches the caller.
  auto error_only = query<ClientEmptyRequestV1, View>(client, id("check6"), "CheckSavedModelConnection", {});
  ASSERT_TRUE(error_only);
  ASSERT_TRUE(error_only->error);
  EXPECT_EQ(error_only->error->code, protocol::ErrorCode::revision_conflict);
  EXPECT_FALSE(error_only->data);
}

// A second-version check sends the tree whose digest is registered and decodes the view like every typed
// call: a view whose network evidence does not read is the transport failure, never a view without it.
TEST_F(ClientAccessTest, NetworkCheckRepliesDecodeOrFailAsTransport) {
  namespace native_network = norvane_application_api::native_network;
  const std::string view = access_fixture_text("CheckSavedModelConnectionV2.json");
  std::string bad_network = view;
  const std::string revision = R"("expected_network_revision":3)";
  // Only the sign changes, from 3 to -3, so the reply is still valid JSON and the revision alone
  // makes the view unreadable. If the file lacked this text, replace would throw.
  bad_network.replace(bad_network.find(revision), revision.size(), R"("expected_network_revision":-3)");
  // net1 takes the full view, net2 the spoiled one, and net3 the spoiled one beside an error.
  start(R"({"replies":{"CheckSavedModelConnectionV2":[{"data":)" + view + R"(},{"data":)" + bad_network +
        R"(},{)" + std::string(conflict_error) + R"(,"data":)" + bad_network + "}]}}");
  const Client client = this->client();
  using View = norvane_application_api::decision_connection::ModelConnectionCheckViewV2;

  native_network::SavedModelConnectionCheckRequestV2 request;
  // The third member is left unset, and the expected line below has no trace of it. The unset
  // network edit, by contrast, is written as null, so the two kinds of absence must not be mixed
  // up.
  request.request = {"source-1", 4, std::nullopt, 1, "check-1"};
  const auto written = native_network::written_check_request(request);
  // The prepared tree is put into the request as it is, in place of encoding the typed request
  // again, so the bytes sent are those of the written form.
  auto checked = call_typed<View>(client, build_request(id("net1"), "CheckSavedModelConnectionV2", written.payload));
  ASSERT_TRUE(checked);
  ASSERT_TRUE(checked->data);
  EXPECT_EQ(json::codec::to_compact(*checked->data), view);
  EXPECT_EQ(last_request(), line(id("net1"), "CheckSavedModelConnectionV2",
                                 R"({"request":{"source_id":"source-1","expected_source_revision":4,"edit_revision":1,"check_id":"check-1"},"network_edit":null})"));
  for (const auto* label : {"net2", "net3"}) {
    auto refused = call_typed<View>(client, build_request(id(label), "CheckSavedModelConnectionV2", written.payload));
    ASSERT_FALSE(refused) << label;
    EXPECT_EQ(refused.error(), (ClientFailure{FailureCode::frame_invalid, SubmissionState::may_have_reached_server}))
        << label;
  }
}

// The decision-service lists, sources and tests answer by default with the stand-in's reply data files, each
// read into its record and written back exactly. A test goes out as read, without a grant; the third version
// asks for the failure detail.
TEST_F(ClientAccessTest, DecisionServiceRepliesDecodeIntoTheirRecords) {
  namespace decision = norvane_application_api::decision_connection;
  start();
  const Client client = this->client();
  // The operation name serves three times: as the label of the request id, as the name of the
  // reply file and in the expected line. Callers must therefore use it as their id label too. A
  // failed ASSERT leaves only this lambda, and the remaining operations are still tested.
  const auto expect_written = [&](const auto& reply, std::string_view operation, std::string_view payload) {
    ASSERT_TRUE(reply) << operation;
    ASSERT_TRUE(reply->data) << operation;
    EXPECT_EQ(json::codec::to_compact(*reply->data), access_fixture_text(std::string(operation) + ".json"));
    // The reply argument is evaluated before the lambda runs, so the last line in the log is the
    // request that produced it.
    EXPECT_EQ(last_request(), line(id(operation), operation, payload));
  };
  expect_written(query<ClientEmptyRequestV1, decision::DecisionServicesV2>(client, id("ListDecisionServicesV2"),
                                                                           "ListDecisionServicesV2", {}),
                 "ListDecisionServicesV2", "{}");
  expect_written(query<ClientEmptyRequestV1, decision::DecisionServicesV3>(client, id("ListDecisionServicesV3"),
                                                                           "ListDecisionServicesV3", {}),
                 "ListDecisionServicesV3", "{}");
  expect_written(query<ClientEmptyRequestV1, decision::DecisionConnectionSourcesV1>(
                     client, id("ListDecisionConnectionSourcesV1"), "ListDecisionConnectionSourcesV1", {}),
                 "ListDecisionConnectionSourcesV1", "{}");
  const decision::DecisionServiceTestRequestV2 test{"judge", 3, CanonicalDigest::from_unchecked_text("sha256:c")};
  // The closing brace is left off on purpose: the second version adds only the brace, and the
  // third adds its extra member before it.
  const std::string test_payload = R"({"id":"judge","revision":3,"expected_configuration_digest":"sha256:c")";
  expect_written(query<decision::DecisionServiceTestRequestV2, decision::DecisionServiceTestResultV2>(
                     client, id("TestDecisionServiceV2"), "TestDecisionServiceV2", test),
                 "TestDecisionServiceV2", test_payload + "}");
  // Built from the same test request, so the two payloads differ in nothing but
  // "include_decision_failure".
  expect_written(query<decision::DecisionServiceNetworkTestRequestV3, decision::DecisionServiceTestResultV3>(
                     client, id("TestDecisionServiceV3"), "TestDecisionServiceV3",
                     decision::DecisionServiceNetworkTestRequestV3::asking_failure_detail(test)),
                 "TestDecisionServiceV3", test_payload + R"(,"include_decision_failure":true})");
}

TEST_F(ClientAccessTest, ConversationFailuresPassThroughUnchanged) {
  start();
  // The path lies in this test's own directory and nothing listens there, so connecting fails
  // whatever else runs on the machine.
  const Client unreachable = Client("norvane-desktop", LocalEndpoint(files_.path() / "absent.sock", std::nullopt));
  LocalControlWireRequestV2 request = build_request("f1", "ListComputeSubscriptions", ClientEmptyRequestV1{});
  // The low-level call is made first to get the plain failure. The named call must then return an
  // equal one, with nothing translated or wrapped.
  auto wire = unreachable.call_wire(request);
  ASSERT_FALSE(wire);
  auto named = compute_subscriptions(unreachable, "f1");
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error(), wire.error());
  // No connection was made, so no byte can have left. This is the opposite of the undecodable
  // replies above, which may have reached the server.
  EXPECT_EQ(named.error().submission, SubmissionState::not_sent);
}

// Gives one whole scripted reply in which only the gateway and one dependency revision vary. The
// four closing braces end the dependencies, the revisions, the data and the reply.
std::string status_json(std::string_view gateway, std::uint64_t dependency) {
  return R"({"data":{"schema":"norvane.client-service-status/v1","daemon_role":"standin","recovery_ready":true,"mutation_available":true,"gateway":")" +
         std::string(gateway) + R"(","active_publication":{"revision":2,"digest":"sha256:p"},"revisions":{"target":1,"dependencies":{"a":)" +
         std::to_string(dependency) + "}}}}";
}

TEST_F(ClientAccessTest, ServiceStatusAndItsComparison) {
  // Six replies for s1 to s6: a base status, one with another gateway, one with another dependency
  // revision, one with an unknown member, one with null data and one with an error.
  start(R"({"replies":{"GetClientServiceStatus":[)" + status_json("ready", 1) + "," + status_json("empty", 1) + "," +
        status_json("ready", 2) +
        R"(,{"data":{"schema":"s","daemon_role":"r","recovery_ready":true,"mutation_available":true,"gateway":"ready","revisions":{"target":1},"newer":1}},)"
        R"({"data":null},{)" + std::string(conflict_error) + "}]}}");
  const Client client = this->client();
  auto first = client_service_status(client, id("s1"));
  auto gateway_changed = client_service_status(client, id("s2"));
  auto dependency_changed = client_service_status(client, id("s3"));
  ASSERT_TRUE(first && gateway_changed && dependency_changed);
  // Must stay ahead of the s4 call, since only the last line of the log is compared.
  EXPECT_EQ(last_request(), line(id("s3"), "GetClientServiceStatus", "{}"));
  // The gateway went from "ready" to "empty" and the states still count as the same, while a
  // dependency going from 1 to 2 does not. The comparison follows the revisions, not every member.
  EXPECT_TRUE(client_access::same_service_state(*first, *gateway_changed));
  EXPECT_FALSE(client_access::same_service_state(*first, *dependency_changed));

  auto newer = client_service_status(client, id("s4"));
  ASSERT_FALSE(newer);
  // std::get throws when the other alternative is held, so this line also checks that the failure
  // is a client code and not a backend refusal.
  EXPECT_EQ(std::get<ClientAccessCode>(newer.error()), ClientAccessCode::response_data_invalid);
  auto missing = client_service_status(client, id("s5"));
  ASSERT_FALSE(missing);
  // Null data is a failure for this call, though the subscription listing above accepts it. The
  // status call returns the record itself and has no empty form to give.
  EXPECT_EQ(std::get<ClientAccessCode>(missing.error()), ClientAccessCode::response_data_missing);
  auto refused = client_service_status(client, id("s6"));
  ASSERT_FALSE(refused);
  // An error reply becomes a failure here and keeps the whole envelope, from which the backend's
  // code can be read.
  EXPECT_EQ(std::get<BackendFailure>(refused.error()).envelope.error->code, protocol::ErrorCode::revision_conflict);

  auto built_in = client_service_status(client, id("s7"));
  ASSERT_TRUE(built_in);
  // The scripted replies are used up, so this is the default status. Its missing publication is
  // written as null, whereas the empty dependencies are left out of the revisions.
  EXPECT_EQ(codec::to_compact(*built_in),
            R"({"schema":"norvane.client-service-status/v1","daemon_role":"standin","recovery_ready":true,"mutation_available":true,"gateway":"ready","active_publication":null,"revisions":{"target":0}})");
}

// Inside this helper the parameter hides the id() function, so the text is used as the plan's id
// unchanged.
std::string plan(std::string_view id) {
  return R"({"protocol_advice":{"supported":[],"native":[]},"agent_plan_id":")" + std::string(id) +
         R"(","desired":)" + std::string(norvane_domain::testing::sample_plan_authoring) + R"(,"head":{"reference":{"workspace_id":"default","plan_id":"p","content_revision":1,"content_digest":"sha256:c"},"head_revision":1,"model_alias":"a","status":"enabled"},"editable_route_digest":"e","agent_plan_revision":1,"model_alias":"a","materialized_route_digest":"m","publication":{"revision":1,"digest":"sha256:p"},"execution":"ready","revisions":{"target":1}})";
}

// The id is inserted without escaping, as in the plan above, so callers pass plain names only.
std::string draft(std::string_view id) {
  return R"({"schema":"norvane.plan-draft/v1","workspace_id":"default","draft_id":")" + std::string(id) +
         R"(","revision":1,"editor":)" + std::string(norvane_domain::testing::sample_plan_editor) + "}";
}

// Takes one of the two helpers above and numbers the items from zero: repeated(draft, 3) gives the
// drafts i0, i1 and i2 with commas between them. A count of zero gives empty text, which fits
// between brackets as an empty list.
std::string repeated(std::string (*item)(std::string_view), std::size_t count) {
  std::string list;
  for (std::size_t index = 0; index < count; ++index) {
    if (index > 0) list += ",";
    list += item("i" + std::to_string(index));
  }
  return list;
}

// Matches on the raw text, which works because the client writes compact JSON with no space after
// the colon. Filtering by operation keeps other logged lines out of the page counts.
std::vector<std::string> catalog_requests(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const auto& request : lines) {
    if (request.find(R"("operation_id":"ListAgentPlanCatalog")") != std::string::npos) found.push_back(request);
  }
  return found;
}

TEST_F(ClientAccessTest, CatalogMergesPagesInOrder) {
  // Five items in pages of two, drafts first: d1 and d2, then p1 and p2, then p3. The pages after
  // the first therefore start at offsets 2 and 4.
  start(R"({"catalog":{"snapshot_digest":"sha256:snap","page_size":2,"drafts":[)" + draft("d1") + "," + draft("d2") +
        "],\"plans\":[" + plan("p1") + "," + plan("p2") + "," + plan("p3") + "]}}");
  auto merged = read_agent_plan_catalog(client());
  ASSERT_TRUE(merged);
  // The catalog keeps drafts and plans in separate lists, so this checks the order within each
  // list after the pages were joined.
  std::vector<std::string> order;
  for (const auto& entry : merged->drafts) order.push_back(entry.draft_id);
  for (const auto& entry : merged->plans) order.push_back(entry.agent_plan_id.text());
  EXPECT_EQ(order, (std::vector<std::string>{"d1", "d2", "p1", "p2", "p3"}));
  // A cursor left over from one of the pages would tell the caller that there is more to read.
  EXPECT_FALSE(merged->next_cursor);
  // Every page is a request of its own, under a fresh random id.
  const auto sent = catalog_requests(requests());
  // Five items at two a page need three requests. The size must be certain before the pages are
  // indexed below.
  ASSERT_EQ(sent.size(), 3u);
  // The parsed document is a temporary. The declared std::string return type copies the characters
  // before it is gone, where a deduced type would return a dangling pointer.
  auto request_id_of = [](std::string_view request) -> std::string {
    return parsed(request).as_object().at("request_id").as_string().c_str();
  };
  std::set<std::string> ids;
  for (const auto& request : sent) {
    const std::string request_id = request_id_of(request);
    EXPECT_EQ(request_id.size(), 64u) << request_id;
    // Ids must be 64 lowercase hexadecimal digits; one capital letter would be found here and
    // fail.
    EXPECT_EQ(request_id.find_first_not_of("0123456789abcdef"), std::string::npos) << request_id;
    ids.insert(request_id);
  }
  // A set drops duplicates, so three entries for three requests mean that no id was used twice.
  ASSERT_EQ(ids.size(), 3u);
  // The ids are random and cannot be written down in advance. Each is taken from the line under
  // test, and everything else in that line is compared exactly.
  auto sent_with = [&](std::size_t page, std::string_view payload) {
    return line(request_id_of(sent[page]), "ListAgentPlanCatalog", payload);
  };
  EXPECT_EQ(sent[0], sent_with(0, R"({"limit":128,"cursor":null})"));
  EXPECT_EQ(sent[1], sent_with(1, R"({"limit":128,"cursor":{"snapshot_digest":"sha256:snap","offset":2}})"));
  EXPECT_EQ(sent[2], sent_with(2, R"({"limit":128,"cursor":{"snapshot_digest":"sha256:snap","offset":4}})"));
}

TEST_F(ClientAccessTest, EmptyCatalogAndAFullPage) {
  // 100 plans and 28 drafts make 128 items, exactly the limit sent with each request. Plans and
  // drafts count together towards it.
  start(R"({"catalog":{"plans":[)" + repeated(plan, 100) + "],\"drafts\":[" + repeated(draft, 28) + "]}}");
  auto full = read_agent_plan_catalog(client());
  ASSERT_TRUE(full);
  EXPECT_EQ(full->plans.size() + full->drafts.size(), 128u);
  // A full page without a cursor is the end, so the client must not ask again just because the
  // page was full.
  EXPECT_EQ(catalog_requests(requests()).size(), 1u);

  standin_.reset();
  start();
  auto empty = read_agent_plan_catalog(client());
  ASSERT_TRUE(empty);
  // Both lists are written even when they are empty, and the cursor is left out.
  EXPECT_EQ(codec::to_compact(*empty), R"({"schema":"norvane.agent-plan-catalog/v2","drafts":[],"plans":[]})");
}

TEST_F(ClientAccessTest, CatalogStopsAfterTheLastAllowedPage) {
  // With one draft a page, 129 drafts need 129 pages, one more than the client is willing to read.
  start(R"({"catalog":{"page_size":1,"drafts":[)" + repeated(draft, 129) + "]}}");
  auto merged = read_agent_plan_catalog(client());
  ASSERT_FALSE(merged);
  // The 128 drafts already read are not returned: a catalog that is too long is a failure, never a
  // shortened list.
  EXPECT_EQ(std::get<ClientAccessCode>(merged.error()), ClientAccessCode::catalog_limit_exceeded);
  EXPECT_EQ(catalog_requests(requests()).size(), 128u);
}

// The braces around the members are added here, so a page is written as its bare members.
std::string page(std::string_view members) { return R"({"data":{)" + std::string(members) + "}}"; }

TEST_F(ClientAccessTest, CatalogRefusesPagesThatBreakThePagingContract) {
  const std::string schema = R"("schema":"norvane.agent-plan-catalog/v2")";
  // The text ends in a comma, so it must stand before another member, and the pages below put the
  // schema after it.
  auto cursor = [](std::string_view digest, int offset) {
    return R"("next_cursor":{"snapshot_digest":")" + std::string(digest) + R"(","offset":)" + std::to_string(offset) +
           "},";
  };
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    // Rows name std::size_t or the code explicitly, and the loop uses the alternative held to
    // choose between the success and the failure checks.
    std::variant<std::size_t, ClientAccessCode> outcome;  // merged item count, or the failure
  };
  // The first row has 29 drafts and 100 plans, 129 items and one over the limit. A list given as
  // null is undecodable, while a list left out is accepted. A cursor may start at 0 but has to
  // move forward, so 0 then 1 merges three pages, 3 then 3 fails, and 3 then 4 fails when the
  // digest changes from s to t.
  const std::vector<Case> cases = {
      {"too many items", {page(schema + R"(,"drafts":[)" + repeated(draft, 29) + "],\"plans\":[" + repeated(plan, 100) + "]")},
       ClientAccessCode::catalog_page_invalid},
      {"schema version", {page(R"("schema":"norvane.agent-plan-catalog/v3","plans":[])")}, ClientAccessCode::catalog_page_invalid},
      {"schema case", {page(R"("schema":"Norvane.agent-plan-catalog/v2","plans":[])")}, ClientAccessCode::catalog_page_invalid},
      {"drafts null", {page(schema + R"(,"drafts":null,"plans":[])")}, ClientAccessCode::response_data_invalid},
      {"offset zero then one",
       {page(cursor("s", 0) + schema + ",\"plans\":[" + plan("a") + "]"),
        page(cursor("s", 1) + schema + ",\"plans\":[" + plan("b") + "]"), page(schema + ",\"plans\":[" + plan("c") + "]")},
       std::size_t{3}},
      {"cursor repeated",
       {page(cursor("s", 3) + schema + R"(,"plans":[])"), page(cursor("s", 3) + schema + R"(,"plans":[])")},
       ClientAccessCode::catalog_page_invalid},
      {"snapshot changed",
       {page(cursor("s", 3) + schema + R"(,"plans":[])"), page(cursor("t", 4) + schema + R"(,"plans":[])")},
       ClientAccessCode::catalog_page_invalid},
  };
  for (const auto& c : cases) {
    standin_.reset();
    std::string replies;
    for (const auto& scripted : c.pages) replies += (replies.empty() ? "" : ",") + scripted;
    start(R"({"replies":{"ListAgentPlanCatalog":[)" + replies + "]}}");
    auto merged = read_agent_plan_catalog(client());
    if (const auto* count = std::get_if<std::size_t>(&c.outcome)) {
      ASSERT_TRUE(merged) << c.name;
      EXPECT_EQ(merged->plans.size() + merged->drafts.size(), *count) << c.name;
      continue;
    }
    ASSERT_FALSE(merged) << c.name;
    EXPECT_EQ(std::get<ClientAccessCode>(merged.error()), std::get<ClientAccessCode>(c.outcome)) << c.name;
    // In every failing row the last page is the one that breaks the rule, so equal counts show
    // that the client stopped there and did not ask again.
    EXPECT_EQ(catalog_requests(requests()).size(), c.pages.size()) << c.name;
  }
}

TEST_F(ClientAccessTest, IdempotencyLookupJudgesTheDaemonsAnswer) {
  // The daemon holds op-1 for key k1 at sequence 5 with digest sha256:held. The one scripted reply
  // answers the first lookup, and the later ones are answered from this operation.
  start(R"({"operations":[{"principal_kind":"interactive_user","operation_kind":"ApplyComputeSave","idempotency_key":"k1",
            "view":{"model_budget_conflict":{"schema":"norvane.agent-model-budget-conflict/v1","blockers":[]},"operation_id":"op-1","state":"running","sequence":5,"cancellable":true,
                    "accepted_digest":"sha256:held","safe_error_code":null,
                    "failure_detail":{"schema":"f","step":"prepare","code":"c","cause":"conflict"}}}],
           "replies":{"FindOperationByIdempotency":[{"data":{"operation":null,"digest_matches":false}}]}})");
  const Client client = this->client();
  // The last two flags ask for the model budget conflict and the failure detail. A lookup has to
  // request both, as the expected line further down shows.
  auto lookup = [](std::string key, std::string digest) {
    return client_access::OperationIdempotencyLookupV1{protocol::PrincipalKind::interactive_user, "ApplyComputeSave",
                                                       std::move(key), CanonicalDigest::from_unchecked_text(digest),
                                                       true, true};
  };
  // One track is passed to the lookups that follow and is updated by them, so their order is part
  // of the test. It starts with no operation id and sequence 0.
  client_access::SubmissionTrack submission{std::nullopt, CanonicalDigest::from_unchecked_text("sha256:held"), false, 0};

  // No operation, yet the digests do not match: the key was used for something else, and this must
  // not be taken for "not found".
  auto reused = find_operation_by_idempotency(client, id("l0"), lookup("k1", "sha256:held"), submission);
  ASSERT_FALSE(reused);
  EXPECT_EQ(code_text(std::get<ClientAccessCode>(reused.error())), "IDEMPOTENCY_KEY_REUSED");

  // An unknown key is a successful answer with an empty optional inside, hence the second check on
  // the dereferenced result.
  auto none = find_operation_by_idempotency(client, id("l1"), lookup("unknown", "sha256:held"), submission);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  auto found = find_operation_by_idempotency(client, id("l2"), lookup("k1", "sha256:held"), submission);
  ASSERT_TRUE(found && *found);
  EXPECT_TRUE((*found)->model_budget_conflict);
  EXPECT_TRUE((*found)->failure_detail);
  // The first match fills the track: the operation id is learnt and the highest sequence rises
  // from 0 to 5. The digest was the expected one, so it is not marked as replaced.
  EXPECT_EQ(submission.operation_id, "op-1");
  EXPECT_EQ(submission.highest_sequence, 5u);
  EXPECT_FALSE(submission.digest_replaced);
  EXPECT_EQ(last_request(),
            line(id("l2"), "FindOperationByIdempotency",
                 R"({"principal_kind":"interactive_user","operation_kind":"ApplyComputeSave","idempotency_key":"k1","accepted_digest":"sha256:held","include_model_budget_conflict":true,"include_failure_detail":true})"));

  // The lookup names sha256:mine, but the daemon holds sha256:held. The call still succeeds, and
  // the track marks the digest as replaced and ends up with the daemon's.
  auto replaced = find_operation_by_idempotency(client, id("l3"), lookup("k1", "sha256:mine"), submission);
  ASSERT_TRUE(replaced && *replaced);
  EXPECT_TRUE(submission.digest_replaced);
  EXPECT_EQ(submission.accepted_digest.text(), "sha256:held");

  // Pretends that sequence 6 was already seen, so the daemon's answer at 5 is older than what the
  // caller knows and is refused.
  submission.highest_sequence = 6;
  auto stale = find_operation_by_idempotency(client, id("l4"), lookup("k1", "sha256:held"), submission);
  ASSERT_FALSE(stale);
  EXPECT_EQ(std::get<ClientAccessCode>(stale.error()), ClientAccessCode::operation_snapshot_stale);

  // The track now expects op-2 while the daemon answers op-1. That answer is also older than
  // sequence 6, so the identity is judged before the age.
  submission.operation_id = "op-2";
  auto mismatch = find_operation_by_idempotency(client, id("l5"), lookup("k1", "sha256:held"), submission);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(std::get<ClientAccessCode>(mismatch.error()), ClientAccessCode::operation_identity_mismatch);
  // The refused answer at sequence 5 did not lower the track's mark.
  EXPECT_EQ(submission.highest_sequence, 6u);

  // The compute-save lookup asks for the failure only, so the conflict stays home.
  client_access::SubmissionTrack save_submission;
  auto save = find_operation_by_idempotency(client, id("l6"), client_access::compute_save_lookup("k1"), save_submission);
  ASSERT_TRUE(save && *save);
  EXPECT_FALSE((*save)->model_budget_conflict);
  EXPECT_TRUE((*save)->failure_detail);
  // The save lookup is built from the key alone and cannot name the digest that the daemon holds,
  // so the operation found counts as having a replaced digest.
  EXPECT_TRUE(save_submission.digest_replaced);
}

TEST_F(ClientAccessTest, CommandResultBodiesOfRealReplies) {
  // The first reply lists its data members in another order than the record and has an unknown
  // member beside the data, to show what the written result makes of both.
  start(R"({"replies":{"WorkerDependenciesDiscover":[{"data":{"install_hints":[],"selected":[],"candidates":[],)"
        R"("selection_revisions":[],"schema":"s"},"added_later":true},{)" +
        std::string(conflict_error) + "}]}}");
  const Client client = this->client();
  namespace command_io = norvane_application_api::command_io;
  auto discovered = worker_dependencies_discover(client, id("w1"), {});
  ASSERT_TRUE(discovered);
  // The body is written from the decoded record: the schema comes first again, the unknown member
  // is gone, and the empty warnings and next actions are filled in.
  EXPECT_EQ(command_io::result_body(*discovered),
            R"({"schema_version":{"major":2,"minor":0},"request_id":")" + id("w1") + R"(","status":"succeeded","data":{"schema":"s","selection_revisions":[],"candidates":[],"selected":[],)"
            R"("install_hints":[]},"warnings":[],"next_actions":[]})");
  auto refused = worker_dependencies_discover(client, id("w2"), {});
  ASSERT_TRUE(refused);
  // For a refusal the data member is left out entirely, and the error follows the two empty lists.
  EXPECT_EQ(command_io::result_body(*refused),
            R"({"schema_version":{"major":2,"minor":0},"request_id":")" + id("w2") + R"(","status":"conflict","warnings":[],"next_actions":[],"error":{"code":"REVISION_CONFLICT","category":"conflict","message_key":"k","retryable":false,"details_schema":""}})");

  client_access::SubmissionTrack submission;
  auto nothing = find_operation_by_idempotency(client, id("w3"), client_access::compute_save_lookup("none"), submission);
  ASSERT_TRUE(nothing);
  // A lookup that finds nothing still has a body, the JSON word null, so the output is never empty
  // text.
  EXPECT_EQ(command_io::result_body(*nothing), "null");
}

}  // namespace
}  // namespace norvane_client_core
