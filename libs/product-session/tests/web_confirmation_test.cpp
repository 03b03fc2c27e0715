#include "norvane/product_session/web_confirmation.hpp"

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/product_session/commands/context.hpp"
#include "norvane/product_session/commands/web_confirmation.hpp"
#include "watched_clock.hpp"

namespace norvane_product_session::web_confirmation {
namespace {

namespace codec = norvane_domain::json::codec;
using commands::context::ClientContext;
using commands::web_confirmation::request_web_confirmation;
using norvane_product_session::testing::WatchedClock;
using namespace std::chrono_literals;

WebConfirmationPrompt prompt(std::string title = "Title") {
  return {std::move(title), "line one\nline two", "Apply change", "Cancel"};
}

// Waits in real time, for as long as a loaded machine may need, until the confirmation the waiting task
// registered is visible.
std::string wait_for_pending(const ConfirmationBroker& broker, std::string_view window) {
  for (int turn = 0; turn < 15'000; ++turn) {
    if (auto request = broker.snapshot(window)) return request->confirmation_id;
    std::this_thread::sleep_for(2ms);
  }
  ADD_FAILURE() << "no confirmation became pending";
  return {};
}

TEST(WebConfirmationBroker, RequestCarriesTheSchemaAPrefixedRandomIdAndThePromptInOrder) {
  ConfirmationBroker broker;
  auto begun = broker.begin("main", prompt());
  ASSERT_TRUE(begun.has_value());
  EXPECT_TRUE(is_valid_confirmation_id(begun->request.confirmation_id));
  const std::string expected = R"({"schema":"norvane.web-confirmation/v1","confirmation_id":")" +
                               begun->request.confirmation_id +
                               R"(","title":"Title","message":"line one\nline two","confirm_label":"Apply change",)"
                               R"("cancel_label":"Cancel"})";
  EXPECT_EQ(codec::to_compact(begun->request), expected);
}

TEST(WebConfirmationBroker, ResolveDeliversTheAnswerOnceToTheWaiter) {
  ConfirmationBroker broker;
  auto begun = broker.begin("main", prompt());
  ASSERT_TRUE(begun);
  const auto id = begun->request.confirmation_id;
  ASSERT_TRUE(broker.resolve("main", id, true));
  auto received = begun->answer.wait(broker.clock(), std::nullopt);
  EXPECT_EQ(received.how, Received::answered);
  EXPECT_TRUE(received.accepted);
  EXPECT_THAT(broker.resolve("main", id, true), FailedWith("CONFIRMATION_STALE"));
}

TEST(WebConfirmationBroker, MalformedIdsAndOtherWindowsAreStaleAndLeaveTheEntry) {
  ConfirmationBroker broker;
  broker.set_random_for_testing([] { return Result<std::string>(std::string(64, 'a')); });
  auto begun = broker.begin("main", prompt());
  ASSERT_TRUE(begun);
  const std::string id = begun->request.confirmation_id;
  for (const std::string& wrong : {"confirmation/" + std::string(64, 'A'), "confirmation/" + std::string(63, 'a'),
                                   "confirmation/" + std::string(65, 'a'), "confirmatio:/" + std::string(64, 'a'),
                                   std::string("confirmation/") + std::string(63, 'a') + "g"}) {
    EXPECT_THAT(broker.resolve("main", wrong, true), FailedWith("CONFIRMATION_STALE")) << wrong;
  }
  EXPECT_THAT(broker.resolve("settings", id, true), FailedWith("CONFIRMATION_STALE"));
  EXPECT_EQ(broker.pending_count_for_testing(), 1U);
  EXPECT_TRUE(broker.resolve("main", id, false));
  EXPECT_EQ(begun->answer.wait(broker.clock(), std::nullopt).accepted, false);
}

TEST(WebConfirmationBroker, ResolveAfterTheWaiterLeftIsStale) {
  ConfirmationBroker broker;
  auto begun = broker.begin("main", prompt());
  ASSERT_TRUE(begun);
  const auto id = begun->request.confirmation_id;
  { auto gone = std::move(begun->answer); }
  EXPECT_THAT(broker.resolve("main", id, true), FailedWith("CONFIRMATION_STALE"));
  EXPECT_EQ(broker.pending_count_for_testing(), 0U);
}

TEST(WebConfirmationBroker, SnapshotGivesTheOldestOfTheWindowThenTheNext) {
  ConfirmationBroker broker;
  auto first = broker.begin("main", prompt("first"));
  auto other = broker.begin("other", prompt("other"));
  auto second = broker.begin("main", prompt("second"));
  ASSERT_TRUE(first && other && second);
  EXPECT_EQ(broker.snapshot("main")->title, "first");
  ASSERT_TRUE(broker.resolve("main", first->request.confirmation_id, true));
  EXPECT_EQ(broker.snapshot("main")->title, "second");
  EXPECT_EQ(broker.snapshot("nobody"), std::nullopt);
}

TEST(WebConfirmationBroker, CancelContextRefusesEveryConfirmationOfThatWindowOnly) {
  ConfirmationBroker broker;
  auto first = broker.begin("main", prompt());
  auto second = broker.begin("main", prompt());
  auto other = broker.begin("other", prompt());
  ASSERT_TRUE(first && second && other);
  broker.cancel_context("main");
  for (auto* begun : {&*first, &*second}) {
    auto received = begun->answer.wait(broker.clock(), std::nullopt);
    EXPECT_EQ(received.how, Received::answered);
    EXPECT_FALSE(received.accepted);
  }
  EXPECT_EQ(broker.pending_count_for_testing(), 1U);
  broker.cancel("main", other->request.confirmation_id);  // another window's id is not ours to cancel
  EXPECT_EQ(broker.pending_count_for_testing(), 1U);
}

TEST(WebConfirmationBroker, AnExhaustedSequenceOrMissingEntropyRegistersNothing) {
  ConfirmationBroker broker;
  broker.set_sequence_for_testing(UINT64_MAX);
  EXPECT_THAT(broker.begin("main", prompt()), FailedWith("CONFIRMATION_UNAVAILABLE"));
  broker.set_sequence_for_testing(0);
  broker.set_random_for_testing([] { return Result<std::string>(std::unexpected("RANDOM_UNAVAILABLE")); });
  EXPECT_THAT(broker.begin("main", prompt()), FailedWith("RANDOM_UNAVAILABLE"));
  EXPECT_EQ(broker.pending_count_for_testing(), 0U);
}

TEST(WebConfirmationBroker, ACollidingIdIsDrawnAgain) {
  ConfirmationBroker broker;
  int draws = 0;
  broker.set_random_for_testing([&draws] {
    return Result<std::string>(std::string(64, draws++ < 2 ? 'a' : 'b'));
  });
  auto first = broker.begin("main", prompt());
  auto second = broker.begin("main", prompt());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->request.confirmation_id, "confirmation/" + std::string(64, 'b'));
}

TEST(WebConfirmationDecisionRecord, ReadsTheObjectAndTheTwoElementArrayOnly) {
  auto read = [](std::string_view text) { return codec::from_text<WebConfirmationDecision>(text); };
  auto object = read(R"({"confirmation_id":"confirmation/x","accepted":true})");
  ASSERT_TRUE(object);
  EXPECT_EQ(*object, (WebConfirmationDecision{"confirmation/x", true}));
  EXPECT_EQ(*read(R"(["confirmation/x",false])"), (WebConfirmationDecision{"confirmation/x", false}));
  EXPECT_FALSE(read(R"({"confirmation_id":"x","accepted":true,"extra":1})"));
  EXPECT_FALSE(read(R"({"confirmation_id":"x","accepted":true,"accepted":false})"));
  EXPECT_FALSE(read(R"({"confirmation_id":"x"})"));
  EXPECT_FALSE(read(R"(["x"])"));
  auto wrong_type = read("5");
  ASSERT_FALSE(wrong_type);
  EXPECT_NE(wrong_type.error().message.find("struct WebConfirmationDecision"), std::string::npos);
}

// ----- the waiting command -----

struct WindowFixture {
  std::shared_ptr<WatchedClock> clock = std::make_shared<WatchedClock>();
  ConfirmationBroker broker{clock};
  std::atomic<bool> active{true};
  std::atomic<int> presented{0};
  bool presenter_fails = false;

  ClientContext context() {
    return ClientContext("main", broker, [this] { return active.load(); }, [] { return true; },
                         [this](const WebConfirmationRequest&) -> std::expected<void, std::string> {
                           ++presented;
                           if (presenter_fails) return std::unexpected("CONFIRMATION_UNAVAILABLE");
                           return {};
                         });
  }
  std::future<bool> request() {
    return std::async(std::launch::async, [this] { return request_web_confirmation(context(), prompt()); });
  }
  // The waiter starts its 60 seconds right after the presentation, with the clock's first reading: time moves
  // only after that.
  std::string wait_until_waiting() {
    auto id = wait_for_pending(broker, "main");
    EXPECT_TRUE(clock->wait_until_read(1));
    return id;
  }
};

TEST(RequestWebConfirmation, AnAnswerAtExactlySixtySecondsStillCounts) {
  WindowFixture window;
  auto answer = window.request();
  const auto id = window.wait_until_waiting();
  window.clock->advance(60s);
  // The waiter has looked at the clock at least once since.
  ASSERT_TRUE(window.clock->wait_until_read(window.clock->readings() + 1));
  ASSERT_TRUE(window.broker.resolve("main", id, true));
  EXPECT_TRUE(answer.get());
  EXPECT_EQ(window.presented.load(), 1);
}

TEST(RequestWebConfirmation, AfterSixtySecondsTheEntryGoesAndALateResolveIsStale) {
  WindowFixture window;
  auto answer = window.request();
  const auto id = window.wait_until_waiting();
  window.clock->advance(60s + 1ns);
  EXPECT_FALSE(answer.get());
  EXPECT_EQ(window.broker.pending_count_for_testing(), 0U);
  EXPECT_THAT(window.broker.resolve("main", id, true), FailedWith("CONFIRMATION_STALE"));
}

TEST(RequestWebConfirmation, ClosingTheWindowEndsTheWaitAtOnce) {
  WindowFixture window;
  auto answer = window.request();
  wait_for_pending(window.broker, "main");
  window.broker.cancel_context("main");
  ASSERT_EQ(answer.wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(answer.get());
}

TEST(RequestWebConfirmation, AFailedPresentationEndsTheWaitWithoutTheTimeout) {
  WindowFixture window;
  window.presenter_fails = true;
  auto answer = window.request();
  ASSERT_EQ(answer.wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(answer.get());
  EXPECT_EQ(window.broker.pending_count_for_testing(), 0U);
}

TEST(RequestWebConfirmation, ARefusalAndAFailedBeginAreFalse) {
  WindowFixture window;
  auto answer = window.request();
  ASSERT_TRUE(window.broker.resolve("main", wait_for_pending(window.broker, "main"), false));
  EXPECT_FALSE(answer.get());

  window.broker.set_sequence_for_testing(UINT64_MAX);
  EXPECT_FALSE(window.request().get());
  EXPECT_EQ(window.presented.load(), 1);
}

TEST(ClientContextTest, AGoneWindowIsNotVisibleAndItsVisibilityIsNotAsked) {
  ConfirmationBroker broker;
  bool asked = false;
  ClientContext gone("main", broker, [] { return false; }, [&asked] { return asked = true; });
  EXPECT_FALSE(*gone.is_visible());
  EXPECT_FALSE(asked);
  EXPECT_THAT(commands::context::main_window(gone), FailedWith("CLIENT_CONTEXT_INVALID"));

  ClientContext unnamed("", broker, [] { return true; }, [] { return true; });
  EXPECT_THAT(commands::context::main_window(unnamed), FailedWith("CLIENT_CONTEXT_INVALID"));
  ClientContext live("main", broker, [] { return true; }, [] { return false; });
  EXPECT_TRUE(commands::context::main_window(live));
  EXPECT_FALSE(*live.is_visible());
}

}  // namespace
}  // namespace norvane_product_session::web_confirmation
