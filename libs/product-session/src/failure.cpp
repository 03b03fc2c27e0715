/*
 * Sorts a failure into an event error code and writes it out as JSON. Native, transport and
 * backend failures each go through their own lookup, and a lookup that finds nothing falls back to
 * external_error, so an unknown code still yields an event code.
 */
#include "norvane/product_session/failure.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_product_session::failure {

namespace error = norvane_diagnostics::error;

EventErrorCode DesktopFailure::event_code() const {
  if (const auto* native = std::get_if<NativeFailure>(this)) {
    // A native code with no event code of its own ("RESPONSE_DATA_INVALID", say) counts as external_error.
    return error::event_code_for_native_failure(native->code).value_or(EventErrorCode::external_error);
  }
  if (const auto* transport = std::get_if<TransportFailure>(this)) {
    return error::event_code_for_client_failure(static_cast<std::size_t>(transport->failure.code))
        .value_or(EventErrorCode::external_error);
  }
  // Native and transport failures have returned by now; std::get would throw on any kind other
  // than backend.
  const auto& envelope = std::get<BackendFailure>(*this).envelope;
  if (!envelope.error) return EventErrorCode::external_error;
  return error::event_code_for_error_category(static_cast<std::size_t>(envelope.error->category))
      .value_or(EventErrorCode::external_error);
}

// Null unless the failure is native. The pointer leads into this object, so it must not outlive it
// or be kept across an assignment to it.
const std::string* DesktopFailure::native_code() const {
  const auto* native = std::get_if<NativeFailure>(this);
  return native != nullptr ? &native->code : nullptr;
}

norvane_domain::json::Value DesktopFailure::to_value() const { return codec::to_value(*this); }

std::string DesktopFailure::to_compact() const { return codec::to_compact(*this); }

}  // namespace norvane_product_session::failure

namespace norvane_product_session::failure {
NORVANE_JSON_DEFINE(DesktopFailure);
}  // namespace norvane_product_session::failure
