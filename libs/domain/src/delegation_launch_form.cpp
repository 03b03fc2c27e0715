/*
 * Chooses how a worker is launched from its harness and the paths supplied, and refuses any
 * combination that does not fit. The paths that are present must be absolute, and every refusal
 * carries the same failure.
 */
#include "norvane/domain/delegation/installation.hpp"

#include "text_rules.hpp"

namespace norvane_domain::delegation {

using text_rules::absolute_path;

Validated<WorkerLaunchFormV1> WorkerLaunchFormV1::validate(WorkerHarnessV1 harness,
                                                           std::optional<std::string_view> adapter_path,
                                                           std::string_view cli_path,
                                                           std::optional<std::string_view> node_path) {
  const auto refused = std::unexpected(ValidationFailure::unfit_change);
  if (!absolute_path(cli_path)) return refused;
  if (adapter_path && !absolute_path(*adapter_path)) return refused;
  const bool takes_node =
      harness == WorkerHarnessV1::codex_cli || harness == WorkerHarnessV1::claude_code || harness == WorkerHarnessV1::pi;
  // A node path that the harness cannot use is refused rather than ignored, so the
  // command-line-only cases below need not look at it.
  if (node_path && (!absolute_path(*node_path) || !takes_node)) return refused;
  switch (harness) {
    case WorkerHarnessV1::codex_cli:
    case WorkerHarnessV1::claude_code:
      // The adapter is required here, while the node path stays optional and is passed on as
      // given.
      if (!adapter_path) return refused;
      return WorkerLaunchFormV1{Adapter{*adapter_path, cli_path, node_path}};
    case WorkerHarnessV1::qoder_cli:
    case WorkerHarnessV1::deepseek_harness:
    case WorkerHarnessV1::opencode:
      if (adapter_path) return refused;
      return WorkerLaunchFormV1{Cli{cli_path}};
    case WorkerHarnessV1::pi:
      // This harness runs through node, so the node path is required and an adapter is refused.
      if (adapter_path || !node_path) return refused;
      return WorkerLaunchFormV1{NodeCli{cli_path, *node_path}};
  }
  // Reached only by a harness value that matches none of the cases.
  return refused;
}

}  // namespace norvane_domain::delegation
