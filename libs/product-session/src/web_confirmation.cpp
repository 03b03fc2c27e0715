/*
 * Puts a yes-or-no question to a window and carries the answer back to the code that waits for it.
 * The broker files each request under a random id and returns it with a receiver; resolving or
 * cancelling takes the entry out of the map and sends through its paired sender. Sender and
 * receiver share one state with its own mutex, apart from the broker's mutex over the map. Because
 * an entry leaves the map before its answer is sent, a confirmation is answered at most once.
 */
#include "norvane/product_session/web_confirmation.hpp"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "norvane/product_session/random_id.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/hex.hpp"

namespace norvane_product_session::web_confirmation {

namespace {


// A waiter with an injected clock cannot sleep until the clock's deadline, so it re-reads the clock this often;
// an answer or a close wakes it at once.
constexpr std::chrono::milliseconds wait_slice{20};

}  // namespace

// The prefix must be followed by exactly 64 lowercase hex digits. The length is tested first, so
// substr cannot start beyond the end.
bool is_valid_confirmation_id(std::string_view id) {
  return id.size() == id_prefix.size() + 64 && id.starts_with(id_prefix) &&
         std::ranges::all_of(id.substr(id_prefix.size()), norvane_domain::text::is_lower_hex_digit);
}

// ----- the one-shot answer channel -----

AnswerSender& AnswerSender::operator=(AnswerSender&& other) noexcept {
  // The channel held so far is closed first, which wakes its waiter. Assigning a sender to itself
  // must skip this, or it would close its own live channel.
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

AnswerSender::~AnswerSender() { close(); }

// A waiter woken here returns closed unless an answer was stored before. A sender that was used or
// moved from has no state, so its destructor changes nothing.
void AnswerSender::close() {
  if (!state_) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->sender_gone = true;
  }
  state_->changed.notify_all();
  state_.reset();
}

// Callable only on an rvalue, because one send uses the sender up. True means the answer was
// stored while the receiver was still there; resolve reports false as a stale confirmation.
bool AnswerSender::send(bool accepted) && {
  if (!state_) return false;
  bool delivered = false;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->receiver_gone && !state_->answer) {
      state_->answer = accepted;
      delivered = true;
    }
    // Set after a stored answer as well, which does not hide it because wait looks for the answer
    // first.
    state_->sender_gone = true;
  }
  state_->changed.notify_all();
  state_.reset();
  return delivered;
}

AnswerReceiver& AnswerReceiver::operator=(AnswerReceiver&& other) noexcept {
  if (this != &other) {
    close();
    state_ = std::move(other.state_);
  }
  return *this;
}

AnswerReceiver::~AnswerReceiver() { close(); }

// Only marks the receiver as gone, so that a later send returns false. Nobody has to be woken,
// since the sender does not wait.
void AnswerReceiver::close() {
  if (!state_) return;
  std::lock_guard lock(state_->mutex);
  state_->receiver_gone = true;
}

// An answer is looked for first, then a departed sender, then the deadline, so a stored answer
// wins over an expired deadline. Without a deadline only the first two end the wait. The
// comparison is strict: with a deadline of 100, a reading of 100 goes on waiting and 101 times
// out.
ReceivedAnswer AnswerReceiver::wait(const norvane_diagnostics::clock::Clock& clock,
                                    std::optional<norvane_diagnostics::clock::Monotonic> deadline) {
  if (!state_) return {Received::closed, false};
  std::unique_lock lock(state_->mutex);
  for (;;) {
    if (state_->answer) return {Received::answered, *state_->answer};
    if (state_->sender_gone) return {Received::closed, false};
    if (deadline && clock.monotonic() > *deadline) {
      // Closed in the same step, so an answer racing the timeout is refused to its sender rather than lost.
      state_->receiver_gone = true;
      return {Received::timed_out, false};
    }
    // Gives up the mutex while asleep, so send can store an answer. An early wake does no damage,
    // as the loop tests everything again.
    state_->changed.wait_for(lock, wait_slice);
  }
}

// ----- the guard -----

PendingConfirmationGuard::PendingConfirmationGuard(PendingConfirmationGuard&& other) noexcept
    : broker_(std::exchange(other.broker_, nullptr)), window_(std::move(other.window_)), id_(std::move(other.id_)) {}

// After an answer the entry is already gone and cancel finds nothing. A moved-from guard has no
// broker. The broker must outlive the guard, which holds a plain pointer to it.
PendingConfirmationGuard::~PendingConfirmationGuard() {
  if (broker_ != nullptr) broker_->cancel(window_, id_);
}

// ----- the broker -----

ConfirmationBroker::ConfirmationBroker(std::shared_ptr<const norvane_diagnostics::clock::Clock> clock)
    : clock_(std::move(clock)), random_([] { return norvane_product_session::random_id(); }) {}

Result<BegunConfirmation> ConfirmationBroker::begin(std::string_view window, WebConfirmationPrompt prompt) {
  std::lock_guard lock(mutex_);
  std::uint64_t sequence = sequence_.load();
  // At the largest value the call refuses instead of wrapping to 0, which would make the newest
  // entry look like the oldest to snapshot. A failed exchange loads the current value into
  // sequence, and the test runs again.
  do {
    if (sequence == std::numeric_limits<std::uint64_t>::max()) return std::unexpected(confirmation_unavailable);
  } while (!sequence_.compare_exchange_weak(sequence, sequence + 1));

  std::string id;
  // Resolve and cancel find an entry by its id, so an id that is already pending is drawn again.
  do {
    auto random = random_();
    if (!random) return std::unexpected(std::move(random.error()));
    id = std::string(id_prefix) + *random;
  } while (pending_.contains(id));

  WebConfirmationRequest request{std::string(request_schema), id, std::move(prompt.title), std::move(prompt.message),
                                 std::move(prompt.confirm_label), std::move(prompt.cancel_label)};
  auto state = std::make_shared<detail::AnswerState>();
  // The request is copied into the map and moved out only in the next statement; the map's copy
  // serves snapshot.
  pending_.emplace(id, PendingConfirmation{std::string(window), request, sequence, AnswerSender(state)});
  return BegunConfirmation{std::move(request), AnswerReceiver(std::move(state))};
}

// A malformed or unknown id, another window's id and a waiter that has gone all give the same
// error, so the caller cannot tell them apart. A call from the wrong window leaves the entry
// pending.
Result<void> ConfirmationBroker::resolve(std::string_view window, std::string_view id, bool accepted) {
  if (!is_valid_confirmation_id(id)) return std::unexpected(confirmation_stale);
  std::optional<AnswerSender> answer;
  {
    std::lock_guard lock(mutex_);
    auto found = pending_.find(id);
    if (found == pending_.end() || found->second.window != window) return std::unexpected(confirmation_stale);
    answer.emplace(std::move(found->second.answer));
    pending_.erase(found);
  }
  if (!std::move(*answer).send(accepted)) return std::unexpected(confirmation_stale);
  return {};
}

// The waiter gets an answer of false, not a closed channel. An unknown id or another window is
// ignored, which lets the guard call this after the confirmation was resolved.
void ConfirmationBroker::cancel(std::string_view window, std::string_view id) {
  std::optional<AnswerSender> answer;
  {
    std::lock_guard lock(mutex_);
    auto found = pending_.find(id);
    if (found == pending_.end() || found->second.window != window) return;
    answer.emplace(std::move(found->second.answer));
    pending_.erase(found);
  }
  (void)std::move(*answer).send(false);
}

void ConfirmationBroker::cancel_context(std::string_view window) {
  // Senders are collected under the lock and used after it is released, so waiters are not woken
  // while the broker's mutex is held.
  std::vector<AnswerSender> answers;
  {
    std::lock_guard lock(mutex_);
    for (auto entry = pending_.begin(); entry != pending_.end();) {
      if (entry->second.window == window) {
        answers.push_back(std::move(entry->second.answer));
        entry = pending_.erase(entry);
      } else {
        ++entry;
      }
    }
  }
  for (auto& answer : answers) (void)std::move(answer).send(false);
}

std::optional<WebConfirmationRequest> ConfirmationBroker::snapshot(std::string_view window) const {
  std::lock_guard lock(mutex_);
  const PendingConfirmation* oldest = nullptr;
  // The map is keyed by id, which says nothing about age, so all entries are scanned. With
  // sequences 4 and 7 in one window, 4 is returned, and 7 follows once 4 is gone.
  for (const auto& [id, entry] : pending_) {
    if (entry.window == window && (oldest == nullptr || entry.sequence < oldest->sequence)) oldest = &entry;
  }
  if (oldest == nullptr) return std::nullopt;
  return oldest->request;
}

PendingConfirmationGuard ConfirmationBroker::pending_guard(std::string_view window, std::string_view id) {
  return PendingConfirmationGuard(*this, std::string(window), std::string(id));
}

std::size_t ConfirmationBroker::pending_count_for_testing() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace norvane_product_session::web_confirmation

namespace norvane_product_session::web_confirmation {
NORVANE_JSON_DEFINE(WebConfirmationRequest);
NORVANE_JSON_DEFINE(WebConfirmationDecision);
}  // namespace norvane_product_session::web_confirmation
