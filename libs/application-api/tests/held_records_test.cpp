/*
 * Contrasts records that pass their JSON on unread with records whose members are typed, then
 * checks the exact text written for some query and request records. A held record keeps its
 * content both when read directly and when it travels as the `data` of a protocol envelope. Typed
 * records refuse unknown members and apply their own rule for absent ones.
 */
#include <gtest/gtest.h>

#include "norvane/application_api/agent_settings/requests.hpp"
#include "norvane/application_api/compute_change/subscription_check.hpp"
#include "norvane/application_api/compute_read_model/management.hpp"
#include "norvane/application_api/compute_scan/records.hpp"
#include "norvane/application_api/held_record.hpp"
#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/worker/records.hpp"
#include "norvane/domain/observation/records.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api {
namespace {

using namespace test_support;

// A record passed on whole, its fields unread.
NORVANE_HELD_RECORD(HeldSampleViewV1, object_or_array);

TEST(HeldRecords, KeepTheJsonTheyCameIn) {
  // The sample takes an object or an array and nothing else. Member order survives, `z` before
  // `a`, and so does the nested null; a writer that sorted keys or dropped nulls would fail the
  // first row.
  check_value_rows<HeldSampleViewV1>({
      {R"({"z":1,"a":{"b":[null,true]}})", R"({"z":1,"a":{"b":[null,true]}})"},
      {R"(["run",3])", R"(["run",3])"},
      {R"("run")", R"(error: invalid type: string "run", expected struct HeldSampleViewV1)"},
      {"null", "error: invalid type: null, expected struct HeldSampleViewV1"},
  });
  // A typed record behaves differently: `used` is refused by name, and the three absent
  // measurements are written as null instead of being left out.
  check_value_rows<norvane_domain::observation::ObservationCapacityStatusV1>({
      {R"({"state":"ready","reason":"","used":1})",
       "error: unknown field `used`, expected one of `max_active_bytes`, `active_bytes`, `measured_at_ms`, "
       "`state`, `reason`"},
      {R"({"state":"ready","reason":""})",
       R"({"max_active_bytes":null,"active_bytes":null,"measured_at_ms":null,"state":"ready","reason":""})"},
      {"7", "error: invalid type: integer `7`, expected struct ObservationCapacityStatusV1"},
  });
}

TEST(HeldRecords, TypedEnvelopesCarryThem) {
  // Reading takes two steps: the envelope is read with its data untyped, then to_typed turns that
  // data into the record asked for.
  auto generic = protocol::read_envelope(
      R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","data":{"schema":"s","plans":[]}})");
  ASSERT_TRUE(generic);
  auto typed = protocol::to_typed<HeldSampleViewV1>(*generic);
  ASSERT_TRUE(typed);
  // The input has no `warnings` or `next_actions`, yet both are written as empty arrays; `data`
  // comes out as it went in.
  EXPECT_EQ(
      codec::to_compact(*typed),
      R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","data":{"schema":"s","plans":[]},)"
      R"("warnings":[],"next_actions":[]})");
}

TEST(HeldRecords, QueriesTheClientBuilds) {
  // Here an absent value is left out when written, not set to null: a null `source_id` and a false
  // flag both reduce to `{}`.
  check_value_rows<compute_read_model::ComputeManagementQueryV2>({
      {"{}", "{}"},
      {R"({"source_id":"s","include_subscription_api_links":true})",
       R"({"source_id":"s","include_subscription_api_links":true})"},
      {R"({"source_id":null,"include_subscription_api_links":false})", "{}"},
      {R"({"other":1})",
       "error: unknown field `other`, expected `source_id` or `include_subscription_api_links`"},
  });
  EXPECT_EQ(codec::to_compact(compute_scan::ComputeSubscriptionCheckResultQueryV2{
                protocol::OperationReferenceV1::accepted("op")}),
            R"({"operation":{"operation_id":"op","state":"accepted","sequence":0,"cancellable":true}})");
  // With no harness chosen the member disappears, so the request is an empty object.
  EXPECT_EQ(codec::to_compact(worker::WorkerDependenciesDiscoverRequestV1{}), "{}");
  EXPECT_EQ(codec::to_compact(
                worker::WorkerDependenciesDiscoverRequestV1{norvane_domain::delegation::WorkerHarnessV1::pi}),
            R"({"harness":"pi"})");
}

}  // namespace
}  // namespace norvane_application_api
