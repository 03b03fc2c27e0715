/*
 * Serves the desktop's protected channel: one thread reads newline-ended frames from one
 * descriptor and writes the replies to another. For each line, run() calls handle(), which takes
 * the next scripted step, records what the frame registers and passes the reply to answer(), where
 * the step may delay, split, replace or withhold it. The grants kept this way are what refusal()
 * later checks requests against. The mutex guards the held grants and inputs, because requests are
 * checked outside the channel's thread. The script is read from the environment once, at
 * construction.
 */
#include "protected_channel.hpp"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "handlers.hpp"
#include "norvane/application_api/observation_read/operations.hpp"
#include "norvane/application_api/protocol/protected_channel.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "observation_handlers.hpp"

namespace norvane_standin {

namespace {

namespace codec = norvane_domain::json::codec;
namespace observation_read = norvane_application_api::observation_read;

// Far above the largest frame the desktop writes (a secret is at most 32,768 bytes).
constexpr std::size_t frame_line_limit = 256 * 1024;
// One byte past what the desktop reads for the longer of its two line kinds.
constexpr std::size_t oversized_line_length = protocol::upgrade_status_line_limit + 1;

// A step is a name with an optional number of milliseconds after a colon: "delay:250" is a delay
// of 250. Without a colon the step keeps its default time. An unknown name, or a number that does
// not fill the rest of the text, as in "delay:" or "delay:2x", gives no step.
std::optional<ProtectedChannel::Step> parse_step(std::string_view text) {
  ProtectedChannel::Step step;
  const std::size_t colon = text.find(':');
  const std::string_view name = text.substr(0, colon);
  if (colon != std::string_view::npos) {
    const std::string_view value = text.substr(colon + 1);
    auto parsed = std::from_chars(value.data(), value.data() + value.size(), step.milliseconds);
    if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size()) return std::nullopt;
  }
  using Kind = ProtectedChannel::StepKind;
  if (name == "accept")
    step.kind = Kind::accept;
  else if (name == "refuse")
    step.kind = Kind::refuse;
  else if (name == "delay")
    step.kind = Kind::delay;
  else if (name == "half")
    step.kind = Kind::half;
  else if (name == "oversized")
    step.kind = Kind::oversized;
  else if (name == "mismatch")
    step.kind = Kind::mismatch;
  else if (name == "close")
    step.kind = Kind::close;
  else if (name == "busy")
    step.kind = Kind::busy;
  else
    return std::nullopt;
  return step;
}

std::vector<ProtectedChannel::Step> steps_from_environment() {
  std::vector<ProtectedChannel::Step> steps;
  const char* value = std::getenv("NORVANE_STANDIN_CHANNEL");
  std::string_view rest = value ? value : "";
  // Position matters, since the nth step belongs to the nth line received. In "accept,,close" the
  // empty middle entry becomes a default step, so "close" still falls on the third line.
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    // A step the stand-in does not know is answered normally rather than ending the process.
    steps.push_back(parse_step(rest.substr(0, comma)).value_or(ProtectedChannel::Step{}));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return steps;
}

// A single write may take only part of the bytes, so the loop goes on with the remainder. False
// means that the other end is gone or the descriptor failed.
bool write_whole(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor that is full is waited on for at most 100 milliseconds at a
      // time. The result of the wait is not needed, because the next write shows whether there is
      // room.
      pollfd wait{.fd = descriptor, .events = POLLOUT, .revents = 0};
      ::poll(&wait, 1, 100);
      continue;
    }
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Zeroes a line that may have held a secret before its memory goes back.
void wipe(std::string& text) {
  ::explicit_bzero(text.data(), text.capacity());
  text.clear();
}

// What the grant of this request must have been registered for.
std::string accepted_digest_of(const protocol::LocalControlWireRequestV2& request) {
  // The grant for this operation is bound to the digest the client accepts, which the payload
  // names, and not to the digest of the payload itself.
  if (request.operation_id == "ApplySubscriptionCheck") {
    const json::Value* digest = member(request.payload, "accept_digest");
    return digest && digest->is_string() ? std::string(digest->get_string()) : std::string();
  }
  return std::string(norvane_domain::change::CanonicalDigest::of(request.payload).text());
}

std::uint64_t now_unix() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

}  // namespace

ProtectedChannel::ProtectedChannel(int frames, int acknowledgements, Journal& journal)
    : frames_(frames),
      acknowledgements_(acknowledgements),
      journal_(journal),
      steps_(steps_from_environment()) {}

ProtectedChannel::~ProtectedChannel() {
  if (frames_ >= 0) ::close(frames_);
  // After a "close" step this descriptor is already closed and set to -1, so the test keeps it
  // from being closed twice.
  if (acknowledgements_ >= 0) ::close(acknowledgements_);
}

// The thread is detached and works on this object until reading ends, so the object has to outlive
// it.
void ProtectedChannel::serve() {
  std::thread([this] { run(); }).detach();
}

// No value means no objection. A request without a grant also passes, so an operation that needs
// one has to refuse its absence in its own handler, as the observation reads do.
std::optional<protocol::MachineEnvelope> ProtectedChannel::refusal(
    const protocol::LocalControlWireRequestV2& request) const {
  if (!request.protected_grant) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    auto found = grants_.find(request.protected_grant->capability.view());
    // Four things must hold together: the capability is known, the kind fits, the digest matches
    // and the time has not run out. For observation reads the kind depends on the view inside the
    // payload, for other operations on the operation id. The expiry is exclusive: a grant that
    // expires at second 100 holds at 99 and no longer at 100.
    if (found != grants_.end() &&
        (is_observation_read(request.operation_id)
             ? observation_read_kind(request) == found->second.operation_kind
             : observation_read::grant_admits(request.operation_id, found->second.operation_kind)) &&
        found->second.accepted_digest == accepted_digest_of(request) &&
        now_unix() < found->second.expires_at_unix) {
      return std::nullopt;
    }
  }
  return error_envelope(request.request_id, protocol::ErrorCode::capability_denied,
                        protocol::ErrorCategory::authorization);
}

void ProtectedChannel::run() {
  // Frames are read a chunk at a time; the bytes after a newline are the start of the next frame.
  std::string pending;
  std::string line;
  for (;;) {
    const std::size_t newline = pending.find('\n');
    if (newline != std::string::npos) {
      line.assign(pending, 0, newline);
      pending.erase(0, newline + 1);
      handle(line);
      wipe(line);
      // Complete lines are used up before the next read. If "A", "B" and half of "C" arrive in one
      // chunk, the first two are handled at once and the half waits for its newline; reading first
      // could leave "B" waiting for bytes that never come.
      continue;
    }
    // The line can be no frame of the desktop's: nothing more will be answered.
    if (pending.size() > frame_line_limit) break;
    char chunk[4096];
    const ssize_t got = ::read(frames_, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The wait is short and repeated, so a non-blocking descriptor does not make the loop spin
      // while the desktop is quiet.
      pollfd wait{.fd = frames_, .events = POLLIN, .revents = 0};
      ::poll(&wait, 1, 100);
      continue;
    }
    // The desktop closed its end.
    if (got <= 0) break;
    pending.append(chunk, static_cast<std::size_t>(got));
    ::explicit_bzero(chunk, sizeof chunk);
  }
  // An unfinished last line is dropped without being handled, and cleared like the others since it
  // may hold part of a secret.
  wipe(pending);
  wipe(line);
}

ProtectedChannel::Step ProtectedChannel::next_step() {
  // Counts lines, not recognised frames, so a line that gets no answer still uses up its step.
  // Past the end of the script, lines are answered with the default step.
  const std::size_t index = frames_seen_++;
  return index < steps_.size() ? steps_[index] : Step{};
}

void ProtectedChannel::handle(const std::string& line) {
  const Step step = next_step();
  const bool refused = step.kind == StepKind::refuse;
  // A mismatch alters only the id that is sent back, "r1" becoming "r10"; what the frame
  // registered stays in place.
  auto acknowledge = [&](const std::string& registration_id, bool registered) {
    protocol::Ack ack{
        .schema = std::string(protocol::ack_schema),
        .registration_id = step.kind == StepKind::mismatch ? registration_id + "0" : registration_id,
        .registered = registered};
    answer(codec::to_compact(ack), step);
  };

  const std::string outcome = refused ? " refused" : "";
  if (auto grant = codec::from_text<protocol::GrantFrame>(line);
      grant && grant->schema == protocol::grant_schema) {
    journal_.note("grant " + grant->operation_kind + " " + grant->registration_id + " " +
                  grant->accepted_digest.text() + outcome);
    // The revisions the grant expects, on a line of their own so that readers of the grant line keep it.
    journal_.note("grant-revisions " + grant->operation_kind + " " +
                  codec::to_compact(grant->expected_revisions));
    // The grant is stored before the acknowledgement goes out, so a request sent as soon as that
    // arrives already finds it. The lock ends with this block and is not held while answer()
    // sleeps or writes. Registering the same capability again replaces the earlier grant.
    if (!refused) {
      std::lock_guard lock(mutex_);
      grants_.insert_or_assign(
          std::string(grant->capability.view()),
          Grant{grant->operation_kind, std::string(grant->accepted_digest.text()), grant->expires_at_unix});
    }
    acknowledge(grant->registration_id, !refused);
    return;
  }
  if (auto input = codec::from_text<protocol::ProtectedInputFrame>(line);
      input && input->schema == protocol::protected_input_schema) {
    // The secret's digest proves what arrived without keeping it.
    journal_.note("protected-input " + input->candidate_ref + " " +
                  norvane_domain::change::CanonicalDigest::of_bytes(input->secret.view()).text() + outcome);
    if (!refused) {
      std::lock_guard lock(mutex_);
      // Only the revision is kept under the reference, never the secret, and a later input for the
      // same reference replaces it.
      inputs_.insert_or_assign(input->candidate_ref, input->candidate_revision);
    }
    acknowledge(input->registration_id, !refused);
    return;
  }
  // Release frames carry the same schema as input frames, so their members are what tells the two
  // apart, and the input form is tried first.
  if (auto release = codec::from_text<protocol::ReleaseFrame>(line);
      release && release->schema == protocol::protected_input_schema) {
    // Releasing a reference that is not held is still a release: the desktop may repeat one after recovery.
    journal_.note("release " + release->candidate_ref + outcome);
    if (!refused) {
      std::lock_guard lock(mutex_);
      inputs_.erase(release->candidate_ref);
    }
    acknowledge(release->registration_id, !refused);
    return;
  }
  if (auto request = codec::from_text<protocol::LauncherUpgradeRequest>(line);
      request && request->schema == protocol::upgrade_request_schema) {
    journal_.note("upgrade " + std::string(codec::Codec<protocol::UpgradeAction>::text(request->action)));
    // Preparing pauses and cancelling resumes; another action would only report the current state.
    // The flag lasts from one frame to the next, and a "refuse" step does not hold the change
    // back, since a status has no field for refusal.
    if (request->action == protocol::UpgradeAction::prepare) paused_ = true;
    if (request->action == protocol::UpgradeAction::cancel) paused_ = false;
    // Busy shows only in this status, as one active call and one active task. On the other frames
    // the step acts like "accept".
    const bool busy = step.kind == StepKind::busy;
    protocol::LauncherUpgradeStatus status{.schema = std::string(protocol::upgrade_status_schema),
                                           .registration_id = step.kind == StepKind::mismatch
                                                                  ? request->registration_id + "0"
                                                                  : request->registration_id,
                                           .paused = paused_,
                                           .active_calls = busy ? 1u : 0u,
                                           .active_tasks = busy ? 1u : 0u};
    answer(codec::to_compact(status), step);
    return;
  }
  // A line that is no frame gets no answer: the desktop's wait for it runs out, as with a daemon that
  // cannot read what it was sent.
}

void ProtectedChannel::answer(std::string line, const Step& step) {
  if (acknowledgements_ < 0) return;
  const auto pause = std::chrono::milliseconds(step.milliseconds);
  switch (step.kind) {
    case StepKind::close:
      ::close(acknowledgements_);
      // Marks the descriptor as gone: later frames are still read and recorded, but their answers
      // end at the test above.
      acknowledgements_ = -1;
      return;
    case StepKind::oversized:
      // The reply is replaced, not padded, so the line is too long and also no JSON.
      line.assign(oversized_line_length, 'x');
      break;
    case StepKind::delay:
      // The sleep holds up the channel's only thread, so frames that arrive meanwhile wait their
      // turn as well.
      std::this_thread::sleep_for(pause);
      break;
    case StepKind::half: {
      // A reply of 9 bytes goes out as 4, then after the pause as the other 5 with the newline,
      // which the shared write below adds. The reader gets a whole line in the end, but in two
      // pieces.
      const std::size_t half = line.size() / 2;
      write_whole(acknowledgements_, std::string_view(line).substr(0, half));
      std::this_thread::sleep_for(pause);
      line.erase(0, half);
      break;
    }
    default:
      break;
  }
  line.push_back('\n');
  write_whole(acknowledgements_, line);
}

}  // namespace norvane_standin
