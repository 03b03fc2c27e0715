#pragma once

#include "norvane/domain/json/codec/declare.hpp"

// What the host reports about the resident's login item around a restore-only agent-settings change.
namespace norvane_application_api::agent_settings {

namespace codec = norvane_domain::json::codec;

// The states of the operating system's login-item service.
enum class AgentLoginItemStatusV2 : unsigned char { not_registered, enabled, requires_approval, not_found };
NORVANE_JSON_ENUM(AgentLoginItemStatusV2, "AgentLoginItemStatusV2", codec::EnumOptions{},
                  {AgentLoginItemStatusV2::not_registered, "not_registered"},
                  {AgentLoginItemStatusV2::enabled, "enabled"},
                  {AgentLoginItemStatusV2::requires_approval, "requires_approval"},
                  {AgentLoginItemStatusV2::not_found, "not_found"});

// Written inside the apply; never read.
struct AgentLoginItemDeclarationV2 {
  AgentLoginItemStatusV2 before{};
  AgentLoginItemStatusV2 after{};
  bool created = false;
  friend bool operator==(const AgentLoginItemDeclarationV2&, const AgentLoginItemDeclarationV2&) = default;
};
NORVANE_JSON_RECORD(AgentLoginItemDeclarationV2, "AgentLoginItemDeclarationV2", codec::strict,
                    codec::field("before", &AgentLoginItemDeclarationV2::before),
                    codec::field("after", &AgentLoginItemDeclarationV2::after),
                    codec::field("created", &AgentLoginItemDeclarationV2::created));

}  // namespace norvane_application_api::agent_settings
