#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/json/codec/declare.hpp"

// The adapter the daemon installs into an agent's own native configuration, as the daemon reports it.
namespace norvane_application_api::agent_settings {

namespace codec = norvane_domain::json::codec;
using codec::field;

// Whether the running agent was seen loading a resource; nothing beyond "not seen" is reported yet.
enum class AgentNativeRuntimeLoadingV1 : std::uint8_t { unobserved };
NORVANE_JSON_ENUM(AgentNativeRuntimeLoadingV1, "AgentNativeRuntimeLoadingV1", codec::EnumOptions{},
                  {AgentNativeRuntimeLoadingV1::unobserved, "unobserved"});

enum class AgentNativeAdapterNextActionV1 : std::uint8_t {
  reload_plugins_if_running,
  repair_owned_resources
};
NORVANE_JSON_ENUM(AgentNativeAdapterNextActionV1, "AgentNativeAdapterNextActionV1", codec::EnumOptions{},
                  {AgentNativeAdapterNextActionV1::reload_plugins_if_running, "reload_plugins_if_running"},
                  {AgentNativeAdapterNextActionV1::repair_owned_resources, "repair_owned_resources"});

// `known_channel_models`: none (left out) and an empty list (written `[]`) are different reports.
struct AgentNativeAdapterStatusV1 {
  bool resources_installed = false;
  AgentNativeRuntimeLoadingV1 runtime_loading = AgentNativeRuntimeLoadingV1::unobserved;
  AgentNativeAdapterNextActionV1 next_action = AgentNativeAdapterNextActionV1::reload_plugins_if_running;
  std::optional<std::vector<std::string>> known_channel_models;
};
NORVANE_JSON_RECORD(AgentNativeAdapterStatusV1, "AgentNativeAdapterStatusV1", codec::strict,
                    field("resources_installed", &AgentNativeAdapterStatusV1::resources_installed),
                    field("runtime_loading", &AgentNativeAdapterStatusV1::runtime_loading),
                    field("next_action", &AgentNativeAdapterStatusV1::next_action),
                    field("known_channel_models", &AgentNativeAdapterStatusV1::known_channel_models)
                        .omit_none()
                        .or_default());

}  // namespace norvane_application_api::agent_settings
