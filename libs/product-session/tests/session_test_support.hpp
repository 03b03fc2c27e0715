#pragma once

#include <atomic>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <vector>

#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/client_core/client.hpp"
#include "norvane/product_session/authority.hpp"
#include "norvane/product_session/confirmation/session_lock.hpp"
#include "norvane/product_session/session.hpp"

#include <stdexcept>

namespace norvane_product_session::testing {

using norvane_application_api::protocol::LocalControlWireRequestV2;
using norvane_application_api::protocol::MachineEnvelope;

// A reply envelope from its JSON text.
MachineEnvelope envelope(std::string_view text);
// A succeeded reply carrying `data` (JSON text).
MachineEnvelope data_reply(std::string_view data);
// An error reply: the daemon's code and category, optionally beside data and an operation reference.
MachineEnvelope error_reply(std::string_view code, std::string_view category, std::string_view extra = "");

// Answers each operation from its own queue of replies, in order; an operation without a reply left fails
// the dispatch. Records every request it saw.
class ScriptedDaemon final : public norvane_client_core::ControlDispatch {
 public:
  void answer(std::string operation, MachineEnvelope reply);
  std::expected<MachineEnvelope, norvane_client_core::DispatchFailed> dispatch(
      LocalControlWireRequestV2 request) override;
  std::vector<LocalControlWireRequestV2> requests();
  std::vector<std::string> operations();

 private:
  std::mutex mutex_;
  std::map<std::string, std::deque<MachineEnvelope>> replies_;
  std::vector<LocalControlWireRequestV2> requests_;
};

norvane_client_core::Client client_of(std::shared_ptr<ScriptedDaemon> daemon);

// The scope a test's desktop hands the confirm hub: its lock takes `gate` and lends the slot's session (none
// while the slot is empty) until the lock ends, and the start never failed.
inline confirmation::SessionScope gated_scope(std::binary_semaphore& gate,
                                              std::optional<session::ProductSession>& session,
                                              const std::atomic<std::uint64_t>& expiry,
                                              norvane_diagnostics::context::DiagnosticHandle diagnostics) {
  return {.lock =
              [&gate, &session] {
                gate.acquire();
                return confirmation::SessionLock(session ? &*session : nullptr, [&gate] { gate.release(); });
              },
          .startup_failure = [] { return std::optional<std::string>(); },
          .expiry_generation = &expiry,
          .diagnostics = std::move(diagnostics)};
}

// Clears HERMES_HOME and HOME, where the agent discovery looks for a Hermes profile, and puts back what they
// held when it ends.
class HermesEnvironment {
 public:
  HermesEnvironment() {
    for (const char* name : {"HERMES_HOME", "HOME"}) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~HermesEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  HermesEnvironment(const HermesEnvironment&) = delete;
  HermesEnvironment& operator=(const HermesEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A host authority that records what reaches it and fails on request.
class FakeHost final : public authority::HostAuthority {
 public:
  authority::AnyAuthority as_any() override { return {&typeid(FakeHost), this}; }
  bool has_authority() override { return authority; }
  std::optional<authority::NativeConnectionStatus> native_connection() override { return status; }
  authority::Result<authority::SecretText> register_operation(const authority::CanonicalDigest&,
                                                              const authority::RevisionSetV1&,
                                                              std::string_view kind) override;
  authority::Result<void> register_input(const authority::ComputeCandidateRefV2& candidate,
                                         authority::SecretText secret) override;
  authority::Result<void> release_model_input(const authority::ComputeCandidateRefV2& candidate) override;
  authority::Result<authority::AgentLoginItemDeclarationV2> remove_resident_login_item() override;
  authority::LoginItemCompensation compensate_resident_login_item_removal() override { return {}; }

  bool authority = true;
  std::optional<authority::NativeConnectionStatus> status;
  bool refuse_release = false;
  bool throw_on_register = false;
  std::vector<std::string> registered;
  // What the last operation was registered under: its accepted digest and expected revisions, written.
  std::string registered_digest;
  std::string registered_revisions;
  std::vector<std::string> released;
  std::vector<std::size_t> secret_sizes;
  // The SHA-256 of each secret registered, in the canonical digest's form: what was protected, never the
  // bytes themselves.
  std::vector<std::string> secret_digests;
};

// Definitions.


inline MachineEnvelope envelope(std::string_view text) {
  auto read = norvane_application_api::protocol::read_envelope(text);
  if (!read) throw std::runtime_error("test envelope does not read: " + std::string(text));
  return std::move(*read);
}

inline MachineEnvelope data_reply(std::string_view data) {
  return envelope(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","data":)" + std::string(data) +
                  "}");
}

inline MachineEnvelope error_reply(std::string_view code, std::string_view category, std::string_view extra) {
  return envelope(R"({"schema_version":{"major":2,"minor":0},"status":"conflict",)" + std::string(extra) +
                  R"("error":{"code":")" + std::string(code) + R"(","category":")" + std::string(category) +
                  R"(","message_key":"error.test","retryable":false,"details_schema":"none"}})");
}

inline void ScriptedDaemon::answer(std::string operation, MachineEnvelope reply) {
  std::lock_guard lock(mutex_);
  replies_[std::move(operation)].push_back(std::move(reply));
}

inline std::expected<MachineEnvelope, norvane_client_core::DispatchFailed> ScriptedDaemon::dispatch(
    LocalControlWireRequestV2 request) {
  std::lock_guard lock(mutex_);
  auto& queue = replies_[request.operation_id];
  requests_.push_back(std::move(request));
  if (queue.empty()) return std::unexpected(norvane_client_core::DispatchFailed{});
  auto reply = std::move(queue.front());
  queue.pop_front();
  return reply;
}

inline std::vector<LocalControlWireRequestV2> ScriptedDaemon::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

inline std::vector<std::string> ScriptedDaemon::operations() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& request : requests_) names.push_back(request.operation_id);
  return names;
}

inline norvane_client_core::Client client_of(std::shared_ptr<ScriptedDaemon> daemon) {
  return norvane_client_core::Client("norvane-desktop-test", std::move(daemon));
}

inline authority::Result<authority::SecretText> FakeHost::register_operation(const authority::CanonicalDigest& digest,
                                                                      const authority::RevisionSetV1& revisions,
                                                                      std::string_view kind) {
  registered.emplace_back(kind);
  registered_digest = norvane_domain::json::codec::to_compact(digest);
  registered_revisions = norvane_domain::json::codec::to_compact(revisions);
  return authority::SecretText("capability");
}

inline authority::Result<void> FakeHost::register_input(const authority::ComputeCandidateRefV2& candidate,
                                                 authority::SecretText secret) {
  if (throw_on_register) throw std::runtime_error("host failed");
  registered.push_back(candidate.candidate_ref);
  secret_sizes.push_back(secret.view().size());
  secret_digests.push_back(norvane_domain::change::CanonicalDigest::of_bytes(secret.view()).text());
  return {};
}

inline authority::Result<void> FakeHost::release_model_input(const authority::ComputeCandidateRefV2& candidate) {
  released.push_back(candidate.candidate_ref);
  if (refuse_release) return std::unexpected(std::string("TRUSTED_AUTHORITY_UNAVAILABLE"));
  return {};
}

inline authority::Result<authority::AgentLoginItemDeclarationV2> FakeHost::remove_resident_login_item() {
  return std::unexpected(std::string("SERVICE_UNAVAILABLE"));
}

}  // namespace norvane_product_session::testing
