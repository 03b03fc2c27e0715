/*
 * Checks a read that must see one state of the daemon, although the session lock is free while the
 * daemon answers. ReadContext::capture() notes the state of the desktop; the caller then has a
 * first service status, and finish() asks for the status again, compares the two and hands back
 * the held lock, or a failure with the lock free. StatusDaemon and StatusHost supply the states
 * that change between the two reads, and Desktop holds the slot, its lock and the expiry counter.
 * The last test applies the same expiry rule to confirmation::lock_current_session.
 */
#include "norvane/product_session/commands/read_context.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <semaphore>
#include <thread>

#include "norvane/domain/json/codec.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_product_session::commands::read_context {
namespace {

namespace codec = norvane_domain::json::codec;
using authority::AnyAuthority;
using authority::HostAuthority;
using authority::LoginItemCompensation;
using norvane_application_api::agent_settings::AgentLoginItemDeclarationV2;
using norvane_application_api::client_access::ClientGatewayStateV1;
using norvane_application_api::client_access::PublicationIdentityViewV1;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::protocol::MachineEnvelope;
using norvane_application_api::protocol::SecretText;
using norvane_client_core::ControlDispatch;
using norvane_client_core::DispatchFailed;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::change::RevisionSetV1;
using session::ProductSession;

// The daemon's service status, changed by the test between the two reads.
class StatusDaemon final : public ControlDispatch {
 public:
  std::expected<MachineEnvelope, DispatchFailed> dispatch(
      norvane_application_api::protocol::LocalControlWireRequestV2 request) override {
    // The wait comes before the mutex is taken, so a test can still call Desktop::status() while a
    // request is held here.
    if (hold) {
      entered.release();
      resume.acquire();
    }
    // Covers both `fail` and the copy of `status` into the envelope.
    std::lock_guard lock(mutex);
    if (fail) return std::unexpected(DispatchFailed{});
    MachineEnvelope envelope;
    envelope.schema_version = {2, 0};
    // The answer carries the id of the request it belongs to.
    envelope.request_id = request.request_id;
    envelope.data = codec::to_value(status);
    return envelope;
  }
  std::mutex mutex;
  // The starting point for the changes below: target revision 4 and "catalog" at 2, which the
  // cases raise to 5 and 3.
  ClientServiceStatusV1 status{.schema = "norvane.client-service-status/v1",
                               .daemon_role = "owner",
                               .recovery_ready = true,
                               .mutation_available = true,
                               .gateway = ClientGatewayStateV1::ready,
                               .active_publication = std::nullopt,
                               .revisions = RevisionSetV1{.target = 4, .dependencies = {{"catalog", 2}}}};
  bool fail = false;
  // When set, each request waits for `resume` after it has signalled `entered`.
  std::atomic<bool> hold = false;
  // Both semaphores start at 0, so each acquire blocks until the other side has released.
  std::binary_semaphore entered{0};
  std::binary_semaphore resume{0};
};

// Only `status` varies in these tests. The other calls give fixed answers: registering an
// operation and removing the login item are refused, the rest succeed with nothing done.
class StatusHost final : public HostAuthority {
 public:
  AnyAuthority as_any() override { return {&typeid(StatusHost), this}; }
  bool has_authority() override { return true; }
  std::optional<NativeConnectionStatus> native_connection() override { return status; }
  authority::Result<SecretText> register_operation(const CanonicalDigest&, const RevisionSetV1&,
                                                    std::string_view) override {
    return std::unexpected(std::string("TRUSTED_AUTHORITY_UNAVAILABLE"));
  }
  authority::Result<void> register_input(const ComputeCandidateRefV2&, SecretText) override { return {}; }
  authority::Result<void> release_model_input(const ComputeCandidateRefV2&) override { return {}; }
  authority::Result<AgentLoginItemDeclarationV2> remove_resident_login_item() override {
    return std::unexpected(std::string("TRUSTED_AUTHORITY_UNAVAILABLE"));
  }
  LoginItemCompensation compensate_resident_login_item_removal() override { return {}; }
  // Empty at first, so setting a value counts as a change of the native connection.
  std::optional<NativeConnectionStatus> status;
};

// The desktop's slot as session code sees it: a lock, an optional session, a failure and the counter.
struct Desktop {
  std::shared_ptr<StatusDaemon> daemon = std::make_shared<StatusDaemon>();
  std::shared_ptr<StatusHost> host = std::make_shared<StatusHost>();
  // A semaphore and not a mutex, because the lock is taken on one thread and released on another
  // in the tests with threads, which std::mutex does not allow.
  std::binary_semaphore gate{1};
  std::optional<ProductSession> session;
  std::optional<std::string> failure;
  // Starts at 7, the generation the last test passes when it asks for the lock.
  std::atomic<std::uint64_t> expiry{7};

  Desktop() { replace_session(); }
  // emplace() destroys the old session and builds the new one in the same storage, so the address
  // stays the same. A replaced session therefore cannot be told from the old one by its pointer
  // alone.
  void replace_session() { session.emplace(norvane_client_core::Client("desktop", daemon), host); }
  // The callbacks capture this Desktop, so it must outlive every scope and every SessionLock made
  // from it.
  SessionScope scope() {
    return SessionScope{.lock =
                            [this] {
                              gate.acquire();
                              // With an empty slot the lock is held just the same but carries a
                              // null session, so the gate must be released in that case too.
                              return SessionLock(session ? &*session : nullptr, [this] { gate.release(); });
                            },
                        .startup_failure = [this] { return failure; },
                        .expiry_generation = &expiry,
                        .diagnostics = {}};
  }
  // A copy taken under the daemon's mutex. It stands for the first status read and does not go
  // through dispatch(), so `hold` and `fail` do not touch it.
  ClientServiceStatusV1 status() {
    std::lock_guard lock(daemon->mutex);
    return daemon->status;
  }
  // Takes the gate and gives it straight back, so asking does not change who holds it.
  bool lock_is_free() {
    if (!gate.try_acquire()) return false;
    gate.release();
    return true;
  }
};

TEST(ReadContext, AnUnchangedDaemonGivesBackTheHeldLockOverTheSameSession) {
  Desktop desktop;
  // `false` leaves the session's observation as it is; the test with `true` is further down.
  auto context = ReadContext::capture(desktop.scope(), false);
  ASSERT_TRUE(context);
  // capture() does not keep the lock; only a successful finish() returns with it held.
  EXPECT_TRUE(desktop.lock_is_free());
  auto held = context->finish(desktop.scope(), desktop.status());
  ASSERT_TRUE(held) << held.error().to_compact();
  EXPECT_EQ(held->session(), &*desktop.session);
  EXPECT_FALSE(desktop.lock_is_free());
  // Frees the gate at once, without waiting for `held` to be destroyed.
  held->release();
  EXPECT_TRUE(desktop.lock_is_free());
}

TEST(ReadContext, ChangesBetweenTheReadsDecideTheAnswer) {
  struct Case {
    const char* name;
    std::function<void(Desktop&)> change;
    std::optional<std::string> code;  // none: the read stands
  };
  // Revisions, the active publication, the two readiness flags and the native connection have to
  // match between the reads; a difference in one of them gives READ_SNAPSHOT_CHANGED. A raised
  // expiry counter and a replaced or missing session have codes of their own.
  const std::vector<Case> cases = {
      {"revision target", [](Desktop& d) { d.daemon->status.revisions.target = 5; }, "READ_SNAPSHOT_CHANGED"},
      {"dependency revision", [](Desktop& d) { d.daemon->status.revisions.dependencies["catalog"] = 3; },
       "READ_SNAPSHOT_CHANGED"},
      {"publication", [](Desktop& d) { d.daemon->status.active_publication = PublicationIdentityViewV1{1, CanonicalDigest::of_bytes(std::string_view("p"))}; },
       "READ_SNAPSHOT_CHANGED"},
      {"mutation flag", [](Desktop& d) { d.daemon->status.mutation_available = false; }, "READ_SNAPSHOT_CHANGED"},
      {"recovery flag", [](Desktop& d) { d.daemon->status.recovery_ready = false; }, "READ_SNAPSHOT_CHANGED"},
      {"native connection", [](Desktop& d) { d.host->status = NativeConnectionStatus::recovery_required; },
       "READ_SNAPSHOT_CHANGED"},
      {"role and gateway only",
       [](Desktop& d) {
         // Role, gateway and schema are not compared, so the read stands although all three
         // differ.
         d.daemon->status.daemon_role = "follower";
         d.daemon->status.gateway = ClientGatewayStateV1::unavailable;
         d.daemon->status.schema = "other";
       },
       std::nullopt},
      {"window closed", [](Desktop& d) { d.expiry.fetch_add(1); }, "CONFIRMATION_STALE"},
      {"session replaced", [](Desktop& d) { d.replace_session(); }, "RESIDENT_UNAVAILABLE"},
      {"session gone", [](Desktop& d) { d.session.reset(); }, "RESIDENT_UNAVAILABLE"},
  };
  for (const auto& each : cases) {
    // A new desktop for each case, since the changes are not undone.
    Desktop desktop;
    auto context = ReadContext::capture(desktop.scope(), false);
    ASSERT_TRUE(context) << each.name;
    // Has to be read before the change, so that finish() finds the new state when it asks again.
    const auto first = desktop.status();
    each.change(desktop);
    auto held = context->finish(desktop.scope(), first);
    if (each.code) {
      ASSERT_FALSE(held) << each.name;
      // native_code() is null for a failure that is not a native code, so this must hold before
      // the pointer is followed.
      ASSERT_NE(held.error().native_code(), nullptr) << each.name;
      EXPECT_EQ(*held.error().native_code(), *each.code) << each.name;
    } else {
      EXPECT_TRUE(held) << each.name;
    }
    // Only a successful read has a lock to give back. After a failure the check below proves that
    // finish() released it itself.
    if (held) held->release();
    EXPECT_TRUE(desktop.lock_is_free()) << each.name;
  }
}

// While the second status read waits on a slow daemon, the slot stays free for every other command.
TEST(ReadContext, TheSlotIsFreeWhileTheDaemonIsAskedAgain) {
  Desktop desktop;
  auto context = ReadContext::capture(desktop.scope(), false);
  ASSERT_TRUE(context);
  const auto first = desktop.status();
  // Set after capture() and the first status, so only the second read, made by finish(), is held
  // up.
  desktop.daemon->hold = true;
  std::optional<std::expected<SessionLock, DesktopFailure>> held;
  std::thread reader([&] { held.emplace(context->finish(desktop.scope(), first)); });
  // Returns once the request is inside dispatch(), so the lock is tested during the wait and not
  // before it.
  desktop.daemon->entered.acquire();
  EXPECT_TRUE(desktop.lock_is_free());
  desktop.daemon->resume.release();
  // `held` is written by the reader thread and may be read only after the join.
  reader.join();
  ASSERT_TRUE(held && *held);
  EXPECT_EQ((*held)->session(), &*desktop.session);
  (*held)->release();
  EXPECT_TRUE(desktop.lock_is_free());
}

TEST(ReadContext, AFailingRequeryIsTheAnswerAndFreesTheLock) {
  Desktop desktop;
  auto context = ReadContext::capture(desktop.scope(), false);
  ASSERT_TRUE(context);
  const auto first = desktop.status();
  // The first status is already taken, so the failure hits only the query made by finish().
  desktop.daemon->fail = true;
  auto held = context->finish(desktop.scope(), first);
  ASSERT_FALSE(held);
  EXPECT_EQ(held.error().native_code(), nullptr);  // the transport's failure, not a code of ours
  EXPECT_TRUE(desktop.lock_is_free());
}

TEST(ReadContext, CaptureWithoutASessionAnswersTheRecordedStartFailure) {
  // With no session the answer is RESIDENT_UNAVAILABLE, unless a start failure is recorded: then
  // its text becomes the code, which tells the user why there is no session.
  Desktop desktop;
  desktop.session.reset();
  const auto without_session = ReadContext::capture(desktop.scope(), false);
  ASSERT_FALSE(without_session);
  EXPECT_EQ(*without_session.error().native_code(), "RESIDENT_UNAVAILABLE");
  desktop.failure = "DESKTOP_ALREADY_RUNNING";
  const auto after_failure = ReadContext::capture(desktop.scope(), false);
  ASSERT_FALSE(after_failure);
  EXPECT_EQ(*after_failure.error().native_code(), "DESKTOP_ALREADY_RUNNING");
  EXPECT_TRUE(desktop.lock_is_free());
}

TEST(ReadContext, CaptureWithResetRestartsTheObservation) {
  Desktop desktop;
  // Both are set away from the values a restart gives, so the checks below cannot pass by chance.
  desktop.session->observation.last_sequence = 9;
  desktop.session->observation.stopped = true;
  const auto generation = desktop.session->observation.generation;
  ASSERT_TRUE(ReadContext::capture(desktop.scope(), true));
  // The generation goes up by one, so anything that remembers the old number can see that it is
  // out of date.
  EXPECT_EQ(desktop.session->observation.generation, generation + 1);
  EXPECT_EQ(desktop.session->observation.last_sequence, std::nullopt);
  EXPECT_FALSE(desktop.session->observation.stopped);
}

TEST(ConfirmationSession, AnExpiryWhileWaitingForTheLockIsStale) {
  Desktop desktop;
  desktop.gate.acquire();  // another holder
  auto scope = desktop.scope();
  // The counter is raised before the gate is released, so whoever takes the gate next reads 8. A
  // check made only before waiting could still have seen 7 and let the old confirmation through.
  std::thread other([&desktop] {
    desktop.expiry.fetch_add(1);
    desktop.gate.release();
  });
  auto held = confirmation::lock_current_session(scope, 7);
  other.join();
  ASSERT_FALSE(held);
  EXPECT_EQ(*held.error().native_code(), "CONFIRMATION_STALE");
  // The refusal comes after the lock was taken, so it has to be given back on that path.
  EXPECT_TRUE(desktop.lock_is_free());
}

}  // namespace
}  // namespace norvane_product_session::commands::read_context
