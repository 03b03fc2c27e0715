/*
 * Checks how SessionAuthority stands between a session and its host: it validates protected
 * inputs, passes them on, and remembers each registered one until it is released. FakeHost records
 * the calls that reach it, so the tests can tell a refusal made by the authority from one made by
 * the host. Inputs still registered when the authority is destroyed are released then, in order of
 * their reference.
 */
#include "norvane/product_session/session_authority.hpp"

#include <gtest/gtest.h>

#include "session_test_support.hpp"

namespace norvane_product_session::authority {
namespace {

using testing::FakeHost;

struct Fixture {
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  // Held by pointer so that a test can destroy the authority with reset() and then read from the
  // host what the destructor released.
  std::unique_ptr<SessionAuthority> authority = std::make_unique<SessionAuthority>(host);
};

TEST(SessionAuthority, SecretLimits) {
  struct Case {
    std::size_t size;
    bool authority;
    bool registered;
  };
  // A secret must have 1 to 32768 bytes; 0 and 32769 lie just outside. The last case has a valid
  // size but a host without authority, and is refused with the same code.
  const Case cases[] = {{1, true, true}, {32768, true, true}, {0, true, false}, {32769, true, false},
                        {16, false, false}};
  for (const auto& c : cases) {
    Fixture f;
    f.host->authority = c.authority;
    auto candidate = f.authority->register_model_input(SecretText(std::string(c.size, 's')));
    EXPECT_EQ(candidate.has_value(), c.registered) << c.size;
    if (candidate) {
      EXPECT_TRUE(candidate->candidate_ref.starts_with("candidate/native/"));
      // The reference is the prefix and 64 more characters, and the revision of a new input is 1.
      EXPECT_EQ(candidate->candidate_ref.size(), std::string_view("candidate/native/").size() + 64);
      EXPECT_EQ(candidate->candidate_revision, 1u);
      EXPECT_EQ(f.host->secret_sizes, std::vector<std::size_t>{c.size});
      EXPECT_EQ(f.authority->inputs_for_testing().size(), 1u);
    } else {
      EXPECT_EQ(candidate.error(), "PROTECTED_INPUT_INVALID");
      // The refusal is made before the host hears of the input.
      EXPECT_TRUE(f.host->registered.empty());
    }
  }
}

TEST(SessionAuthority, SubscriptionCallbackCandidate) {
  const std::string reference = "candidate/subscription-login/" + std::string(64, 'a');
  struct Case {
    ComputeCandidateRefV2 candidate;
    bool accepted;
  };
  // Only a reference of the subscription-login kind at revision 1 is taken. The others change one
  // thing each: the revision, the prefix, and a reference that is blank.
  const Case cases[] = {{{reference, 1}, true},
                        {{reference, 2}, false},
                        {{"candidate/native/" + std::string(64, 'a'), 1}, false},
                        {{"   ", 1}, false}};
  for (const auto& c : cases) {
    Fixture f;
    auto registered = f.authority->register_subscription_callback_input(c.candidate, SecretText("code"));
    EXPECT_EQ(registered.has_value(), c.accepted) << c.candidate.candidate_ref << " " << c.candidate.candidate_revision;
    if (!registered) {
      EXPECT_EQ(registered.error(), "PROTECTED_INPUT_INVALID");
    }
  }
}

TEST(SessionAuthority, SameReferenceTwiceKeepsOneEntry) {
  Fixture f;
  const ComputeCandidateRefV2 candidate{"candidate/native/x", 1};
  ASSERT_TRUE(f.authority->register_input(candidate, SecretText("a")));
  // The second registration succeeds as well and does not add an entry, so the reference is
  // released once and not twice.
  ASSERT_TRUE(f.authority->register_input(candidate, SecretText("b")));
  EXPECT_EQ(f.authority->inputs_for_testing().size(), 1u);
}

TEST(SessionAuthority, ReleaseOfAnUnknownInputSendsNothing) {
  struct Case {
    ComputeCandidateRefV2 candidate;
    bool accepted;
  };
  // Blank means Unicode White_Space only: a zero-width space is a character like any other.
  const Case cases[] = {{{"candidate/native/never", 1}, true},
                        {{"\u200b", 1}, true},
                        {{"candidate/native/x", 0}, false},
                        {{"\u3000", 1}, false},
                        {{"\u3000\u00a0\t", 1}, false}};
  for (const auto& c : cases) {
    Fixture f;
    // Releasing a well-formed candidate that was never registered is a success with nothing to do.
    // Revision 0 and a blank reference are refused as malformed.
    auto released = f.authority->release_model_input(c.candidate);
    EXPECT_EQ(released.has_value(), c.accepted) << c.candidate.candidate_ref;
    if (!released) {
      EXPECT_EQ(released.error(), "PROTECTED_INPUT_INVALID");
    }
    // True for both outcomes: an unknown input must not reach the host.
    EXPECT_TRUE(f.host->released.empty());
  }
}

TEST(SessionAuthority, RefusedReleaseKeepsTheInputForLaterAndForTheDrop) {
  Fixture f;
  const ComputeCandidateRefV2 candidate{"candidate/native/x", 1};
  ASSERT_TRUE(f.authority->register_input(candidate, SecretText("a")));
  // The host now refuses but still records each attempt, which is why the list at the end can
  // count them.
  f.host->refuse_release = true;
  EXPECT_FALSE(f.authority->release_model_input(candidate));
  EXPECT_EQ(f.authority->inputs_for_testing().size(), 1u);
  EXPECT_FALSE(f.authority->release_model_input(candidate));
  // The destructor tries once more, after the two explicit calls, so the host has seen the
  // reference three times.
  f.authority.reset();
  EXPECT_EQ(f.host->released, (std::vector<std::string>{"candidate/native/x", "candidate/native/x",
                                                         "candidate/native/x"}));
}

TEST(SessionAuthority, DropReleasesRemainingInputsInAscendingOrder) {
  Fixture f;
  // Registered out of order on purpose, so the order at the end comes from the authority and not
  // from the sequence of calls.
  for (const char* reference : {"candidate/native/c", "candidate/native/a", "candidate/native/b"}) {
    ASSERT_TRUE(f.authority->register_input({reference, 1}, SecretText("s")));
  }
  ASSERT_TRUE(f.authority->release_model_input({"candidate/native/b", 1}));
  // Drops the record of "b", released above, so that what follows is the destructor's work alone.
  f.host->released.clear();
  f.authority.reset();
  EXPECT_EQ(f.host->released, (std::vector<std::string>{"candidate/native/a", "candidate/native/c"}));
}

TEST(SessionAuthority, MapUnusableAfterAHolderEndedAbnormally) {
  Fixture f;
  f.host->throw_on_register = true;
  // An exception from the host in the middle of a registration leaves the map of inputs in doubt,
  // and from then on it is not used again.
  EXPECT_ANY_THROW((void)f.authority->register_input({"candidate/native/a", 1}, SecretText("s")));
  f.host->throw_on_register = false;
  auto registered = f.authority->register_input({"candidate/native/b", 1}, SecretText("s"));
  ASSERT_FALSE(registered);
  EXPECT_EQ(registered.error(), "PROTECTED_INPUT_UNAVAILABLE");
  // The reference is unknown, which would otherwise count as a success; the unusable map is
  // reported first.
  auto released = f.authority->release_model_input({"candidate/native/b", 1});
  ASSERT_FALSE(released);
  EXPECT_EQ(released.error(), "PROTECTED_INPUT_UNAVAILABLE");
}

TEST(SessionAuthority, ForwardsTheHostsIdentityAndStatus) {
  Fixture f;
  f.host->status = NativeConnectionStatus::not_owned;
  // The authority passes on the host's own identity, so a caller can get back to the concrete host
  // type through it.
  EXPECT_EQ(f.authority->as_any().downcast<FakeHost>(), f.host.get());
  EXPECT_EQ(f.authority->native_connection(), NativeConnectionStatus::not_owned);
  (void)f.authority->register_agent_check(CanonicalDigest::of_bytes(std::string_view("x")), RevisionSetV1{});
  // The host receives the agent check as an operation under this name.
  EXPECT_EQ(f.host->registered, std::vector<std::string>{"CheckAgentConnection"});
}

}  // namespace
}  // namespace norvane_product_session::authority
