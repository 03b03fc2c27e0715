#include "norvane/product_session/prices.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <semaphore>

#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/product_session/commands/confirm.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "session_test_support.hpp"
#include "standin_process.hpp"

namespace norvane_product_session::prices {
namespace {

namespace json = norvane_domain::json;
using testing::data_reply;

// A file that cannot be opened gives an empty string here, not an error, so a wrong name shows up
// only when a caller uses the text. Binary mode keeps the bytes as they are on disk.
std::string fixture(std::string_view name) {
  std::ifstream file(std::string(NORVANE_STANDIN_FIXTURES) + "/" + std::string(name), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// An edit of the binding "binding-gpt" with the given action and optional members, as the page sends it.
std::string edit(std::string_view action, std::string_view language = "en", std::string_view binding_revision = "") {
  // `action` and `binding_revision` are pasted in as raw JSON. The latter must carry its own
  // member name and a trailing comma, as in "expected_binding_revision":4, and when empty it
  // leaves the member out. `language` is put between quotes without escaping.
  return R"({"target_locator":{"kind":"binding","binding_id":"binding-gpt"},"currency":"USD",)"
         R"("valuation_kind":"usage_estimate","expected_source_revision":3,)" +
         std::string(binding_revision) + R"("expected_override_revision":0,"action":)" + std::string(action) +
         R"(,"language":")" + std::string(language) + R"("})";
}

// A text that does not parse marks the test as failed but does not stop it: the caller goes on
// with a default PriceEditInput. Tests that expect a parse refusal therefore call from_text
// themselves.
PriceEditInput read_edit(const std::string& text) {
  auto read = json::codec::from_text<PriceEditInput>(text);
  EXPECT_TRUE(read) << text << ": " << (read ? "" : read.error().message);
  return read ? std::move(*read) : PriceEditInput{};
}

// Gives a refusal and a change alike as compact JSON, so one string comparison covers both
// outcomes.
std::string change_text(const std::string& edit_text) {
  auto change = read_edit(edit_text).change();
  if (!change) return change.error().to_compact();
  return json::codec::to_compact(*change);
}

// What a cache rate becomes when the edit leaves it out or sends it as an empty string.
constexpr std::string_view not_collected = R"({"state":"unknown","reason":"cache_rate_not_collected"})";

// A typed rate is a decimal per million tokens and is stored as whole micros, so "007.25" becomes
// 7.25 * 1,000,000 = 7250000, leading zeros and all. The largest value taken is
// 18446744073709.551615, which is 2^64 - 1 micros; one micro more is refused, not wrapped round.
// Seven decimals, a point without digits after it, a sign and an empty text are refused too. An
// empty input rate is an error, although an empty cache rate is not.
TEST(PriceEdit, TypedRatesBecomeMicrosOrAreRefused) {
  const std::string refused = R"({"source":"native","code":"INVALID_PRICE_DECIMAL"})";
  struct Case {
    std::string input_uncached;
    std::string expected;  // the input rate as sent, or the refusal
  };
  const Case cases[] = {
      {"007.25", R"({"state":"known","micros_per_million_tokens":7250000})"},
      {"0.000001", R"({"state":"known","micros_per_million_tokens":1})"},
      {"0.0", R"({"state":"known","micros_per_million_tokens":0})"},
      {"18446744073709.551615", R"({"state":"known","micros_per_million_tokens":18446744073709551615})"},
      {"18446744073709.551616", refused},
      {"1.2345678", refused},
      {"1.", refused},
      {"-1", refused},
      {std::string(28, '1'), refused},
      {"", refused},
  };
  for (const auto& each : cases) {
    // The other rates are valid in each case, so a refusal can only come from the input rate.
    const std::string sent = change_text(
        edit(R"({"kind":"set","input_uncached":")" + each.input_uncached + R"(","output":"2","cache_read":"0.5"})"));
    if (each.expected == refused) {
      EXPECT_EQ(sent, refused) << each.input_uncached;
    } else {
      // Only the input rate is looked for here; the whole text of a change is checked in the next
      // test.
      EXPECT_TRUE(sent.contains(R"("input_uncached":)" + each.expected)) << each.input_uncached << ": " << sent;
    }
  }
  // The rates are parsed in order, so a bad output is found even when the cache rates are bad too.
  EXPECT_EQ(change_text(edit(R"({"kind":"set","input_uncached":"1","output":"x","cache_write":"y"})")), refused);
}

TEST(PriceEdit, TheChangeSentToTheDaemon) {
  // The empty "cache_read" and the absent "cache_write" both end up as the unknown rate with its
  // reason, while 1.5 and 12 become 1500000 and 12000000 micros. The binding revision, absent from
  // the edit, is written as null. The language is not part of the change.
  EXPECT_EQ(change_text(edit(R"({"kind":"set","input_uncached":"1.5","output":"12","cache_read":""})")),
            R"({"target_locator":{"kind":"binding","binding_id":"binding-gpt"},"currency":"USD",)"
            R"("valuation_kind":"usage_estimate","action":{"kind":"set","rates":{"input_uncached":)"
            R"({"state":"known","micros_per_million_tokens":1500000},"output":{"state":"known",)"
            R"("micros_per_million_tokens":12000000},"cache_read":)" +
                std::string(not_collected) + R"(,"cache_write":)" + std::string(not_collected) +
                R"(}},"expected_source_revision":3,"expected_binding_revision":null,"expected_override_revision":0})");
  // Absent and null binding revisions are one and the same; following the catalogue needs no rates.
  const std::string follow = R"({"kind":"follow_catalog"})";
  // The two edits also differ in language, "en" against "zh", so equal texts show that the
  // language leaves the change and its digest alone.
  EXPECT_EQ(change_text(edit(follow)), change_text(edit(follow, "zh", R"("expected_binding_revision":null,)")));
  EXPECT_TRUE(change_text(edit(follow)).contains(R"("action":{"kind":"follow_catalog"})"));
  EXPECT_TRUE(change_text(edit(follow, "en", R"("expected_binding_revision":4,)"))
                  .contains(R"("expected_binding_revision":4)"));
}

TEST(PriceEdit, TheInputIsReadStrictly) {
  const std::string set = R"({"kind":"set","input_uncached":"1","output":"2"})";
  // The array form is read by position: target, currency, valuation kind, source revision 1,
  // binding revision null, override revision 2, action, language. No member may be skipped there,
  // which is why the null is written out.
  EXPECT_TRUE(json::codec::from_text<PriceEditInput>(
      R"([{"kind":"source_model","source_id":"s","model_identity":{"kind":"catalog_model","id":"m"}},"USD",)"
      R"("api_equivalent",1,null,2,{"kind":"follow_catalog"},"zh"])"));
  // In order: an unknown member inside the action, an unknown action kind, a missing output rate,
  // an unknown member at the top level, and a number sent as a string. The fourth replaces the
  // opening brace to put "note" in front. In the last, 28 is the length of the text
  // "expected_source_revision":3 with its quotes, so the replacement must change if that text
  // does.
  const std::string refused[] = {
      edit(R"({"kind":"set","input_uncached":"1","output":"2","cache_hit":"3"})"),
      edit(R"({"kind":"discount"})"),
      edit(R"({"kind":"set","input_uncached":"1"})"),
      edit(set).replace(0, 1, R"({"note":"x",)"),
      edit(set).replace(edit(set).find(R"("expected_source_revision":3)"), 28, R"("expected_source_revision":"3")"),
  };
  for (const auto& text : refused) EXPECT_FALSE(json::codec::from_text<PriceEditInput>(text)) << text;
}

TEST(PriceDisplay, RatesReadAsUnitsAndSixDigits) {
  using norvane_domain::compute::source_price::KnownTokenRate;
  using norvane_domain::compute::source_price::UnknownTokenRate;
  // The value is split into whole units and a remainder padded to six digits: 1 micro gives
  // 0.000001 and 1,500,000 give 1.500000. Trailing zeros stay.
  EXPECT_EQ(display_rate(KnownTokenRate{1}), "0.000001");
  EXPECT_EQ(display_rate(KnownTokenRate{12'000'000}), "12.000000");
  EXPECT_EQ(display_rate(KnownTokenRate{1'500'000}), "1.500000");
  EXPECT_EQ(display_rate(KnownTokenRate{0}), "0.000000");
  // An unknown rate has no text at all, which keeps it apart from a known rate of zero.
  EXPECT_EQ(display_rate(UnknownTokenRate{}), std::nullopt);

  auto prices = json::codec::from_text<EffectivePricesResultV2>(fixture("GetEffectivePrices.json"));
  ASSERT_TRUE(prices);
  // The check of the first entry below needs at least one item.
  ASSERT_FALSE(prices->items.empty());
  const PriceDisplayResult shown(*prices);
  // The display texts are matched to the items by position, so the two lists must have the same
  // length.
  ASSERT_EQ(shown.display_rates.size(), prices->items.size());
  const auto written = json::codec::to_value(shown);
  // The daemon's record goes back unchanged beside the texts.
  EXPECT_EQ(json::to_compact(written.as_object().at("result")), json::codec::to_compact(*prices));
  // Four entries for the item, as many as the rates a "set" action is sent with: input, output,
  // cache read and cache write.
  EXPECT_EQ(written.as_object().at("display_rates").as_array()[0].as_array().size(), 4U);
  // With no items, "display_rates" is still written, as an empty array after "result". The 10 in
  // substr is the length of {"result": with its brace and colon.
  prices->items.clear();
  EXPECT_EQ(json::codec::to_compact(PriceDisplayResult(*prices)).substr(0, 10), R"({"result":)");
  EXPECT_TRUE(json::codec::to_compact(PriceDisplayResult(*prices)).ends_with(R"("display_rates":[]})"));
}

// A session over a scripted daemon that previews with the stand-in's reply file.
struct PriceSession {
  std::shared_ptr<testing::ScriptedDaemon> daemon = std::make_shared<testing::ScriptedDaemon>();
  std::shared_ptr<testing::FakeHost> host = std::make_shared<testing::FakeHost>();
  // The session is built from `daemon` and `host`, so both must be declared before it: members are
  // initialised in the order of their declaration.
  session::ProductSession session{testing::client_of(daemon), host};
  void daemon_previews() { daemon->answer("PreviewPriceOverrideChange", data_reply(fixture("PreviewPriceOverrideChange.json"))); }
};

TEST(PreviewPrice, TheGateAndTheLanguageComeFirst) {
  const std::string set = R"({"kind":"set","input_uncached":"1","output":"2"})";
  // Two sessions are used: `open` has its gate taken by begin(), while `prices` starts with a
  // closed one, so that the later refusals cannot come from the gate.
  PriceSession open;
  const auto permit = open.session.confirmation.begin();
  ASSERT_TRUE(permit);
  // "EN" is a bad language as well, so the answer CONFIRMATION_ALREADY_OPEN shows that the gate is
  // looked at before the language.
  const auto while_open = open.session.preview_price(read_edit(edit(set, "EN")));
  ASSERT_FALSE(while_open);
  EXPECT_EQ(while_open.error().to_compact(),
            R"({"source":"native","code":"CONFIRMATION_ALREADY_OPEN"})");
  PriceSession prices;
  // The language is matched exactly: neither upper case nor a region suffix nor an empty text
  // passes for "en".
  for (const char* language : {"EN", "en-US", ""}) {
    const auto refused = prices.session.preview_price(read_edit(edit(set, language)));
    ASSERT_FALSE(refused) << language;
    EXPECT_EQ(refused.error().to_compact(),
              R"({"source":"native","code":"INVALID_LANGUAGE"})");
  }
  const auto bad_decimal =
      prices.session.preview_price(read_edit(edit(R"({"kind":"set","input_uncached":"1.","output":"2"})")));
  ASSERT_FALSE(bad_decimal);
  EXPECT_EQ(bad_decimal.error().to_compact(), R"({"source":"native","code":"INVALID_PRICE_DECIMAL"})");
  // None of the four refusals sent a request, so the language and the rates are checked before the
  // daemon is asked.
  EXPECT_TRUE(prices.daemon->operations().empty());
  // Nothing opened the gate on the way out.
  EXPECT_FALSE(prices.session.confirmation.is_open());
}

TEST(PreviewPrice, TheSameEditAfterALostApplyReusesItsKey) {
  // The same input is previewed twice. Its change has the same digest each time, and that lets the
  // second preview recognise the first one's operation.
  const auto input = read_edit(edit(R"({"kind":"set","input_uncached":"007.25","output":"2"})", "zh"));
  PriceSession prices;
  prices.daemon_previews();
  auto first = prices.session.preview_price(input);
  ASSERT_TRUE(first) << first.error().to_compact();
  EXPECT_FALSE(first->english);
  EXPECT_EQ(first->intent.schema, "norvane.desktop-price-intent/v1");
  EXPECT_EQ(first->intent.digest, input.change()->digest());
  // The apply accepts exactly the digest the daemon previewed, so what is confirmed is what was
  // shown.
  EXPECT_EQ(first->request.accept_digest, first->preview.change_digest);
  EXPECT_EQ(first->request.idempotency_key.size(), 64U);
  const auto sent = prices.daemon->requests();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_TRUE(json::to_compact(sent[0].payload).contains(R"("micros_per_million_tokens":7250000)"));

  // The apply went out under the first key and the daemon never recorded it.
  ASSERT_TRUE(prices.session.confirmation.finish(first->permit, true));
  // The pending record is filled in by hand, as no apply is sent in this test. The key, the
  // accepted digest and the intent have to come from the first preview, since the retry compares
  // intents and then looks the operation up by the key.
  operation_observation::SubmittedOperation sent_apply;
  sent_apply.plan_id = "price";
  sent_apply.operation_kind = "ApplyPriceOverrideChange";
  sent_apply.idempotency_key = first->request.idempotency_key;
  sent_apply.accepted_digest = first->request.accept_digest;
  sent_apply.intent = first->intent;
  prices.session.pending = sent_apply;
  // No operation under the key means the first apply took no effect, so its key may be used again.
  // A fresh key would be unable to meet the first request if that still arrived late.
  prices.daemon->answer("FindOperationByIdempotency", data_reply(R"({"operation":null,"digest_matches":true})"));
  prices.daemon_previews();
  auto again = prices.session.preview_price(input);
  ASSERT_TRUE(again) << again.error().to_compact();
  EXPECT_EQ(again->request.idempotency_key, first->request.idempotency_key);
}

TEST(PreviewPrice, TheStandInPreviewsAndTheHubAppliesWithoutADialog) {
  // Declared before the session that connects to its socket, so it is destroyed after it.
  norvane_client_core::testing::StandinProcess standin;
  auto host = std::make_shared<testing::FakeHost>();
  // An optional, because the scope built below works on a slot that may be empty.
  std::optional<session::ProductSession> session;
  session.emplace(norvane_client_core::Client("norvane-desktop-test",
                                              norvane_client_core::LocalEndpoint{standin.socket_path()}),
                  host);
  auto prepared =
      session->preview_price(read_edit(edit(R"({"kind":"set","input_uncached":"3","output":"4","cache_read":"1"})")));
  ASSERT_TRUE(prepared) << prepared.error().to_compact();
  EXPECT_TRUE(json::to_compact(prepared->preview.spec.desired_state).contains(R"("micros_per_million_tokens":3000000)"));

  // Starts at 1, meaning that the session slot is free for confirm() to take.
  std::binary_semaphore gate{1};
  std::atomic<std::uint64_t> expiry{0};
  web_confirmation::ConfirmationBroker broker;
  // A window that would fail any dialog: none may be asked for.
  commands::context::ClientContext window("main", broker, [] { return true; }, [] { return true; });
  // The prepared preview is moved into the confirmation, so `prepared` must not be read after this
  // call.
  auto outcome = commands::confirm(std::make_unique<session::PriceConfirmation>(std::move(*prepared)), window,
                                   testing::gated_scope(gate, session, expiry, {}), 0,
                                   norvane_diagnostics::event::control::ActionOperation::price_change);
  ASSERT_TRUE(outcome) << outcome.error().to_compact();
  ASSERT_TRUE(std::holds_alternative<session::MutationOutcome>(*outcome));
  EXPECT_EQ(std::get<session::MutationOutcome>(*outcome).state, "submitted");
}

}  // namespace
}  // namespace norvane_product_session::prices
