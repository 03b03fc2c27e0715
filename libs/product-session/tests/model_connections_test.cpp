/*
 * Sends reply texts through the envelope reader and the typed converter, hands the result to
 * envelope_data or login_data, and compares what comes out as compact JSON or as a failure code.
 * The expected strings reuse the fragments that unwrap_reply splices into its text, so a match
 * shows that a backend failure kept the whole envelope. The last test checks the short reference
 * made from an operation view.
 */
#include "norvane/product_session/model_connections.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "norvane/application_api/compute_change/save.hpp"
#include "norvane/domain/json/codec.hpp"

// The one rule that turns a typed reply into its data or a failure, and the login replies' own rule.
namespace norvane_product_session::model_connections {
namespace {

namespace json = norvane_domain::json;
namespace protocol = norvane_application_api::protocol;
using norvane_application_api::compute_change::ComputeSaveResultV2;

const std::string unwrap_error =
    R"("error":{"code":"REVISION_CONFLICT","category":"conflict","message_key":"error.conflict",)"
    R"("retryable":false,"details_schema":"none"})";
// The input has b before a, so a codec that sorted object members would break the whole-envelope
// comparisons below.
const std::string unwrap_around =
    R"("operation":{"operation_id":"op-3","state":"failed","sequence":4,"cancellable":false},)"
    R"("warnings":[{"code":"w","details_schema":"s"}],)"
    R"("next_actions":[{"command_id":"c","input":{"b":1,"a":2},"reason_code":"r"}])";
// Its validation revision is a number: the daemon's own form.
const std::string unwrap_save_result =
    R"({"validation":{"approval_operation":{"operation_id":"op-1","state":"accepted","sequence":1,)"
    R"("cancellable":true},"validation_ref":"validation/1","validation_revision":5},"disposition":"conflict"})";

// A reply as read from the wire, `data` and `error` written only when given.
template <class T>
MachineEnvelopeV2<T> unwrap_reply(std::string_view status, std::string_view data, bool error) {
  // The members stand in the order in which the expected failure texts list them: status, data,
  // operation, warnings, next_actions, error.
  std::string text = R"({"schema_version":{"major":2,"minor":0},"request_id":"req-1","status":")" +
                     std::string(status) + "\",";
  // Empty text leaves the member out, which is not the same as a data member holding null.
  if (!data.empty()) text += R"("data":)" + std::string(data) + ",";
  text += unwrap_around;
  if (error) text += "," + unwrap_error;
  text += "}";
  auto typed = protocol::to_typed<T>(protocol::read_envelope(text).value());
  // Prints the text before value() is reached, so a fragment that does not convert can be found.
  EXPECT_TRUE(typed) << text;
  return std::move(typed).value();
}

// Reduces a failure to one string: the bare code for a native failure, "backend " and the entire
// envelope for one the daemon reported, "transport" for the rest. The prefix keeps a daemon error
// from passing for a native code.
std::string unwrap_code(const DesktopFailure& failure) {
  if (const auto* code = failure.native_code()) return *code;
  if (const auto* backend = std::get_if<failure::BackendFailure>(&failure)) {
    return "backend " + json::codec::to_compact(backend->envelope);
  }
  return "transport";
}

// Runs envelope_data and folds both outcomes into one string. A success whose value type is void
// has nothing to print, so it becomes "ok".
template <class T>
std::string unwrapped(MachineEnvelopeV2<T> envelope) {
  auto data = envelope_data(std::move(envelope));
  if (!data) return unwrap_code(data.error());
  if constexpr (std::is_void_v<typename decltype(data)::value_type>) {
    return "ok";
  } else {
    return "data " + json::codec::to_compact(*data);
  }
}

// The status is set against the outcome: internal_error with data still yields the data, and
// succeeded with an error still yields the backend failure, which carries the data beside the
// error.
TEST(EnvelopeData, ErrorWinsOverDataAndTheStatusIsNotLookedAt) {
  const std::string whole_failure =
      R"(backend {"schema_version":{"major":2,"minor":0},"request_id":"req-1","status":"succeeded","data":)" +
      unwrap_save_result + "," + unwrap_around + "," + unwrap_error + "}";
  struct Case {
    const char* name;
    std::string status;
    std::string data;
    bool error;
    std::string expected;
  };
  const Case cases[] = {
      {"no error, no data, succeeded", "succeeded", "", false, "RESPONSE_DATA_MISSING"},
      {"no error, no data, conflict", "conflict", "", false, "RESPONSE_DATA_MISSING"},
      {"no error, data, internal error", "internal_error", unwrap_save_result, false,
       "data " + unwrap_save_result},
      {"error and data, succeeded", "succeeded", unwrap_save_result, true, whole_failure},
      {"error without data", "conflict", "", true,
       R"(backend {"schema_version":{"major":2,"minor":0},"request_id":"req-1","status":"conflict",)" +
           unwrap_around + "," + unwrap_error + "}"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(unwrapped(unwrap_reply<ComputeSaveResultV2>(each.status, each.data, each.error)), each.expected)
        << each.name;
  }
}

// Without a data record, a missing data member is no failure: both calls without an error give
// "ok", where ComputeSaveResultV2 gives RESPONSE_DATA_MISSING.
TEST(EnvelopeData, AnOperationWithoutADataRecordKeepsPresentDataAsNull) {
  auto with_data = [](bool error) {
    auto envelope = unwrap_reply<std::monostate>("conflict", "", error);
    // Set on the typed envelope after reading, since the text was built without data; it is
    // written back as "data":null.
    envelope.data = std::monostate{};
    return envelope;
  };
  const std::string head = R"(backend {"schema_version":{"major":2,"minor":0},"request_id":"req-1","status":"conflict",)";
  EXPECT_EQ(unwrapped(with_data(true)), head + R"("data":null,)" + unwrap_around + "," + unwrap_error + "}");
  EXPECT_EQ(unwrapped(unwrap_reply<std::monostate>("conflict", "", true)),
            head + unwrap_around + "," + unwrap_error + "}");
  EXPECT_EQ(unwrapped(with_data(false)), "ok");
  EXPECT_EQ(unwrapped(unwrap_reply<std::monostate>("conflict", "", false)), "ok");
}

// The daemon's own code, REVISION_CONFLICT, must not come through: an error becomes
// SUBSCRIPTION_LOGIN_UNAVAILABLE even beside usable data under a succeeded status. Without an
// error, missing data keeps its usual code.
TEST(LoginData, AnyErrorHidesTheWholeReply) {
  const std::string login = R"({"schema":"s","sessions":[]})";
  using Login = ComputeSubscriptionLoginResultV1;
  auto refused = login_data(unwrap_reply<Login>("succeeded", login, true));
  ASSERT_FALSE(refused);
  EXPECT_EQ(unwrap_code(refused.error()), "SUBSCRIPTION_LOGIN_UNAVAILABLE");
  auto bare = login_data(unwrap_reply<Login>("conflict", "", true));
  ASSERT_FALSE(bare);
  EXPECT_EQ(unwrap_code(bare.error()), "SUBSCRIPTION_LOGIN_UNAVAILABLE");
  auto missing = login_data(unwrap_reply<Login>("succeeded", "", false));
  ASSERT_FALSE(missing);
  EXPECT_EQ(unwrap_code(missing.error()), "RESPONSE_DATA_MISSING");
  // A conflict status does not stop the data from being read when there is no error.
  auto read = login_data(unwrap_reply<Login>("conflict", login, false));
  ASSERT_TRUE(read);
  EXPECT_EQ(json::codec::to_compact(*read), login);
}

TEST(OperationReference, CopiesTheViewsIdentityStateSequenceAndFlag) {
  ClientOperationViewV1 view;
  view.operation_id = "op-9";
  view.state = "running";
  view.sequence = 12;
  view.cancellable = true;
  EXPECT_EQ(json::codec::to_compact(operation_reference(view)),
            R"({"operation_id":"op-9","state":"running","sequence":12,"cancellable":true})");
}

}  // namespace
}  // namespace norvane_product_session::model_connections
