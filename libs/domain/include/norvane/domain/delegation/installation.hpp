#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "norvane/domain/delegation/harness.hpp"
#include "norvane/domain/validation.hpp"

namespace norvane_domain::delegation {

// A checked combination of the executables that start one worker harness. The form points into the
// caller's texts and copies nothing, so it must not outlive them.
struct WorkerLaunchFormV1 {
  // "codex_cli" and "claude_code": an adapter program in front of the agent's command line.
  struct Adapter {
    std::string_view adapter_path;
    std::string_view cli_path;
    std::optional<std::string_view> node_path;
    friend bool operator==(const Adapter&, const Adapter&) = default;
  };
  // "qoder_cli", "deepseek_harness" and "opencode": the command line alone.
  struct Cli {
    std::string_view cli_path;
    friend bool operator==(const Cli&, const Cli&) = default;
  };
  // "pi": the command line run by a node runtime.
  struct NodeCli {
    std::string_view cli_path;
    std::string_view node_path;
    friend bool operator==(const NodeCli&, const NodeCli&) = default;
  };

  std::variant<Adapter, Cli, NodeCli> form;

  // Each given path must be 1 to 4096 bytes of UTF-8 without control characters and begin with "/"; an
  // empty optional path counts as given. Which paths a harness needs decides the rest. Every refusal is
  // unfit_change.
  static Validated<WorkerLaunchFormV1> validate(WorkerHarnessV1 harness, std::optional<std::string_view> adapter_path,
                                                std::string_view cli_path, std::optional<std::string_view> node_path);

  friend bool operator==(const WorkerLaunchFormV1&, const WorkerLaunchFormV1&) = default;
};

}  // namespace norvane_domain::delegation
