/*
 * Answers a model query from the first source that has something to give: the state's data, looked
 * up under the state's lock, then a reply data file read after the lock is released. The setting
 * that swaps the two kinds affects the file answer alone. The table at the end pairs the
 * operation's name with its handler.
 */
#include "model_catalog_handlers.hpp"

#include <mutex>
#include <string>
#include <string_view>

namespace norvane_standin {

namespace {

protocol::MachineEnvelope show_model(ProductState& state,
                                     const protocol::LocalControlWireRequestV2& request) {
  const json::Value* kind = member(request.payload, "kind");
  const std::string_view asked =
      kind && kind->is_string() ? std::string_view(kind->get_string()) : std::string_view();
  // A kind that is missing or not text has become an empty view above, so it is refused here
  // together with an unknown word.
  if (asked != "reference" && asked != "ratings") return invalid_arguments(request);
  bool other_kind = false;
  {
    std::lock_guard lock(state.mutex);
    const json::Value* data = state.values.if_contains("data");
    // The entry under the plain operation id is tried first, so it answers for both kinds and
    // hides any entry such as "ShowModel.ratings".
    if (const json::Value* given = data ? member(*data, request.operation_id) : nullptr) {
      return succeeded(request, *given);
    }
    // The state may give each kind's answer of its own, as the reply files do.
    const std::string of_kind = std::string(request.operation_id) + "." + std::string(asked);
    if (const json::Value* given = data ? member(*data, of_kind) : nullptr) return succeeded(request, *given);
    const json::Value* mode = state.values.if_contains("show_model");
    other_kind = mode && mode->is_string() && mode->get_string() == "other_kind";
  }
  // The inequality acts as an exclusive or: "reference" asked with other_kind set gives true !=
  // true, which is false, so the ratings file is answered.
  const bool reference = (asked == "reference") != other_kind;
  auto result = reply_data_file("ShowModel", reference ? "reference" : "ratings");
  if (!result)
    return error_envelope(request.request_id, protocol::ErrorCode::internal,
                          protocol::ErrorCategory::internal);
  return succeeded(request, std::move(*result));
}

}  // namespace

const std::vector<std::pair<std::string, Handler>>& model_catalog_handlers() {
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {"ShowModel", &show_model},
  };
  return rows;
}

}  // namespace norvane_standin
