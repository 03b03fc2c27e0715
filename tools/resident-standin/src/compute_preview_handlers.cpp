#include "compute_preview_handlers.hpp"

#include <mutex>
#include <optional>
#include <string_view>

namespace norvane_standin {

namespace {

constexpr std::string_view v3_schema = "norvane.compute-management-change/v3";
constexpr std::string_view v4_schema = "norvane.compute-management-change/v4";
constexpr std::string_view v5_schema = "norvane.compute-management-change/v5";
constexpr std::string_view v6_schema = "norvane.compute-management-change/v6";

// The state's data for the request's operation, when the state gives one.
std::optional<json::Value> given_data(ProductState& state,
                                      const protocol::LocalControlWireRequestV2& request) {
  std::lock_guard lock(state.mutex);
  const json::Value* data = state.values.if_contains("data");
  if (const json::Value* given = data ? member(*data, request.operation_id) : nullptr) return *given;
  return std::nullopt;
}

// The preview of the reply data file, holding `desired_state` as the change it previews.
protocol::MachineEnvelope preview_of(const protocol::LocalControlWireRequestV2& request,
                                     json::Value desired_state) {
  auto preview = reply_data_file("PreviewComputeKeyBudgets");
  json::Value* spec = preview ? preview->as_object().if_contains("spec") : nullptr;
  if (spec == nullptr || !spec->is_object()) {
    return error_envelope(request.request_id, protocol::ErrorCode::internal,
                          protocol::ErrorCategory::internal);
  }
  spec->as_object()["desired_state"] = std::move(desired_state);
  return succeeded(request, std::move(*preview));
}

protocol::MachineEnvelope preview_v3(ProductState& state,
                                     const protocol::LocalControlWireRequestV2& request) {
  if (auto data = given_data(state, request)) return succeeded(request, std::move(*data));
  const json::Value* change = member(request.payload, "change");
  if (change == nullptr || !change->is_object()) return invalid_arguments(request);
  json::Object envelope = change->as_object();
  const json::Value* link = envelope.if_contains("api_link");
  if (link == nullptr) return preview_of(request, envelope);
  json::Object held{{"schema", v5_schema}, {"change", nullptr}, {"api_link", *link}};
  envelope.erase("api_link");
  held["change"] = std::move(envelope);
  return preview_of(request, std::move(held));
}

protocol::MachineEnvelope preview_v4(ProductState& state,
                                     const protocol::LocalControlWireRequestV2& request) {
  if (auto data = given_data(state, request)) return succeeded(request, std::move(*data));
  if (member(request.payload, "change") == nullptr) return invalid_arguments(request);
  return preview_of(request, request.payload);
}

protocol::MachineEnvelope preview_key_budgets(ProductState& state,
                                              const protocol::LocalControlWireRequestV2& request) {
  if (auto data = given_data(state, request)) return succeeded(request, std::move(*data));
  const json::Value* change = member(request.payload, "change");
  const json::Value* edits = member(request.payload, "key_budget_edits");
  const json::Value* network_edit = member(request.payload, "network_edit");
  if (change == nullptr || edits == nullptr || network_edit == nullptr) return invalid_arguments(request);
  json::Value held = *change;
  if (!network_edit->is_null()) {
    held = json::Object{{"schema", v4_schema}, {"change", std::move(held)}, {"network_edit", *network_edit}};
  }
  return preview_of(
      request,
      json::Object{{"schema", v6_schema}, {"change", std::move(held)}, {"key_budget_edits", *edits}});
}

protocol::MachineEnvelope key_budgets(ProductState& state,
                                      const protocol::LocalControlWireRequestV2& request) {
  if (auto data = given_data(state, request)) return succeeded(request, std::move(*data));
  auto page = reply_data_file(request.operation_id);
  if (!page || !page->is_object()) {
    return error_envelope(request.request_id, protocol::ErrorCode::internal,
                          protocol::ErrorCategory::internal);
  }
  const json::Value* cursor = member(request.payload, "cursor");
  if (cursor == nullptr || cursor->is_null()) return succeeded(request, std::move(*page));
  const json::Value* next = member(*page, "next_cursor");
  if (!cursor->is_string() || next == nullptr || *next != *cursor) return invalid_arguments(request);
  page->as_object()["budgets"] = json::Array{};
  page->as_object()["next_cursor"] = nullptr;
  return succeeded(request, std::move(*page));
}

}  // namespace

const std::vector<std::pair<std::string, Handler>>& compute_preview_handlers() {
  static const std::vector<std::pair<std::string, Handler>> rows = {
      {"PreviewComputeSaveV3", &preview_v3},
      {"PreviewComputeSaveV4", &preview_v4},
      {"PreviewComputeKeyBudgets", &preview_key_budgets},
      {"GetComputeKeyBudgets", &key_budgets},
  };
  return rows;
}

}  // namespace norvane_standin
