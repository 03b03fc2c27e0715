#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "norvane/domain/json/codec/declare.hpp"

// Which installation of an agent a scan, a status query or a settings change is aimed at, and the
// management skill a settings change may ask for.
namespace norvane_domain::agents {

// A Hermes installation, named by the directory under which it keeps its configuration.
struct HermesNativeTarget {
  std::string config_root;
  friend bool operator==(const HermesNativeTarget&, const HermesNativeTarget&) = default;
};

// Reading takes any text for the directory; only `validate` looks at it.
struct AgentNativeTargetV1 : std::variant<HermesNativeTarget> {
  using variant::variant;
  using Hermes = HermesNativeTarget;

  // 255 when the directory is an absolute path the daemon can take (1 to 4096 bytes of UTF-8, no
  // controls, a leading "/"), else 2.
  std::uint8_t validate() const;
};
NORVANE_JSON_UNION(AgentNativeTargetV1, "AgentNativeTargetV1", json::codec::object_tagged("kind"),
                   json::codec::fields<HermesNativeTarget>(
                       "hermes", json::codec::field("config_root", &HermesNativeTarget::config_root)));

// Configuring the management skill says only that it is wanted: the selection has no members, and its
// JSON form is exactly the empty object.
struct AgentManagementSkillSelectionV1 {
  friend bool operator==(const AgentManagementSkillSelectionV1&,
                         const AgentManagementSkillSelectionV1&) = default;
};
NORVANE_JSON_RECORD(AgentManagementSkillSelectionV1, "AgentManagementSkillSelectionV1",
                    json::codec::object_only);

}  // namespace norvane_domain::agents
