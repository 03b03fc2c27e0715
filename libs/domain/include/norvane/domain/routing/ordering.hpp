#pragma once

#include <expected>

#include "norvane/domain/routing/materialized.hpp"
#include "norvane/domain/routing/materialized_attempts.hpp"

namespace norvane_domain::routing::ordering {

// Whether a group's candidate order follows from the group's own evidence, and nothing else. Every
// refusal is ordering_unjustified, without telling which rule failed.
std::expected<void, CompiledPlanError> validate_ordering_facts(const MaterializedModelGroupV1& group);

}  // namespace norvane_domain::routing::ordering
