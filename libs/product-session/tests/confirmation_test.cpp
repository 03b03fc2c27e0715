/*
 * Tests a gate that lets one confirmation be open at a time and judges its answer by elapsed time.
 * Each test builds its own gate, takes a numbered permit from it and hands that permit back with
 * the user's answer. Time moves when a test advances the manual clock, so the deadline is checked
 * to the nanosecond without waiting. Finishing, invalidating or dropping the current permit closes
 * the gate.
 */
#include "norvane/product_session/confirmation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace norvane_product_session::confirmation {
namespace {

using namespace std::chrono_literals;
using norvane_diagnostics::clock::ManualClock;

// The clock must stay declared before the gate, because members are initialized in declaration
// order and the gate's initializer reads the clock.
struct Gate {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  ConfirmationGate gate{clock};
};

TEST(ConfirmationGate, AcceptanceEdgesOnTheMonotonicClock) {
  struct Case {
    std::chrono::nanoseconds after;
    bool accepted;
    std::expected<bool, std::string_view> answer;
  };
  // Sixty seconds is still in time and one nanosecond more is not. The deadline counts for an
  // acceptance alone: a refusal after 3600 seconds still answers false instead of expiring.
  const Case cases[] = {
      {0s, true, true},
      {60s, true, true},
      {60s + 1ns, true, std::unexpected(confirmation_expired)},
      {61s, true, std::unexpected(confirmation_expired)},
      {61s, false, false},
      {3600s, false, false},
  };
  for (const auto& c : cases) {
    Gate g;
    auto permit = g.gate.begin();
    ASSERT_TRUE(permit);
    g.clock->advance(c.after);
    EXPECT_EQ(g.gate.finish(*permit, c.accepted), c.answer) << c.after.count() << "ns " << c.accepted;
    // Expired or not, the gate is closed once the permit's answer was taken.
    EXPECT_FALSE(g.gate.is_open());
    EXPECT_TRUE(g.gate.begin());
  }
}

TEST(ConfirmationGate, SecondBeginIsRefusedAndTheFirstStillFinishes) {
  Gate g;
  auto first = g.gate.begin();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->generation(), 1u);
  auto second = g.gate.begin();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), confirmation_already_open);
  // A refused begin uses up no generation, so the first permit stays current.
  EXPECT_EQ(g.gate.current_generation(), 1u);
  EXPECT_EQ(g.gate.finish(*first, true), true);
}

TEST(ConfirmationGate, FinishedPermitIsStaleAfterTheNextBegin) {
  Gate g;
  auto first = g.gate.begin();
  ASSERT_TRUE(first);
  EXPECT_EQ(g.gate.finish(*first, false), false);
  EXPECT_EQ(g.gate.finish(*first, true), std::unexpected(confirmation_stale));
  auto second = g.gate.begin();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->generation(), 2u);
  EXPECT_EQ(g.gate.finish(*first, true), std::unexpected(confirmation_stale));
  EXPECT_TRUE(g.gate.is_open());
  EXPECT_EQ(g.gate.finish(*second, true), true);
}

TEST(ConfirmationGate, InvalidateMakesThePermitStale) {
  Gate g;
  auto first = g.gate.begin();
  ASSERT_TRUE(first);
  g.gate.invalidate();
  EXPECT_FALSE(g.gate.is_open());
  EXPECT_EQ(g.gate.finish(*first, true), std::unexpected(confirmation_stale));
  auto second = g.gate.begin();
  ASSERT_TRUE(second);
  // The first permit took 1, invalidate moved the counter to 2, and the new permit gets 3.
  EXPECT_EQ(second->generation(), first->generation() + 2);
  // The stale permit's drop leaves the new confirmation open.
  { auto dropped = std::move(*first); }
  EXPECT_TRUE(g.gate.is_open());
}

TEST(ConfirmationGate, InvalidateWithoutAnOpenConfirmationStillAdvances) {
  Gate g;
  g.gate.invalidate();
  EXPECT_EQ(g.gate.next_generation(), 1u);
  auto permit = g.gate.begin();
  ASSERT_TRUE(permit);
  EXPECT_EQ(permit->generation(), 2u);
}

TEST(ConfirmationGate, DroppingTheOpenPermitClosesTheGate) {
  Gate g;
  {
    auto permit = g.gate.begin();
    ASSERT_TRUE(permit);
    EXPECT_TRUE(g.gate.is_open());
  }
  EXPECT_FALSE(g.gate.is_open());
}

TEST(ConfirmationGate, PermitOfAnotherGateIsStale) {
  Gate one;
  Gate other;
  auto permit = one.gate.begin();
  auto foreign = other.gate.begin();
  ASSERT_TRUE(permit && foreign);
  // Both permits carry generation 1, so the number alone cannot tell them apart; the gate must
  // also know its own permits.
  EXPECT_EQ(one.gate.finish(*foreign, true), std::unexpected(confirmation_stale));
  EXPECT_TRUE(one.gate.is_open());
}

TEST(ConfirmationGate, GenerationWrapsToOne) {
  Gate g;
  // From the largest 64-bit value the next generation is 1; zero is skipped.
  g.gate.set_next_generation_for_testing(std::numeric_limits<std::uint64_t>::max());
  auto permit = g.gate.begin();
  ASSERT_TRUE(permit);
  EXPECT_EQ(permit->generation(), 1u);
  EXPECT_EQ(g.gate.finish(*permit, true), true);
}

}  // namespace
}  // namespace norvane_product_session::confirmation
