/*
 * Runs the desktop's protected channel over real socket pairs against a daemon that the tests
 * split in two: a thread reads frames and writes acknowledgements, while a forked child supplies
 * only the process that can exit or be killed. A test scripts the thread's answer, calls the
 * resident, then compares the returned code, the events the resident reported and the lines the
 * thread recorded. Losing the process and losing the channel are therefore separate conditions
 * here. The later tests move the same resident into the native authority, which adds input checks
 * and a lock in front of it. A test that needs other settings tears the fixture down and starts it
 * again before its first exchange.
 */
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop_test_support.hpp"
#include "norvane/desktop/bootstrap/authority.hpp"
#include "norvane/desktop/bootstrap/resident.hpp"
#include "norvane/desktop/random_id.hpp"
#include "norvane/diagnostics/record.hpp"
#include "norvane/domain/json/parse.hpp"

namespace norvane_desktop::bootstrap {
namespace {

using namespace std::chrono_literals;
using norvane_diagnostics::event::protected_channel::ProtectedExchangeError;
using norvane_platform::FileDescriptor;

// Close-on-exec does not help against a plain fork, which still copies both ends; the child has to
// close what it does not own. A failed call is recorded as a test failure but does not stop the
// caller.
std::pair<FileDescriptor, FileDescriptor> socket_pair() {
  int ends[2] = {-1, -1};
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

// The present status flags are read first and kept. Only the given end changes, as the two sockets
// of a pair have their own flags.
void make_nonblocking(int descriptor) { ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK); }

// A line that does not parse, a missing member and a member that is not a string all give the
// empty string, so a comparison with a non-empty value covers those cases too.
std::string member(const std::string& line, const char* name) {
  auto value = norvane_domain::json::parse(line);
  if (!value || !value->is_object() || !value->get_object().contains(name)) return {};
  const auto& found = value->get_object().at(name);
  return found.is_string() ? std::string(found.get_string()) : std::string();
}

// The closing newline is part of the acknowledgement: it ends the line for the reader, and without
// it the exchange would keep waiting.
std::string ack(const std::string& registration_id, bool registered) {
  return std::string(R"({"schema":"norvane.protected-apply-ack/v2","registration_id":")") + registration_id +
         R"(","registered":)" + (registered ? "true" : "false") + "}\n";
}

// The daemon's side of the channel on a thread of the test: it reads each frame line and answers with what
// the test's responder returns (nothing to stay silent); `send` writes more bytes later.
class Peer {
 public:
  using Responder = std::function<std::string(const std::string& line)>;

  // The thread starts in the constructor's body, once the members that run() uses have been
  // initialised.
  Peer(FileDescriptor frames, FileDescriptor acks) : frames_(std::move(frames)), acks_(std::move(acks)) {
    thread_ = std::thread([this] { run(); });
  }
  // The loop sees the flag after at most one 10 ms poll when no frames arrive. The join must come
  // before the members go, since the thread uses them.
  ~Peer() {
    stop_ = true;
    thread_.join();
  }

  // Takes effect from the next completed line. An empty function, as from respond(nullptr), brings
  // back the default answer, which accepts the line's own registration id.
  void respond(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
  }
  // Shares the mutex with run(), so these bytes cannot land in the middle of an answer being
  // written.
  void send(const std::string& bytes) {
    std::lock_guard lock(mutex_);
    [[maybe_unused]] auto written = ::write(acks_.get(), bytes.data(), bytes.size());
  }
  // The desktop then reads end of stream on its acknowledgement socket, while run() goes on
  // reading and recording frames without answering them.
  void close_acknowledgements() {
    std::lock_guard lock(mutex_);
    acks_.reset();
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  // Reads one byte at a time, so a line ends exactly at its newline and whatever follows stays in
  // the socket for the next round. End of stream or a read error ends the thread.
  void run() {
    std::string line;
    while (!stop_) {
      pollfd ready{frames_.get(), POLLIN, 0};
      // The short timeout lets the loop look at stop_ again when the desktop sends nothing; a
      // blocking read would leave the destructor's join hanging.
      if (::poll(&ready, 1, 10) <= 0) continue;
      char byte = 0;
      if (::read(frames_.get(), &byte, 1) != 1) return;
      if (byte != '\n') {
        line.push_back(byte);
        continue;
      }
      // One lock covers recording the line and answering it. A test that has received the answer
      // therefore finds the frame in lines() without waiting; after a timeout there is no such
      // guarantee, and peer_lines() is the one to use.
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
      // The responder runs with the mutex held, so it must not call this object's own methods: the
      // mutex is not recursive and the thread would block on itself.
      std::string answer = responder_ ? responder_(line) : ack(member(line, "registration_id"), true);
      if (acks_.valid() && !answer.empty()) {
        [[maybe_unused]] auto written = ::write(acks_.get(), answer.data(), answer.size());
      }
      line.clear();
    }
  }

  FileDescriptor frames_;
  FileDescriptor acks_;
  std::mutex mutex_;
  Responder responder_;
  std::vector<std::string> lines_;
  // Atomic because the loop condition reads it without taking the mutex.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A child standing in for the daemon's process: it exits when its shutdown descriptor reaches end of
// stream, unless told to ignore that.
pid_t spawn_child(FileDescriptor shutdown_end, bool ignores_shutdown) {
  // A fork copies only the calling thread, and a lock held by another would stay locked in the
  // child. The child therefore keeps to plain system calls and leaves by _exit, which skips exit
  // handlers and the test program's buffered output.
  const pid_t child = ::fork();
  if (child == 0) {
    // Only its own end: copies of the others would keep the test's channel ends from seeing end of stream.
    for (int descriptor = 3; descriptor < 1024; ++descriptor) {
      // Descriptors 0 to 2 stay open; the loop starts above them.
      if (descriptor != shutdown_end.get()) ::close(descriptor);
    }
    char byte = 0;
    // Bytes are discarded. The loop ends when the desktop closes its shutdown end and read returns
    // 0, or when read fails.
    while (::read(shutdown_end.get(), &byte, 1) > 0) {
    }
    // Past this point only a signal ends the child, so a test that starts it this way relies on
    // SIGKILL for the cleanup.
    if (ignores_shutdown) ::pause();
    ::_exit(0);
  }
  return child;
}

// Dereferences both levels unchecked: call it only while the resident owns a daemon and an
// acknowledgement is owed.
std::string resident_pending_id(const Resident& resident) { return resident.owned->pending_ack->registration_id; }

// Our waits for the peer and the child: long next to what a busy machine takes to answer. A test that lets
// one run out shortens that wait alone, and only while nothing answers it.
ChannelTiming answered_timing() {
  // Fields not set here keep the defaults of ChannelTiming.
  ChannelTiming timing;
  timing.acknowledgement = 30s;
  timing.upgrade_reply = 30s;
  timing.upgrade_exit = 30s;
  return timing;
}
// Spent in full by each test that lets a wait run out, which is why it is so much shorter than the
// answered waits.
constexpr auto unanswered_wait = 300ms;

const auto digest = norvane_domain::change::CanonicalDigest::of_bytes(std::string_view("accepted"));
// The target revision shows up in the grant frame as {"target":7}; the empty dependencies add
// nothing to it.
const norvane_domain::change::RevisionSetV1 revisions{.target = 7, .dependencies = {}};

// Holds one daemon at a time. Calling TearDown() and then start() within a test replaces it, but
// events survives the change, so a test that counts events per daemon clears the vector itself.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { start(false); }
  void TearDown() override {
    // Joins the peer's thread, so no responder can run after this line.
    peer.reset();
    // A daemon the channel's exit watch has collected is not signalled: its number may be another's by now.
    if (child > 0 && resident.owned && resident.owned->running()) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
    }
  }

  void start(bool ignores_shutdown, std::shared_ptr<const Clock> clock = norvane_diagnostics::clock::system_clock(),
             ChannelTiming timing = answered_timing()) {
    // Three separate streams, each used in one direction: frames to the daemon, acknowledgements
    // back, and a shutdown socket that carries no data and speaks only by being closed.
    auto [frames_desktop, frames_daemon] = socket_pair();
    auto [acks_desktop, acks_daemon] = socket_pair();
    auto [shutdown_desktop, shutdown_daemon] = socket_pair();
    // Only the desktop's ends change. The peer's ends stay blocking, and it polls before it reads.
    make_nonblocking(frames_desktop.get());
    make_nonblocking(acks_desktop.get());
    // Forked before the new peer's thread exists and after the three pairs do, so the child begins
    // with copies of all six ends and has to drop five of them.
    child = spawn_child(std::move(shutdown_daemon), ignores_shutdown);
    // The daemon's channel ends live in the test process, not in the child. Killing the child
    // therefore leaves the channel open, and a refusal afterwards comes from the process being
    // gone rather than from a broken socket.
    peer = std::make_unique<Peer>(std::move(frames_daemon), std::move(acks_daemon));
    resident.owned.emplace(child, std::move(shutdown_desktop), std::move(frames_desktop), std::move(acks_desktop),
                           std::nullopt, std::move(clock), timing);
    // Appends without a lock: the tests make their exchanges on their own thread and read the
    // vector after the call has returned.
    resident.owned->exchange_observer_for_testing = [this](const ProtectedExchange& event) {
      events.push_back(event);
    };
    // Stands in for the host lock. The tests ask only whether the descriptor is valid, so an open
    // /dev/null is enough.
    resident.host_lock = FileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  }

  // Waits through running() instead of calling waitpid here, so that the resident itself learns of
  // the exit and TearDown() later has nothing to signal.
  void reap_child() {
    ::kill(child, SIGKILL);
    while (resident.owned->running()) std::this_thread::sleep_for(1ms);
  }

  // The frames the peer has read, once it has read `count` of them: it reads on its own thread.
  std::vector<std::string> peer_lines(std::size_t count) {
    // When the deadline passes, the lines read so far are returned, possibly fewer than count, so
    // callers check the size before indexing.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (peer->lines().size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    return peer->lines();
  }

  // Registers at revision 1. The recovery test searches a release frame for the default secret's
  // text, so changing that default would weaken the search.
  std::expected<void, std::string> register_input(const std::string& ref, std::string secret = "secret") {
    return resident.register_model_input_once({ref, 1}, SecretText(secret));
  }

  // With -1 there is no process for TearDown() to signal; a test that has ended the daemon itself
  // sets it back to that.
  pid_t child = -1;
  std::unique_ptr<Peer> peer;
  Resident resident;
  std::vector<ProtectedExchange> events;
};

// Each failure of an exchange with the code it is answered with and the class its event logs.
TEST(ChannelFailureTest, EachKindHasItsCodeAndItsLogClass) {
  // The codes differ from row to row while log classes are shared: two failures log as invalid and
  // three as unavailable, so the class alone does not identify the failure.
  const struct {
    ChannelFailure failure;
    std::string_view code;
    ProtectedExchangeError logged;
  } cases[] = {
      {ChannelFailure::authority_busy, "TRUSTED_AUTHORITY_BUSY", ProtectedExchangeError::busy},
      {ChannelFailure::timeout, "PROTECTED_CHANNEL_TIMEOUT", ProtectedExchangeError::timeout},
      {ChannelFailure::closed, "PROTECTED_CHANNEL_CLOSED", ProtectedExchangeError::closed},
      {ChannelFailure::oversized, "PROTECTED_CHANNEL_OVERSIZED", ProtectedExchangeError::oversized},
      {ChannelFailure::ack_invalid, "REGISTRATION_ACK_INVALID", ProtectedExchangeError::invalid},
      {ChannelFailure::upgrade_ack_invalid, "UPGRADE_ACK_INVALID", ProtectedExchangeError::invalid},
      {ChannelFailure::ack_mismatch, "REGISTRATION_ACK_MISMATCH", ProtectedExchangeError::mismatch},
      {ChannelFailure::authority_unavailable, "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::unavailable},
      {ChannelFailure::recovery_unavailable, "AUTHORITY_RECOVERY_UNAVAILABLE", ProtectedExchangeError::unavailable},
      {ChannelFailure::unavailable, "PROTECTED_CHANNEL_UNAVAILABLE", ProtectedExchangeError::unavailable},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(code_text(c.failure), c.code);
    EXPECT_EQ(logged_as(c.failure), c.logged) << c.code;
  }
}

TEST(RandomId, SixtyFourLowerHexDigitsZeroPadded) {
  // 5 and 10 need the padding digit, giving 05 and 0a, while 255 fills both digits with ff.
  const unsigned char bytes[] = {5, 10, 255};
  EXPECT_EQ(lower_hex(bytes), "050aff");
  auto id = random_id();
  ASSERT_TRUE(id);
  // Two digits a byte, so 64 digits carry 32 random bytes.
  EXPECT_EQ(id->size(), 64u);
  EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(ChannelTest, GrantFrameMembersInOrderExpiringSixtySecondsAfterTheWallClock) {
  // Ends the daemon that SetUp() started with the system clock; the clock and timing are handed
  // over when the owned daemon is built.
  TearDown();
  auto clock = std::make_shared<norvane_diagnostics::clock::ManualClock>(
      norvane_diagnostics::clock::Wall(std::chrono::seconds(1'700'000'000)));
  ChannelTiming timing;
  timing.acknowledgement = std::chrono::hours(1);  // a manual clock moves only while the desktop polls
  start(false, clock, timing);
  auto capability = resident.register_operation(digest, revisions, "CheckAgentConnection");
  ASSERT_TRUE(capability) << capability.error();
  // No waiting is needed: the grant succeeded, so its acknowledgement was read, and the peer
  // records a frame before it answers.
  const auto lines = peer->lines();
  ASSERT_EQ(lines.size(), 1u);
  const std::string id = member(lines[0], "registration_id");
  // Comparing the whole line fixes the order of the members as well as their values. The id and
  // the capability are random and are taken from the run itself; the expiry is the manual clock's
  // 1700000000 plus 60.
  EXPECT_EQ(lines[0], R"({"schema":"norvane.protected-apply-grant/v2","registration_id":")" + id +
                          R"(","capability":")" + std::string(capability->view()) +
                          R"(","principal_kind":"desktop","workspace_id":"personal/default",)"
                          R"("operation_kind":"CheckAgentConnection","accepted_digest":")" +
                          digest.text() + R"(","expected_revisions":{"target":7},"expires_at_unix":1700000060})");
  EXPECT_EQ(capability->view().size(), 64u);
  // The id is echoed in the acknowledgement, so the capability must be a value of its own.
  EXPECT_NE(std::string(capability->view()), id);
}

struct AckCase {
  const char* name;
  // Selects the call that is made, a grant or an input registration, and is also the kind expected
  // in the event.
  ProtectedExchangeKind kind;
  // What the daemon answers to the frame's registration id.
  std::function<std::string(const std::string& id)> answer;
  const char* outcome;  // empty: success
  // Empty when the exchange succeeds. For most failures the caller sees one common code, and this
  // class is what tells them apart.
  std::optional<ProtectedExchangeError> error;
  // Whether later exchanges may still use the channel. Of the failures below, only a refused grant
  // leaves it usable.
  bool authority_kept;
};

// Gives each row a new daemon, because most answers cost the resident its authority and would
// spoil the next row. The same refusal, registered false, means busy for a grant but a lost
// authority for an input.
TEST_F(ChannelTest, EveryAcknowledgementOutcome) {
  // The JSON text is 53 bytes long, so the padding is 971 spaces and the line is 1024 bytes before
  // its newline. Trailing spaces are legal JSON: the 1024-byte line is decoded and fails on its
  // contents, while one more space makes it fail on length.
  const std::string pad(1024 - std::string(R"({"schema":"x","registration_id":"","registered":true})").size(), ' ');
  const std::vector<AckCase> cases = {
      {"accepted grant", ProtectedExchangeKind::grant, [](auto& id) { return ack(id, true); }, "", std::nullopt, true},
      {"refused grant", ProtectedExchangeKind::grant, [](auto& id) { return ack(id, false); },
       "TRUSTED_AUTHORITY_BUSY", ProtectedExchangeError::busy, true},
      {"refused input", ProtectedExchangeKind::input_register, [](auto& id) { return ack(id, false); },
       "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::mismatch, false},
      {"other id", ProtectedExchangeKind::grant, [](auto&) { return ack(std::string(64, '0'), true); },
       "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::mismatch, false},
      {"other schema", ProtectedExchangeKind::grant,
       [](auto& id) { return R"({"schema":"x","registration_id":")" + id + R"(","registered":true})" "\n"; },
       "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::mismatch, false},
      {"extra member", ProtectedExchangeKind::grant,
       [](auto& id) {
         // The id and schema are right here, so the unknown member alone makes the line invalid. A
         // mismatch, by contrast, is a line of the right shape with the wrong contents.
         return R"({"schema":"norvane.protected-apply-ack/v2","registration_id":")" + id +
                R"(","registered":true,"more":1})" "\n";
       },
       "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::invalid, false},
      {"missing registered", ProtectedExchangeKind::grant,
       [](auto& id) { return R"({"schema":"norvane.protected-apply-ack/v2","registration_id":")" + id + "\"}\n"; },
       "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::invalid, false},
      {"1024 bytes reach the decoder", ProtectedExchangeKind::grant,
       [&](auto&) { return R"({"schema":"x","registration_id":"","registered":true})" + pad + "\n"; },
       "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::mismatch, false},
      {"1025 bytes are too many", ProtectedExchangeKind::grant,
       [&](auto&) { return R"({"schema":"x","registration_id":"","registered":true})" + pad + " \n"; },
       "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::oversized, false},
      {"silence", ProtectedExchangeKind::grant, [](auto&) { return std::string(); },
       "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::timeout, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    TearDown();
    events.clear();
    start(false);
    // Shortened for the silent row alone; in the other rows an answer comes, and a short wait
    // could run out first on a slow machine.
    if (test.error == ProtectedExchangeError::timeout) resident.owned->timing.acknowledgement = unanswered_wait;
    peer->respond([&](const std::string& line) { return test.answer(member(line, "registration_id")); });
    // Starts out as success, so the grant branch has to write to it only on failure.
    std::expected<void, std::string> outcome;
    if (test.kind == ProtectedExchangeKind::grant) {
      auto grant = resident.register_operation(digest, revisions, "ApplyComputeSave");
      if (!grant) outcome = std::unexpected(grant.error());
    } else {
      outcome = register_input("candidate/native/a");
    }
    EXPECT_EQ(outcome ? std::string() : outcome.error(), test.outcome);
    EXPECT_EQ(resident.owned->authority_available, test.authority_kept);
    // Only a timeout leaves the acknowledgement owed.
    EXPECT_EQ(resident.owned->pending_ack.has_value(), test.error == ProtectedExchangeError::timeout);
    // One exchange reports one event, whether it succeeds or fails.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, test.kind);
    EXPECT_EQ(events[0].phase, ProtectedExchangePhase::acknowledgement_read);
    EXPECT_EQ(events[0].error, test.error);
    EXPECT_EQ(events[0].authority_lost, !test.authority_kept);
  }
}

TEST_F(ChannelTest, ClosedAcknowledgementDescriptor) {
  // Silences the peer as well, so the only thing the desktop can read is the end of the stream.
  peer->respond([](const std::string&) { return std::string(); });
  peer->close_acknowledgements();
  auto grant = resident.register_operation(digest, revisions, "ApplyComputeSave");
  ASSERT_FALSE(grant);
  EXPECT_EQ(grant.error(), "TRUSTED_AUTHORITY_UNAVAILABLE");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].error, ProtectedExchangeError::closed);
  // After end of stream no late line can arrive, so nothing is owed and the state is a restart,
  // not a recovery.
  EXPECT_FALSE(resident.owned->pending_ack);
  EXPECT_EQ(resident.native_connection(), NativeConnectionStatus::restart_required);
}

TEST_F(ChannelTest, BusyGrantIsFollowedByANormalGrant) {
  int answered = 0;
  // The first frame sees 0 and is refused; the second sees 1 and is accepted.
  peer->respond([&](const std::string& line) { return ack(member(line, "registration_id"), answered++ > 0); });
  auto refused = resident.register_operation(digest, revisions, "ApplyComputeSave");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "TRUSTED_AUTHORITY_BUSY");
  EXPECT_TRUE(resident.register_operation(digest, revisions, "ApplyComputeSave"));
  EXPECT_EQ(peer->lines().size(), 2u);
}

// The acknowledgement descriptor is read a chunk at a time: bytes that arrive after the end of one
// acknowledgement are the start of the next one, and the next exchange finishes that line.
TEST_F(ChannelTest, BytesAfterAnAcknowledgementStartTheNextOne) {
  // The first 43 bytes, up to the comma after the schema, are the same in every acknowledgement.
  // They can be sent before the next registration id is known.
  const std::size_t head = std::string_view(R"({"schema":"norvane.protected-apply-ack/v2",)").size();
  int answered = 0;
  peer->respond([&](const std::string& line) {
    const std::string answer = ack(member(line, "registration_id"), true);
    // The first write is a whole line plus the 43-byte start of the next; the second write holds
    // only the remainder. If the desktop dropped the surplus, the second grant would read a line
    // with no beginning.
    return answered++ == 0 ? answer + answer.substr(0, head) : answer.substr(head);
  });
  EXPECT_TRUE(resident.register_operation(digest, revisions, "ApplyComputeSave"));
  EXPECT_TRUE(resident.register_operation(digest, revisions, "ApplyComputeSave"));
  EXPECT_TRUE(resident.owned->authority_available);
  // The kept bytes were used up by the second line and nothing is left for a third.
  EXPECT_TRUE(resident.owned->ack_carry.empty());
}

TEST_F(ChannelTest, HalfReadAcknowledgementIsFinishedByRecoveryWhichReleasesInputsInAscendingOrder) {
  // Registered as b and then a, so the release order checked below cannot be mere insertion order.
  ASSERT_TRUE(register_input("candidate/native/b"));
  ASSERT_TRUE(register_input("candidate/native/a"));
  // The line's first bytes, which name no registration, are there before the grant goes out; the rest does
  // not come while the desktop waits.
  const std::string head = ack(std::string(64, '0'), true).substr(0, 20);
  peer->respond([](const std::string&) { return std::string(); });
  peer->send(head);
  // Set after the two registrations, which were answered and needed the long wait.
  resident.owned->timing.acknowledgement = unanswered_wait;
  auto grant = resident.register_operation(digest, revisions, "ApplyComputeSave");
  ASSERT_FALSE(grant);
  EXPECT_EQ(grant.error(), "TRUSTED_AUTHORITY_UNAVAILABLE");
  ASSERT_TRUE(resident.owned->pending_ack);
  // The partial line is stored with the pending acknowledgement; recovery continues from these
  // bytes instead of starting a new line.
  EXPECT_EQ(resident.owned->pending_ack->buffer, head);
  EXPECT_EQ(resident.native_connection(), NativeConnectionStatus::recovery_required);
  const std::string late = ack(resident_pending_id(resident), true);
  // Holds because the first 20 bytes end inside the schema name, well before the id.
  ASSERT_TRUE(late.starts_with(head));

  // Nothing more goes out while the acknowledgement is owed.
  ASSERT_EQ(peer_lines(3).size(), 3u);
  // Set by hand so that the refusal below comes from the owed acknowledgement and not from the
  // lost authority.
  resident.owned->authority_available = true;
  events.clear();
  EXPECT_THAT(resident.register_operation(digest, revisions, "ApplyComputeSave"),
              FailedWith("TRUSTED_AUTHORITY_UNAVAILABLE"));
  EXPECT_EQ(peer->lines().size(), 3u);
  ASSERT_EQ(events.size(), 1u);
  // The exchange stops in the write phase, and the peer's count stays at three: no part of the
  // frame went out.
  EXPECT_EQ(events[0].phase, ProtectedExchangePhase::request_write);
  EXPECT_EQ(events[0].error, ProtectedExchangeError::unavailable);

  // Still late: recovery can be tried again.
  auto pending = resident.recover_authority();
  // The failed attempt leaves the resident and its stored bytes in place, which the next attempt
  // depends on.
  ASSERT_FALSE(pending);
  EXPECT_EQ(pending.error(), "AUTHORITY_RECOVERY_PENDING");

  // Recovery also sends release frames, and these need the default answer. It has to be back
  // before recovery runs.
  peer->respond(nullptr);
  // Continues at byte 20, where the stored part stopped.
  peer->send(late.substr(20));
  resident.owned->timing.acknowledgement = answered_timing().acknowledgement;
  auto recovered = resident.recover_authority();
  ASSERT_TRUE(recovered) << recovered.error();
  // Two registrations, the unanswered grant and two releases make five frames.
  const auto lines = peer_lines(5);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(member(lines[3], "candidate_ref"), "candidate/native/a");
  EXPECT_EQ(member(lines[4], "candidate_ref"), "candidate/native/b");
  // A release names the input but carries neither a secret member nor the secret's text.
  EXPECT_EQ(lines[3].find("secret"), std::string::npos);
  EXPECT_TRUE(recovered->owned->registered_inputs.empty());
  EXPECT_EQ(recovered->native_connection(), NativeConnectionStatus::ready);
  // Recovery moves the daemon and the host lock into the resident it returns and leaves the old
  // one owning nothing.
  EXPECT_EQ(resident.native_connection(), NativeConnectionStatus::not_owned);
  EXPECT_TRUE(recovered->host_lock.valid());
  // Hands the daemon back to the fixture, whose TearDown() reaches it through this member.
  resident = std::move(*recovered);
}

// An acknowledgement that came in time counts even when the desktop looks only once its wait has run out, as
// a busy machine may leave it to.
TEST_F(ChannelTest, AnAcknowledgementAlreadyThereCountsWhenTheWaitHasRunOut) {
  peer->respond([](const std::string&) { return std::string(); });
  resident.owned->timing.acknowledgement = unanswered_wait;
  ASSERT_FALSE(resident.register_operation(digest, revisions, "ApplyComputeSave"));
  ASSERT_TRUE(resident.owned->pending_ack);
  // The bytes are in the socket's buffer once this write returns, so recovery finds them at its
  // first read.
  peer->send(ack(resident_pending_id(resident), true));
  // With no time at all, recovery succeeds only if it reads what is there before it gives up. No
  // inputs are registered, so no release has to be answered within this wait.
  resident.owned->timing.acknowledgement = 0s;
  auto recovered = resident.recover_authority();
  ASSERT_TRUE(recovered) << recovered.error();
  EXPECT_EQ(recovered->native_connection(), NativeConnectionStatus::ready);
  resident = std::move(*recovered);
}

TEST_F(ChannelTest, NativeConnectionAndRecoveryRefusals) {
  // Owns no daemon but holds a lock, which is the state of a desktop that found a daemon already
  // running.
  Resident adopted;
  adopted.host_lock = FileDescriptor(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(adopted.native_connection(), NativeConnectionStatus::not_owned);
  EXPECT_THAT(adopted.recover_authority(), FailedWith("AUTHORITY_RECOVERY_NOT_OWNED"));
  EXPECT_THAT(adopted.register_operation(digest, revisions, "X"),
              FailedWith("TRUSTED_AUTHORITY_UNAVAILABLE"));
  // The reference is checked before ownership: a blank one is reported as invalid input even
  // though this resident could not send a release.
  EXPECT_THAT(adopted.release_model_input({" ", 1}), FailedWith("PROTECTED_INPUT_INVALID"));
  // U+3000 is the ideographic space, which an ASCII-only check would let through.
  EXPECT_THAT(adopted.release_model_input({"\u3000", 1}), FailedWith("PROTECTED_INPUT_INVALID"));

  EXPECT_EQ(resident.native_connection(), NativeConnectionStatus::ready);
  EXPECT_THAT(resident.recover_authority(), FailedWith("AUTHORITY_RECOVERY_NOT_NEEDED"));

  // Lost with nothing owed: only a restart helps.
  resident.owned->authority_available = false;
  EXPECT_EQ(resident.native_connection(), NativeConnectionStatus::restart_required);
  EXPECT_THAT(resident.recover_authority(), FailedWith("AUTHORITY_RECOVERY_UNAVAILABLE"));

  // An owed acknowledgement is what turns the same lost authority from a restart into a recovery.
  resident.owned->pending_ack = PendingAck{"id", "", true};
  EXPECT_EQ(resident.native_connection(), NativeConnectionStatus::recovery_required);
  reap_child();
  // A dead process outweighs the owed acknowledgement, which is still set here.
  EXPECT_EQ(resident.native_connection(), NativeConnectionStatus::restart_required);
  EXPECT_THAT(resident.recover_authority(), FailedWith("AUTHORITY_RECOVERY_UNAVAILABLE"));
}

// A daemon that dies is collected by the main loop at once: no zombie stays, the authority reads as lost
// without anyone polling, and the stop later logs the status the watch collected.
TEST_F(ChannelTest, TheMainLoopCollectsAnEndedDaemonAndItsStatusIsKept) {
  // The watch runs from the GLib main context, so it does nothing until the loop below iterates
  // it.
  resident.owned->watch_exit();
  ASSERT_TRUE(resident.owned->exit_watch);
  ASSERT_EQ(resident.native_connection(), NativeConnectionStatus::ready);
  ::kill(child, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  siginfo_t info{};
  // The watch has collected it once waitid finds no such child any more.
  int looked = 0;
  // WNOWAIT only looks and leaves an ended child for the watch to collect. The call returns 0
  // while the child exists, running or ended, and -1 once it has been collected.
  while ((looked = ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    // FALSE keeps the iteration from blocking, so the deadline is still checked when no event
    // arrives.
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(looked, -1);
  auto status = resident.owned->exit_record->collect();
  ASSERT_TRUE(status && *status);
  // The record keeps the raw wait status, so the signal can still be read after the process entry
  // is gone.
  EXPECT_TRUE(WIFSIGNALED(**status) && WTERMSIG(**status) == SIGTERM);
  EXPECT_EQ(resident.native_connection(), NativeConnectionStatus::restart_required);
  EXPECT_THAT(resident.register_operation(digest, revisions, "X"),
              FailedWith("TRUSTED_AUTHORITY_UNAVAILABLE"));
}

// The daemon's ends the diagnostics received, as "signal N" or "exit N".
std::vector<std::string> logged_ends(const norvane_diagnostics::queue::QueueReceiver& receiver) {
  // Draining takes the records out of the receiver, so an end shows up in one call only and a
  // later call sees just what was logged since.
  std::vector<std::string> ends;
  for (const auto& line : receiver.drain()) {
    auto record = norvane_diagnostics::record::decode_jsonl(line);
    // Lines that do not decode, and events other than a child's exit, are passed over.
    if (!record) continue;
    const auto* end = std::get_if<norvane_diagnostics::event::startup::ChildExit>(&record->event);
    if (end == nullptr) continue;
    // A signal takes precedence over an exit code; -1 stands for a record that has neither.
    ends.push_back(end->signal ? "signal " + std::to_string(*end->signal)
                               : "exit " + std::to_string(end->exit_code.value_or(-1)));
  }
  return ends;
}

// A daemon that ends without being asked to is logged once, with its signal, as soon as the main loop
// notices; the stop that follows logs nothing more. A daemon the desktop stops is logged once, by the stop.
TEST_F(ChannelTest, ADaemonThatDiesIsLoggedOnce) {
  namespace diagnostics = norvane_diagnostics;
  // The first round uses the daemon from SetUp(). It ends without one, so the second round starts
  // its own.
  for (const bool dies : {true, false}) {
    if (!dies) start(false);
    auto [emitter, receiver] = norvane_desktop::testing::captured_emitter();
    // Attached before the watch begins, so an exit noticed at once still reaches this receiver.
    resident.owned->diagnostics = diagnostics::context::DiagnosticHandle(emitter);
    resident.owned->watch_exit();
    std::vector<std::string> ends;
    if (dies) {
      ::kill(child, SIGKILL);
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (ends.empty() && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, FALSE);
        std::this_thread::sleep_for(1ms);
        // Assigned anew on each pass, which loses nothing because the loop stops at the first
        // non-empty result.
        ends = logged_ends(receiver);
      }
      EXPECT_EQ(ends, std::vector<std::string>{"signal 9"});
    }
    // The stop collects the daemon: nothing of it is left for the fixture to end.
    resident.owned.reset();
    // The number may already belong to another process, so the fixture must not signal it.
    child = -1;
    // Gives a watch that outlived the stop the chance to fire, which would show up as a second
    // record.
    for (int turn = 0; turn < 10; ++turn) g_main_context_iteration(nullptr, FALSE);
    const auto after_stop = logged_ends(receiver);
    if (dies) {
      EXPECT_EQ(after_stop, std::vector<std::string>{});
    } else {
      // Closing the shutdown socket ended the child's read loop, and it left with status 0.
      EXPECT_EQ(after_stop, std::vector<std::string>{"exit 0"});
    }
  }
}

TEST_F(ChannelTest, GrantAfterTheDaemonExitedWritesNothingAndKeepsTheAuthority) {
  reap_child();
  EXPECT_THAT(resident.register_operation(digest, revisions, "X"),
              FailedWith("TRUSTED_AUTHORITY_UNAVAILABLE"));
  // The flag describes the channel, and no exchange was started on it. The grant is refused
  // because the process is gone.
  EXPECT_TRUE(resident.owned->authority_available);
  EXPECT_TRUE(peer->lines().empty());
}

TEST_F(ChannelTest, ReleaseOfAnUnregisteredInputSendsNothing) {
  // Releasing something unknown counts as success, so callers need not track what was registered.
  EXPECT_TRUE(resident.release_model_input({"candidate/native/none", 1}));
  EXPECT_TRUE(peer->lines().empty());
  ASSERT_TRUE(register_input("candidate/native/a"));
  EXPECT_TRUE(resident.release_model_input({"candidate/native/a", 1}));
  EXPECT_TRUE(resident.owned->registered_inputs.empty());
  // One registration and one release; the first call added no frame.
  EXPECT_EQ(peer->lines().size(), 2u);
}

TEST_F(ChannelTest, NoSecretByteStaysInAFreedFrameBuffer) {
  std::atomic<int> released{0};
  std::atomic<bool> dirty{false};
  // Called with each block as it is freed. The hook is shared by the whole program and refers to
  // two locals of this test, so it is removed again before they go.
  FrameBuffer::set_release_observer_for_testing([&](std::span<const char> block) {
    ++released;
    for (char byte : block) dirty = dirty || byte != 0;
  });
  // The largest secret the native authority accepts, which makes the frame outgrow its buffer
  // several times.
  const std::string secret(32768, 'S');
  ASSERT_TRUE(register_input("candidate/native/a", secret));
  auto capability = resident.register_operation(digest, revisions, "X");
  ASSERT_TRUE(capability);
  FrameBuffer::set_release_observer_for_testing(nullptr);
  // The peer received the secret intact, so the wiping did not reach into bytes still to be sent.
  EXPECT_EQ(member(peer->lines()[0], "secret"), secret);
  // The input frame grew from 128 bytes: every block it passed through was freed wiped.
  EXPECT_GT(released.load(), 2);
  EXPECT_FALSE(dirty.load());
}

TEST_F(ChannelTest, UpgradeStatusEchoAndFailures) {
  auto status_for = [](const std::string& id, bool paused, int calls) {
    return R"({"schema":"norvane.launcher-upgrade-status/v1","registration_id":")" + id +
           R"(","paused":)" + (paused ? "true" : "false") + R"(,"active_calls":)" + std::to_string(calls) +
           R"(,"active_tasks":0})" "\n";
  };
  // Two active calls do not make the query fail; the counts are simply reported to the caller.
  peer->respond([&](const std::string& line) { return status_for(member(line, "registration_id"), true, 2); });
  auto status = resident.upgrade_status(UpgradeAction::prepare);
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(status->paused);
  EXPECT_EQ(status->active_calls, 2u);
  EXPECT_EQ(member(peer->lines()[0], "action"), "prepare");
  EXPECT_EQ(member(peer->lines()[0], "schema"), "norvane.launcher-upgrade/v1");

  // A well-formed status with another id is refused and costs the authority, so the next query
  // fails before reaching the peer.
  peer->respond([&](const std::string&) { return status_for(std::string(64, 'f'), true, 0); });
  EXPECT_THAT(resident.upgrade_status(UpgradeAction::status), FailedWith("UPGRADE_ACK_INVALID"));
  EXPECT_FALSE(resident.owned->authority_available);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, ProtectedExchangeKind::upgrade);
  EXPECT_EQ(events[1].error, ProtectedExchangeError::invalid);
  EXPECT_THAT(resident.upgrade_status(UpgradeAction::status), FailedWith("UPGRADE_RESIDENT_NOT_OWNED"));

  // The authority is lost, so the length check needs a new daemon.
  TearDown();
  start(false);
  // The text is not JSON either, but the length is judged first: the code is the oversized one,
  // not the invalid one.
  peer->respond([](const std::string&) { return std::string(4097, 'x') + "\n"; });
  EXPECT_THAT(resident.upgrade_status(UpgradeAction::status), FailedWith("PROTECTED_CHANNEL_OVERSIZED"));
}

TEST_F(ChannelTest, StopForUpgradeWaitsForAnIdleDaemonToExit) {
  // The responder reads this by reference on the peer's thread; the test changes it only between
  // exchanges.
  bool paused = false;
  peer->respond([&](const std::string& line) {
    return R"({"schema":"norvane.launcher-upgrade-status/v1","registration_id":")" +
           member(line, "registration_id") + R"(","paused":)" + (paused ? "true" : "false") +
           R"(,"active_calls":0,"active_tasks":0})" "\n";
  });
  // The null starter is harmless because the refusal comes before a replacement is started.
  EXPECT_THAT(resident.replacement_after_upgrade_stop(nullptr), FailedWith(StartFailureKind::upgrade_resident_not_stopped));
  // Zero calls and zero tasks are not enough: the daemon must also report itself paused, or new
  // work could begin during the stop.
  EXPECT_THAT(resident.stop_for_upgrade(), FailedWith("UPGRADE_WORK_ACTIVE"));
  // A refused stop leaves the shutdown socket open, so the daemon keeps running and the stop can
  // be tried again.
  EXPECT_TRUE(resident.owned->shutdown.valid());
  EXPECT_TRUE(resident.owned->running());

  paused = true;
  // Closes the shutdown socket and waits for the exit, which the child reaches through end of
  // stream.
  ASSERT_TRUE(resident.stop_for_upgrade());
  EXPECT_FALSE(resident.owned->shutdown.valid());
  bool started = false;
  // The starter receives the host lock, so it passes to the replacement without being let go in
  // between.
  auto replacement = resident.replacement_after_upgrade_stop([&](FileDescriptor lock) {
    started = lock.valid();
    return std::expected<Resident, StartFailure>(Resident{});
  });
  EXPECT_TRUE(replacement);
  EXPECT_TRUE(started);
}

TEST_F(ChannelTest, StopForUpgradeGivesUpOnADaemonThatDoesNotExit) {
  TearDown();
  start(true);
  // The child ignores the closed socket, so this wait is certain to run out.
  resident.owned->timing.upgrade_exit = unanswered_wait;
  peer->respond([&](const std::string& line) {
    return R"({"schema":"norvane.launcher-upgrade-status/v1","registration_id":")" +
           member(line, "registration_id") + R"(","paused":true,"active_calls":0,"active_tasks":0})" "\n";
  });
  EXPECT_THAT(resident.stop_for_upgrade(), FailedWith("UPGRADE_STOP_PENDING"));
  // A second call only waits.
  EXPECT_THAT(resident.stop_for_upgrade(), FailedWith("UPGRADE_STOP_PENDING"));
  // The second call did not ask for the status again; the first had already passed that step.
  EXPECT_EQ(peer->lines().size(), 1u);
  EXPECT_THAT(resident.replacement_after_upgrade_stop(nullptr), FailedWith(StartFailureKind::upgrade_stop_pending));
}


// ----- The native authority over the resident -----

class FakeLoginItems final : public authority::LoginItemService {
 public:
  // Answers are taken from the front, one for each status() call, so the length of the list also
  // limits how often the service may be asked. An empty list makes the call fail.
  std::vector<std::uint8_t> statuses;
  int unregistered = 0;
  std::expected<std::uint8_t, std::string> status() override {
    if (statuses.empty()) return std::unexpected(std::string("NOT_IN_BUNDLE"));
    const auto status = statuses.front();
    statuses.erase(statuses.begin());
    return status;
  }
  std::expected<void, std::string> unregister() override {
    ++unregistered;
    return {};
  }
  authority::LoginItemCompensation register_again() override { return {.failed = false, .status = 1}; }
};

class OtherHost final : public norvane_product_session::authority::HostAuthority {
 public:
  // Reports its own type, which is how authority::resident() can tell that this host holds no
  // resident.
  authority::AnyAuthority as_any() override { return {&typeid(OtherHost), this}; }
  bool has_authority() override { return true; }
  std::optional<NativeConnectionStatus> native_connection() override { return std::nullopt; }
  norvane_product_session::authority::Result<SecretText> register_operation(
      const norvane_domain::change::CanonicalDigest&, const norvane_domain::change::RevisionSetV1&,
      std::string_view) override {
    return SecretText("capability");
  }
  norvane_product_session::authority::Result<void> register_input(const ComputeCandidateRefV2&, SecretText) override {
    return {};
  }
  norvane_product_session::authority::Result<void> release_model_input(const ComputeCandidateRefV2&) override {
    return {};
  }
  norvane_product_session::authority::Result<authority::AgentLoginItemDeclarationV2> remove_resident_login_item()
      override {
    return std::unexpected(std::string("SERVICE_UNAVAILABLE"));
  }
  authority::LoginItemCompensation compensate_resident_login_item_removal() override { return {}; }
};

TEST_F(ChannelTest, NativeAuthorityChecksInputsBeforeTheChannel) {
  // The daemon now belongs to the native authority, while the fixture's peer goes on serving its
  // sockets.
  authority::NativeAuthority native(std::move(resident));
  EXPECT_TRUE(native.has_authority());
  EXPECT_TRUE(native.register_input({"candidate/native/a", 1}, SecretText(std::string(32768, 's'))));
  // Empty and one byte above the limit; the 32768 bytes accepted above are the limit itself.
  for (const std::string& secret : {std::string(), std::string(32769, 's')}) {
    EXPECT_THAT(native.register_input({"candidate/native/b", 1}, SecretText(secret)),
                FailedWith("PROTECTED_INPUT_INVALID"));
  }
  EXPECT_THAT(native.register_input({"candidate/native/c", 0}, SecretText("s")),
              FailedWith("PROTECTED_INPUT_INVALID"));
  // Blank by Unicode White_Space, not only by ASCII.
  EXPECT_THAT(native.register_input({"\u3000", 1}, SecretText("s")), FailedWith("PROTECTED_INPUT_INVALID"));
  // Only the accepted input produced a frame, so the refused ones stopped before the channel.
  EXPECT_EQ(peer->lines().size(), 1u);
  EXPECT_TRUE(native.release_model_input({"candidate/native/never", 1}));
  EXPECT_EQ(peer->lines().size(), 1u);

  // A created input names a fresh reference of the native prefix and revision 1.
  auto created = native.register_model_input(SecretText("token"));
  ASSERT_TRUE(created) << created.error();
  // The prefix has 17 characters and the random part 64.
  EXPECT_EQ(created->candidate_ref.size(), 81u);
  EXPECT_TRUE(created->candidate_ref.starts_with("candidate/native/"));
  EXPECT_EQ(created->candidate_revision, 1u);
  EXPECT_EQ(member(peer->lines()[1], "candidate_ref"), created->candidate_ref);
}

TEST_F(ChannelTest, NativeAuthorityAfterALateAcknowledgement) {
  peer->respond([](const std::string&) { return std::string(); });
  // Set before the move, after which the fixture's resident no longer owns the daemon.
  resident.owned->timing.acknowledgement = unanswered_wait;
  authority::NativeAuthority native(std::move(resident));
  EXPECT_THAT(native.register_agent_check(digest, revisions), FailedWith("TRUSTED_AUTHORITY_UNAVAILABLE"));
  EXPECT_FALSE(native.has_authority());
  EXPECT_EQ(native.native_connection(), NativeConnectionStatus::recovery_required);
  EXPECT_THAT(native.register_operation(digest, revisions, "X"), FailedWith("TRUSTED_AUTHORITY_UNAVAILABLE"));
  // The input itself is valid; without authority this call answers with the same code as for a bad
  // one.
  EXPECT_THAT(native.register_input({"candidate/native/a", 1}, SecretText("s")),
              FailedWith("PROTECTED_INPUT_INVALID"));
  // Waits for the peer's thread, because no acknowledgement came to prove that the frame was read.
  const auto lines = peer_lines(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(member(lines[0], "operation_kind"), "CheckAgentConnection");

  // Recovery runs on the resident under the authority's lock.
  auto access = authority::resident(native);
  ASSERT_TRUE(access);
  // The owed id is read through the access object, which holds the authority's lock until the test
  // ends.
  peer->send(ack(resident_pending_id(access->resident()), true));
  access->resident().owned->timing.acknowledgement = answered_timing().acknowledgement;
  auto recovered = (*access)->recover_authority();
  ASSERT_TRUE(recovered) << recovered.error();
  // Recovery returned the daemon in a resident of its own, so the one inside the authority is left
  // empty.
  EXPECT_EQ((*access)->native_connection(), NativeConnectionStatus::not_owned);
}

TEST_F(ChannelTest, BrokenLockAndForeignHosts) {
  authority::NativeAuthority native(std::move(resident));
  // The exception destroys the access object while the stack unwinds. The authority takes that as
  // a holder that failed midway and refuses everything afterwards, although the daemon is still
  // running.
  try {
    auto access = native.lock();
    throw std::runtime_error("a holder fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(native.has_authority());
  EXPECT_EQ(native.native_connection(), NativeConnectionStatus::restart_required);
  EXPECT_THAT(native.register_operation(digest, revisions, "X"), FailedWith("TRUSTED_AUTHORITY_UNAVAILABLE"));
  EXPECT_THAT(native.release_model_input({"candidate/native/a", 1}),
              FailedWith("TRUSTED_AUTHORITY_UNAVAILABLE"));
  EXPECT_THAT(authority::resident(native), FailedWith("RESIDENT_UNAVAILABLE"));
  // The calls were refused without a single frame being sent.
  EXPECT_TRUE(peer->lines().empty());

  OtherHost other;
  EXPECT_THAT(authority::resident(other), FailedWith("RESIDENT_UNAVAILABLE"));
}

TEST(NativeAuthority, AdoptedDaemonAndLoginItemRemoval) {
  auto login_items = std::make_shared<FakeLoginItems>();
  // The login items are shared with the authority, so the test can load new statuses between
  // calls.
  authority::NativeAuthority native(Resident{}, login_items);
  EXPECT_FALSE(native.has_authority());
  EXPECT_EQ(native.native_connection(), NativeConnectionStatus::not_owned);
  EXPECT_THAT(native.register_operation(digest, revisions, "X"), FailedWith("TRUSTED_AUTHORITY_UNAVAILABLE"));

  using norvane_application_api::agent_settings::AgentLoginItemStatusV2;
  // One status is enough: an item that is not registered is not removed and not looked at again.
  login_items->statuses = {0};
  auto untouched = native.remove_resident_login_item();
  ASSERT_TRUE(untouched);
  EXPECT_EQ(untouched->before, AgentLoginItemStatusV2::not_registered);
  EXPECT_EQ(untouched->after, AgentLoginItemStatusV2::not_registered);
  EXPECT_EQ(login_items->unregistered, 0);

  // Read as enabled before the removal and as not registered after it; both readings go into the
  // declaration.
  login_items->statuses = {1, 0};
  auto removed = native.remove_resident_login_item();
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->before, AgentLoginItemStatusV2::enabled);
  EXPECT_EQ(removed->after, AgentLoginItemStatusV2::not_registered);
  EXPECT_EQ(login_items->unregistered, 1);

  // The empty list fails at the first reading. With {1, 1} the item still reads as enabled after
  // the removal, which counts as a failure even though unregister() itself succeeded.
  for (const auto& statuses : std::vector<std::vector<std::uint8_t>>{{}, {4}, {1, 1}, {2}}) {
    login_items->statuses = statuses;
    EXPECT_THAT(native.remove_resident_login_item(), FailedWith("SERVICE_UNAVAILABLE"));
  }
}

}  // namespace
}  // namespace norvane_desktop::bootstrap
