#pragma once

#include <cstdint>

#include "norvane/domain/json/codec/declare.hpp"

// The compute source as the desktop sees it: only its readiness, which the daemon reports in save results
// and source views.
namespace norvane_domain::compute::source {

namespace codec = json::codec;

enum class MaterializationState : std::uint8_t { needs_credential, needs_authorization, ready, disabled };
NORVANE_JSON_ENUM(MaterializationState, "MaterializationState", codec::EnumOptions{},
                  {MaterializationState::needs_credential, "needs_credential"},
                  {MaterializationState::needs_authorization, "needs_authorization"},
                  {MaterializationState::ready, "ready"}, {MaterializationState::disabled, "disabled"});

}  // namespace norvane_domain::compute::source
