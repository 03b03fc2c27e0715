/*
 * Builds a diagnostics emitter in memory for tests. The constructor splits one bounded queue,
 * gives the sending end to the emitter and keeps the receiving end here. Contexts are made from
 * that one emitter, and reading back decodes each queued line into a record.
 */
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "norvane/diagnostics/context.hpp"
#include "norvane/diagnostics/correlation.hpp"
#include "norvane/diagnostics/event.hpp"
#include "norvane/diagnostics/queue.hpp"
#include "norvane/diagnostics/record.hpp"

namespace norvane_client_core::testing {

// An emitter whose queue nobody writes out: tests read the records back from it.
class CapturedDiagnostics {
 public:
  CapturedDiagnostics() {
    auto [sender, receiver] = norvane_diagnostics::queue::bounded_queue();
    receiver_ = std::make_unique<norvane_diagnostics::queue::QueueReceiver>(std::move(receiver));
    norvane_diagnostics::context::RecordContext context{
        .start = std::chrono::steady_clock::now(),
        .shared = std::make_shared<norvane_diagnostics::shared::Shared>(),
        .boot_id = norvane_diagnostics::identity::BootId::random().value(),
        .parent_session_id = std::nullopt,
    };
    emitter_ = std::make_shared<norvane_diagnostics::context::Emitter>(std::move(sender), std::nullopt,
                                                                      std::move(context));
  }

  norvane_diagnostics::context::DiagnosticContext context() const {
    return norvane_diagnostics::context::DiagnosticHandle(emitter_).context();
  }

  // The key goes into the tokenizer of the one emitter that every context() result is built from.
  void install_key(const norvane_diagnostics::correlation::CorrelationKey& key) { emitter_->tokenizer().install(key); }

  // Every record queued so far, oldest first.
  std::vector<norvane_diagnostics::record::DiagnosticRecordV1> records() const {
    // The method can be const although it drains the queue, because the receiver sits behind a
    // pointer and the pointer's constness does not reach it.
    std::vector<norvane_diagnostics::record::DiagnosticRecordV1> records;
    for (const auto& line : receiver_->drain()) records.push_back(norvane_diagnostics::record::decode_jsonl(line).value());
    return records;
  }

 private:
  std::unique_ptr<norvane_diagnostics::queue::QueueReceiver> receiver_;
  std::shared_ptr<norvane_diagnostics::context::Emitter> emitter_;
};

}  // namespace norvane_client_core::testing
