#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "journal.hpp"
#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/protocol/handshake.hpp"
#include "norvane/application_api/protocol/secret_text.hpp"

// The daemon's side of the private link to the desktop that spawned it: request frames (grants, protected
// inputs, releases, upgrade requests) arrive one line at a time on the frame descriptor, and each is answered
// with one line on the acknowledgement descriptor. Registered grants are kept so that a control request
// carrying a grant can be checked against them; protected inputs are kept by reference only.
//
// Each frame received is noted in the journal, a secret never: a protected input as
//   protected-input <candidate reference> <SHA-256 of its secret, "sha256:" and 64 hex digits>
// a release as
//   release <candidate reference>
// and a grant as
//   grant <operation kind> <registration id> <accepted digest, the request's SHA-256 as "sha256:" and hex>
// each followed by " refused" when the channel's step refused it.
//
// How the channel misbehaves is chosen by the environment, one step per frame received, in order; frames
// after the last step are answered normally:
//   NORVANE_STANDIN_CHANNEL  comma-separated steps:
//     "accept"        answer normally
//     "refuse"        acknowledge with "registered": false (an upgrade request is answered normally)
//     "delay[:ms]"    answer after the delay (2500 ms when not given)
//     "half[:ms]"     write the first half of the line, stall (2500 ms when not given), then write the rest
//     "oversized"     write a line longer than the desktop reads
//     "mismatch"      answer with another registration id
//     "close"         close the acknowledgement descriptor instead of answering
//     "busy"          an upgrade status with active calls and tasks (an acknowledgement is answered normally)
namespace norvane_standin {

namespace protocol = norvane_application_api::protocol;

class ProtectedChannel {
 public:
  // Takes over both descriptors; notes the frames it receives in `journal`.
  ProtectedChannel(int frames, int acknowledgements, Journal& journal);
  ~ProtectedChannel();
  ProtectedChannel(const ProtectedChannel&) = delete;
  ProtectedChannel& operator=(const ProtectedChannel&) = delete;

  // Serves the frames on a thread of its own for the life of the process.
  void serve();

  // A refusal for a control request whose grant was never registered, has expired, admits another operation
  // or was registered for another payload; none when the request carries no grant or its own one. A grant
  // admits the operations its kind pairs with in the desktop's table of observation operations (an observation
  // read only under the kind the table gives for the view of the request it carries), every other operation
  // under its own name. Its accepted digest is the canonical digest of the payload, except for
  // "ApplySubscriptionCheck", whose grant carries the payload's own "accept_digest".
  std::optional<protocol::MachineEnvelope> refusal(const protocol::LocalControlWireRequestV2& request) const;

  enum class StepKind { accept, refuse, delay, half, oversized, mismatch, close, busy };
  struct Step {
    StepKind kind = StepKind::accept;
    unsigned milliseconds = 2500;
  };

 private:
  struct Grant {
    std::string operation_kind;
    std::string accepted_digest;
    std::uint64_t expires_at_unix = 0;
  };

  void run();
  void handle(const std::string& line);
  void answer(std::string line, const Step& step);
  Step next_step();

  int frames_ = -1;
  int acknowledgements_ = -1;
  Journal& journal_;
  std::vector<Step> steps_;
  std::size_t frames_seen_ = 0;
  bool paused_ = false;

  mutable std::mutex mutex_;
  // Keyed by the capability itself: the check needs it, and it never leaves this process's memory.
  std::map<std::string, Grant, std::less<>> grants_;
  // Candidate reference to revision; the secrets themselves are dropped (and wiped) once acknowledged.
  std::map<std::string, std::uint64_t> inputs_;
};

}  // namespace norvane_standin
