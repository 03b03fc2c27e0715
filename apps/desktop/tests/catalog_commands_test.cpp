// The price change preview, the plan editor's options and the model catalogue and effective price queries
// through the dispatcher, against the stand-in daemon the session start spawns, its reply files and the
// answers each test scripts.

#include "norvane/desktop/commands/catalog_commands.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sstream>
#include <thread>

#include "captured_diagnostics.hpp"
#include "command_test_support.hpp"
#include "desktop_test_support.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

namespace bridge = norvane_desktop::bridge;
namespace control = norvane_diagnostics::event::control;
namespace json = norvane_domain::json;
using norvane_desktop::commands::WindowAccess;

// A reply data file of the stand-in, written compact.
std::string catalog_fixture(std::string_view name) {
  // Parsing and writing again drops the file's own layout, so tests can compare an answer with it
  // as text. A fixture that does not parse has no value to take and fails the test here.
  return json::to_compact(
      json::parse(norvane_desktop::testing::read_file(std::filesystem::path(NORVANE_STANDIN_FIXTURES) / name))
          .value());
}

// A price edit of the binding "binding-gpt" with `action`; `more` members replace the defaults.
boost::json::object catalog_price_edit(boost::json::object action, boost::json::object more = {}) {
  boost::json::object input{{"target_locator", {{"kind", "binding"}, {"binding_id", "binding-gpt"}}},
                            {"currency", "USD"},
                            {"valuation_kind", "usage_estimate"},
                            {"expected_source_revision", 3},
                            {"expected_override_revision", 7},
                            {"action", std::move(action)},
                            {"language", "en"}};
  // A member with the same key overwrites the default and a new key is added, so {"language",
  // "zh"} changes the language alone. Nothing can be removed this way; the frame test erases a
  // member from the finished object instead.
  for (auto& member : more) input[member.key()] = member.value();
  return input;
}

// Rates are decimal strings, as the command takes them. An empty `cache_read` is valid input and
// means an unknown rate, while "1,5" is refused. No cache write rate is given, so it is expected
// as unknown whenever these rates are sent.
boost::json::object catalog_set_rates(std::string_view input_uncached, std::string_view cache_read = "0.1") {
  return {{"kind", "set"}, {"input_uncached", input_uncached}, {"output", "8"}, {"cache_read", cache_read}};
}

// A scripted refusal of the daemon.
const std::string catalog_refusal =
    R"({"status":"not_found","error":{"code":"RESOURCE_NOT_FOUND","category":"not_found",)"
    R"("message_key":"standin.missing","retryable":false,"details_schema":"none"}})";

// One scripted status reply at `target` with the daemon's role and gateway given.
std::string catalog_status(int target, std::string_view role = "standin",
                           std::string_view gateway = "ready") {
  // Everything but the three arguments is fixed, so two of these replies differ just in what a
  // test row is about.
  return R"({"data":{"schema":"norvane.client-service-status/v1","daemon_role":")" + std::string(role) +
         R"(","recovery_ready":true,"mutation_available":true,"gateway":")" + std::string(gateway) +
         R"(","active_publication":null,"revisions":{"target":)" + std::to_string(target) + "}}}";
}

class CatalogCommandsTest : public norvane_desktop::testing::StandinCommandTest {
 protected:
  CatalogCommandsTest() : StandinCommandTest(norvane_desktop::commands::bind_catalog_commands) {}

  // Tests that restart the session for each row call this by hand, and the framework calls it once
  // more at the end, so it has to bear being run twice. Removing a log that is already gone is no
  // error. With the log cleared, each restarted row can expect exactly one request of its kind.
  void TearDown() override {
    StandinCommandTest::TearDown();
    std::filesystem::remove(request_log());
  }

  // Starts the session on the stand-in with `standin_state`; `visible` is the main window's answer to a
  // query of its visibility (it answers either way).
  void start(const std::string& standin_state = "{}", bool visible = true) {
    // The handle comes from the same `diagnostics` that `trail` reads, which is how the session's
    // events reach the tests.
    start_standin(standin_state, main_and_settings(visible, true, &shown),
                  norvane_desktop::testing::standin_start(), diagnostics.context().handle());
  }

  // The payloads of the requests of `operation` the daemon received, in order; all requests when empty.
  std::vector<json::Value> requests(std::string_view operation = {}) const { return payloads(operation); }

  // The action events queued since the last look, each as a short line, and the count of read-end events.
  struct CatalogTrail {
    std::vector<std::string> actions;
    std::size_t read_ends = 0;
  };
  CatalogTrail trail() const {
    CatalogTrail seen;
    // The lines keep the order of the records, so a test can pin that a preview ends before its
    // apply begins. Events of other kinds are passed over. Operation and result of an action's end
    // are JSON strings and keep their quotes: end "price_change" "applied".
    for (const auto& record : diagnostics.records()) {
      if (const auto* preview = std::get_if<control::PreviewEvent>(&record.event)) {
        seen.actions.push_back("preview " + json::codec::to_compact(*preview));
      } else if (const auto* apply = std::get_if<control::ApplyEvent>(&record.event)) {
        seen.actions.push_back("apply " + json::codec::to_compact(*apply));
      } else if (const auto* end = std::get_if<control::ActionEnd>(&record.event)) {
        seen.actions.push_back("end " + json::codec::to_compact(end->operation) + " " +
                               json::codec::to_compact(end->result));
      } else if (std::holds_alternative<control::ProductReadEnd>(record.event)) {
        ++seen.read_ends;
      }
    }
    return seen;
  }

  // Handed by address to the windows made in `start`; the apply test expects it to stay at 0.
  std::atomic<int> shown{0};
};

TEST_F(CatalogCommandsTest, FrameFailuresComeFirst) {
  const boost::json::object reference{
      {"input", {{"kind", "reference"}, {"model_configuration_id", "atlas-7"}}}};
  // Sent from the settings window, from which the other commands are refused with WINDOW_DENIED.
  // Getting the argument's error instead is what proves that arguments are read before the window
  // is checked.
  boost::json::object without_override = catalog_price_edit({{"kind", "follow_catalog"}});
  without_override.erase("expected_override_revision");
  const FrameRefusal cases[] = {
      {false, "settings", "model_reference_query", reference, native("WINDOW_DENIED")},
      {false,
       "settings",
       "effective_price_query",
       {{"input", {{"targets", boost::json::array{}}}}},
       native("WINDOW_DENIED")},
      {false, "settings", "plan_editor_options", {{"input", boost::json::object{}}}, native("WINDOW_DENIED")},
      {false,
       "gone",
       "preview_price_change",
       {{"input", catalog_price_edit({{"kind", "follow_catalog"}})}},
       native("WINDOW_DENIED")},
      {true, "main", "model_reference_query", reference, native("RESIDENT_UNAVAILABLE")},
      {true,
       "main",
       "preview_price_change",
       {{"input", catalog_price_edit({{"kind", "follow_catalog"}})}},
       native("RESIDENT_UNAVAILABLE")},
      // The optimistic read answers the code the failed start recorded.
      {true,
       "main",
       "plan_editor_options",
       {{"input", boost::json::object{}}},
       native("DAEMON_STORAGE_LOCKED")},
      // The argument is read before anything else: a missing revision is the shell's own error.
      {false,
       "settings",
       "preview_price_change",
       {{"input", without_override}},
       '"' +
           norvane_desktop::bridge::argument_failure_text("preview_price_change", "input",
                                                          "missing field `expected_override_revision`") +
           '"'},
  };
  expect_frame_refusals(cases, [this] { start(); });
}

TEST_F(CatalogCommandsTest, PriceEditRefusalsComeBeforeTheDaemonIsAsked) {
  // A row with several faults fixes the order of the checks, because the answer names just the
  // first. The first row has an open confirmation, the language "EN" and the rate "abc", and must
  // answer for the confirmation; the second drops the confirmation and must answer for the
  // language.
  const struct {
    std::string name;
    bool gate_open;
    boost::json::object input;
    std::string expected;
  } cases[] = {
      {"another confirmation open, before the language", true,
       catalog_price_edit(catalog_set_rates("abc"), {{"language", "EN"}}), "CONFIRMATION_ALREADY_OPEN"},
      {"upper-case language, before the decimals", false,
       catalog_price_edit(catalog_set_rates("abc"), {{"language", "EN"}}), "INVALID_LANGUAGE"},
      {"a language tag", false, catalog_price_edit({{"kind", "follow_catalog"}}, {{"language", "en-GB"}}),
       "INVALID_LANGUAGE"},
      {"uncached input not a decimal", false, catalog_price_edit(catalog_set_rates("abc")),
       "INVALID_PRICE_DECIMAL"},
      {"cache read not a decimal", false, catalog_price_edit(catalog_set_rates("1", "1,5")),
       "INVALID_PRICE_DECIMAL"},
  };
  start();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::optional<norvane_product_session::confirmation::ConfirmationPermit> held;
    // The permit keeps the confirmation open for as long as `held` has it. The session lock is a
    // temporary that ends with this statement, so it is not still held when the command runs
    // below.
    if (row.gate_open) held = frame->lock_session()->session()->confirmation.begin().value();
    // The session is started once for all rows, so the log may already hold requests. The count
    // before the call is what shows that the refused edit sent none.
    const std::size_t before = requests().size();
    const auto answer = call("preview_price_change", {{"input", row.input}});
    EXPECT_EQ(text(answer), native(row.expected));
    EXPECT_EQ(requests().size(), before);
    // The permit is given back under the session lock, as it was taken, and before the check of
    // `is_open` below, which would otherwise see the test's own permit. The braces end the lock
    // before the session is looked at again.
    if (held) {
      auto lock = frame->lock_session();
      held.reset();
    }
    // A failed preview ends the action after its begin.
    EXPECT_EQ(trail().actions,
              (std::vector<std::string>{R"(preview {"operation":"price_change","phase":"begin"})"}));
    EXPECT_FALSE(product_session().confirmation.is_open());
  }
}

TEST_F(CatalogCommandsTest, APriceChangeIsPreviewedAndAppliedWithoutADialog) {
  // Expected for the cache read left empty and for the cache write the edit never names. The known
  // rates turn into whole micros: "1.25" times 1,000,000 is 1250000, and "8" is 8000000.
  const std::string unknown_cache = R"({"state":"unknown","reason":"cache_rate_not_collected"})";
  const struct {
    std::string name;
    boost::json::object action;
    std::string sent_setting;
  } cases[] = {
      {"set, cache read left empty", catalog_set_rates("1.25", ""),
       R"({"kind":"set","rates":{"input_uncached":{"state":"known","micros_per_million_tokens":1250000},)"
       R"("output":{"state":"known","micros_per_million_tokens":8000000},"cache_read":)" +
           unknown_cache + R"(,"cache_write":)" + unknown_cache + "}}"},
      {"follow the catalogue", {{"kind", "follow_catalog"}}, R"({"kind":"follow_catalog"})"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Each row gets a session and a log of its own, so the counts of one preview and one apply
    // below hold for every row.
    start();
    const auto answer =
        call("preview_price_change", {{"input", catalog_price_edit(row.action, {{"language", "zh"}})}});
    ASSERT_TRUE(answer.succeeded) << text(answer);
    const auto& outcome = answer.body.as_object();
    EXPECT_EQ(outcome.at("state"), "submitted");
    EXPECT_EQ(outcome.at("operation").as_object().at("state"), "succeeded");
    // The main window is visible here, yet nothing may be shown: the command goes from preview to
    // apply in a single call.
    EXPECT_EQ(shown.load(), 0);

    const auto previews = requests("PreviewPriceOverrideChange");
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(json::to_compact(previews[0].as_object().at("action")), row.sent_setting);
    // The edit names no binding revision, and the request must say so with an explicit null; `at`
    // throws if the member is left out.
    EXPECT_EQ(previews[0].as_object().at("expected_binding_revision"), nullptr);
    const auto applies = requests("ApplyPriceOverrideChange");
    ASSERT_EQ(applies.size(), 1u);
    const auto& apply = applies[0].as_object();
    // The apply accepts what the preview sealed: the digest of the change sent, the revisions it expects.
    EXPECT_EQ(std::string(apply.at("accept_digest").as_string()),
              norvane_domain::change::CanonicalDigest::of(previews[0]).text());
    // The comparison is of compact text, so the order of the members counts as well as their
    // values.
    EXPECT_EQ(json::to_compact(apply.at("expected_revisions")),
              R"({"target":7,"dependencies":{"binding-gpt":2,"price-override":0}})");
    // The desired state is the previewed change word for word, so what is applied is the same
    // thing the accepted digest was taken of.
    EXPECT_EQ(json::to_compact(apply.at("spec").as_object().at("desired_state")),
              json::to_compact(previews[0]));
    EXPECT_FALSE(product_session().confirmation.is_open());

    // The end of the preview carries the revision and both apply events repeat it, which ties the
    // two halves together. A refused edit, by contrast, leaves the first line alone.
    EXPECT_EQ(trail().actions,
              (std::vector<std::string>{
                  R"(preview {"operation":"price_change","phase":"begin"})",
                  R"(preview {"operation":"price_change","phase":"end","revision":7})",
                  R"(apply {"operation":"price_change","phase":"begin","revision":7})",
                  R"(apply {"operation":"price_change","phase":"end","revision":7,"result":"applied"})",
                  R"(end "price_change" "applied")",
              }));
    TearDown();
  }
}

TEST_F(CatalogCommandsTest, AHiddenMainWindowGetsNoPriceChangeApplied) {
  // The visibility matters between the two requests: the preview still goes out, and the refusal
  // comes before an apply is sent.
  start("{}", false);
  const auto answer = call("preview_price_change", {{"input", catalog_price_edit(catalog_set_rates("1"))}});
  EXPECT_EQ(text(answer), native("CONFIRMATION_STALE"));
  EXPECT_EQ(requests("PreviewPriceOverrideChange").size(), 1u);
  EXPECT_TRUE(requests("ApplyPriceOverrideChange").empty());
  // Neither the confirmation nor a pending change may be left behind, or the refused edit would
  // linger in the session.
  EXPECT_FALSE(product_session().confirmation.is_open());
  EXPECT_FALSE(product_session().pending.has_value());
}

TEST_F(CatalogCommandsTest, TheSameEditAfterALostApplyReusesItsKeyAndAnotherEditDrawsAFreshOne) {
  // The daemon never sees the applies: each is lost before it is recorded.
  start(R"({"change_faults":{"ApplyPriceOverrideChange":"lose"}})");
  const auto edit = catalog_price_edit(catalog_set_rates("1"));
  // The first two are identical; the third differs in the uncached input rate alone, so that one
  // value has to be enough for a new key.
  const boost::json::object edits[] = {edit, edit, catalog_price_edit(catalog_set_rates("2"))};
  for (const auto& input : edits) {
    const auto answer = call("preview_price_change", {{"input", input}});
    ASSERT_TRUE(answer.succeeded) << text(answer);
    // A lost apply is answered as a success with an unknown state and no operation, since the
    // client cannot tell whether the change was made.
    EXPECT_EQ(text(answer), R"({"state":"response_unknown","operation":null})");
  }
  const auto applies = requests("ApplyPriceOverrideChange");
  ASSERT_EQ(applies.size(), 3u);
  auto key = [&](std::size_t index) {
    return std::string(applies[index].as_object().at("idempotency_key").as_string());
  };
  EXPECT_EQ(key(0).size(), 64u);
  // An idempotency key marks repeats of one request. The repeated edit needs the old key so that
  // an apply that did arrive is not carried out twice, and a different edit needs a new one so
  // that it is not taken for the old.
  EXPECT_EQ(key(1), key(0));
  EXPECT_NE(key(2), key(0));
}

TEST_F(CatalogCommandsTest, EditorOptionsAreReadBetweenTwoStatusReadsThatMustAgree) {
  const std::string options_file = catalog_fixture("GetPlanEditorOptions.json");
  // The scripted status replies are used up in order. Target 1 followed by 2 means the options may
  // mix two states, so the read is refused. Target 1 twice is accepted although the role and the
  // gateway differ, as those are not revisions.
  const struct {
    std::string name;
    std::string replies;
    std::string expected;  // the options file when empty
    // Two when the options arrive, one before and one after them. One when they are refused, as
    // there is then nothing left to confirm with a second read.
    std::size_t status_reads;
  } cases[] = {
      {"unchanged", "", "", 2},
      {"revisions moved", R"("GetClientServiceStatus":[)" + catalog_status(1) + "," + catalog_status(2) + "]",
       native("READ_SNAPSHOT_CHANGED"), 2},
      {"only the gateway and the daemon role moved",
       R"("GetClientServiceStatus":[)" + catalog_status(1) + "," +
           catalog_status(1, "resident", "unavailable") + "]",
       "", 2},
      {"options refused", R"("GetPlanEditorOptions":[)" + catalog_refusal + "]", "backend", 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // A hidden main window is still served.
    start(R"({"replies":{)" + row.replies + "}}", false);
    {
      // A recognisable number is planted so that the check after the call can notice a change to
      // it. The block gives the lock back before the command runs.
      auto lock = frame->lock_session();
      lock->session()->observation.last_sequence = 5;
    }
    const auto answer =
        call("plan_editor_options", {{"input", {{"include_unavailable", true}, {"preview_agent", "dsh"}}}});
    if (row.expected.empty()) {
      ASSERT_TRUE(answer.succeeded) << text(answer);
      EXPECT_EQ(text(answer), options_file);
    } else if (row.expected == "backend") {
      // "backend" is a mark in the table and not an answer: the daemon's refusal is passed on
      // inside its envelope, so its code is looked up there and not compared as one of the shell's
      // own errors.
      const auto& failure = answer.body.as_object();
      EXPECT_EQ(failure.at("source"), "backend");
      EXPECT_EQ(failure.at("envelope").as_object().at("error").as_object().at("code"), "RESOURCE_NOT_FOUND");
    } else {
      EXPECT_EQ(text(answer), row.expected);
    }
    const auto asked = requests("GetPlanEditorOptions");
    // Exactly one in every row: when the revisions moved, the command reports it and does not read
    // the options again by itself.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].as_object().at("include_unavailable"), true);
    EXPECT_EQ(asked[0].as_object().at("preview_agent"), "dsh");
    EXPECT_EQ(requests("GetClientServiceStatus").size(), row.status_reads);
    // Untimed, and the observation state left alone.
    EXPECT_EQ(trail().read_ends, 0u);
    EXPECT_EQ(product_session().observation.last_sequence, 5u);
    TearDown();
  }
}

TEST_F(CatalogCommandsTest, ModelQueriesGoToShowModelAndAnAnswerOfTheOtherKindIsNoAnswer) {
  // Both queries are written in compact form because the request the daemon received is compared
  // with them as text.
  const std::string reference = R"({"kind":"reference","model_configuration_id":"atlas-7"})";
  const std::string ratings = R"({"kind":"ratings","query":{"snapshot":{"kind":"latest"},"items":[]}})";
  // The faulty answers fall into two codes. One of the wrong kind and one that does not decode are
  // both RESPONSE_DATA_INVALID, while a reply without any data is RESPONSE_DATA_MISSING.
  const struct {
    std::string name;
    std::string state;
    std::string query;
    std::string expected;
  } cases[] = {
      {"reference", "{}", reference, catalog_fixture("ShowModel.reference.json")},
      {"ratings", "{}", ratings, catalog_fixture("ShowModel.ratings.json")},
      {"reference answered with ratings", R"({"show_model":"other_kind"})", reference,
       native("RESPONSE_DATA_INVALID")},
      {"ratings answered with a reference", R"({"show_model":"other_kind"})", ratings,
       native("RESPONSE_DATA_INVALID")},
      {"undecodable answer", R"({"data":{"ShowModel":{"kind":"reference"}}})", reference,
       native("RESPONSE_DATA_INVALID")},
      {"no data", R"({"replies":{"ShowModel":[{}]}})", reference, native("RESPONSE_DATA_MISSING")},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    start(row.state);
    const auto answer = call("model_reference_query", {{"input", json::parse(row.query).value()}});
    EXPECT_EQ(text(answer), row.expected);
    const auto sent = requests("ShowModel");
    // One request even when the answer is unusable, so a bad answer is reported and not asked for
    // again.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::to_compact(sent[0]), row.query);
    TearDown();
  }
}

TEST_F(CatalogCommandsTest, EffectivePricesComeBackUnchangedWithTheirDisplayRates) {
  const std::string one_target =
      R"({"targets":[{"query_id":"q-1","target_locator":{"kind":"binding","binding_id":"binding-gpt"},)"
      R"("currency":"USD","valuation_kind":"usage_estimate"}]})";
  for (const std::string& request : {std::string(R"({"targets":[]})"), one_target}) {
    SCOPED_TRACE(request);
    start();
    const auto answer = call("effective_price_query", {{"input", json::parse(request).value()}});
    ASSERT_TRUE(answer.succeeded) << text(answer);
    const auto sent = requests("GetEffectivePrices");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(json::to_compact(sent[0]), request);
    const auto& body = answer.body.as_object();
    EXPECT_EQ(json::to_compact(body.at("result")), catalog_fixture("GetEffectivePrices.json"));
    const std::string rates = R"(["1.250000","10.000000","0.125000",null])";
    // There is one entry for each item of the answer and not for each target: the request with no
    // targets also expects two. The rates have six decimal places, enough for a single micro, so
    // 1250000 micros read "1.250000"; null keeps the place of a rate that has no figure.
    EXPECT_EQ(json::to_compact(body.at("display_rates")), "[" + rates + "," + rates + "]");
    TearDown();
  }
  // An answer without items has no display entries; a refusal is the daemon's whole envelope.
  start(R"({"data":{"GetEffectivePrices":{"pending_activation":true,"generation_ref":null,"evaluated_at":5,)"
        R"("items":[]}},"replies":{"GetEffectivePrices":[)" +
        catalog_refusal + "]}}");
  const auto refused = call("effective_price_query", {{"input", {{"targets", boost::json::array{}}}}});
  EXPECT_EQ(refused.body.as_object().at("source"), "backend");
  EXPECT_EQ(refused.body.as_object().at("envelope").as_object().at("error").as_object().at("code"),
            "RESOURCE_NOT_FOUND");
  const auto empty = call("effective_price_query", {{"input", {{"targets", boost::json::array{}}}}});
  // The list of display rates is present but empty, and the null and the other members come
  // through as the daemon sent them.
  EXPECT_EQ(text(empty),
            R"({"result":{"pending_activation":true,"generation_ref":null,"evaluated_at":5,"items":[]},)"
            R"("display_rates":[]})");
}

}  // namespace
