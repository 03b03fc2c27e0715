#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "norvane/diagnostics/clock.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The confirmations the desktop has asked a page to show and that nobody has answered yet. The page learns of
// them by polling the snapshot and answers through resolve; everything else ends a confirmation as a refusal.
namespace norvane_product_session::web_confirmation {

template <class T>
using Result = std::expected<T, std::string>;

inline constexpr std::string_view request_schema = "norvane.web-confirmation/v1";
inline constexpr std::string_view id_prefix = "confirmation/";
inline constexpr std::string_view event_name = "norvane-web-confirmation";
inline constexpr std::chrono::seconds answer_window{60};

inline constexpr char confirmation_stale[] = "CONFIRMATION_STALE";
inline constexpr char confirmation_unavailable[] = "CONFIRMATION_UNAVAILABLE";

// What a caller wants the page to show.
struct WebConfirmationPrompt {
  std::string title;
  std::string message;
  std::string confirm_label;
  std::string cancel_label;
};

// The event payload and the snapshot result; the page checks every member before it shows anything.
struct WebConfirmationRequest {
  std::string schema;
  std::string confirmation_id;
  std::string title;
  std::string message;
  std::string confirm_label;
  std::string cancel_label;
  friend bool operator==(const WebConfirmationRequest&, const WebConfirmationRequest&) = default;
};
NORVANE_JSON_RECORD(WebConfirmationRequest, "WebConfirmationRequest", norvane_domain::json::codec::strict,
                    norvane_domain::json::codec::field("schema", &WebConfirmationRequest::schema),
                    norvane_domain::json::codec::field("confirmation_id", &WebConfirmationRequest::confirmation_id),
                    norvane_domain::json::codec::field("title", &WebConfirmationRequest::title),
                    norvane_domain::json::codec::field("message", &WebConfirmationRequest::message),
                    norvane_domain::json::codec::field("confirm_label", &WebConfirmationRequest::confirm_label),
                    norvane_domain::json::codec::field("cancel_label", &WebConfirmationRequest::cancel_label));

// The page's answer.
struct WebConfirmationDecision {
  std::string confirmation_id;
  bool accepted = false;
  friend bool operator==(const WebConfirmationDecision&, const WebConfirmationDecision&) = default;
};
NORVANE_JSON_RECORD(WebConfirmationDecision, "WebConfirmationDecision", norvane_domain::json::codec::strict,
                    norvane_domain::json::codec::field("confirmation_id", &WebConfirmationDecision::confirmation_id),
                    norvane_domain::json::codec::field("accepted", &WebConfirmationDecision::accepted));

// Exactly "confirmation/" and 64 lower-case hex digits.
bool is_valid_confirmation_id(std::string_view id);

namespace detail {
struct AnswerState {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<bool> answer;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

// The sending end of one confirmation's one-shot answer. Dropping it unsent closes the channel.
class AnswerSender {
 public:
  explicit AnswerSender(std::shared_ptr<detail::AnswerState> state) : state_(std::move(state)) {}
  AnswerSender(AnswerSender&&) noexcept = default;
  AnswerSender& operator=(AnswerSender&&) noexcept;
  ~AnswerSender();
  // False when nobody waits any more; a channel carries at most one answer.
  bool send(bool accepted) &&;

 private:
  void close();
  std::shared_ptr<detail::AnswerState> state_;
};

enum class Received : std::uint8_t { answered, closed, timed_out };

struct ReceivedAnswer {
  Received how = Received::closed;
  bool accepted = false;
};

class AnswerReceiver {
 public:
  explicit AnswerReceiver(std::shared_ptr<detail::AnswerState> state) : state_(std::move(state)) {}
  AnswerReceiver(AnswerReceiver&&) noexcept = default;
  AnswerReceiver& operator=(AnswerReceiver&&) noexcept;
  ~AnswerReceiver();
  // Blocks until an answer, the channel's close, or `deadline` on `clock` has passed (an answer that is there
  // at the deadline itself still counts). Without a deadline it waits for the answer or the close.
  ReceivedAnswer wait(const norvane_diagnostics::clock::Clock& clock,
                      std::optional<norvane_diagnostics::clock::Monotonic> deadline);

 private:
  void close();
  std::shared_ptr<detail::AnswerState> state_;
};

struct BegunConfirmation {
  WebConfirmationRequest request;
  AnswerReceiver answer;
};

class ConfirmationBroker;

// Withdraws its confirmation when dropped; harmless once the confirmation has ended another way.
class PendingConfirmationGuard {
 public:
  PendingConfirmationGuard(ConfirmationBroker& broker, std::string window, std::string id)
      : broker_(&broker), window_(std::move(window)), id_(std::move(id)) {}
  PendingConfirmationGuard(PendingConfirmationGuard&& other) noexcept;
  PendingConfirmationGuard& operator=(PendingConfirmationGuard&&) = delete;
  ~PendingConfirmationGuard();

 private:
  ConfirmationBroker* broker_;
  std::string window_;
  std::string id_;
};

// One per process. The map's mutex is held only for short sections and never while an answer is sent.
class ConfirmationBroker {
 public:
  explicit ConfirmationBroker(std::shared_ptr<const norvane_diagnostics::clock::Clock> clock =
                                  norvane_diagnostics::clock::system_clock());
  ConfirmationBroker(const ConfirmationBroker&) = delete;
  ConfirmationBroker& operator=(const ConfirmationBroker&) = delete;

  Result<BegunConfirmation> begin(std::string_view window, WebConfirmationPrompt prompt);
  Result<void> resolve(std::string_view window, std::string_view id, bool accepted);
  void cancel(std::string_view window, std::string_view id);
  void cancel_context(std::string_view window);
  // The window's oldest unanswered request.
  std::optional<WebConfirmationRequest> snapshot(std::string_view window) const;
  PendingConfirmationGuard pending_guard(std::string_view window, std::string_view id);

  const norvane_diagnostics::clock::Clock& clock() const { return *clock_; }
  std::size_t pending_count_for_testing() const;
  void set_sequence_for_testing(std::uint64_t value) { sequence_.store(value); }
  void set_random_for_testing(std::function<Result<std::string>()> random) { random_ = std::move(random); }

 private:
  struct PendingConfirmation {
    std::string window;
    WebConfirmationRequest request;
    std::uint64_t sequence = 0;
    AnswerSender answer;
  };

  std::shared_ptr<const norvane_diagnostics::clock::Clock> clock_;
  std::function<Result<std::string>()> random_;
  mutable std::mutex mutex_;
  std::map<std::string, PendingConfirmation, std::less<>> pending_;
  std::atomic<std::uint64_t> sequence_{0};
};

}  // namespace norvane_product_session::web_confirmation
